#pragma once

#include "views/folder/dir_entry.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace quorvane {

// One entry of a remote folder listing, as FTP and object stores list them.
struct RemoteDirEntry
{
    QString name;
    bool isDir = false;
    std::optional<qint64> size;
    std::optional<QDateTime> modified; // UTC
    friend bool operator==(const RemoteDirEntry &, const RemoteDirEntry &) = default;
};

// The entries as folder-tree nodes whose paths are the children's locations of the
// listed folder (any location with `childLocation(name, isDir)`).
template <typename Location>
DirEntryList remoteDirEntries(const Location &listed, const QList<RemoteDirEntry> &entries)
{
    DirEntryList out;
    for (const RemoteDirEntry &e : entries) {
        DirEntry entry;
        entry.name = e.name;
        entry.path = listed.childLocation(e.name, e.isDir);
        entry.isDirectory = e.isDir;
        entry.size = e.size;
        entry.modified = e.modified;
        out.push_back(std::move(entry));
    }
    return out;
}

} // namespace quorvane
