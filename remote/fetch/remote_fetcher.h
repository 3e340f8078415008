#pragma once

#include "remote/base/remote_credential.h"
#include "remote/base/remote_directory_lister.h"
#include "remote/base/remote_fetch.h"
#include "remote/base/remote_source.h"
#include "remote/base/tls_policy.h"
#include "remote/ssh/known_hosts.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace quorvane {

// A fresh host-key check for each SSH connection.
using HostKeyChecks = std::function<std::shared_ptr<SshHostKeyCheck>()>;

// How a fetch trusts its server; each is asked only by the kinds it concerns.
struct RemoteTrust
{
    // The TLS trust of an HTTPS host (one entry per host name, whatever the
    // port); none: the system's roots. Asked on the calling thread.
    std::function<std::optional<TlsPolicy>(const QString &host)> tlsPolicyFor;
    // None: the user's known hosts, refusing a host they do not list.
    HostKeyChecks hostKeyChecks;
};

// Checks against the store, asking `prompt` about a host it does not list, or
// refusing such a host without one. The checks keep the store alive.
HostKeyChecks knownHostsChecks(std::shared_ptr<KnownHostsStore> store, HostKeyPrompt prompt = {});

// The one way to a remote file, whatever its kind: `done` runs once, later, on
// the calling thread's event loop. SFTP and FTP block a worker of their own and
// answer only while `context` exists.
void fetchRemote(QObject *context, const RemoteSource &source, const RemoteCredential &credential,
                 const RemoteTrust &trust, ProgressCallback progress, CancelTokenPtr cancel,
                 RemoteDone<RemoteFetchResult> done);
// fetchRemote on an event loop of its own in the calling thread (the command
// line): returns the result or throws RemoteFetchException.
RemoteFetchResult fetchRemoteNow(const RemoteSource &source, const RemoteCredential &credential,
                                 const RemoteTrust &trust = {});
// A probe of the file for a watch: its ETag, modification time and size.
void statRemote(QObject *context, const RemoteSource &source, const RemoteCredential &credential,
                const RemoteTrust &trust, RemoteDone<RemoteStat> done);

// Whether folders of this kind can be listed (SSH, FTP, S3).
bool isListableRemote(const RemoteSource &source);
// A lister of a folder of a listable kind; none for the other kinds.
std::unique_ptr<RemoteDirectoryLister> openRemoteLister(const RemoteSource &source,
                                                        const RemoteCredential &credential,
                                                        const RemoteTrust &trust);

} // namespace quorvane
