/*
 * Ties the tabs and the remote manager together in both directions: fetched bytes flow into the
 * state, and each state change sends the paths of all tabs back.
 */
#include "app/core/remote/remote_sides_of_state.h"

#include "app/core/app_state.h"
#include "app/core/tab_manager.h"
#include "remote/remote_source_manager.h"

namespace quorvane {

namespace {

QStringList shownPaths(const AppState &state)
{
    QStringList paths;
    for (const ComparisonTab &tab : state.tabManager().tabs())
        paths << tab.leftPath << tab.rightPath << tab.basePath << tab.outputPath;
    return paths;
}

} // namespace

void tieRemoteSourcesToState(RemoteSourceManager &remote, AppState &state)
{
    QObject::connect(&remote, &RemoteSourceManager::fetched, &state, &AppState::setReceivedBytes);
    QObject::connect(&state, &AppState::changed, &remote,
                     [&remote, &state] { remote.followShownPaths(shownPaths(state)); });
    // Covers the tabs that are already open, for which no change signal need follow.
    remote.followShownPaths(shownPaths(state));
}

} // namespace quorvane
