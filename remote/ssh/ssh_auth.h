#pragma once

#include "remote/base/remote_credential.h"
#include "remote/base/remote_source.h"
#include "remote/ssh/ssh_connection.h"
#include "remote/ssh/ssh_private_key.h"

namespace quorvane {

// User authentication on a keyed transport. Each step reads until its answer, skipping
// banners, and throws SshException (auth) when the server refuses.
void requestUserAuthService(SshTransport &transport);
void authPassword(SshTransport &transport, const QString &user, const QString &password);
void authPublicKey(SshTransport &transport, const QString &user, const SshPrivateKey &key,
                   const QByteArray &sessionId);
void awaitAuthResult(SshTransport &transport, const QString &methodLabel);

// Connects to the source's host and port, checks the host key, and logs in as its user with
// the password or key file of the credential; the key file is read only once the
// connection stands. Any failure closes the connection.
std::unique_ptr<SshConnection> connectSshSource(const SshSource &source,
                                                const RemoteCredential &credential,
                                                SshHostKeyCheck &check,
                                                const SshConnectOptions &options = {});

} // namespace quorvane
