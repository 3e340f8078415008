#pragma once

#include "engine/diff_model.h"
#include "platform/directory_listing.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <list>
#include <optional>
#include <utility>

namespace quorvane {

struct DirEntry;
// A list whose elements never move: rows, pending batches and the compare
// mark hold references to entries while siblings are appended.
using DirEntryList = std::list<DirEntry>;

// One node of a compared folder tree.
struct DirEntry
{
    QString name;
    QString path; // joined with "/"
    bool isDirectory = false;
    DiffStatus status = DiffStatus::same;
    bool expanded = false;
    DirEntryList children;
    std::optional<qint64> size;
    std::optional<QDateTime> modified;
    bool hasOneSidedDescendants = false;
    bool pendingDeepCompare = false;
    // Why a folder's content cannot be listed; empty when it can. Such a
    // folder is never the same as its namesake.
    QString listingError;

    // How a local entry is reached and compared beyond its shown fields.
    // The path in the system's own form: names need not be valid text, and
    // `path` shows such a name quoted. Empty for entries not on the local disk.
    QByteArray nativePath;
    // What the entry is on disk (links followed); missing for entries that did
    // not come from a local listing, which are what isDirectory says.
    FileKind kind = FileKind::missing;
    std::optional<QByteArray> linkTarget; // the link text when the entry is a link
    quint64 device = 0;
    quint64 inode = 0;
    quint64 representedDevice = 0;
};

// The native path of an entry: its own, or the one its shown path maps to.
QByteArray nativePathOfEntry(const DirEntry &entry);

// Neither a file nor a folder (a pipe, socket, device, a link that leads
// nowhere or back to a folder above it): compared by kind, never opened.
bool isSpecialEntry(const DirEntry &entry);

// The one-level listings of both roots.
struct DirScanResult
{
    DirEntryList leftEntries;
    DirEntryList rightEntries;
};

// One identity check: both files' shown and native paths.
struct IdenticalCheckPair
{
    QString leftPath;
    QString rightPath;
    QByteArray leftNative;
    QByteArray rightNative;
};

// At most identicalBatchSize pairs; its answer holds one boolean per pair.
struct IdenticalCheckBatch
{
    QList<IdenticalCheckPair> pairs;
};

inline constexpr int identicalBatchSize = 20;

} // namespace quorvane
