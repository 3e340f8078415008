#pragma once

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
    // The entry's own location: what a lister lists for a folder and a fetch takes
    // for a file. Empty in a listing as parsed, before it is placed under its folder.
    QString location;
    friend bool operator==(const RemoteDirEntry &, const RemoteDirEntry &) = default;
};

using RemoteDirEntryList = QList<RemoteDirEntry>;

// The entries placed under the listed folder: each gets its child location
// (any location with `childLocation(name, isDir)`).
template <typename Location>
RemoteDirEntryList placedUnder(const Location &listed, RemoteDirEntryList entries)
{
    for (RemoteDirEntry &entry : entries)
        entry.location = listed.childLocation(entry.name, entry.isDir);
    return entries;
}

} // namespace quorvane
