#pragma once

#include "app/core/headless_folder_walk.h"
#include "remote/base/remote_dir_entry.h"
#include "views/folder/dir_entry.h"
#include "views/folder/dir_row.h"
#include "views/folder/dir_task.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <functional>

class QThreadPool;

namespace quorvane {

// Folders shown on each side of one compared tree, and the entries listed so
// far: each real folder is entered once per tree, and trees stop growing at
// maxEntries.
struct DirWalkGuards
{
    FolderWalkGuard left;
    FolderWalkGuard right;
    int entryCount = 0;
    int maxEntries = maxFolderWalkEntries;
    bool capReached = false;
};

// The one pool of the folder comparison's workers: bounded, so a deep tree
// queues its batches instead of starting a thread for each.
QThreadPool &folderComparePool();

// One level of a folder, folders first, then by lower-cased name. A missing
// folder or a listing error gives an empty list.
QList<ListedFolderEntry> listDirectorySorted(const QByteArray &nativeFolder);
QList<ListedFolderEntry> listDirectorySorted(const QString &folder);

// The entry for one listed entity of a folder.
DirEntry dirEntryFromListing(const QString &folder, const QByteArray &nativeFolder,
                             const ListedFolderEntry &listed);

// The entries of one folder level, sorted.
DirEntryList listDirEntries(const QString &folder);
DirEntryList listDirEntries(const QString &folder, const QByteArray &nativeFolder);
// Lists both roots in one worker.
QFuture<DirScanResult> scanBothSidesInWorker(const QString &leftFolder, const QString &rightFolder);

// Marks both roots shown, then the folders of the two top-level lists.
void admitRoots(DirWalkGuards &guards, const QString &leftFolder, const QString &rightFolder,
                DirEntryList &left, DirEntryList &right);
// Makes freshly listed entries part of one side's tree: a folder shown
// elsewhere already becomes a link to it, and entries past the cap are dropped
// (with one warning).
void admitListedEntries(DirEntryList &entries, bool leftSide, DirWalkGuards &guards);

// The pairs of two sibling lists by exact name: each left entry with its
// namesake (the later of two equal names wins), then the right-only entries.
std::vector<std::pair<DirEntry *, DirEntry *>> pairEntriesByName(DirEntryList &left,
                                                                 DirEntryList &right);

DiffStatus shallowDirStatus(const QString &leftFolder, const QString &rightFolder);
DiffStatus shallowDirStatus(const QList<ListedFolderEntry> &left,
                            const QList<ListedFolderEntry> &right);

void compareEntryListsSync(DirEntryList &left, DirEntryList &right);

// Whether answers still belong to the trees they were asked for: the owner
// still exists and isCurrent (when given) agrees. Stale answers are dropped.
struct DirCompareContext
{
    QPointer<QObject> owner;
    bool hasOwner = false;
    std::function<bool()> isCurrent;

    bool current() const;
};

// Lengths and folder pairs in a worker, then byte comparisons of the
// equal-length files in batches of identicalBatchSize, all at once on the pool.
DirTask compareEntryListsBatched(DirEntryList &left, DirEntryList &right,
                                 const DirCompareContext &context = {});
// Cuts the equal-length candidates of a level into batches, in order.
QList<IdenticalCheckBatch>
identicalBatchesOf(const std::vector<std::pair<DirEntry *, DirEntry *>> &candidates);
QList<bool> checkIdenticalBatch(const IdenticalCheckBatch &batch);
void applyIdenticalResults(const std::vector<std::pair<DirEntry *, DirEntry *>> &pairs,
                           const QList<bool> &answer);

void propagateDirStatus(DirEntry *entry);
void markPendingSubdirPairs(DirEntryList &left, DirEntryList &right);

// What a deep comparison needs of the screen that runs it. The compared lists
// must stay as long as the owner lives with the same generation: a screen that
// replaces its trees moves to a new generation first, so that late answers
// are dropped.
class DirCompareOwner
{
public:
    virtual ~DirCompareOwner() = default;
    virtual QObject *ownerObject() = 0;
    virtual quint64 currentGeneration() const = 0;
    virtual DirWalkGuards &walkGuards() = 0;
    // A level has been applied: rebuild the rows and recount.
    virtual void treeChanged() = 0;
};

DirTask deepCompare(DirEntryList &left, DirEntryList &right, quint64 generation,
                    DirCompareOwner *owner);

// Without guards, the folders already in the trees are the ones shown.
void expandAndCompareAllSync(DirEntryList &left, DirEntryList &right,
                             DirWalkGuards *guards = nullptr);
// The same in a worker, on copies of the two trees; the user-interface thread
// then takes over the statuses and the entries listed (dropped when stale).
DirTask expandAndCompareAll(DirEntryList &left, DirEntryList &right, quint64 generation,
                            DirCompareOwner *owner);
void collapseAll(DirEntryList &entries);

// Runs propagation on every folder pair from the row's entries up to the top.
void propagateToRoots(DirEntryList &leftEntries, DirEntryList &rightEntries, const DirRow &row);
// Expands a folder row: lists the sides not listed yet in a worker, compares
// the two children lists afresh and propagates up to the top. The row's
// entries carry the pending mark meanwhile.
DirTask expandAndCompareRow(DirEntryList &leftEntries, DirEntryList &rightEntries, DirRow row,
                            quint64 generation, DirCompareOwner *owner);

void copyEntryToOtherSide(bool toRight, DirRow &row, const QString &targetPath);
DirEntryList cloneEntriesUnder(const DirEntryList &entries, const QString &parentPath,
                               const QByteArray &nativeParentPath = QByteArray());
void resetStatusesToSame(DirEntryList &entries);

// One listed level of a remote folder as tree nodes, each at its own location.
DirEntryList remoteTreeNodes(const RemoteDirEntryList &listed);
// Remote listings: presence, kind and size only.
void compareRemoteEntryLists(DirEntryList &left, DirEntryList &right);

} // namespace quorvane
