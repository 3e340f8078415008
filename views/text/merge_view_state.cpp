/*
 * Keeps the state of one three-way merge tab: the merged rows, the count of open conflicts and the
 * output text held as a document in AppState. start, a changed side path or a change on disk leads
 * to runMerge, which reads the sides in a worker, then merge computes the rows in a second one,
 * and showRows publishes them and stores the text. A run number shared by both stages makes late
 * results harmless. Document serial numbers tell this object's own stored output from an edit made
 * elsewhere, so the result is not fed back in as a side. Resolutions, undo and redo replace the
 * rows and text together, and saving writes the text built from the current rows.
 */
#include "views/text/merge_view_state.h"

#include "app/core/app_state.h"
#include "app/core/path_classification.h"
#include "app/core/tab_manager.h"
#include "app/core/text_document_save.h"
#include "app/core/text_edit_history.h"
#include "app/core/write_guard.h"
#include "app/ui/identical_notice.h"
#include "app/ui/remote_source_access.h"
#include "app/ui/remote_window_parts.h"
#include "engine/text_decoding.h"
#include "l10n/app_localizations.h"
#include "platform/folder_watch.h"

#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QTimer>
#include <QtConcurrent>
#include <exception>

namespace quorvane {

namespace {

struct MergeAnswer
{
    QList<MergeRow> rows;
    std::optional<QString> error;
};

// Exceptions end here as text in the answer, so the finished handler in merge only has to test
// error and can pass it to failRun. The input is the worker's own, and no member of the view state
// is touched from this thread.
MergeAnswer mergeInWorker(const MergeInput &input)
{
    try {
        return {autoResolveMergeRows(threeWayMerge(input)), std::nullopt};
    } catch (const QuorvaneError &error) {
        return {{}, error.message()};
    } catch (const std::exception &error) {
        return {{}, QString::fromLocal8Bit(error.what())};
    }
}

QString computingMerge()
{
    return AppLocalizations::current().computingMerge();
}

} // namespace

// For each side a held document wins over received bytes, and those win over the file on disk. The
// test is for presence, not content, so an empty document still counts as the side's text. One
// side that cannot be read makes the whole result empty, since a merge needs all three.
std::optional<std::array<QStringList, 3>>
readMergeSides(const std::array<MergeSideSource, 3> &sources)
{
    std::array<QStringList, 3> lines;
    bool missing = false;
    // Every side is read, so one missing side does not hide the others' faults.
    for (size_t i = 0; i < sources.size(); ++i) {
        if (sources[i].document) {
            lines[i] = *sources[i].document;
        } else if (sources[i].received) {
            lines[i] = decodeTextBytes(*sources[i].received).lines;
        } else if (auto decoded = readTextFile(sources[i].path)) {
            lines[i] = std::move(decoded->lines);
        } else {
            missing = true;
        }
    }
    if (missing)
        return std::nullopt;
    return lines;
}

MergeViewState::MergeViewState(AppState &state, RemoteSourceAccess &remote, ComparisonTab tab,
                               QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_remote(remote)
    , m_tab(std::move(tab))
{
    // Each change gives the path the next number of one counter, so no two changes share a serial.
    // The connection is made here and not in start, because isOwnOutput and cacheKey depend on the
    // numbers being complete.
    connect(&m_state, &AppState::documentChanged, this,
            [this](const QString &path) { m_documentSerials.insert(path, ++m_nextSerial); });
    // Path changes made through the tab manager reach the screen here.
    connect(&m_state, &AppState::changed, this, [this] {
        if (!m_shown)
            return;
        // The tab may already be gone from the manager when the signal arrives, and then the last
        // known copy stays in use.
        if (const ComparisonTab *current = m_state.tabManager().tabById(m_tab.id))
            update(*current);
    });
    // Single-shot timers gather a burst of folder events: each new event restarts the interval, so
    // one check follows the last event.
    for (QTimer *&timer : m_sideTimers) {
        timer = new QTimer(this);
        timer->setSingleShot(true);
        timer->setInterval(mergeSideDebounceMs);
    }
    for (int side = base; side <= right; ++side)
        connect(m_sideTimers[side], &QTimer::timeout, this,
                [this, side] { rerunUnlessOwnWrite(Side(side)); });
}

// end returns at once if it has already run. Otherwise it still uses the app state and the remote
// access, so both must outlive this object.
MergeViewState::~MergeViewState()
{
    end();
}

QString MergeViewState::sidePath(Side side) const
{
    switch (side) {
    case base:
        return m_tab.basePath;
    case left:
        return m_tab.leftPath;
    case right:
        return m_tab.rightPath;
    }
    return {};
}

void MergeViewState::start()
{
    // Set before anything else, as watchSides and the deferred call below do nothing while it is
    // false.
    m_shown = true;
    connect(&m_remote, &RemoteSourceAccess::changed, this, &MergeViewState::onRemoteSourcesChanged,
            Qt::UniqueConnection);
    if (!sidePath(base).isEmpty() && !sidePath(left).isEmpty() && !sidePath(right).isEmpty()) {
        // Set before the changed signal at the end, so the first display already shows loading. It
        // stays set while a remote side is being fetched, until onRemoteSourcesChanged can start
        // the merge.
        m_loading = true;
        // The work waits for the event loop, and end may run before then, hence the second look at
        // m_shown.
        QTimer::singleShot(0, this, [this] {
            if (!m_shown)
                return;
            if (sidesAvailable())
                runMerge();
            else
                scheduleRemoteFetch();
        });
    }
    watchSides();
    emit changed();
}

void MergeViewState::update(const ComparisonTab &tab)
{
    // Compared before m_tab is overwritten. A tab that differs in something else, such as its
    // output path, is stored without a new merge.
    const bool sameSides = tab.basePath == m_tab.basePath && tab.leftPath == m_tab.leftPath &&
                           tab.rightPath == m_tab.rightPath;
    m_tab = tab;
    if (sameSides)
        return;
    watchSides();
    if (sidesAvailable())
        runMerge();
    else
        scheduleRemoteFetch();
    // The bars show a path as soon as it is set, before any merge can run.
    emit changed();
}

void MergeViewState::end()
{
    if (!m_shown)
        return;
    m_shown = false;
    disconnect(&m_remote, nullptr, this, nullptr);
    for (auto &watch : m_watches)
        watch.reset();
    for (QTimer *timer : m_sideTimers)
        timer->stop();
    cancelProgressTimer();
    m_state.setMergeConflictsLeft(m_tab.id, false);
    // A run still in its worker finds its number outdated and is dropped.
    ++m_runNumber;
}

QString MergeViewState::outputKey() const
{
    // Without an output file the merged text must not sit under the empty
    // path, where every empty side of every tab would find it as an edit.
    if (m_tab.outputPath.isEmpty())
        return QStringLiteral("quorvane-merge-output:") + m_tab.id;
    return m_tab.outputPath;
}

// True only while the document under the output key is exactly what storeOutput last put there. If
// that store got serial 7 and an edit elsewhere raises it to 8, the document no longer counts as
// own output and is used as a side like any other.
bool MergeViewState::isOwnOutput(const QString &path) const
{
    return path == outputKey() && m_ownOutputSerial && m_state.hasDocument(path) &&
           m_documentSerials.value(path) == *m_ownOutputSerial;
}

// Describes where each side's text comes from, for example "/a#local|/b#4|/c#local" when only the
// second side has a document, last changed with serial 4. A new document or newly received bytes
// alter the key, and onRemoteSourcesChanged reruns only then.
QString MergeViewState::cacheKey() const
{
    QStringList parts;
    for (int side = base; side <= right; ++side) {
        const QString path = sidePath(Side(side));
        // The stored output is never a side, so it does not count as a document here.
        const bool held =
            m_state.hasDocument(path) || (isRemoteLocation(path) && m_state.hasEditedBytes(path));
        if (!held || isOwnOutput(path))
            parts.append(path + QStringLiteral("#local"));
        else
            parts.append(path + QLatin1Char('#') + QString::number(m_documentSerials.value(path)));
    }
    return parts.join(QLatin1Char('|'));
}

// A local path counts as available without a look at the disk; a file that is missing shows up
// later, when readMergeSides returns nothing. A remote path needs its text or bytes in memory
// first.
bool MergeViewState::isSideAvailable(const QString &path) const
{
    if (path.isEmpty())
        return false;
    if (isRemoteLocation(path))
        return (m_state.hasDocument(path) && !isOwnOutput(path)) || m_state.hasEditedBytes(path);
    return true;
}

bool MergeViewState::sidesAvailable() const
{
    return isSideAvailable(sidePath(base)) && isSideAvailable(sidePath(left)) &&
           isSideAvailable(sidePath(right));
}

bool MergeViewState::progressTimerRunning() const
{
    return m_progressTimer && m_progressTimer->isActive();
}

void MergeViewState::startProgressTimer()
{
    // A rerun replaces the running timer, so the elapsed time counts from the newest run.
    cancelProgressTimer();
    m_startedAt = QDateTime::currentDateTimeUtc();
    m_progressTimer = new QTimer(this);
    m_progressTimer->setInterval(mergeProgressTickMs);
    connect(m_progressTimer, &QTimer::timeout, this, [this] {
        if (m_shown)
            emit progressTick();
    });
    m_progressTimer->start();
}

void MergeViewState::cancelProgressTimer()
{
    if (m_progressTimer) {
        m_progressTimer->stop();
        m_progressTimer->deleteLater();
    }
    m_progressTimer = nullptr;
    m_startedAt.reset();
}

// Rows and output of an earlier successful merge stay as they were; only the loading state and the
// error text change.
void MergeViewState::failRun(const QString &text)
{
    cancelProgressTimer();
    m_errorText = text;
    m_loading = false;
    m_progress.reset();
    m_progressLabel.reset();
    emit changed();
}

void MergeViewState::runMerge()
{
    if (sidePath(base).isEmpty() || sidePath(left).isEmpty() || sidePath(right).isEmpty())
        return;
    std::array<MergeSideSource, 3> sources;
    for (int side = base; side <= right; ++side) {
        const QString path = sidePath(Side(side));
        // A side at the output path is read from its file while the output stored there
        // is this screen's own; otherwise every rerun would merge the markers back in.
        sources[side] = {path, isOwnOutput(path) ? std::nullopt : m_state.documentLines(path)};
        // Received bytes are looked up only when no document exists, matching the order in
        // readMergeSides.
        if (!sources[side].document && isRemoteLocation(path))
            sources[side].received = m_state.editedBytesOf(path);
    }
    // Recorded before the run starts, so further remote signals that leave the sides as they are
    // do not start the same merge again.
    m_lastCacheKey = cacheKey();
    // Makes every earlier run outdated. If run 3 is still reading when run 4 starts, its handler
    // sees 3 != 4 and leaves the progress and rows of run 4 alone.
    const quint64 run = ++m_runNumber;
    m_loading = true;
    m_errorText.reset();
    m_progress = 0;
    m_progressLabel = AppLocalizations::current().readingFiles();
    startProgressTimer();
    emit changed();

    // Being a child of this object, the watcher goes away with it, and no handler runs on a
    // destroyed state.
    auto *reading = new QFutureWatcher<std::optional<std::array<QStringList, 3>>>(this);
    connect(reading, &QFutureWatcherBase::finished, this, [this, reading, run] {
        // Done before the number is checked, so a dropped run frees its watcher too.
        reading->deleteLater();
        if (run != m_runNumber)
            return;
        const auto sides = reading->result();
        if (!sides) {
            failRun(AppLocalizations::current().failedToReadFiles());
            return;
        }
        m_progress = 0.3;
        m_progressLabel = computingMerge();
        emit changed();
        merge(run, *sides);
    });
    reading->setFuture(QtConcurrent::run(readMergeSides, sources));
}

// Second stage of a run, under the number given by runMerge. A run overtaken during either stage
// is therefore dropped at its next handler.
void MergeViewState::merge(quint64 run, const std::array<QStringList, 3> &sides)
{
    MergeInput input{sides[base], sides[left], sides[right], DiffOptions{}};
    auto *merging = new QFutureWatcher<MergeAnswer>(this);
    connect(merging, &QFutureWatcherBase::finished, this, [this, merging, run] {
        merging->deleteLater();
        if (run != m_runNumber)
            return;
        MergeAnswer answer = merging->result();
        if (answer.error) {
            failRun(*answer.error);
            return;
        }
        cancelProgressTimer();
        m_loading = false;
        m_errorText.reset();
        m_progress.reset();
        m_progressLabel.reset();
        showRows(std::move(answer.rows));
    });
    merging->setFuture(QtConcurrent::run(mergeInWorker, input));
}

// m_unresolvedCount must already match the lines, as it decides the tab's conflict mark.
void MergeViewState::storeOutput(const QStringList &lines)
{
    m_state.setMergeConflictsLeft(m_tab.id, m_unresolvedCount > 0);
    m_state.setDocumentLines(outputKey(), lines);
    // Read after the document is set, because that change gives it a new serial. This relies on
    // documentChanged being delivered before setDocumentLines returns; with an older number
    // isOwnOutput would take the output for a foreign edit.
    m_ownOutputSerial = m_documentSerials.value(outputKey());
}

// Shared end of a finished merge and of a resolution. The count comes before storeOutput, which
// passes it on.
void MergeViewState::showRows(QList<MergeRow> rows)
{
    m_rows = std::move(rows);
    m_unresolvedCount = countUnresolvedConflicts(m_rows);
    m_outputItems = buildMergeOutputItems(m_rows);
    storeOutput(mergeOutputLines(m_rows));
    emit changed();
}

void MergeViewState::onRemoteSourcesChanged()
{
    if (!m_shown || !sidesAvailable())
        return;
    if (cacheKey() != m_lastCacheKey)
        runMerge();
}

void MergeViewState::scheduleRemoteFetch()
{
    // Deferred, so start and update return before any fetch begins.
    QTimer::singleShot(0, this, &MergeViewState::fetchRemoteSides);
}

void MergeViewState::fetchRemoteSides()
{
    if (!m_shown)
        return;
    for (int side = base; side <= right; ++side) {
        const QString path = sidePath(Side(side));
        if (path.isEmpty() || !isRemoteLocation(path) || m_state.hasDocument(path) ||
            m_state.hasEditedBytes(path))
            continue;
        // A fetch in any other phase is left alone, so repeated calls do not start a second one
        // for the same location.
        if (m_remote.fetchStateOf(path).phase == RemoteFetchPhase::idle)
            m_remote.fetchSide(path, credentialPromptOver(promptParent));
    }
}

void MergeViewState::watchSides()
{
    // Old watches and pending timers go first; otherwise a late event for the previous path could
    // cause a rerun for the new one.
    for (int side = base; side <= right; ++side) {
        m_watches[side].reset();
        m_sideTimers[side]->stop();
    }
    if (!m_shown)
        return;
    for (int side = base; side <= right; ++side)
        watchSide(Side(side));
}

void MergeViewState::watchSide(Side side)
{
    const QString path = sidePath(side);
    if (path.isEmpty() || isRemoteLocation(path))
        return;
    const QFileInfo info(path);
    if (!info.absoluteDir().exists())
        return;
    // The watch covers the containing folder, so onSideFolderEvent has to pick out the events of
    // this file. Without a watch the side still merges, but changes on disk go unnoticed.
    m_watches[side] = FolderWatch::start(info.absolutePath());
    if (!m_watches[side])
        return;
    connect(m_watches[side].get(), &FolderWatch::changed, this,
            [this, side](const QList<FolderEvent> &events) { onSideFolderEvent(side, events); });
}

void MergeViewState::onSideFolderEvent(Side side, const QList<FolderEvent> &events)
{
    const QString key = normaliseWatchPath(QFileInfo(sidePath(side)).absoluteFilePath());
    // An overflow counts because the lost events may have included this file. The move target
    // matters when a file is replaced by renaming: "a.tmp" moved to "a.txt" matches the side
    // "a.txt" only through movedTo.
    const bool counts = std::any_of(events.begin(), events.end(), [&key](const FolderEvent &e) {
        return e.kind == FolderEventKind::overflow || normaliseWatchPath(e.path) == key ||
               (!e.movedTo.isEmpty() && normaliseWatchPath(e.movedTo) == key);
    });
    if (counts)
        m_sideTimers[side]->start();
}

void MergeViewState::rerunUnlessOwnWrite(Side side)
{
    const QString path = sidePath(side);
    auto *check = new QFutureWatcher<bool>(this);
    connect(check, &QFutureWatcherBase::finished, this, [this, check] {
        check->deleteLater();
        // The screen's own save is no outside change: a rerun would drop the resolutions.
        if (m_shown && !check->result())
            runMerge();
    });
    check->setFuture(QtConcurrent::run([path] { return isOwnWrite(path); }));
}

void MergeViewState::changeSidePath(const std::optional<QString> &newBase,
                                    const std::optional<QString> &newLeft,
                                    const std::optional<QString> &newRight)
{
    const std::array<std::optional<QString>, 3> given{newBase, newLeft, newRight};
    // Drops what is held for a remote location that a side is leaving. It has to come before
    // updateTab, after which sidePath may already give the new path.
    for (int side = base; side <= right; ++side) {
        const QString current = sidePath(Side(side));
        if (given[side] && *given[side] != current && isRemoteLocation(current)) {
            m_remote.forgetLocation(current);
            m_state.discardDocument(current);
            m_state.removeEditedBytes(current);
        }
    }
    TabChanges changes;
    changes.basePath = newBase;
    changes.leftPath = newLeft;
    changes.rightPath = newRight;
    // m_tab is not changed here; the new paths come back through AppState::changed and update.
    m_state.tabManager().updateTab(m_tab.id, changes);
}

// Records the text and the rows as they are before the change, one entry each, so that stepHistory
// can take both back together. A new change ends the redo rows, since they belong to a state that
// no longer follows.
void MergeViewState::changeRows(QList<MergeRow> rows)
{
    recordEdit(m_state, outputKey(), mergeOutputLines(m_rows));
    m_undoRows.append({m_rows});
    if (m_undoRows.size() > maxUndoEntries)
        m_undoRows.removeFirst();
    m_redoRows.clear();
    showRows(std::move(rows));
}

void MergeViewState::applyResolution(int chunk, AcceptMode mode)
{
    changeRows(resolveChunk(m_rows, chunk, mode));
}

void MergeViewState::clearResolution(int chunk)
{
    changeRows(clearChunk(m_rows, chunk));
}

void MergeViewState::stepHistory(bool back)
{
    const std::optional<UndoEntry> entry = back ? popUndo(m_state) : popRedo(m_state);
    if (!entry)
        return;
    const auto keep = back ? pushUndo : pushRedo;
    // The popped entry may belong to another document. It is put back on the stack it came from,
    // and nothing else changes.
    if (entry->path != outputKey()) {
        keep(m_state, entry->path, entry->lines);
        return;
    }
    const auto save = back ? pushRedo : pushUndo;
    // The current text goes to the opposite stack before storeOutput replaces it, so the step can
    // be reversed.
    if (auto current = m_state.documentLines(outputKey()))
        save(m_state, outputKey(), *current);
    // The rows go back with the document, so the table, the count and a save agree.
    QList<Snapshot> &from = back ? m_undoRows : m_redoRows;
    QList<Snapshot> &to = back ? m_redoRows : m_undoRows;
    // After two resolutions, one undo moves m_undoRows from 2 entries to 1 and m_redoRows from 0
    // to 1. With no rows to go back to, only the text is restored.
    if (!from.isEmpty()) {
        to.append({m_rows});
        m_rows = from.takeLast().rows;
        m_unresolvedCount = countUnresolvedConflicts(m_rows);
        m_outputItems = buildMergeOutputItems(m_rows);
    }
    storeOutput(entry->lines);
    emit changed();
}

void MergeViewState::undo()
{
    stepHistory(true);
}

void MergeViewState::redo()
{
    stepHistory(false);
}

TextFileFormat MergeViewState::newOutputFormat() const
{
    return newMergeOutputFormat(m_state, sidePath(base), sidePath(left));
}

void MergeViewState::saveOutput()
{
    // A remote output path is treated like none, so the user is asked for a place to save.
    QString target = isRemoteLocation(m_tab.outputPath) ? QString() : m_tab.outputPath;
    if (target.isEmpty()) {
        const std::optional<QString> chosen = askSavePath ? askSavePath() : std::nullopt;
        if (!chosen || chosen->isEmpty())
            return;
        target = *chosen;
    }
    if (!askBeforeWriting) {
        writeOutput(target);
        return;
    }
    // The answer may come after this object is gone; the guarded pointer then turns it into
    // nothing.
    QPointer<MergeViewState> self(this);
    askBeforeWriting(target, mergeOutputLines(m_rows), newOutputFormat(), [self, target] {
        if (self)
            self->writeOutput(target);
    });
}

void MergeViewState::writeOutput(const QString &target)
{
    const QStringList lines = mergeOutputLines(m_rows);
    // saveDocument receives no lines, so the document must hold them first. At the tab's own
    // output path this goes through storeOutput, which keeps the serial current for isOwnOutput.
    if (target == m_tab.outputPath)
        storeOutput(lines);
    else
        m_state.setDocumentLines(target, lines);
    try {
        const TextFileFormat format = newOutputFormat();
        WriteGuard::run({target},
                        [this, &target, &format] { saveDocument(m_state, target, format); });
    } catch (const QuorvaneError &error) {
        // A failed write returns before the undo rows are cleared or the save is reported, so the
        // resolutions remain and saving can be tried again.
        emit notice(AppLocalizations::current().errorWithDetail(error.message()), 3000, true);
        return;
    } catch (const std::exception &error) {
        emit notice(
            AppLocalizations::current().errorWithDetail(QString::fromLocal8Bit(error.what())), 3000,
            true);
        return;
    }
    if (target == m_tab.outputPath) {
        // The save dropped the output's entries from the tab's stacks.
        m_undoRows.clear();
        m_redoRows.clear();
    }
    m_state.reportMergeSaved(m_tab.id, m_unresolvedCount == 0);
    // A calling tool takes exit code 0 as "resolved": never with markers in the file.
    if (m_state.mergeMode() && m_unresolvedCount == 0) {
        exitProgram(0);
        return;
    }
    // The write may follow a delayed answer, by which time the screen can have ended.
    if (m_shown)
        emit notice(AppLocalizations::current().outputSaved(), 2000, false);
}

} // namespace quorvane
