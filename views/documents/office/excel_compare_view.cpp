/*
 * Shows the comparison of two workbooks under a pair of path bars, with a strip of totals above
 * the body. A request runs on a worker thread and returns through a future watcher to the GUI
 * thread, where a generation number decides whether its answer still counts. The path, error,
 * result and loading fields are the shared state, and one method derives the visible page from
 * them, so code that changes them has to call it afterwards. The end of the file registers the
 * office screens with the tab and viewer factories.
 */
#include "views/documents/office/excel_compare_view.h"

#include "app/core/app_state.h"
#include "app/core/tab_manager.h"
#include "app/ui/app_palette.h"
#include "app/ui/file_tab.h"
#include "app/ui/licences.h"
#include "app/ui/plain_text_button.h"
#include "app/ui/progress_panel.h"
#include "app/ui/source_header_bar.h"
#include "app/ui/tab_content_factory.h"
#include "l10n/app_localizations.h"
#include "views/documents/office/word_compare_view.h"
#include "views/documents/office/workbook_diff_view.h"

#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace quorvane {

namespace {

constexpr char32_t tableIcon = 0xe3ec; // grid on

QString badgeStyle(const AppPalette &p)
{
    return QStringLiteral("QLabel { background: %1; color: %2; border-radius: 4px;"
                          " padding: 2px 8px; }")
        .arg(p.modifiedFill.name(QColor::HexArgb), p.modifiedText.name());
}

} // namespace

// ---- totals -----------------------------------------------------------------------------

ExcelDiffHeader::ExcelDiffHeader(QWidget *parent)
    : QWidget(parent)
{
    // The bottom margin of 1 keeps the labels off the last pixel row, where paintEvent draws the
    // border.
    setObjectName(QStringLiteral("excelDiffHeader"));
    setFixedHeight(36);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(14, 0, 14, 1);
    m_row->setSpacing(10);
    m_title = new QLabel(QStringLiteral("EXCEL DIFF"), this);
    m_title->setFont(elementFont(11, QFont::Bold, 0.8));
    m_row->addWidget(m_title);
    // The badges are created in the order modified, added, removed, which setDiff relies on when
    // it fills them by index. They stay hidden until a count above zero arrives.
    for (int i = 0; i < 3; ++i) {
        auto *badge = new QLabel(this);
        badge->setFont(elementFont(12, QFont::DemiBold));
        badge->hide();
        m_row->addWidget(badge);
        m_badges << badge;
    }
    m_same = new QLabel(this);
    m_same->setFont(elementFont(12));
    m_row->addWidget(m_same);
    m_row->addStretch(1);
    applyColors();
}

// A zero count hides its badge but still updates its text: 3 modified, 0 added and 1 removed leave
// the first and the last showing. The count of equal cells has no such rule and appears even at 0.
void ExcelDiffHeader::setDiff(const WorkbookDiff &diff)
{
    const QStringList texts = {QStringLiteral("~%1 modified").arg(diff.modified),
                               QStringLiteral("+%1 added").arg(diff.added),
                               QStringLiteral("\u2212%1 removed").arg(diff.removed)};
    const qint64 counts[] = {diff.modified, diff.added, diff.removed};
    for (int i = 0; i < 3; ++i) {
        m_badges[i]->setText(texts[i]);
        m_badges[i]->setVisible(counts[i] > 0);
    }
    m_same->setText(QStringLiteral("%1 same").arg(diff.same));
}

// Asks isHidden and not isVisible, so the answer depends on the badge's own flag and is right even
// while the header itself is not on screen.
QStringList ExcelDiffHeader::badgeTexts() const
{
    QStringList texts;
    for (QLabel *badge : m_badges)
        if (!badge->isHidden())
            texts << badge->text();
    return texts;
}

QString ExcelDiffHeader::sameText() const
{
    return m_same->text();
}

void ExcelDiffHeader::applyColors()
{
    const AppPalette &p = AppPalette::of(palette());
    setTextColor(m_title, p.dimText);
    setTextColor(m_same, p.dimText);
    for (QLabel *badge : m_badges)
        badge->setStyleSheet(badgeStyle(p));
}

void ExcelDiffHeader::paintEvent(QPaintEvent *)
{
    const AppPalette &p = AppPalette::of(palette());
    QPainter painter(this);
    painter.fillRect(rect(), p.deepBackground);
    painter.fillRect(QRect(0, height() - 1, width(), 1), p.border);
}

// The label colours and style sheets are fixed values worked out from the palette, so they have to
// be set again when it changes; paintEvent looks its colours up on each call.
void ExcelDiffHeader::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

// ---- the screen -------------------------------------------------------------------------

ExcelCompareView::ExcelCompareView(const ComparisonTab &tab, AppState *state, AppSettings *settings,
                                   RemoteSourceAccess *remote, QWidget *parent)
    : QWidget(parent)
    , m_tab(tab)
    , m_state(state)
{
    setObjectName(QStringLiteral("excelCompareView"));
    setFocusPolicy(Qt::StrongFocus);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bars = new QHBoxLayout;
    bars->setContentsMargins(0, 0, 0, 0);
    bars->setSpacing(0);
    const HeaderBarServices services{state, remote, settings};
    m_leftBar = new SourceHeaderBar(QStringLiteral("L"), false, services, this);
    m_rightBar = new SourceHeaderBar(QStringLiteral("R"), false, services, this);
    m_leftBar->setPath(m_tab.leftPath);
    m_rightBar->setPath(m_tab.rightPath);
    // The bars only report a path; submitPath decides whether it goes to the tab manager or
    // straight into this screen.
    m_leftBar->onSubmit = [this](const QString &path) { submitPath(true, path); };
    m_rightBar->onSubmit = [this](const QString &path) { submitPath(false, path); };
    bars->addWidget(m_leftBar, 1, Qt::AlignTop);
    bars->addWidget(m_rightBar, 1, Qt::AlignTop);
    column->addLayout(bars);

    m_header = new ExcelDiffHeader(this);
    m_header->hide();
    column->addWidget(m_header);

    m_body = new QStackedWidget(this);
    m_emptyPage = new QWidget(m_body);
    auto *emptyColumn = new QVBoxLayout(m_emptyPage);
    emptyColumn->addStretch(1);
    // The length is passed because the single code point has no terminating zero.
    m_emptyIcon = new QLabel(QString::fromUcs4(&tableIcon, 1), m_emptyPage);
    m_emptyIcon->setFont(glyphFont(48));
    m_emptyTitle = new QLabel(m_emptyPage);
    m_emptyTitle->setFont(elementFont(15, QFont::DemiBold));
    m_emptyHint = new QLabel(m_emptyPage);
    m_emptyHint->setFont(elementFont(12));
    for (QLabel *label : {m_emptyIcon, m_emptyTitle, m_emptyHint}) {
        label->setAlignment(Qt::AlignCenter);
        emptyColumn->addWidget(label);
    }
    emptyColumn->addStretch(1);
    m_errorText = new QLabel(m_body);
    m_errorText->setObjectName(QStringLiteral("excelErrorText"));
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setWordWrap(true);
    m_errorText->setFont(elementFont(13));
    m_errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_resultPage = new QWidget(m_body);
    auto *resultColumn = new QVBoxLayout(m_resultPage);
    resultColumn->setContentsMargins(0, 0, 0, 0);
    m_progress = new ProgressPanel(m_body);
    // The casts give the braced list one element type; without them it could not be deduced from
    // the mixed pointers.
    for (QWidget *page : {m_emptyPage, static_cast<QWidget *>(m_errorText), m_resultPage,
                          static_cast<QWidget *>(m_progress)})
        m_body->addWidget(page);
    column->addWidget(m_body, 1);

    // While a request runs, showState is called four times a second, handing the progress panel
    // the start time anew.
    m_ticker = new QTimer(this);
    m_ticker->setInterval(250);
    connect(m_ticker, &QTimer::timeout, this, &ExcelCompareView::showState);
    if (m_state)
        connect(&m_state->tabManager(), &TabManager::changed, this, &ExcelCompareView::tabsChanged);

    if (!m_tab.leftPath.isEmpty() && !m_tab.rightPath.isEmpty()) {
        m_loading = true;
        // Waits for the event loop, so the constructor finishes first. With this as context, the
        // call is dropped if the screen is deleted before then.
        QTimer::singleShot(0, this, [this] { load(); });
    }
    showState();
}

ExcelCompareView::~ExcelCompareView()
{
    stopProgressTicker();
}

// With an app state, m_tab is deliberately left alone here: tabsChanged finds new paths by
// comparing the manager's tab with m_tab, and would start no comparison if the two already agreed.
void ExcelCompareView::submitPath(bool left, const QString &path)
{
    if (!m_state) {
        // Without the app state the screen follows its own bars.
        (left ? m_tab.leftPath : m_tab.rightPath) = path;
        load();
        return;
    }
    TabChanges changes;
    (left ? changes.leftPath : changes.rightPath) = path;
    m_state->tabManager().updateTab(m_tab.id, changes);
}

// The signal does not say which tab changed, so the own one is looked up by id. If it is gone, the
// screen keeps its last state. Changes that leave both paths alone refresh the copy and the bars
// without a new comparison.
void ExcelCompareView::tabsChanged()
{
    const ComparisonTab *tab = m_state->tabManager().tabById(m_tab.id);
    if (!tab)
        return;
    const bool newPaths = tab->leftPath != m_tab.leftPath || tab->rightPath != m_tab.rightPath;
    m_tab = *tab;
    m_leftBar->setPath(m_tab.leftPath);
    m_rightBar->setPath(m_tab.rightPath);
    if (newPaths) {
        load();
        // Needed although load also calls it: load returns early when a path is empty, and the
        // empty page must still appear.
        showState();
    }
}

void ExcelCompareView::load()
{
    if (m_tab.leftPath.isEmpty() || m_tab.rightPath.isEmpty())
        return;
    // Numbers the request. If the paths change while request 1 runs, request 2 raises the counter,
    // and the answer to 1 is dropped in apply whichever finishes first.
    const quint64 generation = ++m_generation;
    m_loading = true;
    // Must be cleared before showState, which tests the error ahead of the loading flag and would
    // otherwise keep the old message up during the new run.
    m_error.reset();
    startProgressTicker();
    showState();
    auto *watcher = new QFutureWatcher<Outcome>(this);
    // Connected before setFuture, so that a run that ends at once is not missed.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        apply(generation, watcher->result());
    });
    const WorkbookCompareRequest request{m_tab.leftPath, m_tab.rightPath};
    // The worker gets its own copy of the request and touches no member, so it can outlast the
    // screen. Exceptions become text there, as the GUI thread only reads an Outcome.
    watcher->setFuture(QtConcurrent::run([request] {
        Outcome outcome;
        try {
            outcome.comparison =
                std::make_shared<const WorkbookComparison>(compareWorkbooksEntry(request));
        } catch (const QuorvaneError &error) {
            outcome.error = error.message();
        } catch (const std::exception &error) {
            outcome.error = QString::fromUtf8(error.what());
        }
        return outcome;
    }));
}

// An outdated answer leaves before the ticker and the loading flag are touched, since both belong
// to the newer request by then.
void ExcelCompareView::apply(quint64 generation, const Outcome &outcome)
{
    // Only the answer to the latest request is shown.
    if (generation != m_generation)
        return;
    stopProgressTicker();
    m_loading = false;
    if (outcome.error) {
        m_error = outcome.error;
    } else {
        // The result is shared and const: this screen and the workbook view hold the same
        // comparison without copying it.
        m_result = outcome.comparison;
        // The body is built afresh: new tabs, cell index and grids.
        delete m_workbook;
        m_workbook = new WorkbookDiffView(m_result, m_resultPage);
        m_resultPage->layout()->addWidget(m_workbook);
        m_header->setDiff(m_result->diff);
    }
    showState();
}

QWidget *ExcelCompareView::currentBody() const
{
    return m_body->currentWidget();
}

void ExcelCompareView::startProgressTicker()
{
    m_startedAt = QDateTime::currentDateTime();
    m_ticker->stop();
    m_ticker->start();
}

void ExcelCompareView::stopProgressTicker()
{
    m_ticker->stop();
    m_startedAt.reset();
}

// The first match wins: an empty path, then an error, then a finished result, and otherwise
// progress. During a reload the old result is still held, but the loading flag hides its totals
// and puts the progress page in front.
void ExcelCompareView::showState()
{
    const AppPalette &p = AppPalette::of(palette());
    const AppLocalizations &texts = AppLocalizations::of(this);
    m_header->setVisible(m_result && !m_loading);
    if (m_tab.leftPath.isEmpty() || m_tab.rightPath.isEmpty()) {
        setTextColor(m_emptyIcon, p.dimText);
        setTextColor(m_emptyTitle, p.primaryText);
        setTextColor(m_emptyHint, p.mutedText);
        m_emptyTitle->setText(texts.selectTwoFiles());
        m_emptyHint->setText(texts.usePathBarsToSelectFiles());
        m_body->setCurrentWidget(m_emptyPage);
    } else if (m_error) {
        setTextColor(m_errorText, p.mutedText);
        m_errorText->setText(texts.errorWithDetail(*m_error));
        m_body->setCurrentWidget(m_errorText);
    } else if (m_result && !m_loading) {
        m_body->setCurrentWidget(m_resultPage);
    } else {
        m_progress->setState(texts.computingDiff(), std::nullopt, m_startedAt);
        m_body->setCurrentWidget(m_progress);
    }
}

void ExcelCompareView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Focus is taken on the first showing only, so that F5 works at once; coming back to the tab
    // later does not pull it from where the user left it.
    if (!m_focusTaken) {
        m_focusTaken = true;
        setFocus(Qt::OtherFocusReason);
    }
}

void ExcelCompareView::keyPressEvent(QKeyEvent *event)
{
    // Reads both files again under the same paths. Auto-repeat is ignored, or a held key would
    // start one comparison after another.
    if (event->key() == Qt::Key_F5 && !event->isAutoRepeat()) {
        load();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ExcelCompareView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The page colours are set inside showState, so running it again is enough to recolour the
    // page in view.
    if (event->type() == QEvent::PaletteChange)
        showState();
}

// Workbooks get a tab screen of their own, while Word documents are a viewer inside file tabs. The
// factories capture nothing, and each new widget is given the parent passed in.
void registerOfficeScreens()
{
    registerLinkedPackage(QStringLiteral("libarchive"));
    registerTabScreen(ComparisonType::excel,
                      [](const ComparisonTab &tab, const TabScreenContext &context,
                         QWidget *parent) -> QWidget * {
                          return new ExcelCompareView(tab, context.state, context.settings,
                                                      context.remote, parent);
                      });
    registerFileViewer(
        FileViewType::word, [](const FileViewerContext &context, QWidget *parent) -> QWidget * {
            return new WordCompareView(context.state, context.settings, context.tab, parent);
        });
}

} // namespace quorvane
