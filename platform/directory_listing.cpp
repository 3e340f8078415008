/*
 * Reads file status, link targets and folder contents through native byte paths, with POSIX calls
 * on Unix and Qt classes elsewhere. A process-wide table maps shown paths to native bytes for
 * names that Qt's encoding would not reproduce; nativePathOf consults it before falling back to
 * that encoding. OpenablePath builds on this and offers a temporary link when a path's native
 * bytes differ from its encoded form. Failures come back as an unset optional, a default status or
 * an error text, where an empty text means success.
 */
#include "platform/directory_listing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quorvane {

namespace {

QHash<QString, QByteArray> &registeredNativePaths()
{
    static QHash<QString, QByteArray> paths;
    return paths;
}

} // namespace

void registerNativePath(const QString &shown, const QByteArray &native)
{
    registeredNativePaths().insert(shown, native);
}

QByteArray nativePathOf(const QString &path)
{
    const QHash<QString, QByteArray> &registered = registeredNativePaths();
    if (!registered.isEmpty()) {
        for (auto it = registered.cbegin(); it != registered.cend(); ++it) {
            if (path == it.key())
                return it.value();
            // The added slash keeps a registered "/d/x" from matching "/d/xy". For "/d/x/f.txt"
            // the remainder "/f.txt" keeps its slash and is appended to the registered bytes.
            if (path.startsWith(it.key() + QLatin1Char('/')))
                return it.value() + QFile::encodeName(path.mid(it.key().size()));
        }
    }
    return QFile::encodeName(path);
}

OpenablePath::OpenablePath(const QString &path)
    : m_path(path)
{
#ifdef Q_OS_UNIX
    const QByteArray native = nativePathOf(path);
    // If plain encoding already gives the right bytes, m_path stays as passed in and no link is
    // made.
    if (native == QFile::encodeName(path))
        return;
    QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/quorvane_XXXXXX"));
    if (!folder.isValid())
        return;
    QString name = QFileInfo(path).fileName();
    name.remove(QLatin1Char('"'));
    name.replace(QLatin1Char('\\'), QLatin1Char('_'));
    const QString link = folder.path() + QLatin1Char('/') + name;
    // A relative link target is resolved from the link's own folder, here the temporary one, so a
    // relative path is first joined to the current directory.
    const QByteArray target =
        native.startsWith('/') ? native : QFile::encodeName(QDir::currentPath()) + '/' + native;
    // On failure the temporary folder is still set to remove itself, and m_path keeps the original
    // path.
    if (::symlink(target.constData(), QFile::encodeName(link).constData()) != 0)
        return;
    // From here on this object owns the folder: automatic removal is turned off, and the
    // destructor uses m_folder to clean up.
    folder.setAutoRemove(false);
    m_folder = folder.path();
    m_path = link;
#endif
}

OpenablePath::~OpenablePath()
{
    if (m_folder.isEmpty())
        return;
    QFile::remove(m_path); // the link, never what it leads to
    // rmdir removes an empty folder only, so the link has to be gone first.
    QDir().rmdir(m_folder);
}

#ifdef Q_OS_UNIX

namespace {

FileKind kindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return FileKind::file;
    if (S_ISDIR(mode))
        return FileKind::folder;
    if (S_ISLNK(mode))
        return FileKind::symlink;
    if (S_ISFIFO(mode))
        return FileKind::fifo;
    if (S_ISSOCK(mode))
        return FileKind::socket;
    if (S_ISCHR(mode))
        return FileKind::characterDevice;
    // Whatever matched none of the tests above is reported as a block device.
    return FileKind::blockDevice;
}

} // namespace

FileStatus fileStatus(const QByteArray &path, bool followLinks)
{
    struct stat st;
    const int rc = followLinks ? ::stat(path.constData(), &st) : ::lstat(path.constData(), &st);
    FileStatus status;
    if (rc != 0)
        return status;
    status.kind = kindOf(st.st_mode);
    status.size = qint64(st.st_size);
    status.device = quint64(st.st_dev);
    status.inode = quint64(st.st_ino);
    status.representedDevice = quint64(st.st_rdev);
    // Whole milliseconds, with the rest cut off: 1 s and 500,000,000 ns give 1500.
    status.modifiedMsecs = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1'000'000;
    return status;
}

std::optional<QByteArray> linkTarget(const QByteArray &path)
{
    QByteArray target(256, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::readlink(path.constData(), target.data(), size_t(target.size()));
        if (n < 0)
            return std::nullopt;
        // readlink neither ends the text with a zero nor reports truncation. A completely filled
        // buffer therefore counts as cut off, so a target of exactly 256 bytes is read again with
        // 512.
        if (n < target.size()) {
            target.resize(int(n));
            return target;
        }
        // The size doubles from 256, so the last attempt uses 2 MiB; a target that fills even that
        // is given up.
        if (target.size() > (1 << 20))
            return std::nullopt;
        target.resize(target.size() * 2); // cut off: try again with more room
    }
}

QString fileReadError(const QByteArray &path)
{
    // Not blocking: a pipe put in place of the file must not hang the caller.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return QString::fromLocal8Bit(::strerror(errno));
    ::close(fd);
    return QString();
}

bool folderReadable(const QByteArray &path)
{
    // On a folder, read permission allows listing the names and execute permission allows reaching
    // the entries, so both are required. access() checks the real user id, not the effective one.
    return ::access(path.constData(), R_OK | X_OK) == 0;
}

QString folderListingError(const QByteArray &path)
{
    DIR *dir = ::opendir(path.constData());
    if (!dir)
        return QString::fromLocal8Bit(::strerror(errno));
    ::closedir(dir);
    return QString();
}

std::optional<std::vector<QByteArray>> listFolderNames(const QByteArray &path)
{
    DIR *dir = ::opendir(path.constData());
    if (!dir)
        return std::nullopt;
    std::vector<QByteArray> names;
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry)
            break; // the end, or an error: the names so far stay
        const char *name = entry->d_name;
        // Skips exactly "." and ".."; names such as ".config" or "..a" are kept.
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        // The name lives in the directory stream's buffer, which a later readdir or closedir may
        // invalidate, so its bytes are copied here.
        names.emplace_back(name);
    }
    ::closedir(dir);
    return names;
}

#else

// Qt's own calls serve here: Windows names are UTF-16, which a QString holds.
FileStatus fileStatus(const QByteArray &path, bool followLinks)
{
    const QFileInfo info(QFile::decodeName(path));
    FileStatus status;
    // The link test comes before exists(), which follows links and would report a link with a
    // missing target as absent.
    if (!followLinks && info.isSymLink())
        status.kind = FileKind::symlink;
    else if (!info.exists())
        return status;
    else if (info.isDir())
        status.kind = FileKind::folder;
    else
        status.kind = FileKind::file;
    status.size = info.size();
    status.modifiedMsecs = info.lastModified().toMSecsSinceEpoch();
    // No inode numbers through Qt: the canonical path's hash stands in.
    status.inode = quint64(qHash(info.canonicalFilePath()));
    return status;
}

std::optional<QByteArray> linkTarget(const QByteArray &path)
{
    const QFileInfo info(QFile::decodeName(path));
    if (!info.isSymLink())
        return std::nullopt;
    // Qt gives an absolute path here, whereas readlink in the Unix branch returns the link's text
    // as stored.
    return QFile::encodeName(info.symLinkTarget());
}

QString fileReadError(const QByteArray &path)
{
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    return QString();
}

bool folderReadable(const QByteArray &path)
{
    return QFileInfo(QFile::decodeName(path)).isReadable();
}

QString folderListingError(const QByteArray &path)
{
    const QDir dir(QFile::decodeName(path));
    return dir.isReadable() ? QString() : QStringLiteral("Permission denied");
}

std::optional<std::vector<QByteArray>> listFolderNames(const QByteArray &path)
{
    const QDir dir(QFile::decodeName(path));
    if (!dir.exists())
        return std::nullopt;
    std::vector<QByteArray> names;
    // Hidden and System are asked for explicitly because entryList leaves such entries out by
    // default, while the Unix loop includes dot files. The order is unspecified in both branches.
    for (const QString &name : dir.entryList(
             QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::NoSort))
        names.push_back(QFile::encodeName(name));
    return names;
}

#endif

} // namespace quorvane
