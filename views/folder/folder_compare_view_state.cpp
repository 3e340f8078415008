/*
 * Loads two folder trees, compares them and keeps the results for a screen to draw. Local folders
 * are scanned in a worker and then compared in depth, while a pair with a remote side is listed
 * one level at a time through directory listers. A load takes a new generation number, and its
 * asynchronous results are dropped when that number is no longer current. Rows hold pointers into
 * the two entry lists, so treesReplacing has to run before those lists are replaced or emptied.
 * Work usually ends by recounting the statuses and then calling changed, which makes the screen
 * redraw.
 */
#include "views/folder/folder_compare_view_state.h"

#include "app/core/app_state.h"
#include "app/core/path_classification.h"
#include "app/core/tab_manager.h"
#include "app/ui/remote_source_access.h"
#include "app/ui/remote_window_parts.h"
#include "l10n/app_localizations.h"
#include "remote/base/remote_directory_lister.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QPointer>

namespace quorvane {

QSet<DiffStatus> allFolderStatuses()
{
    return {DiffStatus::added, DiffStatus::removed, DiffStatus::modified, DiffStatus::same};
}

FolderCompareViewState::FolderCompareViewState(const ComparisonTab &tab, AppState *appState,
                                               RemoteSourceAccess *remote, QObject *parent)
    : QObject(parent)
    , tab(tab)
    , m_appState(appState)
    , m_remote(remote)
{
    // Four ticks a second only trigger a redraw, so that a display based on elapsedStart moves on
    // during a scan. The start time itself stays fixed.
    m_elapsedTimer.setInterval(250);
    connect(&m_elapsedTimer, &QTimer::timeout, this, [this] {
        if (!isDisposed())
            changed();
    });
}

FolderCompareViewState::~FolderCompareViewState()
{
    dispose();
}

void FolderCompareViewState::changed()
{
    if (onChanged)
        onChanged();
}

void FolderCompareViewState::treesReplacing()
{
    if (onTreesReplacing)
        onTreesReplacing();
}

// The comparison engine calls this through DirCompareOwner when entries change. Counting comes
// first, because the redraw reads the counts.
void FolderCompareViewState::treeChanged()
{
    countStatuses();
    changed();
}

// Does nothing for a tab with an empty side; the load then comes from tabChanged once both paths
// are set.
void FolderCompareViewState::start()
{
    if (!tab.leftPath.isEmpty() && !tab.rightPath.isEmpty())
        load();
}

void FolderCompareViewState::tabChanged(const ComparisonTab &newTab)
{
    // Must be worked out before the assignment below, after which old and new paths would be
    // equal.
    const bool pathsChanged = newTab.leftPath != tab.leftPath || newTab.rightPath != tab.rightPath;
    tab = newTab;
    if (pathsChanged)
        load();
    else
        changed();
}

// Can run twice, once from the owner and once from the destructor: the second run finds the
// listers and lists already empty. Generation -1 matches no load, so results still on their way
// are dropped, and isDisposed turns true.
void FolderCompareViewState::dispose()
{
    stopElapsedTicker();
    generation = -1;
    leftLister.reset();
    rightLister.reset();
    // Rows must be let go while the entries they point to still exist.
    treesReplacing();
    leftEntries.clear();
    rightEntries.clear();
}

bool FolderCompareViewState::hasRemoteSide() const
{
    return isRemoteLocation(tab.leftPath) || isRemoteLocation(tab.rightPath);
}

void FolderCompareViewState::load()
{
    // The disposed check has to come before the generation is raised: adding one to -1 gives 0,
    // and a disposed state would look alive again.
    if (isDisposed() || tab.leftPath.isEmpty() || tab.rightPath.isEmpty())
        return;
    // One remote side is enough to send both sides through the listers, so a local left folder
    // against a remote right one is not scanned by the worker.
    if (hasRemoteSide()) {
        loadRemote();
        return;
    }
    const QFileInfo leftInfo(tab.leftPath);
    // The tab changes kind only after the current call has returned, since load may be running
    // inside AppState's change signal or the view's show event. The timer is bound to this object
    // and does not fire if it is deleted first.
    if (leftInfo.isFile()) {
        QTimer::singleShot(0, this, &FolderCompareViewState::reopenAsFileTab);
        return;
    }
    // Makes older work stale. With a scan of generation 3 still running, F5 raises the number to
    // 4; when the old scan finishes, its g of 3 no longer matches and its result is discarded.
    const qint64 g = ++generation;
    leftLister.reset();
    rightLister.reset();
    // A missing root would list as an empty folder and look like one.
    for (const QString &root : {tab.leftPath, tab.rightPath}) {
        // The left root is tested first and the loop stops at the first missing one, so when both
        // are missing the message names the left.
        if (!QFileInfo::exists(root)) {
            scanning = false;
            busy = false;
            errorText = AppLocalizations::current().errorLoadingDirectories(
                QStringLiteral("\"%1\" does not exist").arg(root));
            changed();
            return;
        }
    }
    // The previous trees stay in place during the scan and are replaced only when the new lists
    // have arrived.
    scanning = true;
    errorText.reset();
    startElapsedTicker();
    changed();
    auto *watcher = new QFutureWatcher<DirScanResult>(this);
    // Connected before setFuture, so that a scan which ends very quickly cannot finish unnoticed.
    // The watcher is released before the generation test, because a stale one has to go too.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, g] {
        watcher->deleteLater();
        if (generation != g)
            return;
        DirScanResult result = watcher->result();
        stopElapsedTicker();
        // Guards belong to one load: they start fresh here and are then given this load's roots
        // and entries, before any deeper walk uses them.
        m_guards = DirWalkGuards();
        // Moving the new lists in destroys the old entries, so this call must stay above the two
        // assignments.
        treesReplacing();
        leftEntries = std::move(result.leftEntries);
        rightEntries = std::move(result.rightEntries);
        admitRoots(m_guards, tab.leftPath, tab.rightPath, leftEntries, rightEntries);
        markPendingSubdirPairs(leftEntries, rightEntries);
        allExpanded = true;
        // The first stage ends here: the trees can be shown with scanning off, while busy stays on
        // until the comparison in depth is done.
        busy = true;
        errorText.reset();
        scanning = false;
        countStatuses();
        changed();
        // The continuation may run after this object is gone, so it tests the guarded pointer
        // first and reads the generation only if the object still exists.
        QPointer<FolderCompareViewState> self(this);
        deepCompare(leftEntries, rightEntries, quint64(g), this).then([self, g] {
            if (!self || self->generation != g)
                return;
            self->busy = false;
            self->countStatuses();
            self->changed();
        });
    });
    watcher->setFuture(scanBothSidesInWorker(tab.leftPath, tab.rightPath));
}

// Runs from a timer, so the state may have been disposed in the meantime. Only the kind and title
// are set in the change; the title is joined from the last parts of both paths.
void FolderCompareViewState::reopenAsFileTab()
{
    if (isDisposed() || !m_appState)
        return;
    TabChanges changes;
    changes.type = ComparisonType::file;
    changes.title = joinedSideTitle(pathBaseName(tab.leftPath), pathBaseName(tab.rightPath));
    m_appState->tabManager().updateTab(tab.id, changes);
}

// Lists the top level of both sides in a chain: open left, open right, list left, list right,
// compare. Each step starts only when the one before succeeded. The old trees are emptied at the
// start, unlike in a local load, and the elapsed ticker is stopped because only local scans are
// timed.
void FolderCompareViewState::loadRemote()
{
    const qint64 g = ++generation;
    stopElapsedTicker();
    busy = true;
    scanning = true;
    errorText.reset();
    leftLister.reset();
    rightLister.reset();
    treesReplacing();
    leftEntries.clear();
    rightEntries.clear();
    changed();
    QPointer<FolderCompareViewState> self(this);
    const auto stale = [self, g] { return !self || self->generation != g; };
    const auto fail = [self, stale](const QString &error) {
        if (stale())
            return;
        self->busy = false;
        self->scanning = false;
        self->errorText = AppLocalizations::current().errorLoadingDirectories(error);
        self->changed();
    };
    // Ends a cancelled load without an error text. It does not test for staleness itself: its
    // callers have done so just before.
    const auto quietEnd = [self] {
        self->busy = false;
        self->scanning = false;
        self->changed();
    };
    // Gives the calls below an object to work on even when the state was built without remote
    // access.
    RemoteSourceAccess *remote = m_remote ? m_remote : &unavailableRemoteSources();
    const QString left = tab.leftPath;
    const QString right = tab.rightPath;
    // The left result is carried inside the callback until the right one arrives, so the trees are
    // filled together or not at all. If the right listing fails, no half comparison appears in
    // which every left entry seems to be removed.
    const auto listBoth = [self, stale, fail] {
        self->leftLister->list(
            self->leftLister->location(), self,
            [self, stale, fail](const RemoteDirEntryList &leftListed) {
                if (stale())
                    return;
                self->rightLister->list(
                    self->rightLister->location(), self,
                    [self, stale, leftList = remoteTreeNodes(leftListed)](
                        const RemoteDirEntryList &rightListed) mutable {
                        if (stale())
                            return;
                        DirEntryList rightList = remoteTreeNodes(rightListed);
                        // Statuses are set on the local lists before these are moved into the
                        // trees, so the screen never draws uncompared entries.
                        compareRemoteEntryLists(leftList, rightList);
                        self->treesReplacing();
                        self->leftEntries = std::move(leftList);
                        self->rightEntries = std::move(rightList);
                        self->busy = false;
                        self->scanning = false;
                        // Only the top level has been listed, so the expand-all button has to
                        // offer opening. A local load sets this to true instead.
                        self->allExpanded = false;
                        self->countStatuses();
                        self->changed();
                    },
                    fail);
            },
            fail);
    };
    const auto noLister = [fail, quietEnd](const DirectoryListerResult &result) {
        if (result.cancelled) {
            quietEnd();
            return;
        }
        // Two empty trees would look like two empty folders.
        fail(AppLocalizations::current().remoteFoldersMustBeListable());
    };
    // The right side is opened only after the left has succeeded, so cancelling the left one asks
    // nothing about the right.
    remote->openDirectoryLister(
        left, credentialPromptOver(promptParent),
        [self, stale, remote, right, listBoth, noLister](DirectoryListerResult leftResult) {
            if (stale())
                return;
            if (!leftResult.lister) {
                noLister(leftResult);
                return;
            }
            remote->openDirectoryLister(
                right, credentialPromptOver(self->promptParent),
                [self, stale, leftResult, listBoth, noLister](DirectoryListerResult rightResult) {
                    if (stale())
                        return;
                    if (!rightResult.lister) {
                        noLister(rightResult);
                        return;
                    }
                    // Both listers are stored together, once both are open; listBoth uses them
                    // without a null test.
                    self->leftLister = leftResult.lister;
                    self->rightLister = rightResult.lister;
                    listBoth();
                });
        });
}

// One expanded side is enough to count the row as open: with left expanded and right not, a click
// collapses the row. The copy is needed because the row is const, and its pointers lead to the
// same entries.
void FolderCompareViewState::toggleRow(const DirRow &row)
{
    if ((row.left && row.left->expanded) || (row.right && row.right->expanded)) {
        DirRow collapsed = row;
        collapsed.collapse();
        changed();
        return;
    }
    if (hasRemoteSide()) {
        expandRemoteRow(row);
        return;
    }
    QPointer<FolderCompareViewState> self(this);
    const qint64 g = generation;
    // The row is captured by value but its entries live in the trees, so they may be touched only
    // after the generation test has shown that the trees are still those of this load.
    expandAndCompareRow(leftEntries, rightEntries, row, quint64(g), this).then([self, g, row] {
        if (!self || self->generation != g)
            return;
        for (DirEntry *side : {row.left, row.right}) {
            if (side)
                side->pendingDeepCompare = false;
        }
        self->countStatuses();
        self->changed();
    });
}

void FolderCompareViewState::listRemoteChildren(DirEntry *entry, bool leftSide,
                                                std::function<void()> done,
                                                std::function<void(const QString &)> failed)
{
    const std::shared_ptr<RemoteDirectoryLister> &lister = leftSide ? leftLister : rightLister;
    // Nothing to fetch: the side is missing, was listed before or has no lister. The callback then
    // runs at once, inside this call, which lets one-sided rows pass through the same chain as
    // pairs. An empty folder has no children to show that it was listed, so it is listed again
    // each time.
    if (!entry || !entry->children.empty() || !lister) {
        done();
        return;
    }
    lister->list(
        entry->path, this,
        [entry, done](const RemoteDirEntryList &children) {
            entry->children = remoteTreeNodes(children);
            done();
        },
        failed);
}

void FolderCompareViewState::expandRemoteRow(const DirRow &row)
{
    expandRemoteRow(row, -1);
}

// Works together with expandRemoteRow to open all pairs: an unopened pair at depth 0 is listed
// there, and its finish step calls back here with the children and depth 1. The walk stops at
// maxFolderWalkDepth. Folders found on one side only are skipped and stay closed.
void FolderCompareViewState::expandRemotePairs(DirEntryList &left, DirEntryList &right, int depth)
{
    if (depth >= maxFolderWalkDepth)
        return;
    for (auto [l, r] : pairEntriesByName(left, right)) {
        if (!l || !r || !l->isDirectory || !r->isDirectory)
            continue;
        // A pair already open on both sides needs no listing, but pairs below it may still be
        // closed.
        if (l->expanded && r->expanded) {
            expandRemotePairs(l->children, r->children, depth + 1);
            continue;
        }
        DirRow row;
        row.left = l;
        row.right = r;
        row.depth = depth;
        expandRemoteRow(row, depth);
    }
}

void FolderCompareViewState::expandRemoteRow(const DirRow &row, int allDepth)
{
    if (!row.isDirectory())
        return;
    // Marks the row as waiting and redraws before the listing starts. Both endings below clear the
    // mark through finish.
    for (DirEntry *side : {row.left, row.right}) {
        if (side)
            side->pendingDeepCompare = true;
    }
    changed();
    // Entries belong to the trees of one load: a newer load drops this answer.
    QPointer<FolderCompareViewState> self(this);
    const qint64 g = generation;
    const auto stale = [self, g] { return !self || self->generation != g; };
    // Shared end for success and failure. After a failed first listing left->expanded is still
    // false, so expand-all does not go on below that folder. An allDepth of -1, used for a single
    // click, also stops it.
    const auto finish = [self, stale, row, allDepth] {
        if (stale())
            return;
        for (DirEntry *side : {row.left, row.right}) {
            if (side)
                side->pendingDeepCompare = false;
        }
        // Expand-all goes on below each pair it opened.
        if (allDepth >= 0 && row.left && row.right && row.left->expanded)
            self->expandRemotePairs(row.left->children, row.right->children, allDepth + 1);
        self->countStatuses();
        self->changed();
    };
    // A failed folder gives a three-second notice instead of the page-wide errorText, so the rest
    // of the tree stays usable and other pairs in an expand-all carry on.
    const auto failed = [self, stale, finish](const QString &error) {
        if (stale())
            return;
        if (self->onNotice)
            self->onNotice(AppLocalizations::current().errorLoadingDirectories(error), 3000, true);
        finish();
    };
    // The right side is listed only after the left, and the sides are marked expanded only once
    // both have answered.
    listRemoteChildren(
        row.left, true,
        [self, stale, row, finish, failed] {
            if (stale())
                return;
            self->listRemoteChildren(
                row.right, false,
                [stale, row, finish] {
                    if (stale())
                        return;
                    for (DirEntry *side : {row.left, row.right}) {
                        if (side)
                            side->expanded = true;
                    }
                    // With both sides present the children are compared with each other. A folder
                    // on one side has nothing to compare: below a left-only folder every child
                    // becomes removed, below a right-only one added.
                    if (row.left && row.right) {
                        compareRemoteEntryLists(row.left->children, row.right->children);
                    } else {
                        DirEntry *only = row.left ? row.left : row.right;
                        for (DirEntry &child : only->children)
                            child.status = row.left ? DiffStatus::removed : DiffStatus::added;
                    }
                    finish();
                },
                failed);
        },
        failed);
}

// Counts top-level entries only, so a folder with ten changed files adds one. A pair is in both
// lists and is counted through the left one; the right list adds only what the left cannot hold.
// With a.txt modified, b.txt only left and c.txt only right, the result is one modified, one
// removed and one added.
void FolderCompareViewState::countStatuses()
{
    counts = StatusCounts();
    for (const DirEntry &entry : leftEntries) {
        if (entry.status == DiffStatus::same)
            ++counts.same;
        else if (entry.status == DiffStatus::removed)
            ++counts.removed;
        else if (entry.status == DiffStatus::modified)
            ++counts.modified;
    }
    for (const DirEntry &entry : rightEntries) {
        if (entry.status == DiffStatus::added)
            ++counts.added;
    }
}

// Brings the trees in line with copies that were already made. The count and redraw come once
// after the whole batch, not per record.
void FolderCompareViewState::afterCopy(const QList<DirCopyRecord> &records)
{
    for (const DirCopyRecord &record : records) {
        DirRow row = record.row;
        copyEntryToOtherSide(record.toRight, row, record.targetPath);
    }
    countStatuses();
    changed();
}

void FolderCompareViewState::openRowInFileTab(const DirRow &row)
{
    // A pair opens as a file comparison, and a pair with a special entry is passed over without a
    // notice. A one-sided row has nothing to be compared with and gives a two-second notice
    // instead.
    if (row.left && row.right) {
        // A pipe, socket or device has no content to show: opening one could block for good.
        if (m_appState && !isSpecialEntry(*row.left) && !isSpecialEntry(*row.right))
            m_appState->openFileComparison(row.left->path, row.right->path);
        return;
    }
    const DirEntry *entry = row.left ? row.left : row.right;
    if (entry && onNotice)
        onNotice(AppLocalizations::current().onlyExistsOnOneSide(entry->name), 2000, false);
}

// Collapsing is done at once in memory. In the opening branches the flag is set before any listing
// or reading ends, so a second press during that time collapses.
void FolderCompareViewState::toggleExpandAll()
{
    if (allExpanded) {
        collapseAll(leftEntries);
        collapseAll(rightEntries);
        allExpanded = false;
        changed();
        return;
    }
    allExpanded = true;
    if (hasRemoteSide()) {
        // Local reads cannot reach remote folders: open every folder pair
        // through the listers instead, level by level, sizes only.
        expandRemotePairs(leftEntries, rightEntries, 0);
        changed();
        return;
    }
    // The lists are read in a worker; the button flips at once.
    busy = true;
    changed();
    QPointer<FolderCompareViewState> self(this);
    const qint64 g = generation;
    expandAndCompareAll(leftEntries, rightEntries, quint64(g), this).then([self, g] {
        if (!self || self->generation != g)
            return;
        self->busy = false;
        self->countStatuses();
        self->changed();
    });
}

// Starting again during a scan measures from the new moment, so a refresh counts from zero.
void FolderCompareViewState::startElapsedTicker()
{
    m_elapsedTimer.stop();
    elapsedStart = QDateTime::currentDateTime();
    m_elapsedTimer.start();
}

// An elapsedStart without a value means that no timed scan is running.
void FolderCompareViewState::stopElapsedTicker()
{
    m_elapsedTimer.stop();
    elapsedStart.reset();
}

} // namespace quorvane
