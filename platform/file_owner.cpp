#include "platform/file_owner.h"

#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace quorvane {

bool isOwnedByCurrentUser(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return false;
#ifdef Q_OS_UNIX
    return info.ownerId() == uint(::getuid());
#else
    // The per-user temporary folder is not writable by other users.
    return true;
#endif
}

} // namespace quorvane
