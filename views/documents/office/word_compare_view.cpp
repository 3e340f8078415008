/*
 * Compares two documents on a worker thread and shows progress, an error or the read-only diff as
 * pages of one stack. load() raises the generation, starts the worker and returns; the watcher
 * hands the outcome to apply() on the widget's thread, which stores rows or an error. showState()
 * then picks the page from m_loading and m_error, so it has to run after these fields change.
 * While a load runs, a ticker repeats showState() to refresh the progress page.
 */
#include "views/documents/office/word_compare_view.h"

#include "app/core/app_settings.h"
#include "app/core/app_state.h"
#include "app/core/tab_manager.h"
#include "app/ui/app_palette.h"
#include "app/ui/identical_notice.h"
#include "app/ui/plain_text_button.h"
#include "app/ui/progress_panel.h"
#include "l10n/app_localizations.h"
#include "views/text/comparison_export.h"
#include "views/text/diff_view.h"

#include <QFutureWatcher>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace quorvane {

WordCompareView::WordCompareView(AppState *state, AppSettings *settings, const ComparisonTab &tab,
                                 QWidget *parent)
    : QWidget(parent)
    , saveFileDialog(nativeSaveFileDialog())
    , m_state(state)
    , m_settings(settings)
    , m_tab(tab)
    , m_rows(makeRowList({}))
{
    setObjectName(QStringLiteral("wordCompareView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    column->addWidget(m_stack);

    m_progress = new ProgressPanel(m_stack);
    m_stack->addWidget(m_progress);

    m_errorPage = new ErrorPage(m_stack);
    m_errorPage->textLabel()->setObjectName(QStringLiteral("wordErrorText"));
    m_stack->addWidget(m_errorPage);

    m_diffView = new DiffView(DiffViewParams{}, m_stack);
    m_stack->addWidget(m_diffView);
    applyViewParams();
    // Without settings the view keeps the fallbacks chosen in applyViewParams().
    if (m_settings)
        connect(m_settings, &AppSettings::changed, this, &WordCompareView::applyViewParams);

    m_ticker = new QTimer(this);
    m_ticker->setInterval(250);
    connect(m_ticker, &QTimer::timeout, this, &WordCompareView::showState);

    // Loading is set before the deferred load() so that the first frame shows progress, not an
    // empty diff. With a path missing nothing is started and the empty diff view stays.
    if (!m_tab.leftPath.isEmpty() && !m_tab.rightPath.isEmpty()) {
        m_loading = true;
        // The load starts once the first frame is drawn.
        QTimer::singleShot(0, this, [this] { load(); });
    }
    showState();
}

// A running worker is not waited for: it holds its own copy of the request, and its watcher is a
// child of this widget, so a late outcome is dropped.
WordCompareView::~WordCompareView()
{
    cancelProgressTimer();
}

// Rebuilds the whole parameter set each time, so it must run again whenever m_rows or the settings
// change.
void WordCompareView::applyViewParams()
{
    DiffViewParams p;
    p.rows = m_rows;
    p.leftEditable = false;
    p.rightEditable = false;
    p.leftBookmarks = QList<Bookmark>();
    p.rightBookmarks = QList<Bookmark>();
    p.showMinimap = m_settings ? m_settings->showMinimap() : false;
    p.fontSize = m_settings ? m_settings->fontSize() : p.fontSize;
    // The export callback is stored outside this object, so it checks a guarded pointer that turns
    // null when the widget is destroyed.
    QPointer<WordCompareView> self(this);
    p.onExport = [self](const QString &format) {
        if (self)
            self->exportReport(format);
    };
    p.navigationKey = QStringLiteral("word_") + m_tab.leftPath + QLatin1Char('_') + m_tab.rightPath;
    m_diffView->setParams(std::move(p));
}

void WordCompareView::load()
{
    if (m_tab.leftPath.isEmpty() || m_tab.rightPath.isEmpty())
        return;
    // A load already running is not cancelled; its number no longer matches, so apply() discards
    // its outcome.
    const quint64 generation = ++m_generation;
    m_loading = true;
    m_progressValue = 0.1;
    m_progressLabel = AppLocalizations::of(this).extractingDocumentText();
    m_error.reset();
    m_ticker->stop();
    m_startedAt = QDateTime::currentDateTime();
    m_ticker->start();
    showState();

    auto *watcher = new QFutureWatcher<Outcome>(this);
    // Connected before setFuture() so that a quick finish is not missed. Each load has its own
    // watcher, released with deleteLater() because it is still emitting here.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        apply(generation, watcher->result());
    });
    const WordCompareRequest request{m_tab.leftPath, defaultDiffOptions(), m_tab.rightPath};
    watcher->setFuture(QtConcurrent::run([request] {
        Outcome outcome;
        // Standard exceptions are turned into text on the worker, so that result() does not throw
        // in the finished handler.
        try {
            outcome.result = readDocxAndDiff(request);
        } catch (const std::exception &error) {
            outcome.thrown = QString::fromUtf8(error.what());
        }
        return outcome;
    }));
}

void WordCompareView::apply(quint64 generation, const Outcome &outcome)
{
    // A later load (F5 again) owns the screen.
    if (generation != m_generation)
        return;
    // Comes after the generation check: a stale outcome must not stop the ticker or clear the
    // start time of the newer load.
    cancelProgressTimer();
    m_loading = false;
    m_progressValue.reset();
    m_progressLabel.reset();
    const AppLocalizations &texts = AppLocalizations::of(this);
    if (outcome.thrown) {
        m_error = texts.errorWithDetail(*outcome.thrown);
    } else if (outcome.result.error || !outcome.result.rows) {
        // The rows of an earlier load stay behind the error.
        m_error = texts.failedToReadFiles();
    } else {
        // The rows must be replaced first, since applyViewParams() passes on m_rows.
        m_rows = outcome.result.rows;
        applyViewParams();
        // Stays true for an empty row list, so two documents without rows count as identical; one
        // row with another status makes it false.
        bool identical = true;
        for (const DiffRow &row : *m_rows)
            identical = identical && row.status == DiffStatus::same;
        if (m_state) {
            TabChanges changes;
            changes.identical = identical;
            m_state->tabManager().updateTab(m_tab.id, changes);
        }
        if (identical)
            showIdenticalNotice(this, m_state && m_state->identicalPopup());
    }
    showState();
}

void WordCompareView::exportReport(const QString &format)
{
    ComparisonExport source;
    source.rows = m_rows;
    source.leftLabel = m_tab.leftPath;
    source.rightLabel = m_tab.rightPath;
    // The dialog may outlive this screen (its tab closed meanwhile).
    const std::shared_ptr<SaveFileDialog> dialog = saveFileDialog;
    QPointer<WordCompareView> self(this);
    exportComparison(this, source, format, *dialog, [self](const QString &text, bool failure) {
        if (self)
            self->m_diffView->showNotice(text, failure);
    });
}

void WordCompareView::cancelProgressTimer()
{
    m_ticker->stop();
    m_startedAt.reset();
}

void WordCompareView::keyPressEvent(QKeyEvent *event)
{
    // Auto-repeat is left out because holding the key would start one worker per repeat.
    if (event->key() == Qt::Key_F5 && !event->isAutoRepeat()) {
        load();
        return;
    }
    QWidget::keyPressEvent(event);
}

void WordCompareView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The error colour is taken from the palette in showState(), so a theme change has to run it
    // again.
    if (event->type() == QEvent::PaletteChange)
        showState();
}

void WordCompareView::showState()
{
    // Loading outranks an error, and an error outranks the diff. The fallback label shows between
    // construction and the deferred load(), when no label is set yet.
    if (m_loading) {
        m_progress->setState(m_progressLabel.value_or(AppLocalizations::of(this).comparingFiles()),
                             m_progressValue, m_startedAt);
        m_stack->setCurrentWidget(m_progress);
    } else if (m_error) {
        m_errorPage->showError(*m_error, AppPalette::of(palette()).removedText);
        m_stack->setCurrentWidget(m_errorPage);
    } else {
        m_stack->setCurrentWidget(m_diffView);
    }
}

} // namespace quorvane
