/*
 * Turns kernel notifications about one folder into lists of events with full paths. Starting a
 * watch opens an inotify descriptor and hands it to an object whose notifier fires on the event
 * loop; each firing drains the descriptor, joins the two halves of a rename through their cookie
 * and emits one signal for the whole batch. On platforms other than Linux, starting gives null, so
 * callers need to handle a missing watch.
 */
#include "platform/folder_watch.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#ifdef Q_OS_LINUX
#include <QSocketNotifier>

#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace quorvane {

// "a//b/../c" becomes "a/c"; on Windows "C:\Data\X" also becomes "c:/data/x", so different
// spellings compare equal. The file system is not asked, so links stay unresolved.
QString normaliseWatchPath(const QString &path)
{
#ifdef Q_OS_WIN
    return QDir::cleanPath(QDir::fromNativeSeparators(path)).toCaseFolded();
#else
    return QDir::cleanPath(path);
#endif
}

#ifdef Q_OS_LINUX

namespace {

// inotify read through the event loop. A rename arrives as a "moved from" and
// a "moved to" event with one cookie, one right after the other; the two are
// paired within a read.
class InotifyFolderWatch : public FolderWatch
{
public:
    InotifyFolderWatch(const QString &folder, int fd)
        : FolderWatch(folder)
        , m_fd(fd)
        , m_notifier(fd, QSocketNotifier::Read)
    {
        connect(&m_notifier, &QSocketNotifier::activated, this, [this] { readEvents(); });
    }

    ~InotifyFolderWatch() override
    {
        // The notifier is a member and outlives this body, so it is switched off before the
        // descriptor it watches is closed.
        m_notifier.setEnabled(false);
        ::close(m_fd);
    }

private:
    QString pathOf(const inotify_event &event) const
    {
        return folder() + QLatin1Char('/') + QFile::decodeName(event.name);
    }

    void readEvents()
    {
        QList<FolderEvent> events;
        alignas(inotify_event) char buffer[16 * 1024];
        // The descriptor is non-blocking, so the loop ends when read fails with nothing left; a
        // signal interrupting it only repeats the call. The list spans all rounds, so a rename
        // split over two buffers is still joined.
        for (;;) {
            const ssize_t size = ::read(m_fd, buffer, sizeof buffer);
            if (size < 0 && errno == EINTR)
                continue;
            if (size <= 0)
                break;
            for (ssize_t at = 0; at < size;) {
                const auto &event = *reinterpret_cast<const inotify_event *>(buffer + at);
                // Records vary in length: the fixed header is followed by len bytes of name,
                // padding included.
                at += ssize_t(sizeof(inotify_event) + event.len);
                add(events, event);
            }
        }
        m_cookies.clear();
        // A move whose other end lay outside the folder.
        for (FolderEvent &event : events)
            if (event.kind == FolderEventKind::moved && event.movedTo.isEmpty())
                event.kind = FolderEventKind::deleted;
        if (!events.isEmpty())
            emit changed(events);
    }

    void add(QList<FolderEvent> &events, const inotify_event &event)
    {
        if (event.mask & IN_Q_OVERFLOW) {
            events.append({FolderEventKind::overflow, {}, {}});
            return;
        }
        if (event.len == 0)
            return; // the folder itself
        const QString path = pathOf(event);
        if (event.mask & IN_MOVED_TO) {
            // Searched from the newest event back. Moving a to b first leaves a moved event for a
            // with, say, cookie 7; the second half with cookie 7 fills in b, so one event remains.
            // Without a match the file counts as created.
            for (auto it = events.rbegin(); it != events.rend(); ++it) {
                if (it->kind == FolderEventKind::moved && it->movedTo.isEmpty() &&
                    m_cookies.value(it->path) == event.cookie) {
                    it->movedTo = path;
                    m_cookies.remove(it->path);
                    return;
                }
            }
            events.append({FolderEventKind::created, path, {}});
        } else if (event.mask & IN_MOVED_FROM) {
            m_cookies.insert(path, event.cookie);
            events.append({FolderEventKind::moved, path, {}});
        } else if (event.mask & IN_CREATE) {
            events.append({FolderEventKind::created, path, {}});
        } else if (event.mask & IN_DELETE) {
            events.append({FolderEventKind::deleted, path, {}});
        } else if (event.mask & (IN_MODIFY | IN_CLOSE_WRITE)) {
            events.append({FolderEventKind::modified, path, {}});
        }
    }

    int m_fd;
    QSocketNotifier m_notifier;
    QHash<QString, quint32> m_cookies; // moves of the current read awaiting their other end
};

} // namespace

std::unique_ptr<FolderWatch> FolderWatch::start(const QString &folder)
{
    const QString cleaned = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
        return nullptr;
    // IN_ONLYDIR makes adding the watch fail for a path that is not a folder.
    constexpr uint32_t mask = IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_DELETE | IN_MOVED_FROM |
                              IN_MOVED_TO | IN_ONLYDIR;
    if (inotify_add_watch(fd, QFile::encodeName(cleaned).constData(), mask) < 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<FolderWatch>(new InotifyFolderWatch(cleaned, fd));
}

#else

// A Windows back end (ReadDirectoryChangesW) takes this place.
std::unique_ptr<FolderWatch> FolderWatch::start(const QString &)
{
    return nullptr;
}

#endif

} // namespace quorvane
