#include "platform/user_runtime_folder.h"

#include "engine/app_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quorvane {

bool isPrivateFolder(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat info;
    // lstat: a link to a private folder is not one, whoever made the link.
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 07777) == 0700;
#else
    return !path.isEmpty() && QFileInfo(path).isDir();
#endif
}

std::optional<QString> userRuntimeFolder()
{
#ifdef Q_OS_WIN
    const QString folder = QDir::tempPath();
    if (isPrivateFolder(folder))
        return folder;
    logWarning(QStringLiteral("No per-user folder for the program's own files"), folder);
    return std::nullopt;
#else
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (isPrivateFolder(runtime))
        return runtime;
    // The name is predictable, so whoever made it first decides: only a folder
    // that is ours alone is used, never one made or opened up by someone else.
    const QString own =
        QDir::tempPath() + QStringLiteral("/quorvane-") + QString::number(::getuid());
    if (::mkdir(QFile::encodeName(own).constData(), 0700) == 0)
        ::chmod(QFile::encodeName(own).constData(), 0700); // whatever the umask left
    if (isPrivateFolder(own))
        return own;
    logWarning(QStringLiteral("No private folder for the program's own files: the local request "
                              "channel and the autosave are off"),
               QStringLiteral("%1 is not a folder of this user only (mode 0700)").arg(own));
    return std::nullopt;
#endif
}

} // namespace quorvane
