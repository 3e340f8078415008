#pragma once

namespace quorvane {

// Puts the remote sources into the windowed program: the user's secret store,
// the credential dialog as the prompt of the window's fetches, the SFTP and FTP
// clients with the host-key prompt over the window, and the settings section.
// Called once at start-up, before the window is built.
void registerRemoteSourceWindow();

} // namespace quorvane
