#include "remote/remote_source_access.h"

#include <QMetaObject>

namespace quorvane {

void RemoteSourceAccess::openDirectoryLister(const QString &, CredentialPrompt,
                                             std::function<void(DirectoryListerResult)> done)
{
    // Later, like every answer of the manager, so callers need no special case.
    QMetaObject::invokeMethod(
        this, [done = std::move(done)] { done({}); }, Qt::QueuedConnection);
}

} // namespace quorvane
