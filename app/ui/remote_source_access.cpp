/*
 * Answers state queries with a fixed error for remote paths and with idle for all others, through
 * one shared object.
 */
#include "app/ui/remote_source_access.h"

#include "app/core/path_classification.h"
#include "l10n/app_localizations.h"

namespace quorvane {

RemoteFetchState UnavailableRemoteSources::fetchStateOf(const QString &path) const
{
    if (!isRemoteLocation(path))
        return RemoteFetchState::idleState();
    RemoteFetchState state;
    state.phase = RemoteFetchPhase::error;
    state.errorKind = RemoteFetchErrorKind::unknown;
    state.errorMessage = AppLocalizations::current().remoteSourcesUnavailable();
    return state;
}

RemoteSourceAccess &unavailableRemoteSources()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static UnavailableRemoteSources standIn;
    return standIn;
}

} // namespace quorvane
