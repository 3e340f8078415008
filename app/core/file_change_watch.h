#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QTimer;

namespace quorvane {

class FolderWatch;

// Watches one file through the folder that holds it. A creation, change or
// move of the file (away from its path or onto it, as editors save) starts a
// timer that each further one restarts; when it runs out and the file on disk
// is not what this program last wrote there, changedExternally() follows.
// Deleting the file alone is no change. Everything stops when destroyed.
class FileChangeWatch : public QObject
{
    Q_OBJECT
public:
    static constexpr int debounceMs = 300;

    // None when the file's folder cannot be watched.
    static std::unique_ptr<FileChangeWatch> start(const QString &path);
    ~FileChangeWatch() override;

    const QString &path() const { return m_path; }
    // A change waits for its timer or its check.
    bool pending() const;

signals:
    void changedExternally();

private:
    FileChangeWatch(QString path, std::unique_ptr<FolderWatch> folder);
    void settle();

    QString m_path;
    QString m_key;
    std::unique_ptr<FolderWatch> m_folder;
    QTimer *m_debounce;
    quint64 m_serial = 0; // a check older than the last event is dropped
    bool m_checking = false;
};

} // namespace quorvane
