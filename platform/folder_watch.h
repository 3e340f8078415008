#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <memory>

namespace quorvane {

// What happened to one entry of a watched folder.
enum class FolderEventKind {
    created,
    modified,
    deleted,
    moved,    // renamed inside the folder: path is where it came from, movedTo where it went
    overflow, // events were lost; anything in the folder may have changed (no path)
};

struct FolderEvent
{
    FolderEventKind kind = FolderEventKind::modified;
    QString path;
    QString movedTo;

    friend bool operator==(const FolderEvent &, const FolderEvent &) = default;
};

// Paths as the file system tells them apart: separators unified and letter case
// ignored on Windows, exact elsewhere.
QString normaliseWatchPath(const QString &path);

// Watches the entries of one folder (not its subfolders) and reports each
// change with its path and kind, on the thread that started it. A file moved in
// from elsewhere counts as created, one moved out as deleted. Ends when
// destroyed.
class FolderWatch : public QObject
{
    Q_OBJECT
public:
    // None when the folder cannot be watched (missing, no permission, or a
    // platform without a back end).
    static std::unique_ptr<FolderWatch> start(const QString &folder);

    ~FolderWatch() override = default;
    const QString &folder() const { return m_folder; }

signals:
    void changed(const QList<quorvane::FolderEvent> &events);

protected:
    explicit FolderWatch(QString folder)
        : m_folder(std::move(folder))
    {
    }

private:
    QString m_folder;
};

} // namespace quorvane
