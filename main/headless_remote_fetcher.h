#pragma once

#include "app/core/remote_fetch_cli.h"
#include "remote/base/remote_credential.h"

namespace quorvane {

// The remote fetchers as the headless command line uses them: straight to the
// fetcher of the location's kind, with the credential built from its options,
// without prompt, progress, cancellation or per-host TLS trust. HTTP(S) waits for
// its answer on a local event loop; SSH and FTP go through the installed protocol
// clients, which block the calling thread.
class HeadlessRemoteFetcher : public RemoteFetcher
{
public:
    std::optional<RemoteLocationKind> locationKind(const QString &location) const override;
    RemoteFetchedFile fetch(const QString &location, RemoteLocationKind kind,
                            const CliCredential &credential) override;
};

// The command line's credential as a remote credential.
RemoteCredential remoteCredentialFromCli(const CliCredential &credential);

} // namespace quorvane
