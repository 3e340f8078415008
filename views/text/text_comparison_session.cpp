/*
 * Turns the texts of two sides into diff rows and keeps those rows current while a side is edited,
 * undone or decoded differently. A run reads both sides in one worker, then takes the rows from
 * the result cache or computes them in a second worker, and is applied back on the session's own
 * thread. A generation number drops runs that a newer one has replaced, and an edit serial drops
 * rows whose text was read before an edit. Edited text lives as documents in the shared app state
 * until saved. An edit of one line patches its row in place where possible; other edits compare
 * again silently.
 */
#include "views/text/text_comparison_session.h"

#include "app/core/app_state.h"
#include "app/core/path_classification.h"
#include "app/core/tab_manager.h"
#include "app/core/text_document_save.h"
#include "app/core/text_edit_history.h"
#include "app/core/write_guard.h"
#include "engine/text_comparison.h"
#include "engine/text_decoding.h"
#include "views/text/text_compare_run.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace quorvane {

namespace {

// Sides with no local file behind them: their bytes come from the app state, saving skips them,
// and choosing an encoding must keep their bytes because there is nothing to read again.
bool isMemorySide(const QString &path)
{
    return path == clipboardPath || isRemoteLocation(path);
}

} // namespace

// What one comparison carries from its start to its last handler. The handlers share it by
// pointer, so it lives as long as a step of the run is still pending.
struct TextComparisonSession::Run
{
    // Equal to m_generation only for the newest run; an older run ends without touching rows,
    // failure or progress.
    quint64 generation = 0;
    // The edit count when the sides were gathered. If it is 4 here and 5 when the rows arrive, the
    // text has changed in between and the rows are not shown.
    quint64 editSerial = 0;
    bool silent = false;
    CompareResult sides;
    bool pairedByPosition = false;
    bool structuralFellBack = false;
};

// Only stores the paths; nothing is read until compare runs.
TextComparisonSession::TextComparisonSession(AppState &state, QString tabId, QString leftPath,
                                             QString rightPath, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_tabId(std::move(tabId))
{
    sideRef(Side::left).path = std::move(leftPath);
    sideRef(Side::right).path = std::move(rightPath);
}

// The watchers are children of the session and go with it. A worker still running then finishes on
// its own copies, and its result reaches no handler.
TextComparisonSession::~TextComparisonSession() = default;

// Clipboard text can be edited although it is a memory side; only remote sides refuse edits.
bool TextComparisonSession::isEditable(Side s) const
{
    return !isRemoteLocation(path(s));
}

std::optional<QByteArray> TextComparisonSession::receivedBytes(Side s) const
{
    if (!isMemorySide(path(s)))
        return std::nullopt;
    return m_state.editedBytesOf(path(s));
}

// Gathers the document's lines, the received bytes and the chosen encoding on the session's
// thread, so that the reading worker never has to touch the app state.
TextSource TextComparisonSession::sourceOf(Side s) const
{
    return sideSource(path(s), m_state.documentLines(path(s)), receivedBytes(s),
                      side(s).chosenEncoding);
}

void TextComparisonSession::setPaths(const QString &left, const QString &right)
{
    if (left == path(Side::left) && right == path(Side::right))
        return;
    // With A and B shown, a change to B and A moves each side's lines and encodings along with its
    // path. A change to A and C keeps the left side and empties the right one, and a change to B
    // and C empties both, since neither side keeps its own path.
    const bool swapped = left == path(Side::right) && right == path(Side::left);
    if (swapped) {
        std::swap(m_sides[0], m_sides[1]);
    } else {
        SessionSide &l = sideRef(Side::left);
        SessionSide &r = sideRef(Side::right);
        if (l.path != left)
            l = SessionSide{left, {}, {}, {}, {}};
        if (r.path != right)
            r = SessionSide{right, {}, {}, {}, {}};
    }
    // Anchors belong to the pair of texts compared so far, so even a swap drops them.
    m_options.anchors.clear();
    compare(false);
}

void TextComparisonSession::setOptions(const DiffOptions &options)
{
    m_options = options;
    emit optionsChanged();
    compare(false);
}

// ---- one run ----------------------------------------------------------------------------

void TextComparisonSession::setPhase(Phase phase, double progress)
{
    m_phase = phase;
    m_progress = progress;
    emit progressChanged();
}

void TextComparisonSession::compare(bool silent, std::function<void()> done)
{
    // Kept even when an empty path prevents a run: the callback then waits for the end of a later
    // one.
    if (done)
        m_pendingDone.append(std::move(done));
    if (path(Side::left).isEmpty() || path(Side::right).isEmpty())
        return;
    auto run = std::make_shared<Run>();
    // From here on, results of earlier runs that are still under way count as outdated.
    run->generation = ++m_generation;
    run->editSerial = m_editSerial;
    run->silent = silent;
    // A silent run leaves the loading flag as it is, so it neither raises it nor hides that a
    // visible run was under way.
    if (!silent)
        m_loading = true;
    m_failure.reset();
    setPhase(Phase::reading, 0.0);

    CompareRequest request;
    request.left = sourceOf(Side::left);
    request.right = sourceOf(Side::right);
    request.options = m_options;

    // Counts runs under way, replaced ones included. Each outcome of a run has to end in one
    // finishRun, or the count never returns to zero and the waiting callbacks are never called.
    ++m_running;
    auto *watcher = new QFutureWatcher<CompareResult>(this);
    connect(watcher, &QFutureWatcher<CompareResult>::finished, this, [this, watcher, run] {
        watcher->deleteLater();
        onSidesRead(run, watcher->result());
    });
    watcher->setFuture(QtConcurrent::run([request]() {
        try {
            return readSides(request);
        } catch (const std::exception &e) {
            // An exception becomes an ordinary result with an error, so the handler has one path
            // for failures.
            CompareResult result;
            result.error = QString::fromUtf8(e.what());
            return result;
        }
    }));
}

void TextComparisonSession::onSidesRead(const std::shared_ptr<Run> &run, CompareResult result)
{
    // Checked before the error, so that a failed read of a replaced run is not reported over the
    // newer one.
    if (run->generation != m_generation) {
        finishRun();
        return;
    }
    if (result.error) {
        failRun(run, Failure::error, *result.error);
        return;
    }
    if (!result.left.lines || !result.right.lines) {
        failRun(run, Failure::unreadable, {});
        return;
    }
    // Settled once and stored, so the options bar shows what is compared.
    const DiffOptions settled = settleSemanticLanguages(
        m_options, path(Side::left), path(Side::right), defaultFallbackAlgorithm);
    // Stored without calling setOptions, which would start another comparison from within this
    // one.
    if (!(settled == m_options)) {
        m_options = settled;
        emit optionsChanged();
    }
    // Only texts read from files get a key; without one, the cache is neither asked nor filled.
    // The chosen encodings are part of the key because the same bytes can decode to different
    // lines.
    if (!result.left.fromMemory && !result.right.fromMemory)
        result.cacheKey =
            diffCacheKey(result.leftHash, result.rightHash, settled,
                         side(Side::left).chosenEncoding, side(Side::right).chosenEncoding);
    run->sides = std::move(result);
    setPhase(Phase::computing, 0.15);

    if (run->sides.cacheKey) {
        // The run's two fallback flags stay false here, which is right because rows made with
        // either fallback are never put in the cache.
        if (DiffRowList cached = m_state.getCachedDiff(*run->sides.cacheKey)) {
            onRowsReady(run, std::move(cached));
            return;
        }
    }
    struct Compared
    {
        DiffRowList rows;
        bool pairedByPosition = false;
        bool structuralFellBack = false;
    };
    auto *watcher = new QFutureWatcher<Compared>(this);
    connect(watcher, &QFutureWatcher<Compared>::finished, this, [this, watcher, run] {
        watcher->deleteLater();
        // An exception thrown by the comparison in the worker comes out again at result(), on this
        // thread.
        try {
            Compared compared = watcher->result();
            run->pairedByPosition = compared.pairedByPosition;
            run->structuralFellBack = compared.structuralFellBack;
            // Not cached, so that a later run tells it again.
            if (run->sides.cacheKey && !compared.pairedByPosition && !compared.structuralFellBack)
                m_state.putCachedDiff(*run->sides.cacheKey, compared.rows);
            // Rows of a replaced run have already been cached by now, as they still fit their key;
            // onRowsReady only keeps them off the screen.
            onRowsReady(run, std::move(compared.rows));
        } catch (const std::exception &e) {
            if (run->generation == m_generation)
                failRun(run, Failure::error, QString::fromUtf8(e.what()));
            else
                finishRun();
        }
    });
    TextComparisonRequest request;
    request.left.path = path(Side::left);
    request.left.lines = *run->sides.left.lines;
    request.right.path = path(Side::right);
    request.right.lines = *run->sides.right.lines;
    request.options = settled;
    request.fallbackAlgorithm = defaultFallbackAlgorithm;
    watcher->setFuture(QtConcurrent::run([request]() {
        TextComparison compared = compareTexts(request);
        return Compared{std::move(compared.rows), compared.pairedByPosition,
                        compared.structuralFellBack};
    }));
}

void TextComparisonSession::onRowsReady(const std::shared_ptr<Run> &run, DiffRowList rows)
{
    if (run->generation != m_generation) {
        finishRun();
        return;
    }
    if (run->editSerial != m_editSerial) {
        // The sides changed while this run read them: never let its rows
        // replace the edited text; compare the current text instead.
        finishRun();
        compare(true);
        return;
    }
    m_rows = rows ? std::move(rows) : makeRowList({});
    m_pairedByPosition = run->pairedByPosition;
    m_structuralFellBack = run->structuralFellBack;
    // The new list may be shared with the cache. Letting go of the old private copy makes the next
    // patch copy this list before writing to it.
    m_ownRows.reset();
    m_loading = false;
    m_progress.reset();
    for (Side s : {Side::left, Side::right}) {
        const TextSide &read = s == Side::left ? run->sides.left : run->sides.right;
        SessionSide &target = sideRef(s);
        target.lines = *read.lines;
        // A read that reports no encoding or line ending leaves the label already known in place.
        if (read.encoding)
            target.encoding = read.encoding;
        if (read.lineEnding)
            target.lineEnding = read.lineEnding;
    }
    emit progressChanged();
    // -1 stands for the whole list; a patch sends the index of its one row instead.
    emit rowsChanged(-1);

    // An empty row list counts as identical.
    const bool identical = std::all_of(m_rows->begin(), m_rows->end(), [](const DiffRow &r) {
        return r.status == DiffStatus::same;
    });
    m_state.tabManager().updateTab(m_tabId, TabChanges{.identical = identical});
    emit compared(identical, run->silent);
    finishRun();
}

// The rows of the last successful comparison stay in m_rows; only the failure, loading and
// progress states change.
void TextComparisonSession::failRun(const std::shared_ptr<Run> &, Failure failure,
                                    const QString &detail)
{
    m_failure = failure;
    m_failureDetail = detail;
    m_loading = false;
    m_progress.reset();
    emit progressChanged();
    emit failed();
    finishRun();
}

void TextComparisonSession::finishRun()
{
    --m_running;
    if (m_running == 0) {
        // The list is emptied before the calls, so a callback that starts another comparison adds
        // to a fresh list and not to the one being walked. When three runs overlap, the callbacks
        // wait for the last of them to end.
        const QList<std::function<void()>> done = std::exchange(m_pendingDone, {});
        for (const auto &callback : done)
            callback();
        emit runFinished();
    }
}

// ---- editing ----------------------------------------------------------------------------

void TextComparisonSession::applyEdit(const SideEdit &edit, std::function<void()> done)
{
    const QString &editedPath = path(edit.side);
    if (!isEditable(edit.side)) {
        // A refused edit still reports completion, so the caller is not left waiting.
        if (done)
            done();
        return;
    }
    SessionSide &target = sideRef(edit.side);
    // Has to come before the lines are replaced, as the undo entry holds the text from before the
    // step. Edits that do not start a step add no entry, so one undo takes them back together.
    if (edit.startsStep && !editedPath.isEmpty())
        recordEdit(m_state, editedPath, target.lines);
    // Makes a comparison already under way drop its rows. This matters most for a patched row,
    // because that path starts no new run to replace the old one.
    ++m_editSerial;
    target.lines = edit.lines;
    if (!editedPath.isEmpty()) {
        // A document keeps the encoding its lines were read in, that of the
        // screen that first edited it: another tab of the same file shows and
        // edits those lines, and every save writes them in it.
        if (!m_state.hasDocument(editedPath))
            m_state.setDocumentEncoding(editedPath, target.chosenEncoding);
        m_state.updateDocumentLines(editedPath, edit.lines);
    }
    emit sideTextChanged(edit.side);

    // The same file on both sides is one document: both panes show the edit,
    // which a patch of one side's row cannot carry.
    const Side other = otherSide(edit.side);
    const bool oneDocument = !editedPath.isEmpty() && path(other) == editedPath;
    if (oneDocument) {
        sideRef(other).lines = edit.lines;
        emit sideTextChanged(other);
    }
    if (!edit.editedLine || oneDocument) {
        compare(true, std::move(done));
        return;
    }
    // The other side's document goes first, since it may hold edits newer than the lines this
    // session last read.
    const QStringList otherLines = m_state.documentLines(path(other)).value_or(side(other).lines);
    const bool isLeft = edit.side == Side::left;
    const QStringList &left = isLeft ? edit.lines : otherLines;
    const QStringList &right = isLeft ? otherLines : edit.lines;
    const std::optional<std::pair<int, DiffRow>> patched =
        patchRow(*edit.editedLine, isLeft, left, *m_rows, m_options, right);
    // No patch means that the edit cannot be expressed as a change of one row, so the full
    // comparison decides.
    if (!patched) {
        compare(true, std::move(done));
        return;
    }
    // In place: copying a list of 100,000 rows per keystroke would cost more
    // than the rest of the edit. The list may be the result cache's, which
    // stays as it was compared: the first patch takes a copy of our own.
    if (!m_ownRows) {
        // Both pointers then refer to the same list, so later writes through m_ownRows show up in
        // m_rows without another copy.
        m_ownRows = std::make_shared<QList<DiffRow>>(*m_rows);
        m_rows = m_ownRows;
    }
    (*m_ownRows)[size_t(patched->first)] = patched->second;
    emit rowsChanged(patched->first);
    if (done)
        done();
}

// The entry comes from the app state's history and not from this session's, so it may name a file
// that neither side shows. Its document is then restored while both sides keep their lines.
void TextComparisonSession::restoreEntry(bool fromUndo)
{
    const std::optional<UndoEntry> entry = fromUndo ? popUndo(m_state) : popRedo(m_state);
    if (!entry)
        return;
    // The text being replaced goes on the opposite stack, so that the step can be reversed.
    // Without a document there is no such text, and nothing is pushed.
    const std::optional<QStringList> current = m_state.documentLines(entry->path);
    if (current) {
        if (fromUndo)
            pushRedo(m_state, entry->path, *current);
        else
            pushUndo(m_state, entry->path, *current);
    }
    ++m_editSerial;
    m_state.updateDocumentLines(entry->path, entry->lines);
    for (Side s : {Side::left, Side::right}) {
        if (path(s) == entry->path) {
            if (!current)
                m_state.setDocumentEncoding(entry->path, side(s).chosenEncoding);
            sideRef(s).lines = entry->lines;
            emit sideTextChanged(s);
        }
    }
    compare(true);
}

void TextComparisonSession::undo()
{
    restoreEntry(true);
}

void TextComparisonSession::redo()
{
    restoreEntry(false);
}

// ---- encodings --------------------------------------------------------------------------

bool TextComparisonSession::encodingChoiceDropsEdits(Side s) const
{
    // Memory sides are left out because their choice decodes the received bytes again.
    return !path(s).isEmpty() && !isMemorySide(path(s)) && m_state.hasDocument(path(s));
}

void TextComparisonSession::chooseEncoding(Side s, const std::optional<QString> &encoding)
{
    SessionSide &target = sideRef(s);
    if (isMemorySide(target.path)) {
        // Nothing to read again: the next run decodes the bytes as received.
        // Text that came without bytes has its UTF-8 form as its bytes.
        if (!m_state.hasEditedBytes(target.path)) {
            // Lines "a" and "b" become the bytes of "a\nb", which the chosen encoding is then
            // applied to.
            const QStringList lines = m_state.documentLines(target.path).value_or(QStringList());
            m_state.setReceivedBytes(target.path, encodeUtf8(lines.join(QLatin1Char('\n'))));
        } else if (m_state.hasDocument(target.path)) {
            // The document's lines would otherwise stand in front of the bytes, and the new
            // encoding would have no effect.
            m_state.discardDocument(target.path);
        }
        target.chosenEncoding = encoding;
        ++m_editSerial;
        compare(false);
        return;
    }
    // The unsaved edits are lost here without a question; callers can ask encodingChoiceDropsEdits
    // first.
    if (!target.path.isEmpty())
        m_state.discardDocument(target.path);
    target.chosenEncoding = encoding;
    ++m_editSerial;
    compare(false);
}

// ---- saving -----------------------------------------------------------------------------

void TextComparisonSession::saveSides()
{
    struct Pending
    {
        QString path;
        QStringList lines;
        std::optional<QString> encoding;
    };
    // A snapshot of the lines, so that typing during the save cannot change what the worker
    // writes. Sides without a document have nothing unsaved and are skipped.
    QList<Pending> sides;
    for (Side s : {Side::left, Side::right}) {
        const QString &p = path(s);
        if (p.isEmpty() || isMemorySide(p))
            continue;
        if (const std::optional<QStringList> lines = m_state.documentLines(p))
            sides.append({p, *lines, documentSaveFormat(m_state, p).chosenEncoding});
    }
    if (sides.isEmpty())
        return;
    QStringList targets;
    for (const Pending &pending : sides)
        targets << pending.path;
    std::shared_ptr<WriteGuard::Flow> flow;
    try {
        // Obtained before any write; if this throws, no file is touched and the documents stay.
        flow = std::make_shared<WriteGuard::Flow>(WriteGuard::begin(targets));
    } catch (const std::exception &e) {
        emit saveFinished(false, QString::fromUtf8(e.what()));
        return;
    }
    struct Outcome
    {
        QList<int> saved;
        std::optional<QString> error;
    };
    m_saving = true;
    auto *watcher = new QFutureWatcher<Outcome>(this);
    connect(watcher, &QFutureWatcher<Outcome>::finished, this,
            [this, watcher, sides, flow]() mutable {
                watcher->deleteLater();
                const Outcome outcome = watcher->result();
                // The handler holds the last reference, so the flow lasts from before the first
                // write until the worker has finished, and ends before anyone hears of the result.
                flow.reset();
                m_saving = false;
                // Only files that were written lose their document. If the left side succeeds and
                // the right one fails, the left edits are cleared, the right ones stay, and the
                // save is reported as failed.
                for (int index : outcome.saved) {
                    const Pending &pending = sides[index];
                    // Edits typed while the file was written stay unsaved.
                    if (m_state.documentLines(pending.path) == pending.lines)
                        m_state.discardDocument(pending.path);
                }
                emit saveFinished(!outcome.error, outcome.error.value_or(QString()));
            });
    watcher->setFuture(QtConcurrent::run([sides]() {
        Outcome outcome;
        for (int i = 0; i < sides.size(); ++i) {
            try {
                writeDocumentLines(sides[i].path, sides[i].lines, sides[i].encoding);
                outcome.saved << i;
            } catch (const std::exception &e) {
                outcome.error = QString::fromUtf8(e.what());
                // Stops at the first failure; files written before it stay written and are listed
                // in saved.
                break;
            }
        }
        return outcome;
    }));
}

} // namespace quorvane
