#pragma once

#include "engine/diff_model.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>

namespace quorvane {

// One entry of a compared folder tree, in output order (a folder before its content).
struct FolderWalkEntry
{
    bool isDir = false;
    QString path; // relative to the compared folders, joined with "/"
    DiffStatus status = DiffStatus::same;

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

// Lists both folders level by level (an empty path means "no such side") and
// matches entries by their raw names. Folder links are followed, but each real
// folder is walked once per side: a second arrival at a folder already walked
// (mostly through a link) is listed as a link, compared by its target, so
// neither cycles nor links that point to the same folder many times multiply
// the walk. Entries
// that are neither files nor folders (pipes, sockets, devices, links that lead
// nowhere) are compared by their kind, device and link target, never opened.
// Throws HeadlessError past maxEntries entries.
QList<FolderWalkEntry> walkDirectories(const QString &leftFolder, const QString &rightFolder,
                                       const QString &prefix = QString(),
                                       int maxEntries = maxFolderWalkEntries);

enum class HeadlessFormat;

// Walks, prints and answers whether every entry is the same.
bool compareDirectoriesForCli(const QString &leftFolder, const QString &rightFolder,
                              HeadlessFormat format, QIODevice &out);

} // namespace quorvane
