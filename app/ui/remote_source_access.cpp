#include "app/ui/remote_source_access.h"

#include "app/core/path_classification.h"
#include "l10n/app_localizations.h"

#include <QMetaObject>

namespace quorvane {

void RemoteSourceAccess::openDirectoryLister(const QString &, QWidget *,
                                             std::function<void(DirectoryListerResult)> done)
{
    // Later, like every answer of the manager, so callers need no special case.
    QMetaObject::invokeMethod(
        this, [done = std::move(done)] { done({}); }, Qt::QueuedConnection);
}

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
    static UnavailableRemoteSources standIn;
    return standIn;
}

} // namespace quorvane
