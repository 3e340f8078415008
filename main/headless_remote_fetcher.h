#pragma once

#include "app/core/remote_fetch_cli.h"

namespace quorvane {

// The one remote fetcher as the headless command line uses it: with the
// credential built from its options, without prompt, progress, cancellation or
// per-host TLS trust, waiting for the answer on a local event loop.
class HeadlessRemoteFetcher : public RemoteFetcher
{
public:
    RemoteFetchedFile fetch(const RemoteSource &source,
                            const RemoteCredential &credential) override;
};

} // namespace quorvane
