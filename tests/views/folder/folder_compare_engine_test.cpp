/*
 * Checks the comparison of two folders, from listing and pairing entries to giving statuses and
 * carrying them up to the parent folders. The tests that need a disk write two trees, list both
 * roots, run one or more ways of comparing and look entries up by their relative path. The
 * synchronous ways are done when the call returns; the others return a DirTask, and its results
 * may be read only after waitFor(). A deep comparison also works for an owner, whose generation
 * and lifetime decide whether an answer is still taken.
 */
#include "tests/views/folder/folder_test_trees.h"

#include "engine/app_log.h"
#include "tests/support/ordinary_user.h"
#include "views/folder/dir_tree_model.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvane {
namespace {

using testing::entryAt;
using testing::entryNamed;
using testing::TestOwner;
using testing::TwoTrees;
using testing::waitFor;

// Owns the entries of both sides. The comparisons write their results into these entries, and the
// pointers found by entryAt() lead into them, so it has to outlive both.
struct Listed
{
    DirEntryList left;
    DirEntryList right;
};

// Lists the top level only. Children are loaded later by the ways of comparing that go deeper.
Listed listRoots(const TwoTrees &trees)
{
    return {listDirEntries(trees.left()), listDirEntries(trees.right())};
}

// Counts warnings with exactly this text. The log is shared by all tests in the process, so a test
// empties it before the part it counts.
int warningsWith(const QString &message)
{
    int count = 0;
    for (const LogRecord &record : appLog::records())
        count += record.level == LogLevel::warning && record.message == message;
    return count;
}

TEST(FolderListing, FoldersFirstThenLowerCasedNamesAndAMissingFolderIsEmpty)
{
    TwoTrees trees;
    trees.write(true, QStringLiteral("b.txt"), "1");
    trees.write(true, QStringLiteral("A.txt"), "22");
    trees.mkdir(true, QStringLiteral("zdir"));
    trees.mkdir(true, QStringLiteral("Cdir"));
    trees.write(true, QStringLiteral(".hidden"), "");
    const DirEntryList entries = listDirEntries(trees.left());
    QStringList names;
    for (const DirEntry &entry : entries)
        names << entry.name;
    // Hidden files are listed like the others, and the dot sorts before the letters.
    EXPECT_EQ(names, (QStringList{"Cdir", "zdir", ".hidden", "A.txt", "b.txt"}));
    const DirEntry &a = *std::next(entries.begin(), 3);
    EXPECT_EQ(a.path, trees.left() + QStringLiteral("/A.txt"));
    EXPECT_EQ(a.size, 2);
    EXPECT_TRUE(a.modified.has_value());
    // A folder has no size at all, which is different from a size of 0.
    EXPECT_FALSE(entries.front().size.has_value());
    EXPECT_TRUE(entries.front().isDirectory);

    EXPECT_TRUE(listDirEntries(trees.left() + QStringLiteral("/nope")).empty());
    EXPECT_TRUE(listDirEntries(QString()).empty());
}

// How a case is compared: one level (two ways) or the whole tree (two ways).
enum class Walk { sync, batched, deep, expandAll };

// Runs one way of comparing to its end, so the caller can read statuses right away. A failed
// ASSERT leaves only this function: the test is marked as failed, but the caller goes on.
void compareTrees(Walk run, Listed &listed, const TwoTrees &trees)
{
    switch (run) {
    case Walk::sync:
        compareEntryListsSync(listed.left, listed.right);
        return;
    case Walk::batched:
        ASSERT_TRUE(waitFor(compareEntryListsBatched(listed.left, listed.right)));
        return;
    case Walk::deep: {
        TestOwner owner;
        // Makes the roots known to the owner's guards before the walk, so that a link back to a
        // root is recognised the first time it is met.
        admitRoots(owner.guards, trees.left(), trees.right(), listed.left, listed.right);
        // The 1 is the generation the comparison is started for; its answers are taken only while
        // the owner is still at that generation.
        ASSERT_TRUE(waitFor(deepCompare(listed.left, listed.right, 1, &owner)));
        EXPECT_GT(owner.rebuilds, 0);
        return;
    }
    case Walk::expandAll:
        // The top level is compared first, then the folders are loaded and compared down to the
        // bottom.
        compareEntryListsSync(listed.left, listed.right);
        expandAndCompareAllSync(listed.left, listed.right);
        return;
    }
}

// One entry to look at after the run. The path is relative to the root of its side.
struct Expected
{
    bool onLeft;
    const char *path;
    DiffStatus status;
};

struct CompareCase
{
    const char *name;
    std::function<void(const TwoTrees &)> make;
    // A shallow and a full comparison can give different answers for the same trees, so each case
    // names the ways its expectations hold for.
    std::vector<Walk> runs;
    std::vector<Expected> expected;
};

constexpr DiffStatus same = DiffStatus::same;
constexpr DiffStatus added = DiffStatus::added;
constexpr DiffStatus removed = DiffStatus::removed;
constexpr DiffStatus modified = DiffStatus::modified;
const std::vector<Walk> everyRun{Walk::sync, Walk::batched, Walk::deep, Walk::expandAll};
const std::vector<Walk> wholeTree{Walk::deep, Walk::expandAll};

TEST(FolderCompare, StatusesOfEachRule)
{
    const std::vector<CompareCase> cases{
        {"kind clash: both modified, the parent pair removed",
         [](const TwoTrees &t) {
             // From one level up, x as a folder on the left and x as a file on the right do not
             // match. The shallow rule counts that as one-sided content, so d is removed on both
             // sides.
             t.mkdir(true, "d/x");
             t.write(false, "d/x", "file");
         },
         {Walk::sync, Walk::batched},
         {{true, "d", removed}, {false, "d", removed}}},
        {"kind clash below: the pair above becomes modified",
         [](const TwoTrees &t) {
             // The same trees as in the case before, now walked. The two entries named x are
             // paired and become modified for their different kinds, and d takes that status
             // instead of removed.
             t.mkdir(true, "d/x");
             t.write(false, "d/x", "file");
         },
         wholeTree,
         {{true, "d/x", modified}, {false, "d/x", modified}, {true, "d", modified}}},
        {"names pair case-sensitively",
         [](const TwoTrees &t) {
             t.write(true, "Readme.md", "a");
             t.write(false, "README.md", "a");
         },
         everyRun,
         {{true, "Readme.md", removed}, {false, "README.md", added}}},
        {"one-sided child: the pair removed, the child one-sided",
         [](const TwoTrees &t) {
             // The extra file is on the right only, yet the pair gets removed and not added. A
             // folder pair has this one status for one-sided content, whichever side it is on.
             t.writeBoth("d/same.txt", "x", "x");
             t.write(false, "d/extra.txt", "y");
         },
         everyRun,
         {{true, "d", removed}, {false, "d", removed}}},
        {"one-sided child below",
         [](const TwoTrees &t) {
             t.writeBoth("d/same.txt", "x", "x");
             t.write(false, "d/extra.txt", "y");
         },
         wholeTree,
         {{false, "d/extra.txt", added}, {true, "d/same.txt", same}}},
        {"two empty folders",
         [](const TwoTrees &t) {
             t.mkdir(true, "e");
             t.mkdir(false, "e");
         },
         everyRun,
         {{true, "e", same}, {false, "e", same}}},
        {"a length that differs directly below shows at once",
         [](const TwoTrees &t) { t.writeBoth("d/f.txt", "abc", "abcd"); },
         everyRun,
         {{true, "d", modified}}},
        {"equal lengths one level down look the same to the shallow rule",
         [](const TwoTrees &t) { t.writeBoth("d/f.txt", "abc", "abd"); },
         {Walk::sync, Walk::batched},
         {{true, "d", same}, {false, "d", same}}},
        {"one byte differs one level down: the files and the folder pair modified",
         [](const TwoTrees &t) {
             // Both versions of f.txt are three bytes long, so only reading them shows the
             // difference. g.txt makes sure that an equal neighbour keeps its own status.
             t.writeBoth("d/f.txt", "abc", "abd");
             t.writeBoth("d/g.txt", "same", "same");
         },
         wholeTree,
         {{true, "d/f.txt", modified},
          {false, "d/f.txt", modified},
          {true, "d/g.txt", same},
          {true, "d", modified},
          {false, "d", modified}}},
        {"one byte differs two levels down: every pair above modified",
         [](const TwoTrees &t) {
             // The only difference is two levels down, so d can become modified only by way of
             // d/e.
             t.writeBoth("d/e/f.txt", "abc", "abd");
             t.writeBoth("d/g.txt", "same", "same");
         },
         wholeTree,
         {{true, "d/e/f.txt", modified},
          {true, "d/e", modified},
          {false, "d/e", modified},
          {true, "d", modified},
          {false, "d", modified}}},
        {"a one-sided file two levels down makes the pairs above removed",
         [](const TwoTrees &t) {
             // d/e/f.txt is equal here, so the status of both folders comes from only.txt alone.
             t.writeBoth("d/e/f.txt", "abc", "abc");
             t.write(true, "d/e/only.txt", "abc");
         },
         wholeTree,
         {{true, "d/e/only.txt", removed}, {true, "d/e", removed}, {true, "d", removed}}},
        {"equal files",
         [](const TwoTrees &t) {
             t.writeBoth("f.bin", QByteArray(300000, 'x'), QByteArray(300000, 'x'));
         },
         everyRun,
         {{true, "f.bin", same}, {false, "f.bin", same}}},
    };
    for (const CompareCase &c : cases) {
        for (Walk run : c.runs) {
            SCOPED_TRACE(std::string(c.name) + " / run " + std::to_string(int(run)));
            // New trees and new lists for each run, so no status or loaded child of one way can
            // show up in the next.
            TwoTrees trees;
            c.make(trees);
            Listed listed = listRoots(trees);
            compareTrees(run, listed, trees);
            for (const Expected &e : c.expected) {
                DirEntry *entry =
                    entryAt(e.onLeft ? listed.left : listed.right, QString::fromUtf8(e.path));
                // entryAt() finds loaded entries only. The shallow ways do not load children,
                // which is why the cases that run them expect only top-level paths.
                ASSERT_NE(entry, nullptr) << e.path;
                EXPECT_EQ(int(entry->status), int(e.status)) << e.path;
            }
        }
    }
}

TEST(FolderCompare, DeepComparisonExpandsFolderPairsAndClearsTheirPendingMarks)
{
    TwoTrees trees;
    trees.writeBoth("d/e/f.txt", "1", "1");
    trees.write(true, "only/x.txt", "1");
    Listed listed = listRoots(trees);
    // Marks folders that exist on both sides and still wait for a deep comparison. A folder on one
    // side only has nothing to be compared with and gets no mark.
    markPendingSubdirPairs(listed.left, listed.right);
    EXPECT_TRUE(entryNamed(listed.left, "d")->pendingDeepCompare);
    EXPECT_FALSE(entryNamed(listed.left, "only")->pendingDeepCompare);
    TestOwner owner;
    ASSERT_TRUE(waitFor(deepCompare(listed.left, listed.right, 1, &owner)));
    for (DirEntryList *side : {&listed.left, &listed.right}) {
        DirEntry *d = entryNamed(*side, "d");
        EXPECT_TRUE(d->expanded);
        EXPECT_FALSE(d->pendingDeepCompare);
        EXPECT_TRUE(entryAt(*side, "d/e")->expanded);
        // This pair was not loaded when the marks were set, so it checks that the deep comparison
        // leaves no mark behind on folders it finds itself.
        EXPECT_FALSE(entryAt(*side, "d/e")->pendingDeepCompare);
    }
    // One-sided folders are not descended.
    EXPECT_FALSE(entryNamed(listed.left, "only")->expanded);
    EXPECT_TRUE(entryNamed(listed.left, "only")->children.empty());
}

TEST(FolderCompare, ExpandAllListsOneSidedFoldersToTheBottom)
{
    TwoTrees trees;
    trees.write(true, "only/deeper/x.txt", "1");
    Listed listed = listRoots(trees);
    // Called without comparing the top level first; the loading of one-sided folders does not
    // depend on it.
    expandAndCompareAllSync(listed.left, listed.right);
    DirEntry *deeper = entryAt(listed.left, "only/deeper");
    ASSERT_NE(deeper, nullptr);
    EXPECT_TRUE(deeper->expanded);
    EXPECT_NE(entryAt(listed.left, "only/deeper/x.txt"), nullptr);
    // Clears the expanded flag on every level but unloads nothing, so the pointer deeper, taken
    // before, still leads to a live entry.
    collapseAll(listed.left);
    EXPECT_FALSE(entryNamed(listed.left, "only")->expanded);
    EXPECT_FALSE(deeper->expanded);
    EXPECT_FALSE(deeper->children.empty()); // children stay loaded
}

// The status of every entry below a list, by path.
void collectStatuses(const DirEntryList &entries, QMap<QString, DiffStatus> &out)
{
    for (const DirEntry &entry : entries) {
        // The paths are absolute, so the entries of both sides fit into one map without replacing
        // each other.
        out.insert(entry.path, entry.status);
        collectStatuses(entry.children, out);
    }
}

// The synchronous result is the reference. The worker must arrive at the same status for every
// path on both sides.
TEST(FolderCompare, ExpandAllInAWorkerTakesOverWhatTheSyncOneFinds)
{
    TwoTrees trees;
    trees.writeBoth("d/e/f.txt", "abc", "abd");
    trees.writeBoth("d/g.txt", "same", "same");
    // One folder exists on the right only, deep inside a pair, and one on the left only at the
    // top, so both kinds of one-sided folder are loaded by both ways.
    trees.write(false, "d/e/new/x.txt", "1");
    trees.write(true, "only/deep/y.txt", "1");
    Listed sync = listRoots(trees);
    compareEntryListsSync(sync.left, sync.right);
    expandAndCompareAllSync(sync.left, sync.right);

    Listed async = listRoots(trees);
    compareEntryListsSync(async.left, async.right);
    // Taken before the task starts. Finding the same pointer afterwards shows that the answer is
    // filled into the existing entries, so rows that point at them stay valid.
    DirEntry *d = entryNamed(async.left, "d");
    TestOwner owner;
    const DirTask task = expandAndCompareAll(async.left, async.right, 1, &owner);
    EXPECT_FALSE(d->expanded); // nothing changes before the worker answers
    EXPECT_TRUE(d->children.empty());
    ASSERT_TRUE(waitFor(task));
    EXPECT_EQ(entryNamed(async.left, "d"), d); // the same entries, filled in
    // The whole answer is taken over in one go, with a single rebuild of the rows.
    EXPECT_EQ(owner.rebuilds, 1);
    QMap<QString, DiffStatus> expected;
    QMap<QString, DiffStatus> found;
    collectStatuses(sync.left, expected);
    collectStatuses(sync.right, expected);
    collectStatuses(async.left, found);
    collectStatuses(async.right, found);
    // Map equality also compares the keys, so a path that only one of the two ways loaded fails
    // here.
    EXPECT_EQ(found, expected);
    // A fixed value next to the comparison of the maps, since two wrong or empty maps would be
    // equal as well.
    EXPECT_EQ(found.value(trees.left() + "/d"), modified);
    EXPECT_TRUE(entryAt(async.left, "only/deep")->expanded);

    // A stale answer changes nothing.
    Listed stale = listRoots(trees);
    const DirTask dropped = expandAndCompareAll(stale.left, stale.right, 1, &owner);
    // The generation moves on before the answer is waited for. The task still finishes, but its
    // answer belongs to generation 1 and is dropped.
    owner.generation = 2;
    ASSERT_TRUE(waitFor(dropped));
    EXPECT_TRUE(entryNamed(stale.left, "d")->children.empty());
}

TEST(FolderCompare, ExpandingARowComparesItsLevelAndPropagatesToTheTop)
{
    TwoTrees trees;
    trees.writeBoth("a/b/f.txt", "abc", "abd"); // same length: shallow rules see nothing
    trees.writeBoth("a/g.txt", "1", "1");
    Listed listed = listRoots(trees);
    compareEntryListsSync(listed.left, listed.right);
    TestOwner owner;
    // Builds a row by hand, without sibling lists. The parents matter: they are the way up for a
    // changed status. The entry must already be loaded, so the row for a/b can be made only after
    // a has been expanded.
    const auto rowOf = [&](const QString &relative, DirEntry *leftParent, DirEntry *rightParent) {
        return DirRow{entryAt(listed.left, relative),
                      entryAt(listed.right, relative),
                      0,
                      nullptr,
                      nullptr,
                      leftParent,
                      rightParent};
    };
    ASSERT_TRUE(waitFor(
        expandAndCompareRow(listed.left, listed.right, rowOf("a", nullptr, nullptr), 1, &owner)));
    DirEntry *a = entryNamed(listed.left, "a");
    EXPECT_TRUE(a->expanded);
    EXPECT_FALSE(a->pendingDeepCompare);
    // Expanding a loads a/b and a/g.txt. The two versions of a/b/f.txt have equal lengths, so
    // nothing differs yet as far as this level can tell.
    EXPECT_EQ(a->status, same);
    EXPECT_EQ(entryAt(listed.left, "a/b")->status, same);
    const DirTask task = expandAndCompareRow(
        listed.left, listed.right, rowOf("a/b", a, entryNamed(listed.right, "a")), 1, &owner);
    // The mark is set before the call returns and is cleared by the time the task has finished.
    EXPECT_TRUE(entryAt(listed.left, "a/b")->pendingDeepCompare);
    ASSERT_TRUE(waitFor(task));
    // Now f.txt itself is on the compared level, so its bytes are read and the difference is
    // found.
    EXPECT_EQ(entryAt(listed.left, "a/b/f.txt")->status, modified);
    for (DirEntryList *side : {&listed.left, &listed.right}) {
        EXPECT_EQ(entryAt(*side, "a/b")->status, modified);
        EXPECT_EQ(entryAt(*side, "a")->status, modified); // two levels up
        EXPECT_FALSE(entryAt(*side, "a/b")->pendingDeepCompare);
    }
    // The count covers both expansions, as they share one owner.
    EXPECT_EQ(owner.rebuilds, 4);
}

TEST(FolderCompare, AFileThatCannotBeReadIsModifiedWithOneWarning)
{
    // Root reads every file: a file that is gone by the time it is compared
    // stands in for an unreadable one there.
    const bool asRoot = ::geteuid() == 0;
    // Only the two shallow ways are run, as f.txt lies at the top level.
    for (Walk run : {Walk::sync, Walk::batched}) {
        SCOPED_TRACE(int(run));
        TwoTrees trees;
        trees.writeBoth("f.txt", "abc", "abc");
        Listed listed = listRoots(trees);
        const QString path = trees.left() + "/f.txt";
        // Done after listing, so the entry is in the list with its size and the pair still goes on
        // to the byte check.
        if (asRoot)
            QFile::remove(path);
        else
            ::chmod(QFile::encodeName(path).constData(), 0);
        // Emptied just before the comparison, so that what is counted below comes from the
        // comparison alone.
        appLog::resetForTests();
        compareTrees(run, listed, trees);
        EXPECT_EQ(entryNamed(listed.left, "f.txt")->status, modified);
        EXPECT_EQ(entryNamed(listed.right, "f.txt")->status, modified);
        // The text depends on the step that fails. A file with mode 0 can still be looked up and
        // fails only when it is read, while a removed file already fails at the lookup in the
        // batched way. The synchronous way gives the same message for both.
        const char *message = run == Walk::sync ? "Failed to read file bytes in dir diff"
                              : asRoot          ? "Failed to stat file in dir diff"
                                                : "Failed to read file bytes for identical check";
        EXPECT_EQ(warningsWith(QString::fromUtf8(message)), 1);
        // One record in total, so the failure is neither repeated nor joined by another message.
        EXPECT_EQ(appLog::records().size(), 1);
    }
}

// A folder that cannot be listed is never taken for an empty one: its row is
// changed (or one-sided) and carries the system's reason as a badge.
TEST(FolderCompare, AFolderThatCannotBeListedIsMarkedWithItsErrorNeverSame)
{
    for (Walk run : everyRun) {
        SCOPED_TRACE(int(run));
        TwoTrees trees;
        trees.writeBoth("priv/a.txt", "1", "2");
        trees.write(true, "gone/b.txt", "b");
        trees.writeBoth("z.txt", "z", "z");
        // The folder that holds both trees.
        const QString root = QFileInfo(trees.left()).path();
        // The ordinary user has to be able to enter these folders; only the two folders locked
        // next may fail. The modes are changed last, because nothing could be written into a
        // folder with mode 0.
        for (const QString &folder : {trees.left(), trees.right(), trees.right() + "/priv"})
            ::chmod(QFile::encodeName(folder).constData(), 0755);
        for (const char *locked : {"/priv", "/gone"})
            ::chmod(QFile::encodeName(trees.left() + locked).constData(), 0);
        // Root can list a folder whatever its mode says, so the listing and the comparison have to
        // run as an ordinary user for the locks to count.
        testing::asOrdinaryUser(root, [&] {
            Listed listed = listRoots(trees);
            // The screen marks the top-level pairs before its deep comparison.
            if (run == Walk::deep)
                markPendingSubdirPairs(listed.left, listed.right);
            compareTrees(run, listed, trees);
            DirEntry *priv = entryNamed(listed.left, "priv");
            DirEntry *gone = entryNamed(listed.left, "gone");
            // A failure here leaves only this lambda, so the folders are unlocked below in any
            // case.
            ASSERT_TRUE(priv && gone);
            // The listing of the left priv is unknown, not empty. Taken as empty it would make
            // a.txt on the right look one-sided; as it is, the pair is modified on both sides.
            EXPECT_EQ(priv->status, modified);
            EXPECT_EQ(entryNamed(listed.right, "priv")->status, modified);
            EXPECT_EQ(priv->listingError, QStringLiteral("Permission denied"));
            // The error stays with the side that could not be listed.
            EXPECT_TRUE(entryNamed(listed.right, "priv")->listingError.isEmpty());
            // This folder has no partner, so it stays one-sided; the error adds a badge but does
            // not change the status.
            EXPECT_EQ(gone->status, removed);
            EXPECT_EQ(entryNamed(listed.left, "z.txt")->status, same);
            // No spinner waits on a folder that is not gone into.
            EXPECT_FALSE(priv->pendingDeepCompare);
            EXPECT_FALSE(entryNamed(listed.right, "priv")->pendingDeepCompare);

            const DirRow privRow{priv, entryNamed(listed.right, "priv")};
            const QList<DirBadge> badges = statusBadges(privRow, true);
            ASSERT_FALSE(badges.isEmpty());
            // The error comes before any other badge and uses the look of the removed status.
            EXPECT_EQ(badges.first(), (DirBadge{removed, QStringLiteral("Permission denied")}));
            EXPECT_TRUE(statusBadges(DirRow{gone, nullptr}, true)
                            .contains(DirBadge{removed, QStringLiteral("Permission denied")}));
        });
        // Unlocked again so that the trees can be deleted: an ordinary user cannot remove what is
        // inside a folder with mode 0.
        for (const char *locked : {"/priv", "/gone"})
            ::chmod(QFile::encodeName(trees.left() + locked).constData(), 0755);
    }
}

TEST(FolderCompare, AMissingRootMakesEveryEntryOneSided)
{
    TwoTrees trees;
    trees.write(false, "a.txt", "1");
    trees.mkdir(false, "d");
    // A folder that does not exist lists as empty, so nothing on the right finds a partner and
    // both entries there become added.
    DirEntryList left = listDirEntries(trees.left() + "/missing");
    DirEntryList right = listDirEntries(trees.right());
    TestOwner owner;
    ASSERT_TRUE(waitFor(deepCompare(left, right, 1, &owner)));
    EXPECT_TRUE(left.empty());
    for (const DirEntry &entry : right)
        EXPECT_EQ(entry.status, added) << entry.name.toStdString();
}

TEST(FolderCompare, EqualLengthCandidatesGoInBatchesOfTwentyAndWaitForTheirAnswer)
{
    TwoTrees trees;
    for (int i = 0; i < 41; ++i) {
        // Padded to two digits, f00 to f40, so the order by name is the order by number and
        // f40.txt is the last candidate.
        const QString name = QStringLiteral("f%1.txt").arg(i, 2, 10, QLatin1Char('0'));
        // The files 3, 13, 23 and 33 differ in one byte at equal length. Their names end in
        // "3.txt", which the last check uses to tell them apart.
        trees.writeBoth(name, "abc", i % 10 == 3 ? "abd" : "abc");
    }
    // Its lengths already differ, so it needs no byte check and is kept out of the candidates
    // below.
    trees.writeBoth("longer.txt", "a", "ab");
    Listed listed = listRoots(trees);

    std::vector<std::pair<DirEntry *, DirEntry *>> candidates;
    for (const auto &pair : pairEntriesByName(listed.left, listed.right)) {
        if (pair.first->name != "longer.txt")
            candidates.push_back(pair);
    }
    // 41 candidates make two full batches of 20 and one batch with the single pair left over.
    const QList<IdenticalCheckBatch> batches = identicalBatchesOf(candidates);
    ASSERT_EQ(batches.size(), 3);
    EXPECT_EQ(batches[0].pairs.size(), 20);
    EXPECT_EQ(batches[1].pairs.size(), 20);
    EXPECT_EQ(batches[2].pairs.size(), 1);
    EXPECT_EQ(batches[2].pairs[0].leftPath, trees.left() + "/f40.txt");

    // A status the comparison never gives shows what it has not touched yet.
    for (DirEntryList *side : {&listed.left, &listed.right}) {
        for (DirEntry &entry : *side)
            entry.status = DiffStatus::moved;
    }
    const DirTask task = compareEntryListsBatched(listed.left, listed.right);
    // The call only starts the work. Not even longer.txt, which its lengths alone decide, has a
    // new status before the task is waited for.
    EXPECT_FALSE(task.isFinished());
    for (const DirEntry &entry : listed.left)
        EXPECT_EQ(entry.status, DiffStatus::moved);
    ASSERT_TRUE(waitFor(task));
    for (const DirEntry &entry : listed.left) {
        const bool differs = entry.name == "longer.txt" || entry.name.endsWith("3.txt");
        EXPECT_EQ(entry.status, differs ? modified : same) << entry.name.toStdString();
    }
}

TEST(FolderCompare, AnswersOfAStaleGenerationAreDropped)
{
    TwoTrees trees;
    trees.writeBoth("f.txt", "abc", "abd");
    trees.writeBoth("d/g.txt", "abc", "abd");
    Listed listed = listRoots(trees);
    for (DirEntry &entry : listed.left)
        entry.status = DiffStatus::moved;
    TestOwner owner;
    const DirTask task = deepCompare(listed.left, listed.right, 1, &owner);
    // Changed right after the start, before any answer can be taken over.
    owner.generation = 2; // a new scan started
    ASSERT_TRUE(waitFor(task));
    for (const DirEntry &entry : listed.left) {
        // Neither the file nor the folder is touched, no children are loaded, and no rebuild is
        // asked for.
        EXPECT_EQ(entry.status, DiffStatus::moved);
        EXPECT_TRUE(entry.children.empty());
    }
    EXPECT_EQ(owner.rebuilds, 0);

    // The owner going away stops it as well.
    auto *gone = new TestOwner;
    // The comparison holds a pointer to an owner that is deleted while it runs. It has to notice
    // this instead of using the pointer, and the task still has to finish so that a waiting caller
    // goes on.
    const DirTask orphan = deepCompare(listed.left, listed.right, 1, gone);
    delete gone;
    ASSERT_TRUE(waitFor(orphan));
    EXPECT_EQ(entryNamed(listed.left, "f.txt")->status, DiffStatus::moved);
}

TEST(FolderCompare, PropagationRaisesAndNeverLowers)
{
    struct Case
    {
        DiffStatus before;
        std::vector<DiffStatus> children;
        // Set on a subfolder that is added to every case. It has no children of its own here, so
        // the flag is all it passes up.
        bool childFolderHasOneSided;
        DiffStatus after;
        bool oneSided;
    };
    // Modified outranks removed, and removed outranks same. An added child makes the folder
    // removed, since folders use one status for one-sided content. A folder already modified stays
    // so with equal children, and one-sided content further down sets the flag without changing
    // the status.
    const std::vector<Case> cases{
        {same, {same, same}, false, same, false},
        {same, {same, modified}, false, modified, false},
        {same, {added}, false, removed, true},
        {removed, {modified, removed}, false, modified, true},
        {modified, {same}, false, modified, false},
        {same, {same}, true, same, true},
    };
    for (const Case &c : cases) {
        DirEntry folder;
        folder.isDirectory = true;
        folder.status = c.before;
        for (DiffStatus s : c.children) {
            DirEntry child;
            child.status = s;
            folder.children.push_back(child);
        }
        DirEntry sub;
        sub.isDirectory = true;
        sub.hasOneSidedDescendants = c.childFolderHasOneSided;
        folder.children.push_back(sub);
        // Looks at the direct children only, so a deeper change reaches the top when this is
        // called for one folder after another, from the bottom up.
        propagateDirStatus(&folder);
        EXPECT_EQ(folder.status, c.after);
        EXPECT_EQ(folder.hasOneSidedDescendants, c.oneSided);
    }
    // Top-level rows have no parent, so a null folder must be accepted and do nothing.
    propagateDirStatus(nullptr);
}

TEST(FolderCompare, CopyBookkeeping)
{
    // A one-sided folder whose children were marked removed, copied to the right.
    DirEntryList left;
    DirEntryList right;
    DirEntry folder;
    folder.name = "only";
    folder.path = "/l/only";
    folder.isDirectory = true;
    folder.status = removed;
    folder.expanded = true;
    DirEntry child;
    child.name = "c.txt";
    child.path = "/l/only/c.txt";
    child.status = removed;
    child.size = 5;
    folder.children.push_back(child);
    left.push_back(folder);
    // The row has no right entry yet. The sibling list on the right is where the copy will be put,
    // and at the top level there are no parents.
    DirRow row{&left.front(), nullptr, 0, &left, &right, nullptr, nullptr};
    copyEntryToOtherSide(true, row, "/r/only");
    ASSERT_EQ(right.size(), 1u);
    // The row is changed as well: it now points at the new entry in the right list.
    ASSERT_EQ(row.right, &right.front());
    const DirEntry &copy = right.front();
    EXPECT_EQ(copy.path, "/r/only");
    EXPECT_EQ(copy.status, same);
    EXPECT_TRUE(copy.isDirectory);
    EXPECT_TRUE(copy.expanded);
    // The source has no time, so this one is set by the copying.
    EXPECT_TRUE(copy.modified.has_value());
    ASSERT_EQ(copy.children.size(), 1u);
    // The paths of the children are moved to the new folder, from /l/only/c.txt to /r/only/c.txt,
    // while their sizes are kept.
    EXPECT_EQ(copy.children.front().path, "/r/only/c.txt");
    EXPECT_EQ(copy.children.front().status, same);
    EXPECT_EQ(copy.children.front().size, 5);
    // The source is reset too, because after the copy both sides are equal.
    EXPECT_EQ(left.front().status, same);
    EXPECT_EQ(left.front().children.front().status, same);
    // Copying without a source changes nothing.
    DirRow empty{nullptr, &right.front(), 0, &left, &right, nullptr, nullptr};
    // The copy is to go from left to right, but the row has no left entry. The right list must not
    // grow.
    copyEntryToOtherSide(true, empty, "/r/x");
    EXPECT_EQ(right.size(), 1u);

    // The last differing file of a folder pair: the pair stays modified.
    DirEntry leftParent;
    leftParent.isDirectory = true;
    leftParent.status = modified;
    DirEntry rightParent = leftParent;
    DirEntry file;
    file.name = "f";
    file.status = modified;
    leftParent.children.push_back(file);
    rightParent.children.push_back(file);
    // Both files exist here, so the copy adds no entry, and the parents are given to show that
    // they are left alone.
    DirRow fileRow{&leftParent.children.front(),
                   &rightParent.children.front(),
                   1,
                   &leftParent.children,
                   &rightParent.children,
                   &leftParent,
                   &rightParent};
    // From right to left this time. The two files become equal, but the parents keep modified, as
    // statuses are only raised on the way up.
    copyEntryToOtherSide(false, fileRow, "/l/f");
    EXPECT_EQ(leftParent.children.front().status, same);
    EXPECT_EQ(rightParent.children.front().status, same);
    EXPECT_EQ(leftParent.status, modified);
    EXPECT_EQ(rightParent.status, modified);

    // An existing folder target: both subtrees reset.
    DirEntryList l2;
    DirEntryList r2;
    // Each list gets its own copy of folder, which still has the removed status from above; the
    // first copy changed only the entry in left.
    l2.push_back(folder);
    r2.push_back(folder);
    DirRow both{&l2.front(), &r2.front(), 0, &l2, &r2, nullptr, nullptr};
    copyEntryToOtherSide(true, both, "/r/only");
    EXPECT_EQ(r2.front().status, same);
    EXPECT_EQ(r2.front().children.front().status, same);
    EXPECT_EQ(l2.front().children.front().status, same);
}

// Remote entries are judged from the listing alone: equal sizes count as equal files, with no
// content read.
TEST(FolderCompare, RemoteListingsCompareBySizeOnly)
{
    const auto entry = [](const char *name, bool dir, std::optional<qint64> size) {
        DirEntry e;
        e.name = name;
        e.path = QStringLiteral("s3://b/") + name;
        e.isDirectory = dir;
        e.size = size;
        return e;
    };
    DirEntryList left{entry("d", true, {}),       entry("eq", false, 4),
                      entry("nosize", false, {}), entry("diff", false, 4),
                      entry("clash", true, {}),   entry("leftonly", false, 1)};
    DirEntryList right{entry("d", true, {}),      entry("eq", false, 4),
                       entry("nosize", false, 3), entry("diff", false, 5),
                       entry("clash", false, 2),  entry("rightonly", false, 1)};
    // Loaded on one side only. The comparison covers the given level, so neither d nor this child
    // may change because of it.
    entryNamed(left, "d")->children.push_back(entry("x", false, 1));
    compareRemoteEntryLists(left, right);
    // Two folders are the same without a look inside. A size missing on one side makes nosize
    // modified, and a folder against a file makes clash modified.
    const std::vector<std::pair<const char *, DiffStatus>> leftExpected{
        {"d", same},        {"eq", same},        {"nosize", modified},
        {"diff", modified}, {"clash", modified}, {"leftonly", removed}};
    for (const auto &[name, status] : leftExpected)
        EXPECT_EQ(entryNamed(left, name)->status, status) << name;
    EXPECT_EQ(entryNamed(right, "rightonly")->status, added);
    EXPECT_EQ(entryNamed(left, "d")->children.front().status, same); // not propagated
}

TEST(FolderCompare, LinkLoopsEndAndOtherLinkedFoldersAreWalked)
{
    TwoTrees trees;
    trees.writeBoth("a/f.txt", "1", "1");
    for (bool onLeft : {true, false}) {
        const QByteArray side = QFile::encodeName(trees.side(onLeft));
        // The link leads from a back to the root of its side, so a/loop/a would be a once more and
        // the walk would not end by itself. The link twice also leads to a, but from beside it,
        // not from inside it.
        ASSERT_EQ(::symlink("..", (side + "/a/loop").constData()), 0);
        ASSERT_EQ(::symlink("a", (side + "/twice").constData()), 0);
    }
    for (Walk run : wholeTree) {
        SCOPED_TRACE(int(run));
        Listed listed = listRoots(trees);
        compareTrees(run, listed, trees);
        for (DirEntryList *side : {&listed.left, &listed.right}) {
            DirEntry *loop = entryAt(*side, "a/loop");
            ASSERT_NE(loop, nullptr);
            // With the roots known, the loop is a link at once; without, it
            // ends one level further down.
            DirEntry *linkBack = run == Walk::deep ? loop : entryAt(*side, "a/loop/a");
            ASSERT_NE(linkBack, nullptr);
            // The point where the walk would close a circle is listed as a link without children,
            // which ends it there. Both sides have the same link, so it counts as same.
            EXPECT_FALSE(linkBack->isDirectory);
            EXPECT_EQ(linkBack->kind, FileKind::symlink);
            EXPECT_TRUE(linkBack->children.empty());
            EXPECT_EQ(linkBack->status, same);
            // A second way into a is no cycle: a folder there, walked like a.
            DirEntry *twice = entryNamed(*side, "twice");
            EXPECT_TRUE(twice->isDirectory);
            ASSERT_NE(entryAt(*side, "twice/f.txt"), nullptr);
            // This path leads to the root again. The deep run knows the root and stops here; the
            // other run does not, so it still takes it for a folder.
            EXPECT_EQ(entryAt(*side, "twice/loop")->isDirectory, run != Walk::deep);
        }
        EXPECT_EQ(entryNamed(listed.left, "a")->status, same);
    }
}

// Every path is listed as what it is there, as `diff -rq` compares it: a folder met
// after a link to it is a folder, walked and compared at its own path.
TEST(FolderCompare, FoldersReachedThroughLinksAreComparedAtEachPath)
{
    const struct
    {
        const char *name;
        std::function<void(const TwoTrees &)> make;
        std::vector<std::pair<const char *, DiffStatus>> expected; // on both sides
    } cases[] = {
        {"links that swap the folders they lead to",
         [](const TwoTrees &t) {
             // On the left a leads to x and on the right to y, and both of those hold "one", so a
             // is same. The folder x itself holds "one" against "two" and is modified. A status
             // must therefore be worked out for each path, not carried over from the folder a link
             // leads to.
             t.writeBoth("x/f", "one\n", "two\n");
             t.writeBoth("y/f", "two\n", "one\n");
             for (bool onLeft : {true, false}) {
                 const QByteArray side = QFile::encodeName(t.side(onLeft));
                 ::symlink(onLeft ? "x" : "y", (side + "/a").constData());
                 ::symlink(onLeft ? "y" : "x", (side + "/b").constData());
             }
         },
         {{"a", same},
          {"a/f", same},
          {"b/f", same},
          {"x", modified},
          {"x/f", modified},
          {"y/f", modified}}},
        {"a link met before the folder it leads to",
         [](const TwoTrees &t) {
             // alink sorts before zdir, so the contents are first reached through the link. The
             // real folder must still be loaded and compared afterwards.
             t.writeBoth("zdir/f", "1\n", "2\n");
             for (bool onLeft : {true, false})
                 ::symlink("zdir", (QFile::encodeName(t.side(onLeft)) + "/alink").constData());
         },
         {{"alink", modified}, {"alink/f", modified}, {"zdir", modified}, {"zdir/f", modified}}},
    };
    for (const auto &c : cases) {
        for (Walk run : wholeTree) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(int(run));
            TwoTrees trees;
            c.make(trees);
            Listed listed = listRoots(trees);
            compareTrees(run, listed, trees);
            for (DirEntryList *side : {&listed.left, &listed.right}) {
                for (const auto &[path, status] : c.expected) {
                    DirEntry *entry = entryAt(*side, QString::fromUtf8(path));
                    ASSERT_NE(entry, nullptr) << path;
                    EXPECT_EQ(entry->status, status) << path;
                    // In these trees the paths with /f are the files; everything else is a folder,
                    // links to folders included.
                    EXPECT_EQ(entry->isDirectory, !QByteArray(path).contains("/f")) << path;
                }
            }
        }
    }
}

TEST(FolderCompare, EntriesPastTheCapAreDroppedWithOneWarning)
{
    TwoTrees trees;
    for (int i = 0; i < 5; ++i)
        trees.writeBoth(QStringLiteral("d/f%1").arg(i), "1", "1");
    Listed listed = listRoots(trees);
    TestOwner owner;
    owner.guards.maxEntries = 4;
    admitRoots(owner.guards, trees.left(), trees.right(), listed.left, listed.right);
    appLog::resetForTests();
    ASSERT_TRUE(waitFor(deepCompare(listed.left, listed.right, 1, &owner)));
    EXPECT_TRUE(owner.guards.capReached);
    // The folder d on each side and two of the ten files make up the four entries allowed. The
    // check takes the sum, so it does not matter which side the files are kept on.
    EXPECT_EQ(entryNamed(listed.left, "d")->children.size() +
                  entryNamed(listed.right, "d")->children.size(),
              2u);
    // Several files are dropped, but the limit is reported once.
    EXPECT_EQ(warningsWith("Folder comparison stopped at 4 entries"), 1);
}

TEST(FolderCompare, NamesThatAreNotTextAndEntriesThatAreNoFiles)
{
    TwoTrees trees;
    // The byte E9 followed by a dot is not valid UTF-8, so this name cannot be turned into text
    // and back without loss.
    const QByteArray badName("caf\xE9.txt");
    for (bool onLeft : {true, false}) {
        const QByteArray side = QFile::encodeName(trees.side(onLeft));
        QFile file(QFile::decodeName(side + "/d"));
        QDir().mkpath(QFile::decodeName(side + "/d"));
        const QByteArray path = side + "/d/" + badName;
        // Opened with the C library, which takes the raw bytes of the name as they are.
        FILE *f = ::fopen(path.constData(), "wb");
        ASSERT_NE(f, nullptr);
        ::fputs(onLeft ? "abc" : "abd", f);
        ::fclose(f);
        // A pipe on both sides, and below a file against a pipe. Opening a pipe that nobody writes
        // to would block, so such entries have to be judged by their kind.
        ASSERT_EQ(::mkfifo((side + "/pipe").constData(), 0600), 0);
    }
    trees.write(true, "pipe2", "x");
    ASSERT_EQ(::mkfifo(QFile::encodeName(trees.right() + "/pipe2").constData(), 0600), 0);
    for (Walk run : wholeTree) {
        SCOPED_TRACE(int(run));
        Listed listed = listRoots(trees);
        compareTrees(run, listed, trees); // never opens a pipe, so it ends
        // The name shown is quoted and has the odd byte written as an escape, while nativePath
        // keeps the real bytes, which are needed to open the file.
        DirEntry *bad = entryAt(listed.left, "d/\"caf\\xE9.txt\"");
        ASSERT_NE(bad, nullptr);
        EXPECT_EQ(bad->nativePath, QFile::encodeName(trees.left()) + "/d/" + badName);
        EXPECT_EQ(bad->status, modified); // its bytes were read and compared
        // Two pipes count as same without being read; a file against a pipe is a clash of kinds
        // and so modified.
        EXPECT_EQ(entryNamed(listed.left, "pipe")->status, same);
        EXPECT_EQ(entryNamed(listed.left, "pipe2")->status, modified);
    }
    // Qt's own removal cannot name these files.
    for (bool onLeft : {true, false})
        ::unlink((QFile::encodeName(trees.side(onLeft)) + "/d/" + badName).constData());
}

} // namespace
} // namespace quorvane
