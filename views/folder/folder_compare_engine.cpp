/*
 * Compares two folder trees level by level and records the outcome as statuses on their entries. A
 * level is paired by name; some pairs are settled from recorded fields, folder pairs get a shallow
 * check of their listings, and files are measured and, if equally long, compared byte by byte in
 * batches. Workers of a shared pool get copied data, and the tree is changed when their results
 * come back, after a check that the comparison is still the current one. Statuses then climb from
 * children to parents. The deep comparison repeats this downwards, while expand-all walks copies
 * and merges them back.
 */
#include "views/folder/folder_compare_engine.h"

#include "app/core/file_bytes.h"
#include "engine/app_log.h"

#include <QFile>
#include <QFutureWatcher>
#include <QHash>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>
#include <algorithm>
#include <exception>
#include <memory>

namespace quorvane {

namespace {

// An empty folder yields the bare name, and a folder that already ends in a slash, such as the
// root, gets no second one.
QString joinPath(const QString &folder, const QString &name)
{
    if (folder.isEmpty())
        return name;
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// An empty folder would give /name here, so cloneEntriesUnder and copyEntryToOtherSide test for
// that before calling.
QByteArray joinNative(const QByteArray &folder, const QByteArray &name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

// The entry's own name as the system spells it.
QByteArray nativeNameOf(const DirEntry &entry)
{
    // Without a native path the name is encoded from its display form. Otherwise the part after
    // the last slash is taken byte for byte: /a/b gives b.
    if (entry.nativePath.isEmpty())
        return QFile::encodeName(entry.name);
    return entry.nativePath.mid(entry.nativePath.lastIndexOf('/') + 1);
}

// The shared rule for entries that are neither files nor folders reads these fields.
ListedFolderEntry listedOf(const DirEntry &entry)
{
    ListedFolderEntry listed;
    listed.kind = entry.kind;
    listed.link = entry.linkTarget;
    listed.representedDevice = entry.representedDevice;
    return listed;
}

bool bothFolders(const DirEntry *left, const DirEntry *right)
{
    return left && right && left->isDirectory && right->isDirectory;
}

// Both pointers must be set. The two halves of a pair carry one status, which is why
// DirRow::status may read only the left one.
void setBoth(DirEntry *left, DirEntry *right, DiffStatus status)
{
    left->status = status;
    right->status = status;
}

// Both sides of a pair that is neither one-sided nor two folders, where no
// file needs to be read: a kind clash or entries that are no files.
std::optional<DiffStatus> statusWithoutReading(const DirEntry &left, const DirEntry &right)
{
    if (left.isDirectory != right.isDirectory)
        return DiffStatus::modified;
    // A folder whose content is unknown is never the same as its namesake.
    if (!left.listingError.isEmpty() || !right.listingError.isEmpty())
        return DiffStatus::modified;
    // Either both are folders or neither is by now. Links, devices and the like are compared by
    // their recorded fields and not opened; a regular file facing one of them ends here too.
    if (isSpecialEntry(left) || isSpecialEntry(right))
        return sameSpecialEntry(listedOf(left), listedOf(right)) ? DiffStatus::same
                                                                 : DiffStatus::modified;
    return std::nullopt;
}

// Sets the statuses of a pair that needs no file read: one side missing, a
// kind clash, entries that are no files. False when the pair needs reading.
bool settleWithoutReading(DirEntry *left, DirEntry *right)
{
    if (!right) {
        left->status = DiffStatus::removed;
        return true;
    }
    if (!left) {
        right->status = DiffStatus::added;
        return true;
    }
    if (const std::optional<DiffStatus> status = statusWithoutReading(*left, *right)) {
        setBoth(left, right, *status);
        return true;
    }
    return false;
}

// The length of a regular file, or why there is none.
struct MeasuredFile
{
    qint64 size = 0;
    QString error;
};

// A failure also reports size 0, just like an empty file, so callers have to look at error before
// they compare sizes.
MeasuredFile measureFile(const QByteArray &nativePath)
{
    const FileStatus status = fileStatus(nativePath, true);
    if (status.kind == FileKind::file)
        return {status.size, QString()};
    if (status.kind == FileKind::missing)
        return {0, QStringLiteral("No such file: %1").arg(QFile::decodeName(nativePath))};
    return {0, QStringLiteral("Not a regular file: %1").arg(QFile::decodeName(nativePath))};
}

// Why one of two files that compared unequal could not be read; empty when
// both could.
QString readErrorOf(const QByteArray &left, const QByteArray &right)
{
    for (const QByteArray *path : {&left, &right}) {
        const QString error = fileReadError(*path);
        if (!error.isEmpty())
            return QFile::decodeName(*path) + QStringLiteral(": ") + error;
    }
    return QString();
}

// A modification time in local time. Converting each one asks the C library,
// which looks at the zone file again every time: the offset is looked up once
// per quarter hour (zones change their offset only at such boundaries).
QDateTime localTimeOf(qint64 msecs)
{
    constexpr qint64 quarterHour = 15 * 60 * 1000;
    // Rounds down for times before 1970 as well: -1 gives (-1 - 900000 + 1) / 900000 = -1, where
    // plain division would give 0 and mix two quarter hours in one bucket.
    const qint64 bucket =
        msecs >= 0 ? msecs / quarterHour : (msecs - quarterHour + 1) / quarterHour;
    // One cache per thread, so workers need no lock.
    thread_local QHash<qint64, int> offsets;
    auto it = offsets.constFind(bucket);
    if (it == offsets.constEnd()) {
        if (offsets.size() > 100'000)
            offsets.clear();
        it = offsets.insert(bucket,
                            QDateTime::fromMSecsSinceEpoch(bucket * quarterHour).offsetFromUtc());
    }
    // The result carries a fixed offset and so shows local clock time without another zone lookup.
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::OffsetFromUTC, *it);
}

// Whether two files hold the same bytes; error tells why one could not be
// measured or read.
bool sameFileBytes(const QByteArray &left, const QByteArray &right, QString &error)
{
    // False with an empty error means the files differ; false with an error means it could not be
    // told. Lengths come first, so the bytes of files with different sizes are not compared.
    const MeasuredFile leftFile = measureFile(left);
    const MeasuredFile rightFile = measureFile(right);
    error = !leftFile.error.isEmpty() ? leftFile.error : rightFile.error;
    if (!error.isEmpty() || leftFile.size != rightFile.size)
        return false;
    if (nativeFileContentsEqual(left, right, leftFile.size))
        return true;
    // The comparison says only unequal, so both files are tested again to tell a difference from a
    // read failure.
    error = readErrorOf(left, right);
    return false;
}

// The shallow rule of two folders in the system's own form.
DiffStatus shallowStatusOfNative(const QByteArray &left, const QByteArray &right)
{
    // A listing that throws is logged and the pair counts as same, so one failing folder does not
    // end the whole comparison.
    try {
        return shallowDirStatus(listDirectorySorted(left), listDirectorySorted(right));
    } catch (const std::exception &e) {
        logWarning(QStringLiteral("Failed to determine shallow dir status"),
                   QString::fromLocal8Bit(e.what()));
        return DiffStatus::same;
    }
}

// Runs apply in the thread that called this, once the worker is done; that thread needs an event
// loop. The apply functions can therefore write to the tree without a lock, as long as the tree is
// used from that thread alone.
template <typename T> void whenReady(const QFuture<T> &future, std::function<void(T &)> apply)
{
    auto *watcher = new QFutureWatcher<T>();
    // Connected before setFuture, so that a future that is already finished is not missed. The
    // watcher has no parent and deletes itself after the call.
    QObject::connect(watcher, &QFutureWatcher<T>::finished, [watcher, apply = std::move(apply)] {
        T result = watcher->result();
        apply(result);
        watcher->deleteLater();
    });
    watcher->setFuture(future);
}

// What a worker learns of one pair of a level.
struct PairProbe
{
    bool folders = false;
    QString leftPath;
    QString rightPath;
    QByteArray leftNative;
    QByteArray rightNative;
    bool listLeft = false; // also return the folder's entries
    bool listRight = false;
    // Lengths a listing of this same comparison has just read.
    std::optional<qint64> leftSize;
    std::optional<qint64> rightSize;
};

struct PairAnswer
{
    // Filled for folder pairs only; it stays same if a listing throws. The two lengths below are
    // filled for file pairs only.
    DiffStatus folderStatus = DiffStatus::same;
    MeasuredFile left;
    MeasuredFile right;
    std::optional<DirEntryList> leftChildren;
    std::optional<DirEntryList> rightChildren;
};

DirEntryList entriesOf(const QString &folder, const QByteArray &nativeFolder,
                       const QList<ListedFolderEntry> &listed)
{
    DirEntryList entries;
    for (const ListedFolderEntry &entity : listed)
        entries.push_back(dirEntryFromListing(folder, nativeFolder, entity));
    return entries;
}

// Runs in a worker and touches no tree entry, only the copied probes. Answer i belongs to probe i,
// which LevelCompare::probeOf depends on.
std::vector<PairAnswer> probeLevel(const std::vector<PairProbe> &probes)
{
    std::vector<PairAnswer> answers(probes.size());
    for (size_t i = 0; i < probes.size(); ++i) {
        const PairProbe &probe = probes[i];
        PairAnswer &answer = answers[i];
        if (!probe.folders) {
            answer.left = probe.leftSize ? MeasuredFile{*probe.leftSize, QString()}
                                         : measureFile(probe.leftNative);
            answer.right = probe.rightSize ? MeasuredFile{*probe.rightSize, QString()}
                                           : measureFile(probe.rightNative);
            continue;
        }
        // Caught per pair, so that a failing folder leaves the other answers of the level intact.
        try {
            const QList<ListedFolderEntry> left = listDirectorySorted(probe.leftNative);
            const QList<ListedFolderEntry> right = listDirectorySorted(probe.rightNative);
            answer.folderStatus = shallowDirStatus(left, right);
            // The listing that gave the status is reused for the entries, so a folder is not
            // listed twice.
            if (probe.listLeft)
                answer.leftChildren = entriesOf(probe.leftPath, probe.leftNative, left);
            if (probe.listRight)
                answer.rightChildren = entriesOf(probe.rightPath, probe.rightNative, right);
        } catch (const std::exception &e) {
            logWarning(QStringLiteral("Failed to determine shallow dir status"),
                       QString::fromLocal8Bit(e.what()));
        }
    }
    return answers;
}

// One level compared in the background: lengths, folder pairs and (for a
// deep comparison) the folders' entries in one worker, then the identity
// batches.
struct LevelCompare
{
    // Pointers into the lists given to startLevel. The entries must stay in place while the
    // context is current; once it is not, the pointers are not followed any more.
    std::vector<std::pair<DirEntry *, DirEntry *>> pairs;
    std::vector<int> probeOf; // per pair: its probe, or -1
    std::vector<PairAnswer> answers;
    // Asked when a worker's result arrives, because that can happen after the comparison was
    // replaced.
    DirCompareContext context;
    DirTask done;

    void applyProbes(const std::vector<PairAnswer> &probed);
};

// Called after the context check. Settles what lengths and listings can decide and sends files of
// equal length on to byte comparison.
void LevelCompare::applyProbes(const std::vector<PairAnswer> &probed)
{
    answers = probed;
    std::vector<std::pair<DirEntry *, DirEntry *>> candidates;
    for (size_t i = 0; i < pairs.size(); ++i) {
        auto [left, right] = pairs[i];
        // Must come first: these pairs have no probe, and their probeOf of -1 is no valid index.
        if (settleWithoutReading(left, right))
            continue;
        const PairAnswer &answer = answers[size_t(probeOf[i])];
        if (left->isDirectory) {
            setBoth(left, right, answer.folderStatus);
            continue;
        }
        // Errors are tested before lengths, since a failed measurement has length 0 and two of
        // them would look equal.
        const QString error = !answer.left.error.isEmpty() ? answer.left.error : answer.right.error;
        if (!error.isEmpty()) {
            logWarning(QStringLiteral("Failed to stat file in dir diff"), error);
            setBoth(left, right, DiffStatus::modified);
        } else if (answer.left.size != answer.right.size) {
            setBoth(left, right, DiffStatus::modified);
        } else {
            candidates.emplace_back(left, right); // untouched until its batch answers
        }
    }

    std::vector<DirTask> batches;
    const QList<IdenticalCheckBatch> identicalBatches = identicalBatchesOf(candidates);
    for (int b = 0; b < identicalBatches.size(); ++b) {
        const IdenticalCheckBatch &batch = identicalBatches.at(b);
        // identicalBatchesOf cuts the candidates in order, so batch b starts at b times the batch
        // size; with a size of 10, batch 2 would start at candidate 20.
        const auto from = candidates.begin() + long(b) * identicalBatchSize;
        // A copy, because candidates is gone when the worker answers.
        const std::vector<std::pair<DirEntry *, DirEntry *>> batchPairs(from,
                                                                        from + batch.pairs.size());
        DirTask answered;
        batches.push_back(answered);
        const DirCompareContext ctx = context;
        whenReady<QList<bool>>(
            QtConcurrent::run(&folderComparePool(), [batch] { return checkIdenticalBatch(batch); }),
            [ctx, batchPairs, answered](const QList<bool> &answer) {
                // An outdated answer is dropped, yet the task still finishes, or whoever waits for
                // the level would wait forever.
                if (ctx.current())
                    applyIdenticalResults(batchPairs, answer);
                answered.finish();
            });
    }
    // The handle is captured instead of this, so waiting for the batches does not need the
    // LevelCompare to stay alive.
    const DirTask finished = done;
    DirTask::all(batches).then([finished] { finished.finish(); });
}

// Pairs a level, copies what the worker needs into probes and returns before the work is done.
// listChildren also requests the entries of folders not loaded yet; sizesFresh takes the recorded
// lengths instead of measuring again.
std::shared_ptr<LevelCompare> startLevel(DirEntryList &left, DirEntryList &right,
                                         const DirCompareContext &context, bool listChildren,
                                         bool sizesFresh = false)
{
    auto level = std::make_shared<LevelCompare>();
    level->context = context;
    level->pairs = pairEntriesByName(left, right);
    std::vector<PairProbe> probes;
    for (const auto &[l, r] : level->pairs) {
        // No status is written yet; applyProbes makes the same test and sets it when the answers
        // arrive.
        if (!l || !r || statusWithoutReading(*l, *r)) {
            level->probeOf.push_back(-1);
            continue;
        }
        level->probeOf.push_back(int(probes.size()));
        PairProbe probe;
        probe.folders = l->isDirectory;
        probe.leftPath = l->path;
        probe.rightPath = r->path;
        probe.leftNative = nativePathOfEntry(*l);
        probe.rightNative = nativePathOfEntry(*r);
        probe.listLeft = listChildren && probe.folders && l->children.empty();
        probe.listRight = listChildren && probe.folders && r->children.empty();
        if (sizesFresh && l->kind == FileKind::file && r->kind == FileKind::file) {
            probe.leftSize = l->size;
            probe.rightSize = r->size;
        }
        probes.push_back(std::move(probe));
    }
    // The worker gets a copy of the probes. The callback holds the shared pointer, which keeps the
    // level alive even if the caller drops the returned one.
    whenReady<std::vector<PairAnswer>>(
        QtConcurrent::run(&folderComparePool(), [probes] { return probeLevel(probes); }),
        [level](const std::vector<PairAnswer> &probed) {
            if (!level->context.current()) {
                level->done.finish();
                return;
            }
            level->applyProbes(probed);
        });
    return level;
}

DirCompareContext contextOf(DirCompareOwner *owner, QPointer<QObject> ownerObject,
                            quint64 generation)
{
    DirCompareContext context;
    context.owner = ownerObject;
    context.hasOwner = true;
    // ownerObject turns null when that object is destroyed, so it is tested before owner is
    // called.
    context.isCurrent = [ownerObject, owner, generation] {
        return ownerObject && owner->currentGeneration() == generation;
    };
    return context;
}

struct AncestorPair
{
    DirEntry *left;
    DirEntry *right;
};

// A level's statuses are known: every folder pair above it sees them.
void propagateUpward(const std::vector<AncestorPair> &ancestors)
{
    // Deepest pair first, because each folder reads the status its children have at that moment.
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) {
        propagateDirStatus(it->left);
        propagateDirStatus(it->right);
    }
}

// Compares one level and, once its statuses are known, starts every probed folder pair below as a
// level of its own. The returned task finishes after the whole subtree has. ancestors lists the
// folder pairs above, top first; listedHere says that both lists come from a listing just made.
DirTask deepCompareLevel(DirEntryList &left, DirEntryList &right, quint64 generation,
                         DirCompareOwner *owner, QPointer<QObject> ownerObject,
                         std::vector<AncestorPair> ancestors, int depth, bool listedHere)
{
    const DirCompareContext context = contextOf(owner, ownerObject, generation);
    // Lists this comparison has just made need not be measured again.
    const std::shared_ptr<LevelCompare> level = startLevel(left, right, context, true, listedHere);
    DirTask result;
    level->done.then([level, context, result, generation, owner, ownerObject, ancestors, depth] {
        if (!context.current()) {
            result.finish();
            return;
        }
        // Done before descending, so the folders above show this level's result while deeper ones
        // are still running.
        propagateUpward(ancestors);
        std::vector<AncestorPair> folderPairs;
        std::vector<bool> listed;
        for (size_t i = 0; i < level->pairs.size(); ++i) {
            auto [l, r] = level->pairs[i];
            if (!bothFolders(l, r))
                continue;
            // A pair settled without a probe (a folder that cannot be listed)
            // has no entries to go into.
            if (level->probeOf[i] < 0) {
                l->pendingDeepCompare = r->pendingDeepCompare = false;
                continue;
            }
            PairAnswer &answer = level->answers[size_t(level->probeOf[i])];
            // Stays true only if both lists are taken from this probe; otherwise the next level
            // measures the files again.
            bool fresh = true;
            if (l->children.empty() && answer.leftChildren) {
                l->children = std::move(*answer.leftChildren);
                // Links back to an ancestor and the entry limit are dealt with here, before
                // anything can descend into the new entries.
                admitListedEntries(l->children, true, owner->walkGuards());
            } else {
                fresh = false;
            }
            if (r->children.empty() && answer.rightChildren) {
                r->children = std::move(*answer.rightChildren);
                admitListedEntries(r->children, false, owner->walkGuards());
            } else {
                fresh = false;
            }
            listed.push_back(fresh);
            l->expanded = r->expanded = true;
            l->pendingDeepCompare = r->pendingDeepCompare = false;
            // Marks the next folder pairs as waiting until their own level clears the mark.
            markPendingSubdirPairs(l->children, r->children);
            propagateDirStatus(l);
            propagateDirStatus(r);
            folderPairs.push_back({l, r});
        }
        owner->treeChanged();
        // The top level has depth 0. At the limit the level itself is compared, but its folders
        // are not entered; the log names the first of them.
        if (depth >= maxFolderWalkDepth && !folderPairs.empty()) {
            logWarning(QStringLiteral("Folder tree deeper than %1 levels: not compared below %2")
                           .arg(maxFolderWalkDepth)
                           .arg(folderPairs.front().left->path));
            result.finish();
            return;
        }
        std::vector<DirTask> below;
        for (size_t i = 0; i < folderPairs.size(); ++i) {
            const AncestorPair &pair = folderPairs[i];
            std::vector<AncestorPair> chain = ancestors;
            chain.push_back(pair);
            below.push_back(deepCompareLevel(pair.left->children, pair.right->children, generation,
                                             owner, ownerObject, std::move(chain), depth + 1,
                                             listed[i]));
        }
        DirTask::all(below).then([result] { result.finish(); });
    });
    return result;
}

// A link back to one of its own ancestors becomes a link, never descended into.
void admitEntry(DirEntry &entry, FolderWalkGuard &guard)
{
    if (entry.kind != FileKind::folder ||
        guard.admitFolder(entry.device, entry.inode, nativePathOfEntry(entry)))
        return;
    // With this kind and isDirectory off, isSpecialEntry holds and the walks here no longer list
    // the entry.
    entry.kind = FileKind::symlink;
    entry.isDirectory = false;
    entry.expanded = false;
    entry.children.clear();
    if (!entry.linkTarget)
        entry.linkTarget = QByteArray();
}

// Parents go to the guard before their children. Every entry is counted, also one that becomes a
// link, but none is cut off at the limit.
void admitTree(DirEntryList &entries, FolderWalkGuard &guard, int &count)
{
    for (DirEntry &entry : entries) {
        ++count;
        admitEntry(entry, guard);
        admitTree(entry.children, guard, count);
    }
}

// Takes over what a worker's expand-all found on copies of the tree: its
// statuses and flags, and the entries it listed where the tree had none.
void adoptExpanded(DirEntryList &live, DirEntryList &expanded, FolderWalkGuard &guard, int &count)
{
    // The worker used copies, so entries are matched by name and not by address.
    QHash<QString, DirEntry *> byName;
    for (DirEntry &entry : expanded)
        byName.insert(entry.name, &entry);
    for (DirEntry &entry : live) {
        DirEntry *found = byName.value(entry.name);
        if (!found)
            continue;
        entry.status = found->status;
        entry.expanded = found->expanded;
        entry.hasOneSidedDescendants = found->hasOneSidedDescendants;
        // Entries the tree loaded in the meantime are kept and only updated. Lists taken over
        // whole pass the owner's guard, since the worker had its own.
        if (entry.children.empty() && !found->children.empty()) {
            entry.children = std::move(found->children);
            admitTree(entry.children, guard, count);
        } else {
            adoptExpanded(entry.children, found->children, guard, count);
        }
    }
}

// Blocking and depth first: list, compare, then descend, for pairs and for one-sided folders
// alike.
void expandAllLevel(DirEntryList &left, DirEntryList &right, DirWalkGuards &guards, int depth)
{
    if (depth > maxFolderWalkDepth) {
        logWarning(QStringLiteral("Folder tree deeper than %1 levels: not expanded further")
                       .arg(maxFolderWalkDepth));
        return;
    }
    for (const auto &[l, r] : pairEntriesByName(left, right)) {
        const bool isDirectory = l ? l->isDirectory : r->isDirectory;
        if (!isDirectory)
            continue;
        for (DirEntry *side : {l, r}) {
            if (!side)
                continue;
            if (side->isDirectory && side->children.empty()) {
                side->children = listDirEntries(side->path, nativePathOfEntry(*side));
                admitListedEntries(side->children, side == l, guards);
            }
            side->expanded = true;
        }
        if (l && r)
            compareEntryListsSync(l->children, r->children);
        propagateDirStatus(l);
        propagateDirStatus(r);
        DirEntryList noLeft;
        DirEntryList noRight;
        expandAllLevel(l ? l->children : noLeft, r ? r->children : noRight, guards, depth + 1);
        // What the levels below found shows on this pair too.
        propagateDirStatus(l);
        propagateDirStatus(r);
    }
}

} // namespace

// Prefers the bytes from the listing, since a name that is no valid text cannot be rebuilt from
// its display path.
QByteArray nativePathOfEntry(const DirEntry &entry)
{
    return entry.nativePath.isEmpty() ? nativePathOf(entry.path) : entry.nativePath;
}

bool isSpecialEntry(const DirEntry &entry)
{
    return entry.kind != FileKind::missing && entry.kind != FileKind::file &&
           entry.kind != FileKind::folder;
}

QThreadPool &folderComparePool()
{
    static QThreadPool pool;
    static const bool configured = [] {
        // Between 2 and 8 threads: one core gives 2, sixteen give 8.
        pool.setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 2, 8));
        return true;
    }();
    Q_UNUSED(configured);
    return pool;
}

QList<ListedFolderEntry> listDirectorySorted(const QByteArray &nativeFolder)
{
    QList<ListedFolderEntry> entries = listFolderEntries(nativeFolder);
    std::sort(entries.begin(), entries.end(),
              [](const ListedFolderEntry &a, const ListedFolderEntry &b) {
                  return compareEntitiesDirsFirst(a, b) < 0;
              });
    return entries;
}

QList<ListedFolderEntry> listDirectorySorted(const QString &folder)
{
    return folder.isEmpty() ? QList<ListedFolderEntry>()
                            : listDirectorySorted(nativePathOf(folder));
}

// Keeps two spellings: the display name for matching and showing, and the system's bytes for
// access. They can differ when a name is not valid text.
DirEntry dirEntryFromListing(const QString &folder, const QByteArray &nativeFolder,
                             const ListedFolderEntry &listed)
{
    DirEntry entry;
    entry.name = listed.displayName;
    entry.path = joinPath(folder, listed.displayName);
    entry.nativePath = joinNative(nativeFolder, listed.name);
    entry.isDirectory = listed.kind == FileKind::folder;
    if (listed.kind == FileKind::file)
        entry.size = listed.size;
    if (listed.kind != FileKind::missing)
        entry.modified = localTimeOf(listed.modifiedMsecs);
    entry.kind = listed.kind;
    entry.linkTarget = listed.link;
    entry.device = listed.device;
    entry.inode = listed.inode;
    entry.representedDevice = listed.representedDevice;
    // Listing an unreadable folder gives nothing, which must not pass for empty.
    if (entry.isDirectory && !nativeFolder.isEmpty())
        entry.listingError = folderListingError(entry.nativePath);
    return entry;
}

DirEntryList listDirEntries(const QString &folder, const QByteArray &nativeFolder)
{
    if (nativeFolder.isEmpty())
        return {};
    return entriesOf(folder, nativeFolder, listDirectorySorted(nativeFolder));
}

DirEntryList listDirEntries(const QString &folder)
{
    return folder.isEmpty() ? DirEntryList() : listDirEntries(folder, nativePathOf(folder));
}

// Lists both sides one after the other in one worker. The result has not passed the guards;
// admitRoots does that.
QFuture<DirScanResult> scanBothSidesInWorker(const QString &leftFolder, const QString &rightFolder)
{
    return QtConcurrent::run(&folderComparePool(), [leftFolder, rightFolder] {
        DirScanResult result;
        result.leftEntries = listDirEntries(leftFolder);
        result.rightEntries = listDirEntries(rightFolder);
        return result;
    });
}

void admitRoots(DirWalkGuards &guards, const QString &leftFolder, const QString &rightFolder,
                DirEntryList &left, DirEntryList &right)
{
    // The root goes in before its entries, so that a link back to the root itself can be
    // recognised.
    if (!leftFolder.isEmpty())
        guards.left.admitRoot(nativePathOf(leftFolder));
    if (!rightFolder.isEmpty())
        guards.right.admitRoot(nativePathOf(rightFolder));
    admitListedEntries(left, true, guards);
    admitListedEntries(right, false, guards);
}

// entryCount is shared by both sides. With a limit of 1000 and 998 counted, a list of 5 keeps its
// first two entries and loses three. The warning is logged once for these guards, whichever list
// hits the limit first.
void admitListedEntries(DirEntryList &entries, bool leftSide, DirWalkGuards &guards)
{
    FolderWalkGuard &guard = leftSide ? guards.left : guards.right;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (guards.entryCount >= guards.maxEntries) {
            entries.erase(it, entries.end());
            if (!guards.capReached) {
                guards.capReached = true;
                logWarning(QStringLiteral("Folder comparison stopped at %1 entries")
                               .arg(guards.maxEntries));
            }
            return;
        }
        ++guards.entryCount;
        admitEntry(*it, guard);
    }
}

// Left entries come first in their order, then the names only the right side has: a, b against b,
// c gives (a, null), (b, b), (null, c). If the right list repeats a name, its last entry is the
// partner. The pointers lead into the lists, so adding or removing entries can invalidate them.
std::vector<std::pair<DirEntry *, DirEntry *>> pairEntriesByName(DirEntryList &left,
                                                                 DirEntryList &right)
{
    QHash<QString, DirEntry *> leftByName;
    QHash<QString, DirEntry *> rightByName;
    leftByName.reserve(int(left.size()));
    rightByName.reserve(int(right.size()));
    for (DirEntry &entry : left)
        leftByName.insert(entry.name, &entry);
    for (DirEntry &entry : right)
        rightByName.insert(entry.name, &entry);
    std::vector<std::pair<DirEntry *, DirEntry *>> pairs;
    pairs.reserve(left.size() + right.size());
    for (DirEntry &entry : left)
        pairs.emplace_back(&entry, rightByName.value(entry.name));
    for (DirEntry &entry : right) {
        if (!leftByName.contains(entry.name))
            pairs.emplace_back(nullptr, &entry);
    }
    return pairs;
}

// Compares two listings by names, kinds and file lengths, without reading a file. Different
// lengths give modified and outrank a difference in members, which is reported as removed
// whichever side has more. With a (10 bytes) and b against a (12 bytes) the answer is modified.
DiffStatus shallowDirStatus(const QList<ListedFolderEntry> &left,
                            const QList<ListedFolderEntry> &right)
{
    // Only left names are looked up. Names found only on the right still show: they change the
    // count, or with equal counts some left name has no partner.
    bool members = left.size() != right.size();
    bool content = false;
    QHash<QByteArray, const ListedFolderEntry *> rightByName;
    rightByName.reserve(right.size());
    for (const ListedFolderEntry &entry : right)
        rightByName.insert(entry.name, &entry);
    for (const ListedFolderEntry &l : left) {
        const ListedFolderEntry *r = rightByName.value(l.name);
        if (!r) {
            members = true;
            continue;
        }
        // Everything that is not a folder counts as a file here, so only a folder facing something
        // else is a change of members.
        const bool leftIsFile = l.kind != FileKind::folder;
        const bool rightIsFile = r->kind != FileKind::folder;
        if (leftIsFile != rightIsFile)
            members = true;
        else if (l.kind == FileKind::file && r->kind == FileKind::file && l.size != r->size)
            content = true;
    }
    if (content)
        return DiffStatus::modified;
    return members ? DiffStatus::removed : DiffStatus::same;
}

DiffStatus shallowDirStatus(const QString &leftFolder, const QString &rightFolder)
{
    return shallowStatusOfNative(leftFolder.isEmpty() ? QByteArray() : nativePathOf(leftFolder),
                                 rightFolder.isEmpty() ? QByteArray() : nativePathOf(rightFolder));
}

// Blocking, for one level only: folder pairs get the shallow status and files are read in the
// calling thread.
void compareEntryListsSync(DirEntryList &left, DirEntryList &right)
{
    for (const auto &[l, r] : pairEntriesByName(left, right)) {
        if (settleWithoutReading(l, r))
            continue;
        const QByteArray leftNative = nativePathOfEntry(*l);
        const QByteArray rightNative = nativePathOfEntry(*r);
        if (l->isDirectory) {
            setBoth(l, r, shallowStatusOfNative(leftNative, rightNative));
            continue;
        }
        QString error;
        // A file that cannot be read gives false, so the pair ends as modified with a log entry.
        const bool same = sameFileBytes(leftNative, rightNative, error);
        if (!error.isEmpty())
            logWarning(QStringLiteral("Failed to read file bytes in dir diff"), error);
        setBoth(l, r, same ? DiffStatus::same : DiffStatus::modified);
    }
}

bool DirCompareContext::current() const
{
    // hasOwner tells an owner that has been destroyed from a context that never had one; the
    // latter is current unless isCurrent says otherwise.
    if (hasOwner && !owner)
        return false;
    return !isCurrent || isCurrent();
}

// File sizes are measured anew and subfolders are not loaded. The lists must stay where they are
// until the task finishes or the context is outdated.
DirTask compareEntryListsBatched(DirEntryList &left, DirEntryList &right,
                                 const DirCompareContext &context)
{
    return startLevel(left, right, context, false)->done;
}

QList<IdenticalCheckBatch>
identicalBatchesOf(const std::vector<std::pair<DirEntry *, DirEntry *>> &candidates)
{
    QList<IdenticalCheckBatch> batches;
    for (size_t i = 0; i < candidates.size(); ++i) {
        if (i % identicalBatchSize == 0)
            batches.append(IdenticalCheckBatch());
        const auto &[left, right] = candidates[i];
        // Paths are copied, which keeps the worker away from the tree entries.
        batches.last().pairs.append(
            {left->path, right->path, nativePathOfEntry(*left), nativePathOfEntry(*right)});
    }
    return batches;
}

// Gives one answer per pair in the same order, also for a pair that could not be read: that is
// logged and answers false. applyIdenticalResults matches by position.
QList<bool> checkIdenticalBatch(const IdenticalCheckBatch &batch)
{
    QList<bool> answer;
    answer.reserve(batch.pairs.size());
    for (const IdenticalCheckPair &pair : batch.pairs) {
        QString error;
        answer.append(sameFileBytes(
            pair.leftNative.isEmpty() ? nativePathOf(pair.leftPath) : pair.leftNative,
            pair.rightNative.isEmpty() ? nativePathOf(pair.rightPath) : pair.rightNative, error));
        if (!error.isEmpty())
            logWarning(QStringLiteral("Failed to read file bytes for identical check"), error);
    }
    return answer;
}

void applyIdenticalResults(const std::vector<std::pair<DirEntry *, DirEntry *>> &pairs,
                           const QList<bool> &answer)
{
    for (size_t j = 0; j < pairs.size() && j < size_t(answer.size()); ++j)
        setBoth(pairs[j].first, pairs[j].second,
                answer.at(int(j)) ? DiffStatus::same : DiffStatus::modified);
}

// Reads direct children only, so callers work from the bottom up. The status is never set back to
// same here, while hasOneSidedDescendants is computed afresh. Without loaded children both stay,
// which keeps a shallow status.
void propagateDirStatus(DirEntry *entry)
{
    if (!entry || !entry->isDirectory || entry->children.empty())
        return;
    bool anyModified = false;
    bool anyOneSided = false;
    bool oneSidedBelow = false;
    for (const DirEntry &child : entry->children) {
        anyModified = anyModified || child.status == DiffStatus::modified;
        anyOneSided =
            anyOneSided || child.status == DiffStatus::added || child.status == DiffStatus::removed;
        oneSidedBelow = oneSidedBelow || (child.isDirectory && child.hasOneSidedDescendants);
    }
    entry->hasOneSidedDescendants = anyOneSided || oneSidedBelow;
    // A modified child wins. One-sided children turn a same folder into removed but leave other
    // statuses alone: children same and added under a same folder give removed.
    if (anyModified)
        entry->status = DiffStatus::modified;
    else if (anyOneSided && entry->status == DiffStatus::same)
        entry->status = DiffStatus::removed;
}

// Only names that are folders on both sides are marked, as no other pair is entered by
// deepCompareLevel.
void markPendingSubdirPairs(DirEntryList &left, DirEntryList &right)
{
    for (const auto &[l, r] : pairEntriesByName(left, right)) {
        if (bothFolders(l, r))
            l->pendingDeepCompare = r->pendingDeepCompare = true;
    }
}

// Starts at the top with no ancestors. The task also finishes if the comparison is replaced or the
// depth limit cuts it short.
DirTask deepCompare(DirEntryList &left, DirEntryList &right, quint64 generation,
                    DirCompareOwner *owner)
{
    // The screens start it right after the scan that listed the two lists.
    return deepCompareLevel(left, right, generation, owner, owner->ownerObject(), {}, 0, true);
}

void expandAndCompareAllSync(DirEntryList &left, DirEntryList &right, DirWalkGuards *guards)
{
    DirWalkGuards local;
    // Without guards from the caller the loaded tree is admitted to local ones first. A caller
    // that passes guards must have done that itself, as expandAndCompareAll does.
    if (!guards) {
        admitTree(left, local.left, local.entryCount);
        admitTree(right, local.right, local.entryCount);
        guards = &local;
    }
    expandAllLevel(left, right, *guards, 0);
}

// The whole walk runs on copies in a worker, and adoptExpanded merges the outcome into the live
// tree by name. left and right are captured by reference, so they must live as long as the context
// is current.
DirTask expandAndCompareAll(DirEntryList &left, DirEntryList &right, quint64 generation,
                            DirCompareOwner *owner)
{
    const DirCompareContext context = contextOf(owner, owner->ownerObject(), generation);
    struct Trees
    {
        DirEntryList left;
        DirEntryList right;
    };
    // The worker gets copies: new records, nothing the tree shares.
    Trees copies{left, right};
    const int maxEntries = owner->walkGuards().maxEntries;
    DirTask done;
    whenReady<Trees>(QtConcurrent::run(&folderComparePool(),
                                       [copies = std::move(copies), maxEntries]() mutable {
                                           DirWalkGuards guards;
                                           guards.maxEntries = maxEntries;
                                           admitTree(copies.left, guards.left, guards.entryCount);
                                           admitTree(copies.right, guards.right, guards.entryCount);
                                           expandAndCompareAllSync(copies.left, copies.right,
                                                                   &guards);
                                           // A captured variable is not moved on return by itself;
                                           // without std::move both trees would be copied.
                                           return std::move(copies);
                                       }),
                     [context, &left, &right, owner, done](Trees &expanded) {
                         if (context.current()) {
                             DirWalkGuards &guards = owner->walkGuards();
                             adoptExpanded(left, expanded.left, guards.left, guards.entryCount);
                             adoptExpanded(right, expanded.right, guards.right, guards.entryCount);
                             owner->treeChanged();
                         }
                         done.finish();
                     });
    return done;
}

void propagateToRoots(DirEntryList &leftEntries, DirEntryList &rightEntries, const DirRow &row)
{
    for (auto [top, entry] : {std::pair{&leftEntries, row.left}, {&rightEntries, row.right}}) {
        if (!entry)
            continue;
        // The folders above the entry, found by their paths from the top down.
        std::vector<DirEntry *> chain;
        DirEntryList *level = top;
        for (bool found = true; found;) {
            found = false;
            for (DirEntry &candidate : *level) {
                if (&candidate == entry) {
                    chain.push_back(&candidate);
                    break;
                }
                // The slash keeps /a/b from matching /a/bc.
                if (candidate.isDirectory &&
                    entry->path.startsWith(candidate.path + QLatin1Char('/'))) {
                    chain.push_back(&candidate);
                    level = &candidate.children;
                    found = true;
                    break;
                }
            }
        }
        // From the entry up to the top, so that each folder reads statuses already updated.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            propagateDirStatus(*it);
    }
}

// Expands one row and compares the level below it, not deeper. Entries already loaded are kept.
// The row is a copy, but its pointers lead into the live tree, so after the worker returns they
// are followed only while the context is current.
DirTask expandAndCompareRow(DirEntryList &leftEntries, DirEntryList &rightEntries, DirRow row,
                            quint64 generation, DirCompareOwner *owner)
{
    if (!row.isDirectory())
        return DirTask::done();
    const DirCompareContext context = contextOf(owner, owner->ownerObject(), generation);
    struct Listings
    {
        std::optional<DirEntryList> left;
        std::optional<DirEntryList> right;
    };
    // Empty for a missing side, a file or a folder already loaded; the worker then skips that
    // side.
    const auto request = [](const DirEntry *side) {
        return side && side->isDirectory && side->children.empty()
                   ? std::optional<std::pair<QString, QByteArray>>(
                         {side->path, nativePathOfEntry(*side)})
                   : std::nullopt;
    };
    const auto leftRequest = request(row.left);
    const auto rightRequest = request(row.right);
    for (DirEntry *side : {row.left, row.right}) {
        if (side)
            side->pendingDeepCompare = true;
    }
    owner->treeChanged();
    DirTask done;
    whenReady<Listings>(
        QtConcurrent::run(&folderComparePool(),
                          [leftRequest, rightRequest] {
                              Listings listings;
                              if (leftRequest)
                                  listings.left =
                                      listDirEntries(leftRequest->first, leftRequest->second);
                              if (rightRequest)
                                  listings.right =
                                      listDirEntries(rightRequest->first, rightRequest->second);
                              return listings;
                          }),
        [context, &leftEntries, &rightEntries, row, owner, done](Listings &listings) {
            if (!context.current()) {
                done.finish();
                return;
            }
            DirWalkGuards &guards = owner->walkGuards();
            for (auto [side, listed, onLeft] : {std::tuple{row.left, &listings.left, true},
                                                {row.right, &listings.right, false}}) {
                if (!side)
                    continue;
                // Another action may have filled the list while the worker ran; then its listing
                // is dropped.
                if (listed->has_value() && side->children.empty()) {
                    side->children = std::move(**listed);
                    admitListedEntries(side->children, onLeft, guards);
                }
                side->expanded = true;
            }
            // Shared by the direct end and the end after the comparison. The context is asked
            // again because the comparison takes time.
            const auto finish = [context, &leftEntries, &rightEntries, row, owner, done] {
                if (context.current()) {
                    for (DirEntry *side : {row.left, row.right}) {
                        if (side)
                            side->pendingDeepCompare = false;
                    }
                    // What the level holds shows on every folder pair above it.
                    propagateToRoots(leftEntries, rightEntries, row);
                    owner->treeChanged();
                }
                done.finish();
            };
            if (row.left && row.right && row.left->isDirectory && row.right->isDirectory) {
                compareEntryListsBatched(row.left->children, row.right->children, context)
                    .then(finish);
            } else {
                finish();
            }
        });
    return done;
}

// Goes into collapsed folders too, so none reopens with expanded ones inside. Entries stay loaded.
void collapseAll(DirEntryList &entries)
{
    for (DirEntry &entry : entries) {
        if (!entry.isDirectory)
            continue;
        entry.expanded = false;
        collapseAll(entry.children);
    }
}

// Copies a subtree to a new parent path. Status, listing error, device and inode are not carried
// over and keep their defaults.
DirEntryList cloneEntriesUnder(const DirEntryList &entries, const QString &parentPath,
                               const QByteArray &nativeParentPath)
{
    DirEntryList clones;
    for (const DirEntry &entry : entries) {
        DirEntry clone;
        clone.name = entry.name;
        clone.path = joinPath(parentPath, entry.name);
        if (!nativeParentPath.isEmpty())
            clone.nativePath = joinNative(nativeParentPath, nativeNameOf(entry));
        clone.isDirectory = entry.isDirectory;
        clone.expanded = entry.expanded;
        clone.size = entry.size;
        clone.modified = entry.modified;
        clone.kind = entry.kind;
        clone.linkTarget = entry.linkTarget;
        clone.representedDevice = entry.representedDevice;
        if (entry.isDirectory)
            clone.children = cloneEntriesUnder(entry.children, clone.path, clone.nativePath);
        clones.push_back(std::move(clone));
    }
    return clones;
}

void resetStatusesToSame(DirEntryList &entries)
{
    for (DirEntry &entry : entries) {
        entry.status = DiffStatus::same;
        resetStatusesToSame(entry.children);
    }
}

// Brings the tree in line with a copied file or folder; it writes nothing to disk. row changes
// too: if the target side was empty, it then points to the new entry.
void copyEntryToOtherSide(bool toRight, DirRow &row, const QString &targetPath)
{
    DirEntry *source = toRight ? row.left : row.right;
    if (!source)
        return;
    DirEntry *&target = toRight ? row.right : row.left;
    if (!target) {
        const DirEntry *targetParent = toRight ? row.rightParent : row.leftParent;
        DirEntry entry;
        entry.name = source->name;
        entry.path = targetPath;
        // The copy keeps the source's own name, which need not be valid text.
        QByteArray nativeFolder;
        if (targetParent) {
            nativeFolder = nativePathOfEntry(*targetParent);
        } else if (targetPath.endsWith(source->name)) {
            // At the top level the folder is what remains in front of the name: /dst/a.txt gives
            // /dst/ and then /dst. A lone / is kept, as cutting it would leave nothing.
            QString folder = targetPath.left(targetPath.size() - source->name.size());
            if (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
                folder.chop(1);
            nativeFolder = folder.isEmpty() ? QByteArray() : nativePathOf(folder);
        }
        entry.nativePath = nativeFolder.isEmpty() ? nativePathOf(targetPath)
                                                  : joinNative(nativeFolder, nativeNameOf(*source));
        entry.isDirectory = source->isDirectory;
        entry.expanded = source->expanded;
        entry.size = source->size;
        // The new file is not looked up on disk, so its time is taken to be now.
        entry.modified = QDateTime::currentDateTime();
        entry.kind = source->kind;
        entry.linkTarget = source->linkTarget;
        entry.representedDevice = source->representedDevice;
        if (source->isDirectory)
            entry.children = cloneEntriesUnder(source->children, targetPath, entry.nativePath);
        source->status = DiffStatus::same;
        resetStatusesToSame(source->children);
        DirEntryList *siblings = toRight ? row.rightSiblings : row.leftSiblings;
        if (siblings) {
            siblings->push_back(std::move(entry));
            target = &siblings->back();
        }
    } else {
        source->status = target->status = DiffStatus::same;
        if (source->isDirectory && target->isDirectory) {
            resetStatusesToSame(source->children);
            resetStatusesToSame(target->children);
        }
    }
    propagateDirStatus(row.leftParent);
    propagateDirStatus(row.rightParent);
}

DirEntryList remoteTreeNodes(const RemoteDirEntryList &listed)
{
    DirEntryList nodes;
    for (const RemoteDirEntry &e : listed) {
        DirEntry &node = nodes.emplace_back();
        node.name = e.name;
        node.path = e.location;
        node.isDirectory = e.isDir;
        node.size = e.size;
        node.modified = e.modified;
    }
    return nodes;
}

// Decides by size alone, without reading content. A size missing on either side gives modified,
// and two folders count as same without a look inside.
void compareRemoteEntryLists(DirEntryList &left, DirEntryList &right)
{
    for (const auto &[l, r] : pairEntriesByName(left, right)) {
        if (!r) {
            l->status = DiffStatus::removed;
        } else if (!l) {
            r->status = DiffStatus::added;
        } else if (l->isDirectory != r->isDirectory) {
            setBoth(l, r, DiffStatus::modified);
        } else if (l->isDirectory) {
            setBoth(l, r, DiffStatus::same);
        } else {
            setBoth(l, r,
                    l->size && r->size && *l->size == *r->size ? DiffStatus::same
                                                               : DiffStatus::modified);
        }
    }
}

DiffStatus DirRow::status() const
{
    if (!left)
        return DiffStatus::added;
    if (!right)
        return DiffStatus::removed;
    return left->status;
}

bool DirRow::isDirectory() const
{
    return left ? left->isDirectory : right->isDirectory;
}

bool DirRow::isExpanded() const
{
    return (left && left->expanded) || (right && right->expanded);
}

// Both sides are cleared because isExpanded needs only one of them to be set.
void DirRow::collapse()
{
    if (left)
        left->expanded = false;
    if (right)
        right->expanded = false;
}

// Paths and depth decide, not addresses, so a row can still match after the tree has been rebuilt.
// A missing side equals only another missing side.
bool operator==(const DirRow &a, const DirRow &b)
{
    const auto samePath = [](const DirEntry *x, const DirEntry *y) {
        return (!x && !y) || (x && y && x->path == y->path);
    };
    return a.depth == b.depth && samePath(a.left, b.left) && samePath(a.right, b.right);
}

// Built from the same three values as operator==, so equal rows hash alike. The factor 31 makes
// the order count, so swapping the left and right paths normally changes the hash.
DirRowHash qHash(const DirRow &row, DirRowHash seed)
{
    const QString none;
    DirRowHash hash = ::qHash(row.left ? row.left->path : none, seed);
    hash = hash * 31 + ::qHash(row.right ? row.right->path : none, seed);
    return hash * 31 + ::qHash(row.depth, seed);
}

} // namespace quorvane
