#pragma once

#include "engine/diff_model.h"
#include "platform/directory_listing.h"

#include <QByteArray>
#include <QHash>
#include <QIODevice>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace quorvane {

// One entry of a compared folder tree, in output order (a folder before its content).
struct FolderWalkEntry
{
    bool isDir = false;
    QString path; // relative to the compared folders, joined with "/"
    DiffStatus status = DiffStatus::same;
    // Why a folder could not be listed (its content then is unknown, never
    // "same"); empty when it was.
    QString error;

    friend bool operator==(const FolderWalkEntry &, const FolderWalkEntry &) = default;
};

// Folder trees deeper than this are refused with an error rather than walked.
inline constexpr int maxFolderWalkDepth = 512;
// Walks that find more entries than this stop with an error: every entry is
// kept until the walk is printed.
inline constexpr int maxFolderWalkEntries = 1'000'000;

// A file name as shown and printed: the name itself when it is valid UTF-8;
// otherwise (and for a name that begins with a double quote, so that no two
// names look alike) the name in double quotes, with \xNN for each byte that is
// not part of a character and a backslash before each backslash and quote.
QString displayNameOf(const QByteArray &nativeName);
// The same for printed listings, where a name with a control character (a line
// feed that would forge a line) is quoted too, the control characters as \xNN.
QString printedNameOf(const QByteArray &nativeName);

// What a name in a folder stands for, measured once, with what it is compared
// by. Shared by every folder walk: the command line's and the window's.
struct ListedFolderEntry
{
    QByteArray name; // the raw name
    QString displayName;
    QString lowerName;                 // displayName lower-cased, the sort key
    FileKind kind = FileKind::missing; // links followed where they lead somewhere
    qint64 size = 0;
    qint64 modifiedMsecs = 0;
    quint64 device = 0;
    quint64 inode = 0;
    quint64 representedDevice = 0;
    std::optional<QByteArray> link; // the target when the entry is a link
};

// Measures one entry of a folder (both paths in the system's own form).
ListedFolderEntry describeFolderEntry(const QByteArray &folder, const QByteArray &name);

// One level of a folder, unsorted; empty for an empty path or a folder that
// cannot be listed.
QList<ListedFolderEntry> listFolderEntries(const QByteArray &folder);

// Folders before everything else, then by lower-cased name, then by the raw
// name (names that differ only in case keep a fixed order).
int compareEntitiesDirsFirst(const ListedFolderEntry &a, const ListedFolderEntry &b);

// Entries that are neither files nor folders match when they are the same
// kind of thing: the same link text, the same device. Never opened.
bool sameSpecialEntry(const ListedFolderEntry &left, const ListedFolderEntry &right);

// The real folders (device and inode) one side of a walk has shown, each with
// the paths it was shown at, so that the walk ends at a cycle: a folder met
// below a path it was shown at (a link back to one of its own ancestors) is
// turned into a link that is compared by its target and never descended into.
// Any other arrival, at a folder reached before elsewhere (two links to one
// folder, the folder itself after a link to it), is a folder at its own path
// and walked there too; the entry caps bound such walks.
class FolderWalkGuard
{
public:
    // Marks a root folder shown; false when it lies below a path it was shown at.
    bool admitRoot(const QByteArray &path);
    // Marks a listed folder of `folder` shown, or turns a way back into a link.
    void admit(ListedFolderEntry &entry, const QByteArray &folder);
    // Marks a folder known by its identity shown at path; false when path lies
    // below a path it was shown at already.
    bool admitFolder(quint64 device, quint64 inode, const QByteArray &path);

private:
    QHash<std::pair<quint64, quint64>, QList<QByteArray>> m_shown;
};

// Lists both folders level by level (an empty path means "no such side") and
// matches entries by their raw names. Folder links are followed, and every path
// is walked as what it is there; only a link back to one of its own ancestors
// (a cycle) is listed as a link, compared by its target. Entries that are
// neither files nor folders (pipes, sockets, devices, links that lead nowhere)
// are compared by their kind, device and link target, never opened. A folder
// that cannot be listed is an entry with its error, counted as modified, and the
// walk goes on; a root that cannot be listed, and more than maxEntries entries,
// throw HeadlessError. Names are printed names.
QList<FolderWalkEntry> walkDirectories(const QString &leftFolder, const QString &rightFolder,
                                       const QString &prefix = QString(),
                                       int maxEntries = maxFolderWalkEntries);

enum class HeadlessFormat;

enum class FolderCliOutcome { same, different, incomplete };

// Walks and prints, and answers whether every entry is the same; incomplete
// when a folder could not be listed, each such error written to `err`.
FolderCliOutcome compareDirectoriesForCli(const QString &leftFolder, const QString &rightFolder,
                                          HeadlessFormat format, QIODevice &out, QIODevice &err);

} // namespace quorvane
