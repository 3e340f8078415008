#pragma once

namespace quorvane {

class AppState;
class RemoteSourceManager;

// Where the remote sources meet the state: a fetched side's bytes become that
// side's bytes in the state (one owner of them), and a remote side that no open
// tab shows any longer loses its watch and its running fetch. The ties end with
// either object.
void tieRemoteSourcesToState(RemoteSourceManager &remote, AppState &state);

} // namespace quorvane
