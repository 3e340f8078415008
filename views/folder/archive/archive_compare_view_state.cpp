/*
 * Runs the two extractions, the comparison of their folders and the re-packing after a copy as one
 * chain of steps, with the slow work done in workers. load() drops the previous run and extracts
 * the left archive; its finished handler starts the right one, and that handler calls compare().
 * After a copy, saveBackToArchives() marks the changed sides and repackNext() packs them, going
 * round again for sides marked meanwhile. m_loadId tells late answers of an earlier load from
 * current ones, and ArchiveRepackShare settles with the worker who deletes the folders.
 */
#include "views/folder/archive/archive_compare_view_state.h"

#include "l10n/app_localizations.h"
#include "views/folder/archive/archive_repack.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent>

namespace quorvane {

ArchiveFolderComparison::ArchiveFolderComparison(ArchiveCompareViewState *owner,
                                                 const ComparisonTab &tab, AppState *appState)
    : FolderCompareViewState(tab, appState, nullptr, owner)
    , m_owner(owner)
{
}

void ArchiveFolderComparison::afterCopy(const QList<DirCopyRecord> &records)
{
    m_owner->saveBackToArchives(records);
}

namespace {

// The comparison starts without folders: they come with the extraction.
ComparisonTab folderTabOf(const ComparisonTab &tab)
{
    // Only id, title and type carry over; the folder paths are left for compare() to fill in.
    ComparisonTab folders;
    folders.id = tab.id;
    folders.title = tab.title;
    folders.type = ComparisonType::directory;
    return folders;
}

} // namespace

// A re-pack may still read an extraction folder when the screen goes: the
// folders are then removed by the worker once it is done with them.
struct ArchiveRepackShare
{
    // Guards both fields below, which the view state and the worker both read and write. Each
    // holds the struct by shared_ptr, so it outlives the view state while a worker still runs.
    QMutex mutex;
    bool running = false;
    QStringList orphanFolders;
};

ArchiveCompareViewState::ArchiveCompareViewState(const ComparisonTab &tab, AppState *appState,
                                                 QObject *parent)
    : QObject(parent)
    , tab(tab)
    , m_comparison(new ArchiveFolderComparison(this, folderTabOf(tab), appState))
    , m_repackShare(std::make_shared<ArchiveRepackShare>())
{
    m_comparison->onChanged = [this] { changed(); };
    m_comparison->onNotice = [this](const QString &text, int ms, bool failure) {
        // Tested at the moment of the call, so a handler set after construction is still reached
        // and a missing one is skipped.
        if (onNotice)
            onNotice(text, ms, failure);
    };
    // Folders of a tab still open when the program ends go too.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &ArchiveCompareViewState::dispose);
}

ArchiveCompareViewState::~ArchiveCompareViewState()
{
    dispose();
}

QString ArchiveCompareViewState::leftArchivePath() const
{
    // A tab of another type gives its ordinary left path instead. The result may be empty, which
    // start() checks.
    return tab.isArchiveTab() ? tab.leftArchivePath : tab.leftPath;
}

QString ArchiveCompareViewState::rightArchivePath() const
{
    return tab.isArchiveTab() ? tab.rightArchivePath : tab.rightPath;
}

void ArchiveCompareViewState::changed()
{
    if (onChanged && !m_disposed)
        onChanged();
}

void ArchiveCompareViewState::start()
{
    if (leftArchivePath().isEmpty() || rightArchivePath().isEmpty())
        return;
    // The zero timer runs load() from the event loop instead of inside this call. With this object
    // as context it is dropped if the object is destroyed first; a mere dispose() is caught by the
    // check in load().
    QTimer::singleShot(0, this, &ArchiveCompareViewState::load);
}

void ArchiveCompareViewState::deleteTempDir(const std::optional<QString> &folder)
{
    deleteArchiveTempDir(folder);
}

void ArchiveCompareViewState::dispose()
{
    if (m_disposed)
        return;
    // Set before the rest is torn down: changed(), load(), compare() and the finished handlers
    // test it and then do no further work on the screen's state.
    m_disposed = true;
    ++m_loadId;
    if (m_control)
        m_control->abandon();
    m_comparison->onChanged = nullptr;
    m_comparison->onNotice = nullptr;
    m_comparison->dispose();
    QStringList folders;
    for (std::optional<QString> *folder : {&leftFolder, &rightFolder}) {
        if (*folder)
            folders << **folder;
        folder->reset();
    }
    {
        // The flag and the list are handled under one lock, as in the worker. If it is still
        // packing, it finds the folders in the list at its end; if it has already cleared running,
        // it is done reading them and they are deleted here.
        QMutexLocker lock(&m_repackShare->mutex);
        if (m_repackShare->running) {
            m_repackShare->orphanFolders << folders;
            return;
        }
    }
    for (const QString &folder : folders)
        deleteTempDir(folder);
}

void ArchiveCompareViewState::load()
{
    if (m_disposed)
        return;
    // Each load has a number that its extractions carry along. If load 4 starts while load 3 still
    // extracts, m_loadId is 4 and the handler holding 3 drops its result.
    const quint64 loadId = ++m_loadId;
    if (m_control)
        m_control->abandon();
    m_control = std::make_shared<ArchiveExtractionControl>();
    FolderCompareViewState &folders = *m_comparison;
    folders.startElapsedTicker();
    extractionState = ExtractionState::extracting;
    extractionError.reset();
    // Late answers about the old trees are dropped before the trees go.
    ++folders.generation;
    if (folders.onTreesReplacing)
        folders.onTreesReplacing();
    folders.leftEntries.clear();
    folders.rightEntries.clear();
    folders.errorText.reset();
    folders.scanning = false;
    folders.busy = false;
    folders.countStatuses();
    progress = 0.0;
    progressLabel = AppLocalizations::current().extractingLeftArchive();
    changed();
    // The folders go only after the lists built from them are cleared, so that no row is left
    // pointing at a deleted file.
    deleteTempDir(leftFolder);
    deleteTempDir(rightFolder);
    leftFolder.reset();
    rightFolder.reset();
    folders.tab.leftPath.clear();
    folders.tab.rightPath.clear();
    extractSide(true, loadId);
}

void ArchiveCompareViewState::extractSide(bool left, quint64 loadId)
{
    // The handler keeps the control of its own extraction, since m_control may already belong to a
    // newer one when it runs.
    const std::shared_ptr<ArchiveExtractionControl> control = m_control;
    auto *watcher = new QFutureWatcher<ArchiveExtractionResult>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, control, left, loadId] {
        watcher->deleteLater();
        const ArchiveExtractionResult result = watcher->result();
        // Taking the folder makes this handler its owner, so every way out below has to store or
        // delete it. After a failure or an abandon() it is empty, and deleting an empty path does
        // nothing.
        const QString folder = control->takeFolder();
        if (m_disposed || loadId != m_loadId) {
            deleteTempDir(folder);
            return;
        }
        // A failure on the left ends the load before the right archive is opened. A failure on the
        // right leaves leftFolder set until the next load() or dispose() removes it.
        if (result.error) {
            failLoad(*result.error);
            return;
        }
        if (left) {
            leftFolder = folder;
            m_leftExtractedBytes = result.extractedBytes;
            progress = 0.5;
            progressLabel = AppLocalizations::current().extractingRightArchive();
            changed();
            // Each extraction gets its own control: the left folder is the screen's now.
            m_control = std::make_shared<ArchiveExtractionControl>();
            extractSide(false, loadId);
            return;
        }
        rightFolder = folder;
        m_comparison->stopElapsedTicker();
        extractionState = ExtractionState::done;
        progress.reset();
        progressLabel.reset();
        changed();
        compare();
    });
    // One cap for the comparison: the right side gets what the left left over.
    ArchiveExtractionLimits sideLimits = limits;
    // With a cap of 1000 bytes and 600 extracted on the left, the right side starts counting at
    // 600 and fails once it brings more than 400 of its own.
    sideLimits.alreadyExtractedBytes = left ? 0 : m_leftExtractedBytes;
    watcher->setFuture(
        extractArchiveToTemp(left ? leftArchivePath() : rightArchivePath(), control, sideLimits));
}

void ArchiveCompareViewState::failLoad(const QString &error)
{
    m_comparison->stopElapsedTicker();
    extractionState = ExtractionState::error;
    extractionError = error;
    progress.reset();
    progressLabel.reset();
    changed();
}

void ArchiveCompareViewState::compare()
{
    if (m_disposed || !leftFolder || !rightFolder)
        return;
    m_comparison->tab.leftPath = *leftFolder;
    m_comparison->tab.rightPath = *rightFolder;
    m_comparison->load();
}

void ArchiveCompareViewState::toggleRow(const DirRow &row)
{
    m_comparison->toggleRow(row);
}

void ArchiveCompareViewState::openRowInFileTab(const DirRow &row)
{
    m_comparison->openRowInFileTab(row);
}

void ArchiveCompareViewState::saveBackToArchives(const QList<DirCopyRecord> &records)
{
    bool toRight = false;
    bool toLeft = false;
    for (const DirCopyRecord &record : records) {
        (record.toRight ? toRight : toLeft) = true;
        DirRow row = record.row;
        copyEntryToOtherSide(record.toRight, row, record.targetPath);
    }
    m_comparison->countStatuses();
    // The flags are only added to here, so a side still waiting from an earlier copy stays marked.
    // A side without an extraction folder is not marked, as there is nothing to pack.
    m_repackRight = m_repackRight || (toRight && rightFolder);
    m_repackLeft = m_repackLeft || (toLeft && leftFolder);
    saving = true;
    changed();
    if (!askBeforeRepacking) {
        repackNext();
        return;
    }
    QStringList archives;
    if (m_repackRight)
        archives << rightArchivePath();
    if (m_repackLeft)
        archives << leftArchivePath();
    // The question may be answered after this object is gone; the guarded pointer is null by then
    // and both answers do nothing.
    QPointer<ArchiveCompareViewState> self(this);
    askBeforeRepacking(
        archives,
        [self] {
            if (self && !self->m_disposed)
                self->repackNext();
        },
        [self] {
            if (!self || self->m_disposed)
                return;
            self->m_repackRight = false;
            self->m_repackLeft = false;
            // The extraction folder holds a copy its archive does not: extracting
            // again shows what the archives hold.
            if (self->m_repacking) {
                // Reloading now would delete folders the worker is still reading. The mark makes
                // the finished handler reload after the running round.
                self->m_repackFailed = true;
                return;
            }
            self->saving = false;
            self->load();
        });
}

void ArchiveCompareViewState::repackNext()
{
    // A copy made during a round leaves its flag set, and the finished handler calls here again
    // for it.
    if (m_repacking || m_disposed)
        return;
    struct Step
    {
        QString folder;
        QString archive;
    };
    QList<Step> steps;
    if (m_repackRight && rightFolder)
        steps.append({*rightFolder, rightArchivePath()});
    if (m_repackLeft && leftFolder)
        steps.append({*leftFolder, leftArchivePath()});
    // Cleared once the steps hold their own copies of the paths, so a flag found set after the
    // round means a newer copy.
    m_repackRight = false;
    m_repackLeft = false;
    if (steps.isEmpty()) {
        saving = false;
        changed();
        return;
    }
    m_repacking = true;
    const std::shared_ptr<ArchiveRepackShare> share = m_repackShare;
    {
        QMutexLocker lock(&share->mutex);
        // Set here and not in the worker: a dispose() that comes before the worker has begun must
        // already see it.
        share->running = true;
    }
    // Each failure: the archive and the error.
    using Failures = QList<std::pair<QString, QString>>;
    auto *watcher = new QFutureWatcher<Failures>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        m_repacking = false;
        const Failures failures = watcher->result();
        if (m_disposed)
            return;
        if (!failures.isEmpty()) {
            m_repackFailed = true;
            QStringList lines;
            for (const auto &[archive, error] : failures)
                lines << AppLocalizations::current().archiveNotSaved(archive, error);
            if (onNotice)
                onNotice(lines.join(QLatin1Char('\n')), 4000, true);
        }
        // Sides marked meanwhile are packed before any reload. m_repackFailed stays set through
        // that, so a failure of this round still leads to the reload after the last one.
        if (m_repackRight || m_repackLeft) {
            repackNext();
            return;
        }
        saving = false;
        // The extraction folder holds a copy its archive does not: extracting
        // again shows what the archives hold.
        if (std::exchange(m_repackFailed, false)) {
            load();
            return;
        }
        changed();
    });
    // One after the other in one worker: right first, as the sides were asked.
    watcher->setFuture(QtConcurrent::run([steps, share] {
        Failures failures;
        for (const Step &step : steps) {
            // An error ends only its own step: when the right archive fails, the left one is still
            // packed.
            if (const std::optional<QString> error = repackArchiveNow(step.folder, step.archive))
                failures.append({step.archive, *error});
        }
        QStringList orphans;
        {
            QMutexLocker lock(&share->mutex);
            share->running = false;
            orphans = std::exchange(share->orphanFolders, QStringList());
        }
        for (const QString &folder : orphans)
            deleteArchiveTempDir(folder);
        return failures;
    }));
}

} // namespace quorvane
