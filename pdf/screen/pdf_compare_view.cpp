/*
 * Compares the two PDFs of a tab in the background and shows progress, an error, the result or a
 * blank page. A run goes from load through extraction to compare and ends in finish or fail, while
 * showState picks the page from m_data. Each load takes a new generation number that its callbacks
 * carry along, so whatever arrives from an older run is dropped. The extracted texts are kept with
 * their paths, which lets a change of options repeat only the comparison.
 */
#include "pdf/screen/pdf_compare_view.h"

#include "app/core/app_settings.h"
#include "app/core/app_state.h"
#include "app/core/tab_manager.h"
#include "app/ui/app_palette.h"
#include "app/ui/identical_notice.h"
#include "app/ui/progress_panel.h"
#include "l10n/app_localizations.h"
#include "pdf/pdf_exception.h"
#include "pdf/screen/pdf_result_view.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QKeyEvent>
#include <QLabel>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace quorvane {

namespace {

// The label of each stage the extraction and the comparison report.
std::optional<QString> stageLabel(const AppLocalizations &texts, double fraction)
{
    // The exact comparison of doubles works only while the reporting code passes these very
    // values. Any other fraction has no label, and showState then falls back to the general
    // comparing text.
    if (fraction == 0.1)
        return texts.extractingLeftPdf();
    if (fraction == 0.35)
        return texts.extractingRightPdf();
    if (fraction == 0.65 || fraction == 0.9)
        return texts.computingDiff();
    return std::nullopt;
}

template <typename T> QString errorTextOf(QFuture<T> future)
{
    try {
        // Waiting on a finished future does not block, but it rethrows an exception stored by the
        // worker, which is how the failure reaches this thread. A cancelled future may give an
        // empty text as well, so callers also check for a result.
        future.waitForFinished();
    } catch (const std::exception &error) {
        return pdfErrorText(error);
    }
    return QString();
}

} // namespace

PdfCompareView::PdfCompareView(AppState *state, AppSettings *settings, const ComparisonTab &tab,
                               QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_settings(settings)
    , m_tab(tab)
{
    setObjectName(QStringLiteral("pdfCompareView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    column->addWidget(m_stack);
    m_progress = new ProgressPanel(m_stack);
    m_stack->addWidget(m_progress);
    m_errorPage = new ErrorPage(m_stack);
    m_errorPage->textLabel()->setObjectName(QStringLiteral("pdfErrorText"));
    m_stack->addWidget(m_errorPage);
    m_blank = new QWidget(m_stack);
    m_stack->addWidget(m_blank);

    m_ticker = new QTimer(this);
    m_ticker->setInterval(250);
    connect(m_ticker, &QTimer::timeout, this, &PdfCompareView::showState);

    if (!m_tab.leftPath.isEmpty() && !m_tab.rightPath.isEmpty()) {
        // The first frame shows the panel without a stage; the load follows it.
        m_data.loading = true;
        QTimer::singleShot(0, this, [this] { load(); });
    }
    showState();
}

PdfCompareView::~PdfCompareView()
{
    // Cancelling does not wait for the worker. A progress report posted later finds its QPointer
    // null and does nothing.
    stopProgressTicker();
    if (m_extraction)
        m_extraction->cancel();
}

void PdfCompareView::setTab(const ComparisonTab &tab)
{
    // Compared before m_tab is overwritten. A tab that differs only in other fields is stored
    // without a new load.
    const bool pathsChanged = tab.leftPath != m_tab.leftPath || tab.rightPath != m_tab.rightPath;
    m_tab = tab;
    if (pathsChanged)
        load();
}

void PdfCompareView::setOptions(const DiffOptions &options)
{
    // With unchanged paths and texts already extracted, load goes straight to the comparison.
    m_data.options = options;
    load();
}

PdfProgress PdfCompareView::progressCallback(quint64 generation)
{
    QPointer<PdfCompareView> self(this);
    // Called on the worker's thread: the state changes on the screen's. The
    // application object outlives every screen, so the call is posted to it.
    return [self, generation](double fraction) {
        // The worker only copies the QPointer; it is tested and followed inside the posted call,
        // on the application object's thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, fraction] {
                if (self)
                    self->reportProgress(generation, fraction);
            },
            Qt::QueuedConnection);
    };
}

void PdfCompareView::reportProgress(quint64 generation, double fraction)
{
    // A queued report can arrive after a newer load has begun or after its own run has ended. A
    // late 0.9 would otherwise bring back progress values that finish has just cleared.
    if (generation != m_generation || !m_data.loading)
        return;
    m_data.progress = fraction;
    m_data.progressLabel = stageLabel(AppLocalizations::of(this), fraction);
    showState();
}

void PdfCompareView::load(bool force)
{
    if (m_tab.leftPath.isEmpty() || m_tab.rightPath.isEmpty())
        return;
    // The number is raised before the cancel, so the finished signal of the cancelled extraction
    // already meets a newer generation and is ignored.
    const quint64 generation = ++m_generation;
    // Whatever an older load still extracts is of no use now.
    if (m_extraction)
        m_extraction->cancel();
    m_data.loading = true;
    m_data.progress = 0.05;
    m_data.progressLabel = AppLocalizations::of(this).extractingLeftPdf();
    m_data.error.reset();
    // Clearing the result also makes the showState call below remove the previous result view.
    m_data.result.reset();
    startProgressTicker();
    showState();

    // Both paths must match: changing just the left file extracts the two again. A forced load
    // skips the kept texts, so files edited under the same path are read anew.
    const bool cached = !force && m_data.extractions &&
                        m_data.extractedLeftPath == m_tab.leftPath &&
                        m_data.extractedRightPath == m_tab.rightPath;
    if (cached) {
        compare(generation);
        return;
    }
    ++m_extractionRuns;
    // Copies for the callback, so the kept texts are recorded under the paths they were read from.
    const QString leftPath = m_tab.leftPath;
    const QString rightPath = m_tab.rightPath;
    auto *watcher = new QFutureWatcher<PdfExtractionPair>(this);
    m_extraction = watcher;
    connect(watcher, &QFutureWatcherBase::finished, this,
            [this, watcher, generation, leftPath, rightPath] {
                // Comes before the generation test so that the watchers of outdated runs are
                // released too.
                watcher->deleteLater();
                if (generation != m_generation)
                    return;
                const QFuture<PdfExtractionPair> future = watcher->future();
                const QString error = errorTextOf(future);
                // A future can finish with neither an error nor a result; fail then puts in the
                // general text.
                if (!error.isEmpty() || future.resultCount() == 0) {
                    fail(generation, error);
                    return;
                }
                m_data.extractions = future.result();
                m_data.extractedLeftPath = leftPath;
                m_data.extractedRightPath = rightPath;
                compare(generation);
            });
    // The future is set after the signal is connected, so that even a very fast finish is noticed.
    watcher->setFuture(extractBothPdfs(leftPath, rightPath, progressCallback(generation)));
}

void PdfCompareView::compare(quint64 generation)
{
    auto *watcher = new QFutureWatcher<PdfCompareResult>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        if (generation != m_generation)
            return;
        const QFuture<PdfCompareResult> future = watcher->future();
        const QString error = errorTextOf(future);
        if (!error.isEmpty() || future.resultCount() == 0) {
            fail(generation, error);
            return;
        }
        finish(generation, future.result());
    });
    // Requires extracted texts to be present: load calls this either after finding them kept or
    // right after storing them.
    watcher->setFuture(comparePdfTexts(m_data.extractions->first, m_data.extractions->second,
                                       m_data.options, progressCallback(generation)));
}

void PdfCompareView::finish(quint64 generation, PdfCompareResult result)
{
    stopProgressTicker();
    m_data.loading = false;
    m_data.progress.reset();
    m_data.progressLabel.reset();
    // Worked out before the result is moved into shared ownership on the next statement.
    const bool identical =
        result.modifiedCount == 0 && result.addedCount == 0 && result.removedCount == 0;
    m_data.result = std::make_shared<const PdfCompareResult>(std::move(result));

    QPointer<PdfCompareView> self(this);
    PdfResultInputs inputs{m_tab.leftPath, m_tab.rightPath, m_data.result, m_data.options};
    // The view gets the same shared result that m_data holds. showState compares the two addresses
    // to tell whether the view is still current.
    m_resultView = new PdfResultView(
        std::move(inputs), m_settings,
        [self](const DiffOptions &options) {
            // The toolbar's own click is still running: its view goes later.
            if (self)
                QTimer::singleShot(0, self, [self, options] {
                    if (self)
                        self->setOptions(options);
                });
        },
        m_stack);
    m_stack->addWidget(m_resultView);
    showState();

    if (m_state) {
        TabChanges changes;
        changes.identical = identical;
        m_state->tabManager().updateTab(m_tab.id, changes);
    }
    // The generation is checked once more because a load started during the tab update would make
    // the notice outdated.
    if (identical && generation == m_generation)
        showIdenticalNotice(this, m_state && m_state->identicalPopup());
}

// The generation goes unused, since both callers have already compared it.
void PdfCompareView::fail(quint64, const QString &error)
{
    stopProgressTicker();
    m_data.loading = false;
    m_data.progress.reset();
    m_data.progressLabel.reset();
    m_data.error = error.isEmpty() ? AppLocalizations::of(this).failedToReadFiles() : error;
    showState();
}

void PdfCompareView::startProgressTicker()
{
    // Each load restarts both the interval and the start time. Every 250 ms the tick runs
    // showState, which hands the start time to the progress panel again.
    m_ticker->stop();
    m_data.startedAt = QDateTime::currentDateTime();
    m_ticker->start();
}

void PdfCompareView::stopProgressTicker()
{
    m_ticker->stop();
    m_data.startedAt.reset();
}

QWidget *PdfCompareView::currentBody() const
{
    return m_stack->currentWidget();
}

void PdfCompareView::showState()
{
    // Every load starts a fresh result view.
    if (m_resultView && &m_resultView->result() != m_data.result.get()) {
        // removeWidget only takes the view out of the stack. Deletion is put off because this call
        // may come from one of the view's own handlers.
        m_stack->removeWidget(m_resultView);
        m_resultView->deleteLater();
        m_resultView = nullptr;
    }
    // The order decides: loading hides an error, and an error hides a result.
    if (m_data.loading) {
        m_progress->setState(
            m_data.progressLabel.value_or(AppLocalizations::of(this).comparingFiles()),
            m_data.progress, m_data.startedAt);
        m_stack->setCurrentWidget(m_progress);
    } else if (m_data.error) {
        m_errorPage->showError(*m_data.error, AppPalette::of(palette()).removedText);
        m_stack->setCurrentWidget(m_errorPage);
    } else if (m_resultView) {
        m_stack->setCurrentWidget(m_resultView);
    } else {
        m_stack->setCurrentWidget(m_blank);
    }
}

void PdfCompareView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F5) {
        // A held key starts one forced load instead of one per repeat, yet the repeats are still
        // accepted and go no further.
        if (!event->isAutoRepeat())
            load(true);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PdfCompareView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The error colour is handed over as a value, so it has to be passed again from the new
    // palette.
    if (event->type() == QEvent::PaletteChange)
        showState();
}

} // namespace quorvane
