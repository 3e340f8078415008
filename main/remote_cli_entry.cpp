#include "main/remote_cli_entry.h"

#include "engine/app_log.h"
#include "main/headless_remote_fetcher.h"
#include "remote/protocols/remote_protocol_clients.h"

#include <memory>

extern "C" Q_DECL_EXPORT quorvane::RemoteFetcher *quorvaneRemoteFetcher()
{
    [[maybe_unused]] static const bool installed = [] {
        quorvane::configureLogging(true);
        // Host keys come from the user's known_hosts alone: nobody is there to
        // look at the fingerprint of a host it does not list, so such a host is
        // refused.
        quorvane::installRemoteProtocolClients(
            quorvane::sshAndFtpClients(std::make_shared<quorvane::KnownHostsStore>(), {}));
        return true;
    }();
    static quorvane::HeadlessRemoteFetcher fetcher;
    return &fetcher;
}
