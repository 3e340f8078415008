#pragma once

#include "engine/diff_model.h"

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

// Lists both folders level by level (an empty path means "no such side") and
// matches entries by name. Folder links are followed, but a folder that is
// already being walked on the same side (a link back to an ancestor) is listed
// without its content, so cycles end.
QList<FolderWalkEntry> walkDirectories(const QString &leftFolder, const QString &rightFolder,
                                       const QString &prefix = QString());

enum class HeadlessFormat;

// Walks, prints and answers whether every entry is the same.
bool compareDirectoriesForCli(const QString &leftFolder, const QString &rightFolder,
                              HeadlessFormat format, QIODevice &out);

} // namespace quorvane
