/*
 * Hands out one fetcher shared by all callers, after setting up this module's own logging once.
 */
#include "main/remote_cli_entry.h"

#include "engine/app_log.h"
#include "main/headless_remote_fetcher.h"

extern "C" Q_DECL_EXPORT quorvane::RemoteFetcher *quorvaneRemoteFetcher()
{
    [[maybe_unused]] static const bool configured = [] {
        quorvane::configureLogging(true);
        return true;
    }();
    static quorvane::HeadlessRemoteFetcher fetcher;
    return &fetcher;
}
