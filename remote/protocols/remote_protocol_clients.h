#pragma once

#include "remote/remote_protocols.h"
#include "remote/ssh/known_hosts.h"

#include <memory>

namespace quorvane {

// The SFTP and FTP clients, checking SSH host keys against the store: with the
// prompt for a host the store does not know, or refusing such a host without one.
RemoteProtocolClients sshAndFtpClients(std::shared_ptr<KnownHostsStore> hostKeys,
                                       HostKeyPrompt prompt = {});

} // namespace quorvane
