/*
 * On Unix the path is checked, opened and checked again through its descriptor, which the QFile
 * then takes over; elsewhere QFileInfo decides before the QFile opens by name. A null string means
 * success, other text is the reason.
 */
#include "engine/regular_file.h"

#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quorvane {

namespace {

QString notRegularFileText()
{
    return QStringLiteral("Not a regular file");
}

} // namespace

QString openRegularFileForReading(QFile &file)
{
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(file.fileName());
    struct stat st;
    if (::stat(native.constData(), &st) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("Is a folder");
    if (!S_ISREG(st.st_mode))
        return notRegularFileText();
    // Without O_NONBLOCK, a FIFO put at this path after stat() would hold open() until a writer
    // came.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return notRegularFileText();
    }
    // Reads of a regular file never block anyway; the flag only kept open() from it.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // AutoCloseHandle makes the QFile close fd once this succeeds.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return file.errorString();
    }
    return QString();
#else
    const QFileInfo info(file.fileName());
    if (info.isDir())
        return QStringLiteral("Is a folder");
    // A missing path passes on, so that open() gives the reason.
    if (info.exists() && !info.isFile())
        return notRegularFileText();
    return file.open(QIODevice::ReadOnly) ? QString() : file.errorString();
#endif
}

} // namespace quorvane
