#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace quorvane {

// Paths as the system's own calls take them: raw bytes on POSIX systems,
// where a name need not be valid text in any encoding, so that every entry of
// a folder can be reached again. On Windows they hold the UTF-8 form of the
// UTF-16 names.
// A path registered with registerNativePath (or below one) gives its bytes.
QByteArray nativePathOf(const QString &path);

// Makes nativePathOf answer native for shown and for the paths below it: how a
// path given as bytes that are no valid text (a command-line argument) is
// reached again from its display form. Registered before any work starts.
void registerNativePath(const QString &shown, const QByteArray &native);

// A path that Qt's own file classes can open for a path that nativePathOf
// maps to other bytes: a link of a valid name (the same extension) to it in
// a private temporary folder, removed with this object. Other paths stay as
// they are.
class OpenablePath
{
public:
    explicit OpenablePath(const QString &path);
    ~OpenablePath();
    OpenablePath(const OpenablePath &) = delete;
    OpenablePath &operator=(const OpenablePath &) = delete;

    const QString &path() const { return m_path; }

private:
    QString m_path;
    QString m_folder;
};

enum class FileKind { missing, file, folder, symlink, fifo, socket, characterDevice, blockDevice };

struct FileStatus
{
    FileKind kind = FileKind::missing;
    qint64 size = 0;
    // Identity of the file system object: the same folder reached twice has
    // the same pair.
    quint64 device = 0;
    quint64 inode = 0;
    // The device a device file stands for.
    quint64 representedDevice = 0;
    // Last modification, milliseconds since 1970 (UTC).
    qint64 modifiedMsecs = 0;
};

// The status of the path itself (a link is a link) or, with followLinks, of
// what it leads to (a link that leads nowhere is missing).
FileStatus fileStatus(const QByteArray &path, bool followLinks);

// The text a symbolic link holds, none when the path is not a link.
std::optional<QByteArray> linkTarget(const QByteArray &path);

// Why a regular file cannot be opened for reading; empty when it can.
QString fileReadError(const QByteArray &path);

// Whether the folder's entries can be listed and reached.
bool folderReadable(const QByteArray &path);

// Why the folder's names cannot be listed; empty when they can.
QString folderListingError(const QByteArray &path);

// The names in a folder ("." and ".." left out), as raw bytes; none when the
// folder cannot be opened. An error part way keeps the names read so far.
std::optional<std::vector<QByteArray>> listFolderNames(const QByteArray &path);

} // namespace quorvane
