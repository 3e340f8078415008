/*
 * Reports when a watched file was changed by something other than this program. Folder events that
 * concern the file raise a serial and restart a timer; when it runs out, settle has a pool thread
 * test whether the file is the program's own write. The answer returns to this object's thread and
 * counts only if the serial is still the same.
 */
#include "app/core/file_change_watch.h"

#include "app/core/text_document_save.h"
#include "platform/folder_watch.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace quorvane {

std::unique_ptr<FileChangeWatch> FileChangeWatch::start(const QString &path)
{
    const QFileInfo info(path);
    std::unique_ptr<FolderWatch> folder = FolderWatch::start(info.absolutePath());
    if (!folder)
        return nullptr;
    return std::unique_ptr<FileChangeWatch>(
        new FileChangeWatch(info.absoluteFilePath(), std::move(folder)));
}

// m_key is computed from m_path, so m_path must stay declared before it.
FileChangeWatch::FileChangeWatch(QString path, std::unique_ptr<FolderWatch> folder)
    : m_path(std::move(path))
    , m_key(normaliseWatchPath(m_path))
    , m_folder(std::move(folder))
    , m_debounce(new QTimer(this))
{
    m_debounce->setSingleShot(true);
    m_debounce->setInterval(debounceMs);
    connect(m_debounce, &QTimer::timeout, this, &FileChangeWatch::settle);
    connect(m_folder.get(), &FolderWatch::changed, this, [this](const QList<FolderEvent> &events) {
        for (const FolderEvent &event : events) {
            // An overflow counts because the file's own event may be among those lost. A move
            // counts when either end is this file.
            const bool ours = event.kind == FolderEventKind::overflow ||
                              (event.kind != FolderEventKind::deleted &&
                               normaliseWatchPath(event.path) == m_key) ||
                              (event.kind == FolderEventKind::moved &&
                               normaliseWatchPath(event.movedTo) == m_key);
            if (ours) {
                ++m_serial;
                m_debounce->start();
                return;
            }
        }
    });
}

FileChangeWatch::~FileChangeWatch() = default;

bool FileChangeWatch::pending() const
{
    return m_debounce->isActive() || m_checking;
}

void FileChangeWatch::settle()
{
    // Hashing a large file must not hold up the window.
    const quint64 serial = m_serial;
    m_checking = true;
    auto *watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcher<bool>::finished, this, [this, watcher, serial] {
        watcher->deleteLater();
        // m_checking stays set for a stale result, so pending() holds until the later check clears
        // it.
        if (serial != m_serial)
            return; // changed again meanwhile: the new timer decides
        m_checking = false;
        if (!watcher->result())
            emit changedExternally();
    });
    // The task owns a copy of the path, since this object may be destroyed while it runs.
    watcher->setFuture(QtConcurrent::run([path = m_path] { return isOwnWrite(path); }));
}

} // namespace quorvane
