/*
 * Shows one finished comparison as a stack of two bodies, rendered pages or text rows, under a
 * toolbar. Toolbar signals and F7 change the mode, bookmark and position members here, and
 * refreshToolbar then hands the toolbar a complete new state. Positions and highlights are derived
 * before the bodies are built, because the panes take their highlights while they are being made.
 * The diff view waits until the text is first needed. A pane failure moves the view to the text
 * body, while a toggled header/footer filter is only passed to the owner's callback.
 */
#include "pdf/screen/pdf_result_view.h"

#include "app/core/app_settings.h"
#include "app/ui/app_palette.h"
#include "app/ui/home_window_dialog.h"
#include "app/ui/plain_text_button.h"
#include "l10n/app_localizations.h"
#include "pdf/pdf_exception.h"
#include "pdf/screen/pdf_bookmarks_panel.h"
#include "pdf/screen/pdf_compare_toolbar.h"
#include "pdf/screen/pdf_garbled_text_dialog.h"
#include "pdf/view/pdf_pane.h"
#include "pdf/view/pdf_scroll_sync.h"
#include "pdf/view/pdf_viewport_controller.h"
#include "views/text/diff_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace quorvane {

namespace {

constexpr char32_t kWarning = 0xe002;

// The text body's notice that the pages could not be drawn.
class RenderFailedBanner : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    // Reads the palette on each paint, so a theme change needs no stored colour here; applyColors
    // only has to recolour the banner's labels.
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), AppPalette::of(palette()).modifiedFill);
    }
};

} // namespace

// The inputs must carry a result, since it is dereferenced here and throughout without a check.
// The settings and the callback may both be empty.
PdfResultView::PdfResultView(PdfResultInputs inputs, AppSettings *settings,
                             std::function<void(const DiffOptions &)> onOptionsChanged,
                             QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
    , m_settings(settings)
    , m_onOptionsChanged(std::move(onOptionsChanged))
{
    setObjectName(QStringLiteral("pdfResultView"));
    // F7 reaches keyPressEvent only while the focus is on this view or on a child that passes the
    // key up.
    setFocusPolicy(Qt::ClickFocus);
    const PdfCompareResult &result = *m_inputs.result;
    m_changePositions = pdfChangePositions(result);
    // The counter stands at the first change; the panes stay at the top.
    m_currentChange = m_changePositions.isEmpty() ? -1 : 0;
    // Must come before buildRenderedBody, which hands these boxes to the two panes.
    m_highlights = pdfHighlights(result);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_toolbar = new PdfCompareToolbar(this);
    column->addWidget(m_toolbar);
    m_stack = new QStackedWidget(this);
    column->addWidget(m_stack, 1);
    buildRenderedBody();
    buildTextBody();

    connect(m_toolbar, &PdfCompareToolbar::previousChange, this, &PdfResultView::previousChange);
    connect(m_toolbar, &PdfCompareToolbar::nextChange, this, &PdfResultView::nextChange);
    connect(m_toolbar, &PdfCompareToolbar::contentModeChosen, this, &PdfResultView::setContentMode);
    connect(m_toolbar, &PdfCompareToolbar::bookmarksToggled, this, &PdfResultView::toggleBookmarks);
    connect(m_toolbar, &PdfCompareToolbar::viewModeChosen, this, &PdfResultView::setViewMode);
    connect(m_toolbar, &PdfCompareToolbar::headersFootersToggled, this,
            &PdfResultView::toggleHeadersFooters);
    if (m_settings)
        connect(m_settings, &AppSettings::changed, this, &PdfResultView::applyDiffViewParams);

    m_stack->setCurrentWidget(m_renderedBody);
    refreshToolbar();
    // Needs both bodies to exist: it colours the divider of one and the banner labels of the
    // other.
    applyColors();
    // Waits for the event loop, so the dialog is not opened from inside the constructor. With this
    // view as the timer's context, the call is dropped if the view is destroyed first.
    if (result.leftGarbled || result.rightGarbled)
        QTimer::singleShot(0, this, &PdfResultView::warnAboutGarbledText);
}

PdfResultView::~PdfResultView()
{
    // The guarded pointer reads null once the dialog has been deleted, so only one that still
    // exists is removed. The warning then does not outlast the result it is about.
    if (m_garbledDialog)
        m_garbledDialog->deleteLater();
}

void PdfResultView::buildRenderedBody()
{
    const PdfCompareResult &result = *m_inputs.result;
    m_renderedBody = new QWidget(m_stack);
    m_renderedBody->setObjectName(QStringLiteral("pdfRenderedBody"));
    m_renderedRow = new QHBoxLayout(m_renderedBody);
    m_renderedRow->setContentsMargins(0, 0, 0, 0);
    m_renderedRow->setSpacing(0);

    m_leftViewport = new PdfViewportController(this);
    m_rightViewport = new PdfViewportController(this);
    // The panes keep the failure callback, so it holds a guarded pointer: a report that arrives
    // after the view is gone does nothing.
    QPointer<PdfResultView> self(this);
    const PdfPaneFailedCallback failed = [self](const PdfException &error) {
        if (self)
            self->paneFailed(error);
    };
    m_leftPane = new PdfPane(m_leftViewport, m_renderedBody);
    m_leftPane->setObjectName(QStringLiteral("pdfLeftPane"));
    m_leftPane->setSource(m_inputs.leftPath, result.leftPageSizes, result.leftPageCount);
    m_leftPane->setHighlights(m_highlights.left);
    m_leftPane->setOnPaneFailed(failed);
    m_rightPane = new PdfPane(m_rightViewport, m_renderedBody);
    m_rightPane->setObjectName(QStringLiteral("pdfRightPane"));
    m_rightPane->setSource(m_inputs.rightPath, result.rightPageSizes, result.rightPageCount);
    m_rightPane->setHighlights(m_highlights.right);
    m_rightPane->setOnPaneFailed(failed);
    // Links the two viewports made above, using anchors from the comparison. goToCurrentChange
    // relies on this link, as it moves only the left side.
    m_sync = new PdfScrollSync(m_leftViewport, m_rightViewport, this);
    m_sync->setAnchors(buildScrollAnchors(result));

    m_divider = new QWidget(m_renderedBody);
    m_divider->setFixedWidth(1);
    // Without this the plain widget would not paint the Window colour that applyColors gives it.
    m_divider->setAutoFillBackground(true);
    m_renderedRow->addWidget(m_leftPane, 1);
    m_renderedRow->addWidget(m_divider);
    m_renderedRow->addWidget(m_rightPane, 1);
    m_stack->addWidget(m_renderedBody);
}

// Builds only the banner. ensureDiffView later adds the diff view to the same layout, which places
// it below the banner.
void PdfResultView::buildTextBody()
{
    m_textBody = new QWidget(m_stack);
    m_textBody->setObjectName(QStringLiteral("pdfTextBody"));
    auto *column = new QVBoxLayout(m_textBody);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_banner = new RenderFailedBanner(m_textBody);
    m_banner->setObjectName(QStringLiteral("pdfRenderFailedBanner"));
    auto *row = new QHBoxLayout(m_banner);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(8);
    m_bannerIcon = new QLabel(QString::fromUcs4(&kWarning, 1), m_banner);
    m_bannerIcon->setFont(glyphFont(16));
    row->addWidget(m_bannerIcon);
    m_bannerText =
        new QLabel(AppLocalizations::of(this).documentRenderFailedShowingText(), m_banner);
    m_bannerText->setObjectName(QStringLiteral("pdfRenderFailedText"));
    m_bannerText->setFont(elementFont(11));
    m_bannerText->setWordWrap(true);
    row->addWidget(m_bannerText, 1);
    // Stays hidden until a pane has failed; paneFailed and setContentMode decide when it shows.
    m_banner->hide();
    column->addWidget(m_banner);

    m_stack->addWidget(m_textBody);
}

void PdfResultView::ensureDiffView()
{
    // Made when the text is first shown: laying out every row of two long
    // documents is work the rendered pages do not need.
    if (m_diffView)
        return;
    // Starts with default parameters; applyDiffViewParams fills in the real ones once m_diffView
    // is set, because it returns early while that is null.
    m_diffView = new DiffView(DiffViewParams{}, m_textBody);
    m_textBody->layout()->addWidget(m_diffView);
    applyDiffViewParams();
    // As on the text screen: rows paired by position are no alignment.
    if (m_inputs.result->pairedByPosition)
        m_diffView->showNotice(AppLocalizations::of(this).linesPairedByPosition(), false);
}

// Runs when the diff view is made and again on each settings change. A change that comes before
// the view exists can be ignored, since the settings are read afresh when it is made.
void PdfResultView::applyDiffViewParams()
{
    if (!m_diffView)
        return;
    DiffViewParams p;
    // The row list is built once and kept, so a change of font size or minimap does not convert
    // the rows again.
    if (!m_rows)
        m_rows = makeRowList(m_inputs.result->rows);
    p.rows = m_rows;
    // Local sides, read-only: no edits, anchors, exports or bookmarks.
    p.leftPath = m_inputs.leftPath;
    p.rightPath = m_inputs.rightPath;
    p.leftEditable = false;
    p.rightEditable = false;
    p.leftBookmarks = QList<Bookmark>();
    p.rightBookmarks = QList<Bookmark>();
    // Without settings the minimap is off and the font size stays at the default of
    // DiffViewParams.
    p.showMinimap = m_settings ? m_settings->showMinimap() : false;
    p.fontSize = m_settings ? m_settings->fontSize() : p.fontSize;
    // Both paths go into the key, so "a.pdf" and "b.pdf" give "pdf_a.pdf_b.pdf".
    p.navigationKey =
        QStringLiteral("pdf_") + m_inputs.leftPath + QLatin1Char('_') + m_inputs.rightPath;
    m_diffView->setParams(std::move(p));
}

void PdfResultView::refreshToolbar()
{
    const PdfCompareResult &result = *m_inputs.result;
    PdfToolbarState state;
    // Sums the three kinds of change: 3 modified, 2 added and 1 removed give 6. This is separate
    // from positionCount, which is the number of stops that next and previous step through.
    state.changedRegions = result.modifiedCount + result.addedCount + result.removedCount;
    state.leftPageCount = result.leftPageCount;
    state.rightPageCount = result.rightPageCount;
    state.positionCount = int(m_changePositions.size());
    state.currentChange = m_currentChange;
    state.contentMode = m_contentMode;
    state.viewMode = m_viewMode;
    state.showBookmarks = m_showBookmarks;
    state.ignoreHeadersFooters = m_inputs.options.ignoreHeadersFooters;
    m_toolbar->setState(state);
}

// Switches bodies and keeps the banner, the bookmark panels and the toolbar in step. Choosing the
// current mode again does nothing.
void PdfResultView::setContentMode(PdfContentMode mode)
{
    if (mode == m_contentMode)
        return;
    m_contentMode = mode;
    const bool rendered = mode == PdfContentMode::rendered;
    // The banner sits inside the text body, so marking it visible does not show it over the
    // rendered pages.
    m_banner->setVisible(m_renderFailed);
    if (!rendered)
        ensureDiffView();
    m_stack->setCurrentWidget(rendered ? m_renderedBody : m_textBody);
    // The panels go with the rendered body and come back fresh.
    if (!rendered) {
        // Deleting a widget also takes it out of its layout, and deleting null is harmless. The
        // pointers must be cleared, because showBookmarkPanels takes a non-null one to mean that
        // the panels are there.
        delete m_leftBookmarks;
        delete m_rightBookmarks;
        m_leftBookmarks = m_rightBookmarks = nullptr;
    } else {
        // Brings the panels back only if the bookmark switch is still on.
        showBookmarkPanels();
    }
    refreshToolbar();
}

void PdfResultView::setViewMode(PdfViewMode mode)
{
    m_viewMode = mode;
    m_leftPane->setViewMode(mode);
    m_rightPane->setViewMode(mode);
    refreshToolbar();
}

void PdfResultView::toggleBookmarks()
{
    // In text mode only the switch changes; the panels appear when the rendered body returns.
    m_showBookmarks = !m_showBookmarks;
    showBookmarkPanels();
    refreshToolbar();
}

// Makes the panels match the switch and the content mode: it removes them, leaves them or creates
// them, so it can be called repeatedly.
void PdfResultView::showBookmarkPanels()
{
    const bool shown = m_showBookmarks && m_contentMode == PdfContentMode::rendered;
    if (!shown) {
        delete m_leftBookmarks;
        delete m_rightBookmarks;
        m_leftBookmarks = m_rightBookmarks = nullptr;
        return;
    }
    // The two panels are made and deleted together, so the left one stands for both.
    if (m_leftBookmarks)
        return;
    QPointer<PdfResultView> self(this);
    m_leftBookmarks = new PdfBookmarksPanel(
        m_inputs.result->leftOutline,
        [self](int page) {
            if (self)
                self->goToPage(true, page);
        },
        m_renderedBody);
    m_rightBookmarks = new PdfBookmarksPanel(
        m_inputs.result->rightOutline,
        [self](int page) {
            if (self)
                self->goToPage(false, page);
        },
        m_renderedBody);
    m_renderedRow->insertWidget(0, m_leftBookmarks);
    // Looks the divider up after the left panel went in: it has moved from index 1 to 2, so the
    // right panel lands at 3, between the divider and the right pane.
    m_renderedRow->insertWidget(m_renderedRow->indexOf(m_divider) + 1, m_rightBookmarks);
    // Made after the body was shown, they show only when told to.
    m_leftBookmarks->show();
    m_rightBookmarks->show();
}

void PdfResultView::goToPage(bool left, int pageIndex)
{
    PdfViewportController *viewport = left ? m_leftViewport : m_rightViewport;
    // A jump made before the viewport has a size is dropped, not remembered.
    if (viewport->hasViewportSize())
        viewport->goToPage(pageIndex);
}

void PdfResultView::nextChange()
{
    const int count = int(m_changePositions.size());
    if (count == 0)
        return;
    // Wraps from the last change to the first: with 3 positions, 2 becomes 3 % 3 = 0. The check
    // above avoids a division by zero.
    m_currentChange = (m_currentChange + 1) % count;
    goToCurrentChange();
}

void PdfResultView::previousChange()
{
    const int count = int(m_changePositions.size());
    if (count == 0)
        return;
    // Adding the count first keeps the value from going negative: with 3 positions, 0 becomes 2 %
    // 3 = 2.
    m_currentChange = (m_currentChange + count - 1) % count;
    goToCurrentChange();
}

void PdfResultView::goToCurrentChange()
{
    // The right pane follows through the scroll synchronisation.
    if (m_currentChange >= 0 && m_currentChange < m_changePositions.size())
        goToPage(true, m_changePositions[m_currentChange].leftPage);
    refreshToolbar();
}

void PdfResultView::toggleHeadersFooters()
{
    // Changes a copy. The view's own options describe the result on show, so they and the toolbar
    // state built from them stay as they are.
    DiffOptions options = m_inputs.options;
    options.ignoreHeadersFooters = !options.ignoreHeadersFooters;
    if (m_onOptionsChanged)
        m_onOptionsChanged(options);
}

void PdfResultView::paneFailed(const PdfException &)
{
    // Further failures, from the other pane or from more pages, change nothing once the text and
    // its banner are up. After a return to the rendered body, a new failure switches to the text
    // again.
    if (m_contentMode == PdfContentMode::text && m_renderFailed)
        return;
    // Must be set before setContentMode, which reads it to decide on the banner.
    m_renderFailed = true;
    if (m_contentMode == PdfContentMode::text)
        m_banner->show();
    else
        setContentMode(PdfContentMode::text);
}

// Called only when at least one side is garbled, so the dialog names one file or both, the left
// one first.
void PdfResultView::warnAboutGarbledText()
{
    const PdfCompareResult &result = *m_inputs.result;
    QStringList names;
    if (result.leftGarbled)
        names.append(pdfFileName(m_inputs.leftPath));
    if (result.rightGarbled)
        names.append(pdfFileName(m_inputs.rightPath));
    if (m_garbledDialog)
        m_garbledDialog->deleteLater();
    m_garbledDialog = openGarbledTextDialog(this, names);
}

void PdfResultView::keyPressEvent(QKeyEvent *event)
{
    // In text mode the key is left to the base class. Shift+F7 steps back.
    if (event->key() == Qt::Key_F7 && m_contentMode == PdfContentMode::rendered) {
        if (event->modifiers() & Qt::ShiftModifier)
            previousChange();
        else
            nextChange();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PdfResultView::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

void PdfResultView::applyColors()
{
    const AppPalette &colors = AppPalette::of(palette());
    // Changes one role in a copy of the divider's palette and leaves the others alone.
    QPalette divider = m_divider->palette();
    divider.setColor(QPalette::Window, colors.border);
    m_divider->setPalette(divider);
    setTextColor(m_bannerIcon, colors.modifiedText);
    setTextColor(m_bannerText, colors.modifiedText);
}

void PdfResultView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The palette set on the divider sends its change event to that child, not to this view, so
    // applyColors does not trigger itself.
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

} // namespace quorvane
