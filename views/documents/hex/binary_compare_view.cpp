/*
 * Compares two files byte by byte: a worker thread loads both sides, and the view shows a progress
 * panel, an error page or the hex rows, as m_loading and m_error decide. An edit in the rows is
 * stored in the app state and followed by a silent load, which refreshes the tab's identical flag
 * without the progress panel. Each load takes a new request number, and a result with an older
 * number is dropped. Saving asks first, then writes the edited local sides inside a write guard.
 */
#include "views/documents/hex/binary_compare_view.h"

#include "app/core/app_state.h"
#include "app/core/path_classification.h"
#include "app/core/tab_manager.h"
#include "app/core/text_document_save.h"
#include "app/core/write_guard.h"
#include "app/ui/app_palette.h"
#include "app/ui/identical_notice.h"
#include "app/ui/plain_text_button.h"
#include "app/ui/progress_panel.h"
#include "app/ui/save_questions.h"
#include "app/ui/snack_bar.h"
#include "engine/hex_diff_rows.h"
#include "engine/regular_file.h"
#include "l10n/app_localizations.h"
#include "views/documents/hex/hex_diff_view.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <limits>

namespace quorvane {

namespace {

constexpr int noticeMs = 4000;
// What one byte list can hold.
constexpr qint64 largestSide = std::numeric_limits<int>::max() - 64;

// Only sides on this machine are written; a remote side's edited bytes are
// its fetched content, not a file here.
bool isLocalSide(const QString &path)
{
    return !path.isEmpty() && path != clipboardPath && !isRemoteLocation(path);
}

// Two kinds of failure leave here: an empty result for a path that is no regular file or does not
// open, which ends in the general read error, and an exception for a file that is too large, whose
// text is shown.
std::optional<HexSide> measureSide(const QString &path)
{
    const QFileInfo info(path);
    QFile probe(path);
    if (!info.isFile() || !openRegularFileForReading(probe).isEmpty())
        return std::nullopt;
    // An edit makes one byte list of the side.
    if (info.size() > largestSide)
        throw std::length_error("the file is too large to compare byte by byte");
    return HexSide::ofFile(path, info.size());
}

std::optional<HexSide> sideOf(const QString &path, std::optional<QByteArray> edited)
{
    // Edited bytes win over the file. An empty array is still a value, so a side whose bytes were
    // all deleted stays empty and is not taken from disk again.
    if (edited)
        return HexSide(std::move(*edited));
    return measureSide(path);
}

} // namespace

// Runs on a worker thread and works only on its arguments, so it sees the edited bytes as they
// were when the load began. Standard exceptions and read errors come back as text in the result.
BinaryLoadResult loadBinarySides(const QString &leftPath, std::optional<QByteArray> leftEdited,
                                 const QString &rightPath, std::optional<QByteArray> rightEdited)
{
    BinaryLoadResult result;
    try {
        result.left = sideOf(leftPath, std::move(leftEdited));
        result.right = sideOf(rightPath, std::move(rightEdited));
        if (result.left && result.right)
            result.identical = hexSidesEqual(*result.left, *result.right);
    } catch (const HexReadError &error) {
        // The left side may already be filled in when the right one fails, so a caller has to look
        // at the error before the sides.
        result.error = error.message();
    } catch (const std::exception &error) {
        result.error = QString::fromUtf8(error.what());
    }
    return result;
}

BinaryCompareView::BinaryCompareView(AppState &state, const ComparisonTab &tab, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_tab(tab)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    column->addWidget(m_stack);

    m_progress = new ProgressPanel(m_stack);
    m_stack->addWidget(m_progress);

    m_errorPage = new ErrorPage(m_stack);
    m_stack->addWidget(m_errorPage);

    m_hex = new HexDiffView(m_stack);
    m_hex->setOnBytesChanged(
        [this](bool onLeft, const QByteArray &bytes) { bytesEdited(onLeft, bytes); });
    m_hex->setOnReadFailed([this](const QString &message) { readFailed(message); });
    m_stack->addWidget(m_hex);

    // Repeats showState four times a second while a load with a progress panel runs, passing the
    // start time to the panel each time.
    m_ticker = new QTimer(this);
    m_ticker->setInterval(250);
    connect(m_ticker, &QTimer::timeout, this, &BinaryCompareView::showState);

    setFocusPolicy(Qt::StrongFocus);
    if (!m_tab.leftPath.isEmpty() && !m_tab.rightPath.isEmpty()) {
        // Set before the deferred load, so that showState below picks the progress panel and not
        // hex rows without bytes.
        m_loading = true;
        // The load starts once the panel has been shown.
        QTimer::singleShot(0, this, [this] { load(); });
    }
    showState();
}

BinaryCompareView::~BinaryCompareView()
{
    // The watcher is a child and outlives this object's own members during destruction, so its
    // signal must not reach them. The job itself is not stopped.
    if (m_watcher)
        m_watcher->disconnect(this);
}

void BinaryCompareView::setTab(const ComparisonTab &tab)
{
    // Compared before m_tab is replaced. A tab that differs in other fields only, such as its
    // identical flag, is stored without a new load.
    const bool newPaths = tab.leftPath != m_tab.leftPath || tab.rightPath != m_tab.rightPath;
    m_tab = tab;
    if (newPaths)
        load();
}

// A silent load leaves m_loading and the ticker as they are, so hex rows on screen stay there
// while it runs.
void BinaryCompareView::load(bool silent)
{
    if (m_tab.leftPath.isEmpty() || m_tab.rightPath.isEmpty())
        return;
    const quint64 request = ++m_request;
    if (!silent)
        m_loading = true;
    m_progressValue = 0.0;
    m_progressLabel = AppLocalizations::of(this).readingFiles();
    m_error.reset();
    if (!silent)
        startProgressTicker();
    showState();

    if (m_watcher) {
        // The old job runs on with nobody listening; deleteLater is used because this may be
        // reached from a signal handler.
        m_watcher->disconnect(this);
        m_watcher->deleteLater();
    }
    m_watcher = new QFutureWatcher<BinaryLoadResult>(this);
    QFutureWatcher<BinaryLoadResult> *watcher = m_watcher;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, request, silent] {
        if (watcher == m_watcher)
            applyLoad(request, silent, watcher->result());
    });
    // Set after the connection, so that a job that finishes at once is still heard. The edited
    // bytes are fetched here, on the GUI thread.
    watcher->setFuture(QtConcurrent::run(loadBinarySides, m_tab.leftPath,
                                         m_state.editedBytesOf(m_tab.leftPath), m_tab.rightPath,
                                         m_state.editedBytesOf(m_tab.rightPath)));
}

void BinaryCompareView::applyLoad(quint64 request, bool silent, const BinaryLoadResult &result)
{
    // A later load (a quicker edit) owns the screen.
    if (request != m_request)
        return;
    // Done after silent loads too. If load 5 shows the panel and an edit starts silent load 6,
    // result 5 is dropped, and 6 has to end the progress that 5 began.
    stopProgressTicker();
    m_loading = false;
    m_progressValue.reset();
    m_progressLabel.reset();
    const AppLocalizations &texts = AppLocalizations::of(this);
    // On both failure branches m_left and m_right keep the bytes of the last good load, and the
    // tab's identical flag is left alone.
    if (result.error) {
        m_error = texts.errorWithDetail(*result.error);
    } else if (!result.left || !result.right) {
        m_error = texts.failedToReadFiles();
    } else {
        m_error.reset();
        m_left = *result.left;
        m_right = *result.right;
        m_hex->setBytes(m_left, m_right);
        TabChanges changes;
        changes.identical = result.identical;
        m_state.tabManager().updateTab(m_tab.id, changes);
        // The flag above follows every good load, but the notice is kept for loads that are not
        // silent, or typing back to equality would raise it.
        if (result.identical && !silent)
            showIdenticalNotice(this, m_state.identicalPopup());
    }
    showState();
}

void BinaryCompareView::bytesEdited(bool onLeft, const QByteArray &bytes)
{
    // Shown at once, so that the next keystroke edits this list, not the one
    // before it; the silent load then follows the tab's identical flag.
    if (onLeft)
        m_left = bytes;
    else
        m_right = bytes;
    m_hex->setBytes(m_left, m_right);
    // Must come before load, which reads the edited bytes from the state; in the other order it
    // would compare the previous ones.
    m_state.setEditedBytes(onLeft ? m_tab.leftPath : m_tab.rightPath, bytes);
    load(true);
}

void BinaryCompareView::readFailed(const QString &message)
{
    // The next load (F5) measures the files again and clears it.
    m_error = AppLocalizations::of(this).errorWithDetail(message);
    showState();
}

void BinaryCompareView::saveEdits()
{
    QStringList targets;
    bool remoteEdited = false;
    for (const QString &path : {m_tab.leftPath, m_tab.rightPath}) {
        // With the same path on both sides the file is asked about and written once.
        if (!m_state.hasEditedBytes(path) || targets.contains(path))
            continue;
        if (isLocalSide(path))
            targets << path;
        else
            remoteEdited = true;
    }
    const AppLocalizations &texts = AppLocalizations::of(this);
    // With no edits at all this ends without a word. The notice appears only when edits exist and
    // none belong to a local side.
    if (targets.isEmpty()) {
        if (remoteEdited)
            showSnackBar(
                this,
                texts.saveFailed(QStringLiteral("a remote side is not written as a local file")),
                noticeMs);
        return;
    }
    QList<SaveTarget> asked;
    for (const QString &path : targets)
        asked.append({path, std::nullopt, std::nullopt});
    // The answer may come after this view is closed; the pointer is then null and nothing is
    // written.
    QPointer<BinaryCompareView> self(this);
    askBeforeSaving(this, asked, [self, targets] {
        if (self)
            self->writeEdits(targets);
    });
}

void BinaryCompareView::writeEdits(const QStringList &targets)
{
    try {
        WriteGuard::run(targets, [&] {
            // Left first; a side written before a failure stays written.
            for (const QString &path : targets) {
                // Edits dropped while the question was open are not written.
                if (!m_state.hasEditedBytes(path))
                    continue;
                writeFileBytes(path, *m_state.editedBytesOf(path));
                // Dropped only after the write succeeded. If left is written and right throws,
                // left counts as saved while right keeps its edits for another try.
                m_state.discardEditedBytes(path);
            }
        });
    } catch (const std::exception &error) {
        showSnackBar(this, AppLocalizations::of(this).saveFailed(QString::fromUtf8(error.what())),
                     noticeMs);
    }
}

void BinaryCompareView::keyPressEvent(QKeyEvent *event)
{
    // A held key starts one load only; its repeats go on to the base class.
    if (event->key() == Qt::Key_F5 && !event->isAutoRepeat()) {
        load();
        return;
    }
    // Either modifier is enough, because Qt swaps Control and Command on macOS.
    if (event->key() == Qt::Key_S && !event->isAutoRepeat() &&
        (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
        saveEdits();
        return;
    }
    QWidget::keyPressEvent(event);
}

void BinaryCompareView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The error page was given its colour as a plain value, so a new palette reaches it only by
    // showing the state again.
    if (event->type() == QEvent::PaletteChange)
        showState();
}

void BinaryCompareView::startProgressTicker()
{
    m_ticker->stop();
    m_startedAt = QDateTime::currentDateTime();
    m_ticker->start();
}

void BinaryCompareView::stopProgressTicker()
{
    m_ticker->stop();
    m_startedAt.reset();
}

// Loading comes before an error, and an error before the rows, so an old message cannot cover a
// running load.
void BinaryCompareView::showState()
{
    if (m_loading) {
        m_progress->setState(m_progressLabel.value_or(AppLocalizations::of(this).comparingFiles()),
                             m_progressValue, m_startedAt);
        m_stack->setCurrentWidget(m_progress);
    } else if (m_error) {
        m_errorPage->showError(*m_error, AppPalette::of(palette()).removedText);
        m_stack->setCurrentWidget(m_errorPage);
    } else {
        // The rows take the keys once they show (F7 and Ctrl+G without a click
        // first), unless the user is typing somewhere else in the window.
        QWidget *focused = QApplication::focusWidget();
        const bool ours = !focused || focused == this || isAncestorOf(focused);
        // The focus was read above because switching pages can move it by itself.
        m_stack->setCurrentWidget(m_hex);
        // A view that is not visible, such as one in a background tab, must not pull the focus to
        // itself.
        if (ours && isVisible())
            m_hex->rowList()->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace quorvane
