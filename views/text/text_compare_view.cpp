/*
 * Shows one comparison tab and ties its widgets to a TextComparisonSession, which compares, edits
 * and saves. User actions go down to the session or the app state; what changes comes back as
 * signals, after which pushViewParams rebuilds what the diff view is given and refreshChrome picks
 * the visible page and updates the bars. Remote fetches, changes on disk and the refresh key lead
 * to loadAndCompare, and colours arrive later from SyntaxColouring. Answers to questions can come
 * after the tab has closed, so the callbacks handed out hold a QPointer to the view.
 */
#include "views/text/text_compare_view.h"

#include "app/core/app_settings.h"
#include "app/core/app_state.h"
#include "app/core/file_change_watch.h"
#include "app/core/path_classification.h"
#include "app/core/tab_manager.h"
#include "app/core/text_document_save.h"
#include "app/core/text_edit_history.h"
#include "app/core/write_guard.h"
#include "app/ui/app_palette.h"
#include "app/ui/home_window_dialog.h"
#include "app/ui/identical_notice.h"
#include "app/ui/progress_panel.h"
#include "app/ui/remote_window_parts.h"
#include "app/ui/save_questions.h"
#include "engine/language_for_path.h"
#include "engine/text_decoding.h"
#include "l10n/app_localizations.h"
#include "views/text/comparison_export.h"
#include "views/text/diff_view.h"
#include "views/text/encoding_bar.h"
#include "views/text/syntax_colouring.h"
#include "views/text/text_compare_run.h"

#include <QDateTime>
#include <QFile>
#include <QFutureWatcher>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace quorvane {

namespace {

// Progress signals may be far apart; this tick keeps the elapsed time in the progress panel moving
// between them.
constexpr int progressTickMs = 250;

// The 2-pixel indeterminate line above the options bar while a run is visible.
class ProgressLine : public QWidget
{
public:
    // Lies over the top edge of its parent, outside every layout, so that nothing below it
    // moves when it shows or hides.
    explicit ProgressLine(QWidget *parent)
        : QWidget(parent)
    {
        setFixedHeight(2);
        // The line covers the top two pixels of the options bar, and clicks there must still reach
        // the bar.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // No layout manages this widget, so it has to follow the parent's width by watching its
        // resize events.
        parent->installEventFilter(this);
        m_timer.setInterval(30);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // At 3 steps every 30 ms, the 200 steps of a sweep take about two seconds.
            m_phase = (m_phase + 3) % 200;
            update();
        });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            setGeometry(0, 0, parentWidget()->width(), height());
        // The event is only observed, and the parent still gets it.
        return QWidget::eventFilter(watched, event);
    }
    void showEvent(QShowEvent *) override
    {
        setGeometry(0, 0, parentWidget()->width(), height());
        // The view creates this line before its other children, and later siblings are stacked
        // above earlier ones; without raising, the options bar would hide it.
        raise();
        // The timer runs only between showing and hiding, so an idle view causes no repaints.
        m_timer.start();
    }
    void hideEvent(QHideEvent *) override { m_timer.stop(); }
    void paintEvent(QPaintEvent *) override
    {
        const AppPalette &pal = AppPalette::of(palette());
        QPainter painter(this);
        painter.fillRect(rect(), pal.deepBackground);
        const int w = width() / 3;
        // The phase is a percentage of the width, shifted by 50 so that the block enters from
        // outside. At width 600 the block is 200 wide: phase 0 puts it at -300, out of sight,
        // phase 50 at 0, and phase 150 at 600, just past the right edge. The remaining phases are
        // a pause before the next sweep.
        const int x = (m_phase - 50) * width() / 100;
        painter.fillRect(QRect(x, 0, w, height()), pal.accent);
    }

private:
    QTimer m_timer;
    int m_phase = 0;
};

} // namespace

// The state and the settings are kept as references and must outlive the view. The widgets and
// connections are made first, because refreshChrome and pushViewParams near the end use nearly all
// of them.
TextCompareView::TextCompareView(AppState &state, AppSettings &settings, ComparisonTab tab,
                                 QString navigationKey, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_settings(settings)
    , m_tab(std::move(tab))
    , m_navigationKey(std::move(navigationKey))
    , m_session(new TextComparisonSession(state, m_tab.id, m_tab.leftPath, m_tab.rightPath, this))
{
    setObjectName(QStringLiteral("textCompareView"));
    setFocusPolicy(Qt::StrongFocus);
    m_progressTimer = new QTimer(this);
    m_progressTimer->setInterval(progressTickMs);
    connect(m_progressTimer, &QTimer::timeout, this, &TextCompareView::refreshProgress);

    m_progressLine = new ProgressLine(this);
    // Whatever the bar's chips, menus and dialogs did, the keys go back to the view.
    m_optionsBar = new IgnoreOptionsBar(
        [this](const DiffOptions &o) {
            // Set before the options change, because that may start a run which hides the diff
            // view. In that case refocusView below does nothing, the wish stays noted, and
            // refreshChrome fulfils it when the view is back.
            m_refocusView = true;
            setOptions(o);
            refocusView();
        },
        [this](const ViewFlags &f) {
            m_refocusView = true;
            setViewFlags(f);
            refocusView();
        },
        this);
    // Holds three pages, of which one shows at a time: progress, error or the diff. refreshChrome
    // makes the choice.
    m_body = new QStackedWidget(this);
    m_progress = new ProgressPanel(m_body);
    m_errorPanel = new QWidget(m_body);
    auto *errorLayout = new QVBoxLayout(m_errorPanel);
    errorLayout->addStretch(1);
    auto *icon = new QLabel(QStringLiteral("\u26A0"), m_errorPanel);
    icon->setAlignment(Qt::AlignCenter);
    m_errorText = new QLabel(m_errorPanel);
    m_errorText->setObjectName(QStringLiteral("errorText"));
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setWordWrap(true);
    const AppPalette &pal = AppPalette::of(palette());
    icon->setStyleSheet(QStringLiteral("color: %1; font-size: 32px;").arg(pal.removedText.name()));
    m_errorText->setStyleSheet(
        QStringLiteral("color: %1; font-size: 12px;").arg(pal.removedText.name()));
    errorLayout->addWidget(icon);
    errorLayout->addSpacing(12);
    errorLayout->addWidget(m_errorText);
    errorLayout->addStretch(1);
    m_diffView = new DiffView(DiffViewParams{}, m_body);
    m_body->addWidget(m_progress);
    m_body->addWidget(m_errorPanel);
    m_body->addWidget(m_diffView);
    m_encodingBar = new EncodingBar([this](const auto &e) { chooseEncoding(true, e); },
                                    [this](const auto &e) { chooseEncoding(false, e); }, this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_optionsBar);
    layout->addWidget(m_body, 1);
    layout->addWidget(m_encodingBar);

    // True only when the discard button was clicked; cancelling or closing the box counts as a
    // refusal. exec() runs its own event loop, so other events are handled while the question is
    // open.
    confirmDiscard = [this](const QString &path) {
        QMessageBox box(QMessageBox::Question,
                        AppLocalizations::current().reinterpretEncodingTooltip(), path,
                        QMessageBox::NoButton, this);
        QPushButton *discard = box.addButton(AppLocalizations::current().discardMyChanges(),
                                             QMessageBox::DestructiveRole);
        box.addButton(AppLocalizations::current().cancel(), QMessageBox::RejectRole);
        box.exec();
        return box.clickedButton() == static_cast<QAbstractButton *>(discard);
    };

    saveFileDialog = nativeSaveFileDialog();

    connect(&m_settings, &AppSettings::changed, this, &TextCompareView::pushViewParams);
    connect(&m_state, &AppState::changed, this, [this] {
        // Bookmarks may have changed; the view compares the lists itself.
        pushViewParams();
    });
    // An index of zero or more names the one row an edit changed. Then the diff view alone is
    // updated, and the page and the bars stay untouched while the user types.
    connect(m_session, &TextComparisonSession::rowsChanged, this, [this](int patchedRow) {
        m_diffView->setRows(m_session->rows(), patchedRow);
        if (patchedRow < 0)
            refreshChrome();
    });
    connect(m_session, &TextComparisonSession::progressChanged, this, &TextCompareView::onProgress);
    connect(m_session, &TextComparisonSession::failed, this, &TextCompareView::onFailed);
    connect(m_session, &TextComparisonSession::optionsChanged, this,
            &TextCompareView::refreshChrome);
    m_colouring = new SyntaxColouring(this);
    // The answers are kept in members because pushViewParams is also called for other reasons and
    // has to pass the current colours each time.
    connect(m_colouring, &SyntaxColouring::coloured, this,
            [this](SideHighlights left, SideHighlights right) {
                m_leftHighlights = std::move(left);
                m_rightHighlights = std::move(right);
                pushViewParams();
            });
    connect(m_session, &TextComparisonSession::compared, this, [this](bool identical, bool silent) {
        // The rows show at once; their colours follow when the workers answer.
        colourSides();
        // Silent runs, such as the one after a remote fetch, do not announce identical sides.
        if (identical && !silent)
            showIdenticalNotice(this, m_state.identicalPopup());
        // At most one of the two notices is shown, with pairing by position going first.
        if (m_session->pairedByPosition())
            m_diffView->showNotice(AppLocalizations::current().linesPairedByPosition(), false);
        else if (m_session->structuralFellBack())
            m_diffView->showNotice(AppLocalizations::current().structuralComparisonFellBack(),
                                   false);
    });
    connect(m_session, &TextComparisonSession::runFinished, this, &TextCompareView::runFinished);
    // The error is shown here, and the outcome is passed on either way for those waiting on the
    // save.
    connect(m_session, &TextComparisonSession::saveFinished, this,
            [this](bool ok, const QString &error) {
                if (!ok)
                    m_diffView->showNotice(AppLocalizations::current().errorWithDetail(error),
                                           true);
                emit saveFinished(ok);
            });

    // Shows the view as loading from its first appearance instead of flashing an empty diff. With
    // a path missing there is nothing to compare, so no run is planned.
    if (!m_tab.leftPath.isEmpty() && !m_tab.rightPath.isEmpty()) {
        m_loading = true;
        m_firstRunScheduled = true;
    }
    refreshChrome();
    pushViewParams();
    startWatching();
    if (m_firstRunScheduled) {
        QPointer<TextCompareView> self(this);
        // Runs from the event loop, after the creator has had the chance to finish setting the
        // view up, for example with setRemoteSources. The flag is checked again because setTab or
        // an explicit loadAndCompare clears it, which cancels this run and avoids a second one.
        QTimer::singleShot(0, this, [self] {
            if (self && self->m_firstRunScheduled) {
                self->m_firstRunScheduled = false;
                self->loadAndCompare(false);
            }
        });
    }
}

TextCompareView::~TextCompareView()
{
    // The manager notifies while its watches stop; nothing is left to act on that.
    if (m_remote) {
        disconnect(m_remote, nullptr, this, nullptr);
        stopRemoteWatches(remoteSides());
    }
    stopWatching();
    // The prompt lives on the window; its answer has no screen left to act on.
    delete m_prompt;
}

void TextCompareView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Coming back to the tab puts the keys in the diff at once; the other two pages have no use
    // for them.
    if (m_body->currentWidget() == m_diffView)
        m_diffView->setFocus();
}

void TextCompareView::setNavigationKey(const QString &key)
{
    m_navigationKey = key;
    pushViewParams();
}

// The remote sides are listed before and after m_tab is replaced, and only what dropped out is
// stopped. Going from A and B to A and C stops the watch on B and forgets its phase, while A keeps
// both. The session gets the paths on each call, changed or not, but the file watches restart only
// for new paths.
void TextCompareView::setTab(const ComparisonTab &tab)
{
    const bool pathsChanged = tab.leftPath != m_tab.leftPath || tab.rightPath != m_tab.rightPath;
    const QStringList oldRemote = remoteSides();
    m_tab = tab;
    m_firstRunScheduled = false;
    if (pathsChanged) {
        const QStringList kept = remoteSides();
        QStringList gone;
        for (const QString &path : oldRemote)
            if (!kept.contains(path))
                gone << path;
        stopRemoteWatches(gone);
        // A side already fetched when it joins the tab is no new fetch.
        for (const QString &path : gone)
            m_lastSeenPhases.remove(path);
        seedFetchPhases();
    }
    m_session->setPaths(tab.leftPath, tab.rightPath);
    if (pathsChanged)
        startWatching();
}

// ---- remote sides ---------------------------------------------------------------------

QStringList TextCompareView::remoteSides() const
{
    // A location used on both sides is listed once, so it is fetched and checked once.
    QStringList sides;
    for (const QString &path : {m_tab.leftPath, m_tab.rightPath})
        if (isRemoteLocation(path) && !sides.contains(path))
            sides << path;
    return sides;
}

void TextCompareView::stopRemoteWatches(const QStringList &paths)
{
    if (!m_remote)
        return;
    for (const QString &path : paths)
        m_remote->stopWatch(path);
}

void TextCompareView::setRemoteSources(RemoteSourceAccess *remote)
{
    // The old source is disconnected first, so its notifications no longer start comparisons here.
    // Passing null just detaches.
    if (m_remote)
        disconnect(m_remote, nullptr, this, nullptr);
    m_remote = remote;
    // Phases seen at the previous source say nothing about the new one.
    m_lastSeenPhases.clear();
    if (!m_remote)
        return;
    seedFetchPhases();
    connect(m_remote, &RemoteSourceAccess::changed, this, &TextCompareView::onRemoteStateChanged);
}

// Notes the current phase of sides not seen before, so that one which is already fetched does not
// look like a fresh success. Known sides are left alone: if one was last seen fetching and has
// succeeded since, overwriting the entry would lose the comparison it is due.
void TextCompareView::seedFetchPhases()
{
    if (!m_remote)
        return;
    for (const QString &path : remoteSides())
        if (!m_lastSeenPhases.contains(path))
            m_lastSeenPhases.insert(path, m_remote->fetchStateOf(path).phase);
}

void TextCompareView::onRemoteStateChanged()
{
    if (!m_remote)
        return;
    // Each fetch goes through "fetching" to "success": one comparison per
    // successful fetch, however many sides finished.
    bool due = false;
    // The notification does not say which side it concerns, so each one is checked against its
    // last seen phase. Success after success starts nothing, while success, fetching, success
    // makes one more comparison due. For that the phase has to be stored on each pass, not only on
    // success.
    for (const QString &path : remoteSides()) {
        const RemoteFetchPhase phase = m_remote->fetchStateOf(path).phase;
        const auto seen = m_lastSeenPhases.constFind(path);
        if (phase == RemoteFetchPhase::success &&
            (seen == m_lastSeenPhases.constEnd() || *seen != RemoteFetchPhase::success))
            due = true;
        m_lastSeenPhases.insert(path, phase);
    }
    // Decided after the loop, so two sides found finished together share one run.
    if (due)
        loadAndCompare(true);
}

// Sides that had been fetched are fetched again, and the comparison then follows from
// onRemoteStateChanged, not from here; starting one now would compare the old bytes. Without such
// a side the comparison starts at once. The list is complete before the first fetch begins, since
// fetching changes the phases it is built from.
void TextCompareView::refresh()
{
    QStringList fetched;
    if (m_remote)
        for (const QString &path : remoteSides())
            if (m_remote->fetchStateOf(path).phase == RemoteFetchPhase::success)
                fetched << path;
    if (fetched.isEmpty()) {
        loadAndCompare(false);
        return;
    }
    // All at once; the comparisons follow from the manager's notifications.
    for (const QString &path : fetched)
        m_remote->fetchSide(path, credentialPromptOver(this));
}

// ---- external changes -------------------------------------------------------------------

void TextCompareView::startWatching()
{
    // Lets this be called again after a path change without leaving a watch on the old file.
    stopWatching();
    for (const bool left : {true, false}) {
        const QString &path = left ? m_tab.leftPath : m_tab.rightPath;
        // Only files on a local path can be watched; the clipboard and remote sides have none.
        if (path.isEmpty() || path == clipboardPath || isRemoteLocation(path))
            continue;
        // A folder that cannot be watched leaves the side without a watch.
        std::unique_ptr<FileChangeWatch> watch = FileChangeWatch::start(path);
        if (!watch)
            continue;
        connect(watch.get(), &FileChangeWatch::changedExternally, this,
                [this, left] { onExternalChange(left); });
        (left ? m_leftWatch : m_rightWatch) = std::move(watch);
    }
}

void TextCompareView::stopWatching()
{
    m_leftWatch.reset();
    m_rightWatch.reset();
}

// One prompt serves both sides, so a change on the second side does not stack another on top.
// Nothing is touched until an answer comes.
void TextCompareView::onExternalChange(bool isLeft)
{
    // Changes while the prompt is open are dropped.
    if (m_promptOpen)
        return;
    m_promptOpen = true;
    const AppLocalizations &l = AppLocalizations::of(this);
    auto *prompt = new OverlayDialog(window());
    prompt->setObjectName(QStringLiteral("externalChangePrompt"));
    // Edits may be at stake: a stray click beside the card must not answer.
    prompt->setDismissible(false);
    prompt->addTitle(l.fileModifiedExternally(), QFont::Normal);
    prompt->addBody(l.fileModifiedByAnotherApp(), QStringLiteral("mutedText"));
    const AppPalette &pal = AppPalette::of(palette());
    // The values are the results of the buttons. Any result other than reload and discard, keep
    // included, leaves the edits as they are.
    enum Answer { reload, keep, discard };
    prompt->addButton(l.reload(), pal.accent, reload, QFont::Bold);
    prompt->addButton(l.keepMyChanges(), pal.mutedText, keep);
    prompt->addButton(l.discardMyChanges(), pal.removedText, discard);
    m_prompt = prompt;
    connect(prompt, &OverlayDialog::finished, this, [this, isLeft](int answer) {
        m_promptOpen = false;
        if (answer != reload && answer != discard)
            return;
        // Either way the side shows the file as it is on disk now: the view's
        // buffers must not keep discarded text for the next keystroke to store.
        m_state.discardDocument(isLeft ? m_tab.leftPath : m_tab.rightPath);
        // Comes after the document is dropped: while a side has a document, its text is taken from
        // there and not from the file.
        loadAndCompare(false);
    });
    prompt->openOver(this);
}

void TextCompareView::setOptions(const DiffOptions &options)
{
    m_session->setOptions(options);
}

// These flags affect display only, so the rows stay and no comparison is started.
void TextCompareView::setViewFlags(const ViewFlags &flags)
{
    m_viewFlags = flags;
    refreshChrome();
    pushViewParams();
}

// The runs this view starts itself pass through here. A planned first run is cancelled because
// this one takes its place, and m_loading, which only bridges the wait before that first run,
// gives way to the session's own loading state.
void TextCompareView::loadAndCompare(bool silent, std::function<void()> done)
{
    m_firstRunScheduled = false;
    m_loading = false;
    m_session->compare(silent, std::move(done));
}

void TextCompareView::onProgress()
{
    m_loading = false; // the first run is under way
    // An earlier error is cleared once the session no longer reports a failure, which returns the
    // body from the error page.
    if (!m_session->failure())
        m_error.reset();
    // The stopwatch doubles as the mark of a run being timed. Later progress signals of the same
    // run find it set and do not restart it, so the elapsed time counts from the first one.
    if (m_session->loading() && !m_stopwatch)
        startProgressTimer();
    else if (!m_session->loading())
        stopProgressTimer();
    refreshChrome();
}

void TextCompareView::onFailed()
{
    const QString &detail = m_session->failureDetail();
    // Unreadable files get a fixed text; other failures carry the session's detail.
    m_error = m_session->failure() == TextComparisonSession::Failure::unreadable
                  ? AppLocalizations::current().failedToReadFiles()
                  : AppLocalizations::current().errorWithDetail(detail);
    refreshChrome();
}

void TextCompareView::startProgressTimer()
{
    m_stopwatch.emplace();
    m_stopwatch->start();
    m_progressTimer->start();
}

void TextCompareView::stopProgressTimer()
{
    m_progressTimer->stop();
    m_stopwatch.reset();
}

void TextCompareView::refreshProgress()
{
    std::optional<QDateTime> started;
    // The panel wants a start time while the stopwatch knows only a duration, so the start is
    // worked back from now: 1500 ms into a run it lies 1.5 seconds ago. Without a stopwatch no
    // start is given.
    if (m_stopwatch)
        started = QDateTime::currentDateTime().addMSecs(-m_stopwatch->elapsed());
    QString label = AppLocalizations::current().comparingFiles();
    // The label names a phase only while there is progress to report; otherwise the general one
    // stays.
    if (m_session->progress()) {
        switch (m_session->phase()) {
        case TextComparisonSession::Phase::reading:
            label = AppLocalizations::current().readingFiles();
            break;
        case TextComparisonSession::Phase::computing:
            label = AppLocalizations::current().computingDiff();
            break;
        }
    }
    m_progress->setState(label, m_session->progress(), started);
}

// The wish for focus is cleared only when it can be met. While another page is in front it stays
// set, and refreshChrome tries again after bringing the diff back.
void TextCompareView::refocusView()
{
    if (!m_refocusView || m_body->currentWidget() != m_diffView)
        return;
    m_refocusView = false;
    m_diffView->setFocus(Qt::OtherFocusReason);
}

// Brings the page and both bars in line with the current state and can be called at any time, as
// it reads the state afresh instead of relying on what changed.
void TextCompareView::refreshChrome()
{
    m_progressLine->setVisible(loading());
    m_optionsBar->setState(options(), m_viewFlags, m_tab.leftPath, m_tab.rightPath);
    // Hiding the view moves the focus away; it comes back with the view.
    if (m_body->currentWidget() == m_diffView && m_diffView->isAncestorOf(focusWidget()))
        m_refocusView = true;
    // Loading goes before an error, so a new run hides the message of the last one, and an error
    // goes before the diff, so old rows are not taken for the result.
    if (loading()) {
        refreshProgress();
        m_body->setCurrentWidget(m_progress);
    } else if (m_error) {
        m_errorText->setText(*m_error);
        m_body->setCurrentWidget(m_errorPanel);
    } else {
        m_body->setCurrentWidget(m_diffView);
        refocusView();
    }
    const SessionSide &left = sideOf(true);
    const SessionSide &right = sideOf(false);
    // The bar appears as soon as the encoding of one side is known; without any it would have
    // nothing to tell.
    m_encodingBar->setVisible(left.encoding || right.encoding);
    m_encodingBar->setState(left.encoding, right.encoding, left.lineEnding, right.lineEnding,
                            left.chosenEncoding, right.chosenEncoding);
}

// Runs even when highlighting is switched off, as the setting is applied later in pushViewParams.
// Switching it on therefore shows the colours without another run. A path with no known language
// leaves its side plain.
void TextCompareView::colourSides()
{
    const SessionSide &left = sideOf(true);
    const SessionSide &right = sideOf(false);
    m_colouring->colour(left.lines, languageForPath(left.path), right.lines,
                        languageForPath(right.path), AppPalette::isDark(palette()));
}

void TextCompareView::rehighlightOnThemeChange()
{
    // The brightness of the last request is compared, not that of the last answer, so a palette
    // change that stays dark or stays light costs nothing, and a request still under way is not
    // repeated.
    const std::optional<bool> made = m_colouring->brightness();
    // Nothing was coloured yet: the first comparison will.
    if (!made || *made == AppPalette::isDark(palette()))
        return;
    colourSides();
}

void TextCompareView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        rehighlightOnThemeChange();
}

// The parameters are built whole each time and replace the earlier ones, so a field left out here
// falls back to its default on the next settings change, bookmark or colour answer. The callbacks
// read the tab and the options when they are called, not when they were made, and so act on the
// current paths.
void TextCompareView::pushViewParams()
{
    DiffViewParams p;
    p.rows = m_session->rows();
    p.leftPath = m_tab.leftPath;
    p.rightPath = m_tab.rightPath;
    p.leftEditable = m_session->isEditable(Side::left);
    p.rightEditable = m_session->isEditable(Side::right);
    QPointer<TextCompareView> self(this);
    p.onEdit = [self](const SideEdit &edit, std::function<void()> done) {
        if (self)
            self->m_session->applyEdit(edit, std::move(done));
    };
    p.onUndo = [self] {
        if (self)
            self->undo();
    };
    p.onRedo = [self] {
        if (self)
            self->redo();
    };
    p.anchors = options().anchors;
    p.onAddAnchor = [self](const AnchorPair &pair) {
        if (!self)
            return;
        // Anchors are part of the comparison options, so a change is made on a copy and sent
        // through setOptions like any other option, which leaves the session to react to it.
        DiffOptions next = self->options();
        next.anchors.append(pair);
        self->setOptions(next);
    };
    p.onRemoveAnchor = [self](const AnchorPair &pair) {
        if (!self)
            return;
        DiffOptions next = self->options();
        next.anchors.removeAll(pair);
        self->setOptions(next);
    };
    // Switched off, the highlights are only withheld. They stay in the members for when the
    // setting returns.
    if (m_settings.syntaxHighlighting()) {
        p.leftHighlights = m_leftHighlights;
        p.rightHighlights = m_rightHighlights;
    }
    p.showMinimap = m_settings.showMinimap();
    p.fontSize = m_settings.fontSize();
    p.showWhitespace = m_viewFlags.showWhitespace;
    // The size goes into the settings, not straight to the view; it returns through
    // AppSettings::changed and another push.
    p.onFontSizeChange = [self](double size) {
        if (self)
            self->m_settings.setFontSize(size);
    };
    p.leftBookmarks = bookmarksFor(m_state, m_tab.leftPath);
    p.rightBookmarks = bookmarksFor(m_state, m_tab.rightPath);
    p.onToggleBookmark = [self](int line, bool left, const QString &text) {
        if (!self)
            return;
        const QString path = left ? self->m_tab.leftPath : self->m_tab.rightPath;
        // Whether to add or remove is decided by the stored bookmarks at this moment, not by the
        // lists the view was last given.
        if (hasBookmark(self->m_state, path, line))
            removeBookmark(self->m_state, path, line);
        else
            addBookmark(self->m_state, path, line, text);
    };
    p.onRenameBookmark = [self](int line, bool left, const std::optional<QString> &title) {
        if (self)
            renameBookmark(self->m_state, left ? self->m_tab.leftPath : self->m_tab.rightPath, line,
                           title);
    };
    p.onClearBookmarks = [self](std::optional<bool> left) {
        if (!self)
            return;
        // True clears the left side, false the right, and none passes both tests and clears both.
        if (!left || *left)
            clearBookmarks(self->m_state, self->m_tab.leftPath);
        if (!left || !*left)
            clearBookmarks(self->m_state, self->m_tab.rightPath);
    };
    p.onExport = [self](const QString &format) {
        if (self)
            self->exportReport(format);
    };
    p.navigationKey = m_navigationKey;
    m_diffView->setParams(std::move(p));
}

// ---- editing, encodings, saving --------------------------------------------------------

void TextCompareView::undo()
{
    m_session->undo();
}

void TextCompareView::redo()
{
    m_session->redo();
}

// The question is put only when the session says that edits would be lost, and a refusal leaves
// the encoding unchanged. confirmDiscard is tested before the call because calling an empty
// std::function throws; without one the choice goes ahead unasked.
void TextCompareView::chooseEncoding(bool left, const std::optional<QString> &encoding)
{
    const Side side = left ? Side::left : Side::right;
    if (m_session->encodingChoiceDropsEdits(side) && confirmDiscard &&
        !confirmDiscard(m_session->path(side)))
        return;
    m_session->chooseEncoding(side, encoding);
}

// The targets are only what the questions are about: sides with a path that is not remote and with
// a document in the app state. The saving itself is left to the session.
void TextCompareView::saveSides()
{
    QList<SaveTarget> targets;
    for (Side s : {Side::left, Side::right}) {
        const QString &p = m_session->path(s);
        if (p.isEmpty() || isRemoteLocation(p))
            continue;
        if (std::optional<QStringList> lines = m_state.documentLines(p))
            targets.append({p, std::move(lines), documentSaveFormat(m_state, p).chosenEncoding});
    }
    QPointer<TextCompareView> self(this);
    // The answer may come after the tab has closed, hence the guarded pointer.
    askBeforeSaving(this, targets, [self] {
        if (self)
            self->m_session->saveSides();
    });
}

// Finds the encoding of a side and the leading bytes that decoding dropped, so that an exported
// patch can account for them. Received bytes are preferred to the file, and a remote path is not
// opened as one. When nothing can be read the start stays empty, and a side without a known
// encoding gives the default result.
PatchSideEncoding TextCompareView::patchEncodingOf(Side side) const
{
    const SessionSide &s = m_session->side(side);
    PatchSideEncoding encoding;
    if (!s.encoding)
        return encoding;
    encoding.encoding = *s.encoding;
    QByteArray head;
    if (const std::optional<QByteArray> received = m_session->receivedBytes(side)) {
        head = received->left(6);
    } else if (QFile file(s.path); !isRemoteLocation(s.path) && file.open(QIODevice::ReadOnly)) {
        head = file.read(6);
    }
    encoding.leadingBytes = droppedLeadingBytes(head, encoding.encoding);
    return encoding;
}

void TextCompareView::exportReport(const QString &format)
{
    // The rows, labels and encodings are gathered before the dialog opens, so the export does not
    // come back to this view for them.
    ComparisonExport source;
    source.rows = m_session->rows();
    source.leftLabel = m_tab.leftPath;
    source.rightLabel = m_tab.rightPath;
    source.leftEncoding = patchEncodingOf(Side::left);
    source.rightEncoding = patchEncodingOf(Side::right);
    // The dialog may outlive this screen (its tab closed meanwhile).
    const std::shared_ptr<SaveFileDialog> dialog = saveFileDialog;
    QPointer<TextCompareView> self(this);
    exportComparison(this, source, format, *dialog, [self](const QString &text, bool failure) {
        if (self)
            self->m_diffView->showNotice(text, failure);
    });
}

void TextCompareView::keyPressEvent(QKeyEvent *event)
{
    // Holding a key down must not start one refresh or save after another.
    if (!event->isAutoRepeat()) {
        if (event->key() == Qt::Key_F5) {
            refresh();
            return;
        }
        // Ctrl+Shift+S is the window's: it saves the workspace.
        const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
        // The modifiers have to match exactly, so combinations with Shift or Alt go on to the base
        // class and from there to the parent. Meta is accepted beside Control because Qt swaps the
        // two on macOS.
        if (event->key() == Qt::Key_S &&
            (mods == Qt::ControlModifier || mods == Qt::MetaModifier)) {
            saveSides();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

} // namespace quorvane
