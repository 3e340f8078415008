#pragma once

#include "app/core/remote_fetch_cli.h"

namespace quorvane {

// The one remote fetcher as the headless command line uses it: with the
// credential built from its options, without prompt, progress, cancellation or
// per-host TLS trust, waiting for the answer on a local event loop.
class HeadlessRemoteFetcher : public RemoteFetcher
{
public:
    std::optional<RemoteLocationKind> locationKind(const QString &location) const override;
    RemoteFetchedFile fetch(const QString &location, RemoteLocationKind kind,
                            const RemoteCredential &credential) override;
};

} // namespace quorvane
