#include "app/core/private_temporaries.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QStringList>
#include <mutex>
#include <thread>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quorvane {

namespace {

QMutex &registryMutex()
{
    static QMutex mutex;
    return mutex;
}

QStringList &registry()
{
    static QStringList paths;
    return paths;
}

// A file, or a folder with everything below it; links are removed, never followed.
void removePath(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

#ifdef Q_OS_UNIX
// The handler only writes the signal's number here; the clean-up runs in a thread of
// its own, where taking a lock and removing folders is allowed.
int signalPipe[2] = {-1, -1};

extern "C" void passSignalOn(int signal)
{
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

void removeRegisteredThenEndBySignal()
{
    unsigned char signal = 0;
    for (;;) {
        const ssize_t n = ::read(signalPipe[0], &signal, 1);
        if (n == 1)
            break;
        if (n < 0 && errno == EINTR)
            continue;
        return;
    }
    QStringList paths;
    {
        QMutexLocker lock(&registryMutex());
        paths = registry();
    }
    for (const QString &path : paths)
        removePath(path);
    // Ends the process the way the signal would have without the handler.
    struct sigaction defaultAction = {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    ::sigaction(signal, &defaultAction, nullptr);
    ::raise(signal);
}

void installHandlers()
{
    if (::pipe(signalPipe) != 0)
        return;
    for (const int fd : signalPipe)
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    std::thread(removeRegisteredThenEndBySignal).detach();
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction previous = {};
        ::sigaction(signal, nullptr, &previous);
        if (previous.sa_handler == SIG_IGN)
            continue; // started to ignore it (nohup, a background job): it stays ignored
        struct sigaction action = {};
        action.sa_handler = passSignalOn;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(signal, &action, nullptr);
    }
}
#endif

// Owned by the user, a file or a real folder (never a link), and old enough.
bool isStaleOwnEntry(const QString &path, qint64 minimumAgeSeconds)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
#ifdef Q_OS_UNIX
    struct stat status = {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return false;
    return status.st_uid == ::getuid() && (S_ISDIR(status.st_mode) || S_ISREG(status.st_mode)) &&
           now - qint64(status.st_mtime) >= minimumAgeSeconds;
#else
    const QFileInfo info(path);
    return !info.isSymLink() && (info.isDir() || info.isFile()) &&
           info.lastModified().toSecsSinceEpoch() <= now - minimumAgeSeconds;
#endif
}

} // namespace

void registerPrivateTemporary(const QString &path)
{
    QMutexLocker lock(&registryMutex());
    registry().append(path);
}

void forgetPrivateTemporary(const QString &path)
{
    QMutexLocker lock(&registryMutex());
    registry().removeOne(path);
}

void removePrivateTemporariesOnSignals()
{
#ifdef Q_OS_UNIX
    static std::once_flag installed;
    std::call_once(installed, installHandlers);
#endif
}

int removeStalePrivateTemporaries(const QString &folder, qint64 minimumAgeSeconds)
{
    static const QRegularExpression ours(QStringLiteral("^quorvane_(archive_|run_|[0-9]+_)"));
    const QDir dir(folder);
    int removed = 0;
    const QStringList names =
        dir.entryList({QStringLiteral("quorvane_*")},
                      QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const QString path = dir.filePath(name);
        if (!ours.match(name).hasMatch() || !isStaleOwnEntry(path, minimumAgeSeconds))
            continue;
        {
            QMutexLocker lock(&registryMutex());
            if (registry().contains(path))
                continue; // this process's own
        }
        removePath(path);
        ++removed;
    }
    return removed;
}

} // namespace quorvane
