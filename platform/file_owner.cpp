#include "platform/file_owner.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace quorvane {

namespace {

constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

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

std::optional<QString> writeOwnerOnlyFile(const QString &path, const QByteArray &content)
{
    QSaveFile file(path);
    // Restricted before anything is written, so the content is never readable by others.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(ownerOnly) ||
        file.write(content) != content.size() || !file.commit())
        return file.errorString();
    return std::nullopt;
}

bool makeOwnerOnlyFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    QFile file(path);
    if (!file.exists()) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
            !file.setPermissions(ownerOnly))
            return false;
        file.close();
        return true;
    }
    return file.setPermissions(ownerOnly);
}

} // namespace quorvane
