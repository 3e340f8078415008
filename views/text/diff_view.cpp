/*
 * Runs a two-pane diff that can be edited, searched, folded and marked. Keys and pointer events
 * change the caret, the selection, the folds or the model's line buffers, and describeLine gathers
 * that state for one line at a time. An edit changes a buffer first, then commitEdit remembers the
 * caret's line and reports the side's lines through onEdit. Rows that come in through setParams or
 * setRows pass to the model, and rebuild either keeps the view and finds the caret's line again or
 * resets everything tied to the old row numbers. Work that needs the new layout waits for a zero
 * timer.
 */
#include "views/text/diff_view.h"

#include "app/ui/plain_text_button.h"
#include "l10n/app_localizations.h"
#include "views/text/bookmarks_panel.h"
#include "views/text/diff_minimap.h"
#include "views/text/diff_search_bar.h"
#include "views/text/diff_view_body.h"
#include "views/text/diff_view_colours.h"
#include "views/text/diff_view_toolbar.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cctype>
#include <cmath>

namespace quorvane {

namespace {
constexpr int blinkMs = 530;
constexpr int typingGroupMs = 500;
constexpr int scrollAnimationMs = 200;
constexpr int successNoticeMs = 2000;
constexpr int failureNoticeMs = 3000;
// How far inside the visible text the caret is kept.
constexpr int caretMargin = 8;
} // namespace

DiffView::DiffView(DiffViewParams params, QWidget *parent)
    : QWidget(parent)
    , m_params(std::move(params))
{
    setFocusPolicy(Qt::StrongFocus);
    m_colours = diffViewColours(this);

    m_toolbar = new DiffViewToolbar(this);
    m_body = new DiffViewBody(this);
    m_leftHScroll = new QScrollBar(Qt::Horizontal, this);
    m_rightHScroll = new QScrollBar(Qt::Horizontal, this);
    m_leftHScroll->setObjectName(QStringLiteral("leftHorizontalScroll"));
    m_rightHScroll->setObjectName(QStringLiteral("rightHorizontalScroll"));

    // A strip beside each pane when the minimap is on, and a space for each
    // under it in the row of the sideways bars.
    m_leftMinimap = new DiffMinimap(m_body->scrollBar(Side::left), this);
    m_rightMinimap = new DiffMinimap(m_body->scrollBar(Side::right), this);
    m_leftMinimap->setObjectName(QStringLiteral("leftMinimap"));
    m_rightMinimap->setObjectName(QStringLiteral("rightMinimap"));
    m_leftMinimapSpace = new QWidget(this);
    m_rightMinimapSpace = new QWidget(this);
    // Same width as the minimaps above, so that each sideways bar starts and ends with its pane.
    for (QWidget *space : {m_leftMinimapSpace, m_rightMinimapSpace})
        space->setFixedWidth(minimapWidth);
    auto *bodyRow = new QHBoxLayout;
    bodyRow->setContentsMargins(0, 0, 0, 0);
    bodyRow->setSpacing(0);
    bodyRow->addWidget(m_leftMinimap);
    bodyRow->addWidget(m_body, 1);
    bodyRow->addWidget(m_rightMinimap);

    auto *hRow = new QHBoxLayout;
    hRow->setContentsMargins(0, 0, 0, 0);
    hRow->setSpacing(0);
    hRow->addWidget(m_leftMinimapSpace);
    hRow->addWidget(m_leftHScroll, 1);
    hRow->addWidget(m_rightHScroll, 1);
    hRow->addWidget(m_rightMinimapSpace);

    // The search fields sit over their panes, above the toolbar.
    m_searchRow = new QWidget(this);
    m_searchRow->setObjectName(QStringLiteral("diffSearchRow"));
    m_leftSearchBar = new DiffSearchBar(m_searchRow);
    m_rightSearchBar = new DiffSearchBar(m_searchRow);
    m_leftSearchBar->setObjectName(QStringLiteral("leftSearchBar"));
    m_rightSearchBar->setObjectName(QStringLiteral("rightSearchBar"));
    m_searchMiddle = new QWidget(m_searchRow);
    m_searchMiddle->setAutoFillBackground(true);
    auto *searchLayout = new QHBoxLayout(m_searchRow);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    searchLayout->setSpacing(0);
    searchLayout->addWidget(m_leftSearchBar);
    searchLayout->addWidget(m_searchMiddle);
    searchLayout->addWidget(m_rightSearchBar, 1);
    m_searchRow->hide();
    refreshSearchBars();
    for (const Side side : {Side::left, Side::right}) {
        DiffSearchBar *bar = searchBar(side);
        connect(bar, &DiffSearchBar::textEdited, this,
                [this, side](const QString &text) { runSearch(side, text); });
        connect(bar, &DiffSearchBar::stepRequested, this,
                [this, side](int delta) { stepSearch(side, delta); });
        connect(bar, &DiffSearchBar::closeRequested, this, &DiffView::closeSearch);
    }
    // A filter on the application sees the events of every object in its thread, which is how
    // Ctrl+F arrives while another widget has the focus. Qt drops the filter when this view is
    // destroyed.
    qApp->installEventFilter(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_searchRow);
    layout->addWidget(m_toolbar);
    layout->addLayout(bodyRow, 1);
    layout->addLayout(hRow);

    m_notice = new QLabel(this);
    m_notice->setObjectName(QStringLiteral("diffViewNotice"));
    m_notice->hide();
    m_noticeTimer = new QTimer(this);
    m_noticeTimer->setSingleShot(true);
    connect(m_noticeTimer, &QTimer::timeout, m_notice, &QLabel::hide);

    m_blinkTimer = new QTimer(this);
    m_blinkTimer->setInterval(blinkMs);
    connect(m_blinkTimer, &QTimer::timeout, this, [this] {
        m_caretVisible = !m_caretVisible;
        m_body->viewport()->update();
    });
    m_typingTimer = new QTimer(this);
    m_typingTimer->setSingleShot(true);
    // Each typed character starts this wait again. Once 500 ms pass without one, the group closes
    // and the next character begins a new undo step.
    m_typingTimer->setInterval(typingGroupMs);
    m_scrollAnimation = new QVariantAnimation(this);
    m_scrollAnimation->setDuration(scrollAnimationMs);
    // A curve that starts fast and slows towards the target; the last point must be (1, 1) for the
    // animation to end on its end value.
    QEasingCurve easeOut(QEasingCurve::BezierSpline);
    easeOut.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    m_scrollAnimation->setEasingCurve(easeOut);
    connect(
        m_scrollAnimation, &QVariantAnimation::valueChanged, this,
        [this](const QVariant &value) { m_body->scrollBar(Side::left)->setValue(value.toInt()); });
    connect(m_typingTimer, &QTimer::timeout, this, [this] { m_typingGroupOpen = false; });

    // A sideways move changes just the offset that describeLine hands to the painting, so a
    // repaint is enough and no layout is redone.
    auto repaintPanes = [this] { m_body->viewport()->update(); };
    connect(m_leftHScroll, &QScrollBar::valueChanged, this, repaintPanes);
    connect(m_rightHScroll, &QScrollBar::valueChanged, this, repaintPanes);

    // These come last because rebuild stops the timers and the animation, moves the sideways bars
    // and clears the search fields, so those objects must exist by now.
    rebuildBookmarkLines();
    rebuild(false);
}

DiffView::~DiffView()
{
    // The animation is a child object and is deleted only after this class's own members are gone,
    // so it is stopped while they still exist.
    m_scrollAnimation->stop();
}

void DiffView::setParams(DiffViewParams params)
{
    // The comparisons have to run before the move below, which overwrites the old parameters they
    // are made against.
    const bool newRows = params.rows != m_params.rows;
    const bool newBookmarks = params.leftBookmarks != m_params.leftBookmarks ||
                              params.rightBookmarks != m_params.rightBookmarks;
    const bool newFont = params.fontSize != m_params.fontSize;
    const bool newLook = params.showWhitespace != m_params.showWhitespace ||
                         params.leftHighlights != m_params.leftHighlights ||
                         params.rightHighlights != m_params.rightHighlights;
    m_params = std::move(params);
    if (newBookmarks)
        rebuildBookmarkLines();
    // The layout cache is keyed by row and side alone. A change of font, whitespace display or
    // highlights alters how a line looks under the same key, so the old layouts are thrown away.
    if (newFont || newLook)
        m_lineCache.clear();
    if (newRows) {
        // True after an edit made in this view, because commitEdit set it. The caret and the
        // scroll position then survive, while rows from elsewhere reset them.
        const bool keep = m_keepViewOnNextRows;
        rebuild(keep);
    } else if (newFont) {
        // The model's widths stay as measured at the old font size; contentWidth scales them, so
        // only the row height and the vertical ranges need an update. With new rows, rebuild sets
        // the height itself.
        m_model.setRowHeight(rowHeightFor(m_params.fontSize));
        m_body->updateRanges();
    }
    m_toolbar->refresh();
    updateHorizontalRanges();
    updateMinimaps();
    repaintAll();
}

void DiffView::setRows(DiffRowList rows, int patchedRow)
{
    if (rows == m_params.rows && patchedRow < 0)
        return;
    m_params.rows = std::move(rows);
    // A patchedRow of 0 or more says that this one row changed. If the model cannot patch it in
    // place, the code falls through to the full rebuild below.
    if (patchedRow >= 0 && m_model.patchRow(m_params.rows, patchedRow, m_widthFontSize)) {
        // The other rows and the derived state stand: no rebuild of the list.
        m_keepViewOnNextRows = false;
        // Both notes were left for a rebuild, which does not happen here. If they stayed set, the
        // next unrelated rows would wrongly keep the old view and move the caret to this line.
        m_keepCaretLine.reset();
        m_lineCache.clear();
        updateHorizontalRanges();
        m_toolbar->refresh();
        repaintAll();
        return;
    }
    // Remembered for the next rebuild, which passes it to the model once and clears it, so a later
    // full set of rows starts with false again.
    m_buffersStand = patchedRow >= 0;
    rebuild(m_keepViewOnNextRows);
    m_toolbar->refresh();
    updateHorizontalRanges();
    repaintAll();
}

void DiffView::rebuild(bool keepView)
{
    m_model.setRowHeight(rowHeightFor(m_params.fontSize));
    // Records the font size the model measures its widths at. contentWidth divides by it, so it
    // must change together with the setRows call below.
    m_widthFontSize = m_params.fontSize;
    m_model.setRows(m_params.rows, m_widthFontSize, keepView, std::exchange(m_buffersStand, false));
    m_lineCache.clear();
    // Row numbers, fold regions and change indexes refer to the old rows and would point at other
    // lines in the new ones, so they are dropped along with the timers that act on them.
    if (!keepView) {
        m_selectedRow.reset();
        m_selectedRowSide.reset();
        m_selectionAnchorRow.reset();
        m_selectionAnchorColumn = 0;
        m_caretRow.reset();
        m_caretSide.reset();
        m_blinkTimer->stop();
        m_typingTimer->stop();
        // A running animation would go on scrolling towards a position worked out from the old
        // rows.
        m_scrollAnimation->stop();
        m_typingGroupOpen = false;
        m_currentChange.reset();
        m_hoveredFoldRegion.reset();
        m_leftHScroll->setValue(0);
        m_rightHScroll->setValue(0);
        // Without moving the focus, since new rows can arrive while the user works in another
        // widget.
        resetSearch(false);
    } else {
        m_keepViewOnNextRows = false;
        if (m_keepCaretLine) {
            const auto [line, side] = *m_keepCaretLine;
            for (int r = 0; r < m_model.rowCount(); ++r) {
                if (DiffViewModel::lineOf(m_model.row(r), side) == line + 1) {
                    m_caretRow = r;
                    break;
                }
            }
            m_keepCaretLine.reset();
        }
    }
    // Catches a caret that no longer fits: row 12 in a list of 10 rows becomes row 9, and an empty
    // list leaves no caret.
    if (m_caretRow && *m_caretRow >= m_model.rowCount())
        m_caretRow =
            m_model.rowCount() > 0 ? std::optional<int>(m_model.rowCount() - 1) : std::nullopt;
    m_body->updateRanges();
    updateHorizontalRanges();
    m_toolbar->refresh();
}

void DiffView::rebuildBookmarkLines()
{
    // Keeps the line numbers in sets, so that describeLine can ask for each line without walking
    // the bookmark lists. A missing list leaves its set empty.
    m_leftBookmarkLines.clear();
    m_rightBookmarkLines.clear();
    if (m_params.leftBookmarks)
        for (const Bookmark &b : *m_params.leftBookmarks)
            m_leftBookmarkLines.insert(b.line);
    if (m_params.rightBookmarks)
        for (const Bookmark &b : *m_params.rightBookmarks)
            m_rightBookmarkLines.insert(b.line);
}

bool DiffView::isBookmarked(int line, Side side) const
{
    return (side == Side::left ? m_leftBookmarkLines : m_rightBookmarkLines).contains(line);
}

QScrollBar *DiffView::horizontalStrip(Side side) const
{
    return side == Side::left ? m_leftHScroll : m_rightHScroll;
}

double DiffView::horizontalOffset(Side side) const
{
    return horizontalStrip(side)->value();
}

double DiffView::contentWidth(Side side) const
{
    // Only the text grows with the font, not the gutter before it, so textLeft is taken off before
    // scaling and put back after. Text measured as 600 pixels at size 12 counts as 900 at size 18.
    const double text = m_model.contentWidth(side) - textLeft;
    return text * m_params.fontSize / m_widthFontSize + textLeft;
}

void DiffView::scrollHorizontally(Side side, int dx)
{
    QScrollBar *strip = horizontalStrip(side);
    if (dx != 0)
        strip->setValue(std::clamp(strip->value() + dx, 0, strip->maximum()));
}

void DiffView::ensureCaretVisibleHorizontally(Side side, int column, const QString &text)
{
    QScrollBar *strip = horizontalStrip(side);
    // The caret's position is the width of the text before it. A column past the end counts as the
    // end, and one below 1 gives an empty prefix and a position of 0.
    const QString prefix = column < 1 ? QString() : text.left(std::min(column, int(text.size())));
    const double x = QFontMetricsF(diffTextFont(m_params.fontSize)).horizontalAdvance(prefix);
    const int offset = strip->value();
    // The position is measured from the start of the text, so the gutter comes off the pane's
    // width. Nothing is left in a very narrow pane, and the method then gives up.
    const int visible =
        (side == Side::left ? m_body->leftPaneWidth() : m_body->rightPaneWidth()) - textLeft;
    if (visible <= 0)
        return;
    // Scrolls no further than needed. With 400 pixels visible and an offset of 0, a caret at 500
    // gives 500 - 400 + 8 = 108; with an offset of 200, a caret at 100 gives 100 - 8 = 92. A caret
    // already within the margins leaves the offset alone.
    int target = offset;
    if (x < offset + caretMargin)
        target = std::clamp(int(std::floor(x)) - caretMargin, 0, strip->maximum());
    else if (x > offset + visible - caretMargin)
        target = std::clamp(int(std::ceil(x)) - visible + caretMargin, 0, strip->maximum());
    if (target != offset)
        strip->setValue(target);
}

// After the frame that follows the move, so that new rows and widths from an
// edit are in first.
void DiffView::caretMoved()
{
    // Several moves before the timer fires share one check, which reads the caret as it stands
    // then and not as it was when the first move asked.
    if (m_caretInViewPending)
        return;
    m_caretInViewPending = true;
    QTimer::singleShot(0, this, [this] {
        m_caretInViewPending = false;
        // The rows may have been replaced since the timer was set, so the caret is tested again
        // before it is used as an index.
        if (!m_caretRow || !m_caretSide || *m_caretRow >= m_model.rowCount())
            return;
        ensureCaretVisibleHorizontally(
            *m_caretSide, m_caretColumn,
            m_model.currentText(*m_caretRow, *m_caretSide).value_or(QString()));
    });
}

void DiffView::updateMinimaps()
{
    if (!m_leftMinimap)
        return; // still being built
    const bool shown = m_params.showMinimap;
    for (QWidget *part :
         {static_cast<QWidget *>(m_leftMinimap), static_cast<QWidget *>(m_rightMinimap),
          m_leftMinimapSpace, m_rightMinimapSpace})
        part->setVisible(shown);
    // Hidden strips get no input. Turning the minimap on arrives through setParams, which calls
    // this method and fills them.
    if (!shown)
        return;
    const double content = m_model.geometry().totalHeight();
    const double page = m_body->viewport()->height();
    for (const Side side : {Side::left, Side::right}) {
        MinimapInput input;
        input.items = m_model.displayItems();
        input.rows = m_model.rowList();
        input.isLeft = side == Side::left;
        input.spans = side == Side::left ? m_params.leftHighlights : m_params.rightHighlights;
        input.rowHeight = rowHeightFor(m_params.fontSize);
        input.bookmarks = side == Side::left ? m_leftBookmarkLines : m_rightBookmarkLines;
        // The strip receives its own copies of the colours, which is why refreshColours has to
        // call this method after it renews m_colours.
        input.gutter = m_colours.gutter;
        input.faintText = m_colours.faintText;
        input.foreground = m_colours.foreground;
        input.movedStrong = m_colours.movedStrong;
        input.modifiedStrong = m_colours.modifiedStrong;
        input.surface = m_colours.surface;
        input.glyphs = glyphDensityTable();
        DiffMinimap *strip = minimap(side);
        strip->setContentHeight(content, page);
        strip->setInput(std::move(input));
    }
}

void DiffView::refreshColours()
{
    // Renewed first, because the search bars, the minimaps and the line layouts that follow all
    // read m_colours.
    m_colours = diffViewColours(this);
    refreshSearchBars();
    updateMinimaps();
    m_lineCache.clear();
    m_toolbar->refresh();
    repaintAll();
}

void DiffView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        refreshColours();
    QWidget::changeEvent(event);
}

void DiffView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Takes the focus the first time only, so showing the view again does not pull it away from
    // another widget.
    if (!m_focusedOnce) {
        m_focusedOnce = true;
        setFocus(Qt::OtherFocusReason);
    }
}

void DiffView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutParts();
}

void DiffView::layoutParts()
{
    if (!m_leftHScroll || !m_leftSearchBar)
        return; // the body resizes while the view is still being built
    // The left part spans the left pane and, while unlocked, its own scroll bar.
    m_toolbar->setPartWidths(m_body->viewport()->x() + m_body->leftPaneWidth(),
                             DiffViewBody::connectorWidth);
    // Gives the left bar the same width as the left part of the toolbar. The connector's width
    // follows, and the right bar stretches over what remains.
    m_leftSearchBar->setFixedWidth(std::max(0, m_body->viewport()->x() + m_body->leftPaneWidth()));
    m_searchMiddle->setFixedWidth(DiffViewBody::connectorWidth);
    updateHorizontalRanges();
    // The notice is in no layout, so it is placed by hand: centred, 24 pixels above the bottom
    // edge. A notice 200 wide in a view of 800 starts at 300. A hidden one is skipped, so
    // showNotice has to show it before calling here.
    if (m_notice->isVisible()) {
        m_notice->adjustSize();
        m_notice->move((width() - m_notice->width()) / 2, height() - m_notice->height() - 24);
    }
}

// The range runs the caret margin past the longest line, so that a caret at
// its end can still be kept inside the visible width.
void DiffView::updateHorizontalRanges()
{
    const int leftVisible = std::max(0, m_body->leftPaneWidth());
    const int rightVisible = std::max(0, m_body->rightPaneWidth());
    // Content 900 wide in a pane of 400 gives a range of 900 + 8 - 400 = 508. Content that fits
    // with the margin gives 0, never a negative range.
    auto extent = [this](Side side, int visible) {
        return std::max(0, int(std::ceil(contentWidth(side))) + caretMargin - visible);
    };
    // Setting the range also pulls the current value inside it, so an offset beyond text that
    // became shorter corrects itself.
    m_leftHScroll->setRange(0, extent(Side::left, leftVisible));
    m_rightHScroll->setRange(0, extent(Side::right, rightVisible));
    m_leftHScroll->setPageStep(std::max(1, leftVisible));
    m_rightHScroll->setPageStep(std::max(1, rightVisible));
}

void DiffView::repaintAll()
{
    m_body->viewport()->update();
    m_toolbar->update();
}

// ---- folds -------------------------------------------------------------------------------

void DiffView::toggleAllFolds()
{
    // Each change of folds follows the same order: the model first, then the scroll ranges that
    // depend on its new heights, then the toolbar and the repaint.
    m_model.toggleAllFolds();
    m_body->updateRanges();
    m_toolbar->refresh();
    repaintAll();
}

void DiffView::expandFoldRegion(int region)
{
    m_model.setRegionCollapsed(region, false);
    m_body->updateRanges();
    m_toolbar->refresh();
    repaintAll();
}

void DiffView::collapseFoldRegion(int region)
{
    m_model.setRegionCollapsed(region, true);
    // Collapsing changes what lies under the pointer, so the old hover mark is dropped and not
    // left standing until the pointer moves.
    m_hoveredFoldRegion.reset();
    m_body->updateRanges();
    m_toolbar->refresh();
    repaintAll();
}

void DiffView::setHoveredFoldRegion(std::optional<int> region)
{
    if (region == m_hoveredFoldRegion)
        return;
    m_hoveredFoldRegion = region;
    m_body->viewport()->update();
}

// Opens the folds hiding row and runs again after the new layout's frame.
bool DiffView::expandAroundRow(int row, void (DiffView::*again)(int))
{
    // False means that no fold hid the row and the caller can go on at once. On true the caller
    // must return, because the fresh layout is not in yet and the same method runs again from the
    // timer. That second run finds the row unhidden and so does not loop.
    if (!m_model.expandRegionsHiding(row))
        return false;
    m_body->updateRanges();
    m_toolbar->refresh();
    repaintAll();
    QPointer<DiffView> self(this);
    QTimer::singleShot(0, this, [self, row, again] {
        if (self)
            (self.data()->*again)(row);
    });
    return true;
}

void DiffView::revealRow(int row)
{
    if (expandAroundRow(row, &DiffView::revealRow))
        return;
    // Rows and displayed items are numbered differently, since a fold stands as an item of its
    // own. A negative result means that the row has no item to scroll to.
    const int item = m_model.geometry().itemOfRow(row);
    if (item < 0)
        return;
    const int rowHeight = rowHeightFor(m_params.fontSize);
    QScrollBar *bar = m_body->scrollBar(Side::left);
    // Puts the middle of the row in the middle of the viewport. A row of height 20 at 2000 in a
    // viewport of 600 gives 2000 - 300 + 10 = 1710, and its middle at 2010 then lies 300 below the
    // top.
    const int target =
        m_model.geometry().itemTop(item) - m_body->viewport()->height() / 2 + rowHeight / 2;
    bar->setValue(std::clamp(target, 0, bar->maximum()));
}

void DiffView::goToChange(int delta)
{
    const int n = int(m_model.changeRunStarts().size());
    if (n == 0)
        return;
    // Past the last change comes the first, before the first the last.
    int next;
    // The double remainder wraps both ways, as % keeps the sign in C++. Of 3 changes, going back
    // from 0 gives (-1 + 3) % 3 = 2, and going on from 2 gives 0. It also brings in an index left
    // over from before an edit that reduced the changes: from 5, one step on gives 6 % 3 = 0.
    if (!m_currentChange)
        next = delta > 0 ? 0 : n - 1;
    else
        next = ((*m_currentChange + delta) % n + n) % n;
    m_currentChange = std::clamp(next, 0, n - 1);
    repaintAll();
    scrollToChange(m_model.changeRunStarts()[size_t(*m_currentChange)]);
}

void DiffView::scrollToChange(int row)
{
    if (expandAroundRow(row, &DiffView::scrollToChange))
        return;
    const int item = m_model.geometry().itemOfRow(row);
    if (item < 0)
        return;
    // The change lands a quarter of the viewport below the top edge.
    QScrollBar *bar = m_body->scrollBar(Side::left);
    // An item at 2000 in a viewport of 600 gives a target of 1850. Near the ends of the document
    // the clamp wins and the change lands higher or lower.
    const int target = std::clamp(
        m_model.geometry().itemTop(item) - m_body->viewport()->height() / 4, 0, bar->maximum());
    // A jump during another one starts from where the bar is now, so quick repeats turn towards
    // the new target without snapping to the old one.
    m_scrollAnimation->stop();
    m_scrollAnimation->setStartValue(bar->value());
    m_scrollAnimation->setEndValue(target);
    m_scrollAnimation->start();
}

// Locking again lines the right pane up with the left one at once, so that a
// locked view never shows the panes apart.
void DiffView::toggleSyncScroll()
{
    m_syncScroll = !m_syncScroll;
    // Unlocking needs no such step, since the panes simply part from where they stand.
    if (m_syncScroll)
        m_body->scrollBar(Side::right)->setValue(m_body->verticalOffset(Side::left));
    m_body->syncScrollChanged();
    m_toolbar->refresh();
    repaintAll();
}

// ---- caret and selection -------------------------------------------------------------------

void DiffView::restartBlink()
{
    // Shows the caret at once and starts a full interval, so it does not blink out while it is
    // being moved.
    m_caretVisible = true;
    m_blinkTimer->start();
}

void DiffView::setCaret(int row, Side side, int column)
{
    // Placing the caret ends any selection. A caller that wants one has to set the anchor
    // afterwards, as selectAll does.
    m_selectionAnchorRow.reset();
    m_selectionAnchorColumn = 0;
    m_caretRow = row;
    m_caretSide = side;
    // Only the lower bound is kept here. The methods that use the column clamp it to the length of
    // the line they find.
    m_caretColumn = std::max(0, column);
    setFocus(Qt::MouseFocusReason);
    restartBlink();
    caretMoved();
    m_body->viewport()->update();
}

void DiffView::extendSelection(int row, Side side, int column)
{
    if (m_caretRow && m_caretSide && *m_caretSide != side) {
        // A selection lies on one side only. Extending onto the other side drops it and merely
        // moves the caret there.
        m_selectionAnchorRow.reset();
    } else if (!hasSelection() && m_caretRow) {
        // The first extension anchors the selection where the caret was, so this has to happen
        // before the caret moves. Later extensions keep that anchor.
        m_selectionAnchorRow = m_caretRow;
        m_selectionAnchorColumn = m_caretColumn;
    }
    m_caretRow = row;
    m_caretSide = side;
    m_caretColumn = std::max(0, column);
    setFocus(Qt::MouseFocusReason);
    restartBlink();
    caretMoved();
    m_body->viewport()->update();
}

// A line read without normalising its ending keeps its carriage return; the
// caret never goes past it, so typing at the end of a CR LF line stays before it.
static int editableLength(const QString &text)
{
    // For a text of "abc" with a carriage return this gives 3 and not 4.
    return int(text.size()) - (text.endsWith(QLatin1Char('\r')) ? 1 : 0);
}

// Columns count UTF-16 units; the caret and the edits step over a surrogate
// pair as one character so that no half pair is ever left in the text.
static int characterBefore(const QString &text, int column)
{
    // With a pair in columns 0 and 1, column 2 goes back to 0 and not to 1. At column 0 the result
    // would be -1, so callers check for that first.
    return column >= 2 && text[column - 1].isLowSurrogate() && text[column - 2].isHighSurrogate()
               ? column - 2
               : column - 1;
}

static int characterAfter(const QString &text, int column)
{
    // The tests keep the reads inside the text only for a column that lies before its end; callers
    // handle the end of the line themselves.
    return column + 1 < text.size() && text[column].isHighSurrogate() &&
                   text[column + 1].isLowSurrogate()
               ? column + 2
               : column + 1;
}

static int onCharacter(const QString &text, int column)
{
    // Needed for a column that comes from elsewhere, such as from the line above: if it falls
    // between the halves of a pair, it moves back to the start of the pair.
    return column > 0 && column < text.size() && text[column].isLowSurrogate() &&
                   text[column - 1].isHighSurrogate()
               ? column - 1
               : column;
}

// Word jumps stop at the ends of the tokens of \w+|\W: runs of ASCII letters,
// digits and underscores, or one other character.
static bool isWordUnit(QChar c)
{
    // The limit of 128 comes first because isalnum is undefined for values beyond a byte. An
    // accented letter therefore counts as a token of its own.
    const char16_t u = c.unicode();
    return u < 128 && (std::isalnum(int(u)) || u == u'_');
}

static std::vector<std::pair<int, int>> wordTokens(const QString &text, int length)
{
    // The tokens cover the text up to length without gaps: "foo_1 = x" gives 0-5, 5-6, 6-7, 7-8
    // and 8-9. Each space is a token, so a word jump stops at it as well.
    std::vector<std::pair<int, int>> tokens;
    for (int i = 0; i < length;) {
        const int start = i;
        if (isWordUnit(text[i]))
            while (i < length && isWordUnit(text[i]))
                ++i;
        else
            i = std::min(characterAfter(text, i), length);
        tokens.emplace_back(start, i);
    }
    return tokens;
}

static int wordRight(const QString &text, int length, int column)
{
    // Takes the first token end past the column. In "foo bar" column 1 goes to 3, column 3 to 4
    // and column 4 to 7.
    for (const auto &[start, end] : wordTokens(text, length))
        if (end > column)
            return end;
    return length;
}

static int wordLeft(const QString &text, int length, int column)
{
    // Takes the last token start before the column, which works because the tokens are in
    // ascending order. In "foo bar" column 7 goes to 4 and column 4 to 3.
    int to = 0;
    for (const auto &[start, end] : wordTokens(text, length))
        if (start < column)
            to = start;
    return to;
}

// A selection in reading order, whichever way it was dragged. The end column is the first one no
// longer selected.
struct SelectionEnds
{
    int startRow, startColumn, endRow, endColumn;
};

static SelectionEnds orderEnds(int anchorRow, int anchorColumn, int caretRow, int caretColumn)
{
    // A drag upwards leaves the caret before the anchor. With the anchor at row 5 and the caret at
    // row 2, the caret becomes the start.
    if (anchorRow < caretRow || (anchorRow == caretRow && caretColumn >= anchorColumn))
        return {anchorRow, anchorColumn, caretRow, caretColumn};
    return {caretRow, caretColumn, anchorRow, anchorColumn};
}

std::optional<int> DiffView::topSelectedRow() const
{
    if (!hasSelection())
        return std::nullopt;
    const int first = std::min(*m_selectionAnchorRow, *m_caretRow);
    const int last = std::max(*m_selectionAnchorRow, *m_caretRow);
    const DisplayGeometry &geometry = m_model.geometry();
    const int offset = m_body->verticalOffset(Side::left);
    // Starts at the item at the top edge of the left pane and walks down. Folds and rows above the
    // selection are passed over, and the first row past the selection ends the search with no
    // result. The lower edge of the viewport is not tested here.
    for (int i = std::max(0, geometry.itemAt(offset)); i < geometry.itemCount(); ++i) {
        const DisplayItem &item = m_model.displayItems()[size_t(i)];
        if (item.isFold() || item.row < first)
            continue;
        if (item.row > last)
            break;
        if (geometry.itemTop(i) + geometry.itemHeight(i) > offset)
            return item.row;
    }
    return std::nullopt;
}

QString DiffView::selectedText() const
{
    if (!hasSelection() || !m_caretSide)
        return QString();
    const Side side = *m_caretSide;
    const SelectionEnds e =
        orderEnds(*m_selectionAnchorRow, m_selectionAnchorColumn, *m_caretRow, m_caretColumn);
    QString out;
    // The first row gives its tail, the last one its head and the rows between their whole text.
    // Rows with no line on this side are skipped without adding a line break, so a gap opposite
    // added lines leaves no empty line in the result.
    for (int r = e.startRow; r <= e.endRow && r < m_model.rowCount(); ++r) {
        if (!DiffViewModel::lineOf(m_model.row(r), side))
            continue;
        const QString text = m_model.currentText(r, side).value_or(QString());
        const int length = int(text.size());
        if (r == e.startRow && r == e.endRow) {
            const int a = std::clamp(e.startColumn, 0, length);
            out += text.mid(a, std::clamp(e.endColumn, 0, length) - a);
        } else if (r == e.startRow) {
            out += text.mid(std::clamp(e.startColumn, 0, length)) + QLatin1Char('\n');
        } else if (r == e.endRow) {
            out += text.left(std::clamp(e.endColumn, 0, length));
        } else {
            out += text + QLatin1Char('\n');
        }
    }
    return out;
}

void DiffView::selectAll(Side side)
{
    std::optional<int> first, last;
    for (int r = 0; r < m_model.rowCount(); ++r) {
        if (!DiffViewModel::lineOf(m_model.row(r), side))
            continue;
        if (!first)
            first = r;
        last = r;
    }
    if (!first)
        return;
    // The caret goes behind the last line of the side, which need not be the last row, as that row
    // may have a line only on the other side.
    setCaret(*last, side, editableLength(m_model.currentText(*last, side).value_or(QString())));
    // Set after setCaret, which clears the anchor. The repaint it asked for comes later and so
    // already shows the selection.
    m_selectionAnchorRow = first;
    m_selectionAnchorColumn = 0;
}

void DiffView::copySelection()
{
    if (hasSelection())
        QApplication::clipboard()->setText(selectedText());
}

// On a side that cannot be edited a cut only copies.
void DiffView::cutSelection()
{
    if (!hasSelection() || !m_caretSide)
        return;
    const Side side = *m_caretSide;
    if (!(side == Side::left ? m_params.leftEditable : m_params.rightEditable)) {
        copySelection();
        return;
    }
    // Edits work on the model's line buffers and not on its rows, so the buffers must be there
    // before deleteSelection uses them.
    m_model.ensureBuffers();
    startStep();
    // Copied before the deletion, which clears the anchor and with it the selected text.
    copySelection();
    if (const std::optional<QPair<int, int>> at = deleteSelection())
        commitEdit(side, at->first, at->second);
}

DiffLine DiffView::describeLine(int row, Side side) const
{
    const DiffRow &r = m_model.row(row);
    DiffLine line;
    // A row without text on this side is a gap opposite a line of the other side. It gets just the
    // fields above and no number, caret, selection or hits.
    line.isPlaceholder = !DiffViewModel::textOf(r, side).has_value();
    line.isLeft = side == Side::left;
    line.fontSize = m_params.fontSize;
    line.showWhitespace = m_params.showWhitespace;
    line.horizontalOffset = horizontalOffset(side);
    line.isBlockStart = r.isBlockStart;
    line.blockId = r.blockId;
    if (line.isPlaceholder)
        return line;
    line.lineNumber = DiffViewModel::lineOf(r, side);
    line.text = m_model.currentText(row, side);
    line.status = r.status;
    if (r.status == DiffStatus::modified)
        line.counterpartText = m_model.currentText(row, otherSide(side));
    // Comparing an empty optional with a number is false, so no separate test for a missing
    // selected row or caret is needed.
    line.isSelectedRow = m_selectedRow == row && m_selectedRowSide == side;
    if (m_caretRow == row && m_caretSide == side) {
        line.caretColumn = m_caretColumn;
        line.caretVisible = m_caretVisible;
    }
    if (hasSelection() && m_caretSide == side) {
        const SelectionEnds e =
            orderEnds(*m_selectionAnchorRow, m_selectionAnchorColumn, *m_caretRow, m_caretColumn);
        if (row >= e.startRow && row <= e.endRow) {
            const int length = int(line.text->size());
            // Starts with the whole line and cuts it at the ends. For a selection from row 2
            // column 5 to row 4 column 3, row 2 gives 5 to its end, row 3 everything and row 4
            // gives 0 to 3. An empty line leaves a equal to b and is not marked.
            int a = 0, b = length;
            if (row == e.startRow)
                a = e.startColumn;
            if (row == e.endRow)
                b = e.endColumn;
            if (a < b) {
                line.selectionStart = a;
                line.selectionEnd = b;
            }
        }
    }
    if (r.status != DiffStatus::modified && line.lineNumber) {
        const SideHighlights &spans =
            side == Side::left ? m_params.leftHighlights : m_params.rightHighlights;
        const int index = *line.lineNumber - 1;
        // Spans are stored by line from 0 and line numbers start at 1. The pointer leads into the
        // list held by m_params, so the returned line must not be kept beyond a change of the
        // parameters.
        if (spans && index >= 0 && index < spans->size() && !(*spans)[index].isEmpty())
            line.highlightSpans = &(*spans)[index];
    }
    line.bookmarked = line.lineNumber && isBookmarked(*line.lineNumber, side);
    const SideSearch &found = search(side);
    if (!found.hits.isEmpty()) {
        line.searchHits = found.hitsOfRow(row);
        if (const std::optional<SearchHit> current = found.current();
            current && current->row == row)
            line.currentSearchHit = QPair<int, int>(current->start, current->end);
    }
    return line;
}

// ---- pointer ------------------------------------------------------------------------------

void DiffView::setSelectedRow(std::optional<int> row, std::optional<Side> side)
{
    // Row and side are set or emptied together, so a side never stands without a row.
    m_selectedRow = row;
    m_selectedRowSide = row ? side : std::nullopt;
    m_body->viewport()->update();
}

// The caret column under x in a row of the side; 0 on a row without a line there.
int DiffView::columnInRow(int row, Side side, double xInRow)
{
    DiffLine line = describeLine(row, side);
    if (line.isPlaceholder)
        return 0;
    // The key gives each row two slots: row 7 is 14 on the left and 15 on the right. New rows
    // reuse the same numbers for other lines, which is why rebuild clears the cache.
    const LaidOutLine &laid =
        m_lineCache.layoutFor(quint64(row) * 2 + (side == Side::right), line, m_colours);
    // A click far to the right of a line ending in a carriage return puts the caret before that
    // character, not after it.
    return std::min(columnAt(line, &laid, xInRow), editableLength(line.text.value_or(QString())));
}

void DiffView::pressOnRow(int row, Side side, double xInRow, Qt::KeyboardModifiers modifiers)
{
    // Stored before any early return, because tapOnRow needs it to tell a tap on the line number
    // from one on the text.
    m_lastPressX = xInRow;
    // Only the text of a line takes the caret; the line numbers wait for the tap.
    if (!DiffViewModel::textOf(m_model.row(row), side) || xInRow < gutterRight)
        return;
    m_dragging = true;
    const int column = columnInRow(row, side, xInRow);
    if (modifiers & Qt::ShiftModifier)
        extendSelection(row, side, column);
    else
        setCaret(row, side, column);
}

void DiffView::dragOnRow(int row, Side side, double xInRow)
{
    // A drag stays with the side it started on; pointer moves over the other pane do not touch the
    // selection.
    if (!m_dragging || (m_caretSide && *m_caretSide != side))
        return;
    const int column = columnInRow(row, side, xInRow);
    // Skips moves within the same character, which would otherwise restart the blinking and
    // repaint for nothing.
    if (row != m_caretRow || column != m_caretColumn)
        extendSelection(row, side, column);
}

void DiffView::tapOnRow(int row, Side side, Qt::KeyboardModifiers modifiers)
{
    // Taken out and emptied, so one press serves one tap and an old position cannot turn a later
    // tap into a bookmark.
    const std::optional<double> x = std::exchange(m_lastPressX, std::nullopt);
    const DiffRow &r = m_model.row(row);
    const bool hasLine = DiffViewModel::textOf(r, side).has_value();
    // A tap on the line number toggles the bookmark and ends here, without selecting the row.
    if (hasLine && x && *x < gutterRight) {
        const std::optional<int> line = DiffViewModel::lineOf(r, side);
        const std::optional<QString> text = m_model.currentText(row, side);
        if (line && text && m_params.onToggleBookmark)
            m_params.onToggleBookmark(*line, side == Side::left, *text);
        return;
    }
    // Two taps with Ctrl or Meta make an anchor pair, left line first. A second tap on the left
    // replaces the waiting line, and a tap on the right with nothing waiting adds no pair.
    if (hasLine && (modifiers & (Qt::ControlModifier | Qt::MetaModifier))) {
        // A left line waits for its right partner.
        if (side == Side::left) {
            m_pendingAnchorLine = r.leftLine;
        } else if (m_pendingAnchorLine && r.rightLine) {
            const AnchorPair pair{*m_pendingAnchorLine, *r.rightLine};
            m_pendingAnchorLine.reset();
            if (m_params.onAddAnchor)
                m_params.onAddAnchor(pair);
        }
        m_body->viewport()->update();
        return;
    }
    // A tap on a gap clears the selected row, and so does a second tap on the row already
    // selected.
    if (!hasLine)
        setSelectedRow(std::nullopt, std::nullopt);
    else if (m_selectedRow == row && m_selectedRowSide == side)
        setSelectedRow(std::nullopt, std::nullopt);
    else
        setSelectedRow(row, side);
}

void DiffView::showRowContextMenu(Side side, int row, const QPoint &globalPos)
{
    // Each entry of the menu writes to the other side, so there is nothing to offer when that side
    // cannot be edited.
    const bool targetEditable = otherSideEditable(side);
    if (!targetEditable)
        return;
    const bool left = side == Side::left;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("rowContextMenu"));
    QFont font(QStringLiteral("Courier New"));
    font.setPixelSize(12);
    menu.setFont(font);
    // Entries that are not added stay null. The chosen action is known to be set when it is
    // compared below, so it cannot match one of them.
    QAction *block = nullptr;
    QAction *line = nullptr;
    QAction *selection = nullptr;
    const std::optional<int> run = m_model.runOfRow(row);
    if (run) {
        block = menu.addAction(left ? AppLocalizations::current().applyBlockRight()
                                    : AppLocalizations::current().applyBlockLeft());
        menu.addSeparator();
    }
    line = menu.addAction(left ? AppLocalizations::current().copyLineRight()
                               : AppLocalizations::current().copyLineLeft());
    if (hasSelection() && m_caretSide == side) {
        menu.addSeparator();
        selection = menu.addAction(left ? AppLocalizations::current().applySelectionRight()
                                        : AppLocalizations::current().applySelectionLeft());
    }
    QPointer<DiffView> self(this);
    QAction *chosen = menu.exec(globalPos);
    if (!self || !chosen)
        return;
    if (chosen == block)
        copyBlockToOtherSide(*run, side);
    else if (chosen == line)
        copyLineToOtherSide(row, side);
    else if (chosen == selection)
        copySelectionToOtherSide(side);
}

// ---- copies to the other side ---------------------------------------------------------------

void DiffView::runCopy(Side source, const std::function<QStringList()> &newTarget)
{
    const Side target = otherSide(source);
    // The busy flag keeps a second copy from starting until the first has called finish.
    if (!otherSideEditable(source) || m_copyBusy)
        return;
    m_model.ensureBuffers();
    startStep();
    m_copyBusy = true;
    m_toolbar->refresh();
    repaintAll();
    QPointer<DiffView> self(this);
    // The receiver of the edit may call this long after runCopy has returned, so it checks that
    // the view still exists before touching it.
    auto finish = [self] {
        if (!self)
            return;
        self->m_copyBusy = false;
        self->m_toolbar->refresh();
        self->repaintAll();
    };
    try {
        // The target's lines are worked out inside the try block, so a failure there ends in the
        // notice as well. No single edited line is named, since a copy can change many. finish is
        // passed as a copy and remains usable in the handler, which has to release the busy flag.
        reportEdit(target, newTarget(), std::nullopt, finish);
    } catch (const std::exception &error) {
        if (self)
            showNotice(AppLocalizations::current().copyFailed(QString::fromUtf8(error.what())),
                       true);
        finish();
    }
}

void DiffView::copyBlockToOtherSide(int runStart, Side source)
{
    runCopy(source, [this, runStart, source] { return m_model.copyBlockLines(source, runStart); });
}

void DiffView::copyLineToOtherSide(int row, Side source)
{
    runCopy(source, [this, row, source] { return m_model.copyRowLines(source, row); });
}

void DiffView::copySelectionToOtherSide(Side source)
{
    if (!hasSelection())
        return;
    // Just the rows go into the copy, not the columns: a selection from the middle of row 3 to the
    // middle of row 5 passes 3 and 5, whichever end the caret is at.
    const int a = std::min(*m_selectionAnchorRow, *m_caretRow);
    const int b = std::max(*m_selectionAnchorRow, *m_caretRow);
    runCopy(source, [this, a, b, source] { return m_model.copySelectionLines(source, a, b); });
}

// ---- editing ------------------------------------------------------------------------------

void DiffView::closeTypingGroup()
{
    m_typingTimer->stop();
    m_typingGroupOpen = false;
}

void DiffView::beginTypingGroup(Side side)
{
    if (m_typingGroupOpen && m_typingGroupSide != side)
        closeTypingGroup();
    // Only the first character of a group asks for a new undo step. Typing "abc" without a pause
    // reports true, false and false, so the three characters belong together. Changing sides
    // closes the group and begins another.
    if (!m_typingGroupOpen) {
        m_stepPending = true;
        m_typingGroupOpen = true;
        m_typingGroupSide = side;
    }
    m_typingTimer->start();
}

void DiffView::startStep()
{
    // Closing the group first makes this edit a step of its own and lets the next typed character
    // start a fresh one.
    closeTypingGroup();
    m_stepPending = true;
}

void DiffView::reportEdit(Side side, QStringList lines, std::optional<int> editedLine,
                          std::function<void()> done)
{
    // The step flag is taken and cleared in one go, so it marks exactly one reported edit.
    SideEdit edit{side, std::move(lines), editedLine, std::exchange(m_stepPending, false)};
    // The receiver takes over done and calls it when finished. With no receiver it is called here,
    // or a copy would stay busy for good. Ordinary edits pass an empty one, hence the test.
    if (m_params.onEdit)
        m_params.onEdit(edit, std::move(done));
    else if (done)
        done();
}

void DiffView::commitEdit(Side side, int lineIndex, int column)
{
    const bool editable = side == Side::left ? m_params.leftEditable : m_params.rightEditable;
    if (!editable)
        return;
    // Both notes must be set before reportEdit, because the receiver may send new rows back during
    // that call. The caret's row is not known yet; rebuild finds it from the line index kept here.
    m_keepViewOnNextRows = true;
    m_keepCaretLine = qMakePair(lineIndex, side);
    m_caretColumn = column;
    m_lineCache.clear();
    caretMoved();
    m_body->viewport()->update();
    const QStringList &lines = m_model.buffer(side);
    // Names the edited line only while the buffer has as many lines as when it was built. With 10
    // lines then and 10 now the index goes along; after Enter there are 11 and none is given.
    const bool sameCount = lines.size() == m_model.bufferCountAtBuild(side);
    reportEdit(side, lines, sameCount ? std::optional<int>(lineIndex) : std::nullopt, {});
}

std::optional<QPair<int, int>> DiffView::deleteSelection()
{
    // Callers must make sure of a selection, a caret side and existing buffers. The result is the
    // place in the buffer where the text was taken out, or nothing if an end has no line there, in
    // which case the buffer is left unchanged.
    const Side side = *m_caretSide;
    const SelectionEnds e =
        orderEnds(*m_selectionAnchorRow, m_selectionAnchorColumn, *m_caretRow, m_caretColumn);
    const std::optional<int> startIndex = m_model.bufferIndex(e.startRow, side);
    QStringList &lines = m_model.buffer(side);
    if (!startIndex || *startIndex < 0 || *startIndex >= lines.size())
        return std::nullopt;
    const int t = *startIndex;
    const QString startText = lines[t];
    const int sc = std::clamp(e.startColumn, 0, int(startText.size()));
    if (e.startRow == e.endRow) {
        const int ec = std::clamp(e.endColumn, sc, int(startText.size()));
        lines[t] = startText.left(sc) + startText.mid(ec);
    } else {
        const std::optional<int> endIndex = m_model.bufferIndex(e.endRow, side);
        if (!endIndex || *endIndex < t || *endIndex >= lines.size())
            return std::nullopt;
        const QString endText = lines[*endIndex];
        const int ec = std::clamp(e.endColumn, 0, int(endText.size()));
        // Joins what stands before the selection with what stands after it: "hello" cut at 2 and
        // "world" cut at 3 become "held".
        lines[t] = startText.left(sc) + endText.mid(ec);
        // Removes from the bottom up, so that the indexes of the lines still to go do not shift.
        for (int k = *endIndex; k > t; --k)
            lines.removeAt(k);
    }
    m_caretRow = e.startRow;
    m_caretColumn = sc;
    m_selectionAnchorRow.reset();
    m_selectionAnchorColumn = 0;
    return qMakePair(t, sc);
}

bool DiffView::handleEditKey(QKeyEvent *event)
{
    if (!m_caretRow || !m_caretSide)
        return false;
    const Side side = *m_caretSide;
    const bool editable = side == Side::left ? m_params.leftEditable : m_params.rightEditable;
    if (!editable)
        return false;
    m_model.ensureBuffers();
    QStringList &lines = m_model.buffer(side);
    const std::optional<int> index = m_model.bufferIndex(*m_caretRow, side);
    // The caret's row has no line in this side's buffer, so there is nothing to edit and the key
    // is passed on.
    if (!index || *index < 0 || *index >= lines.size())
        return false;

    const int key = event->key();
    const bool isBackspace = key == Qt::Key_Backspace;
    const bool isDelete = key == Qt::Key_Delete;
    const bool isEnter = key == Qt::Key_Return || key == Qt::Key_Enter;
    const QString typed = event->text();
    // Ctrl with a letter is a command, but AltGr arrives as Ctrl+Alt and types.
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool command =
        (mods & (Qt::ControlModifier | Qt::MetaModifier)) && !(mods & Qt::AltModifier);
    // Control characters do not count as text, so Tab, for one, is not inserted and goes on to the
    // normal key handling.
    const bool isText =
        !typed.isEmpty() && !command && std::none_of(typed.begin(), typed.end(), [](QChar c) {
            return c.unicode() < 32 || c.unicode() == 127;
        });
    if (!isBackspace && !isDelete && !isEnter && !isText)
        return false;

    // Splitting "abcd" at 2 leaves "ab" on line i, puts "cd" on the next and moves the caret to
    // the start of that line.
    auto splitAt = [&](int i, int c) {
        const QString text = lines[i];
        lines[i] = text.left(c);
        lines.insert(i + 1, text.mid(c));
        commitEdit(side, i + 1, 0);
    };
    auto insertAt = [&](int i, int c, const QString &s) {
        // The caret moves by the length in UTF-16 units, so it advances by 2 after one character
        // that is a surrogate pair.
        lines[i] = lines[i].left(c) + s + lines[i].mid(c);
        commitEdit(side, i, c + int(s.size()));
    };

    // Replacing a selection deletes and inserts before a single report, so one undo brings back
    // the old text. The typing group stays closed, so the next character starts another step.
    if (hasSelection()) {
        startStep();
        const std::optional<QPair<int, int>> at = deleteSelection();
        // The key still counts as handled, so it does not travel on to the parent.
        if (!at)
            return true;
        if (isBackspace || isDelete)
            commitEdit(side, at->first, at->second);
        else if (isEnter)
            splitAt(at->first, at->second);
        else
            insertAt(at->first, at->second, typed);
        return true;
    }

    const int i = *index;
    // The stored column may lie past the end of the line or inside a surrogate pair, so it is
    // brought to a valid place before any cut.
    const int c = onCharacter(lines[i], std::clamp(m_caretColumn, 0, editableLength(lines[i])));
    if (isText) {
        beginTypingGroup(side);
        insertAt(i, c, typed);
    } else if (isBackspace) {
        startStep();
        if (c > 0) {
            const int from = characterBefore(lines[i], c);
            lines[i].remove(from, c - from);
            commitEdit(side, i, from);
        } else if (i > 0) {
            // At the start of a line Backspace joins it to the one above, dropping the upper
            // line's carriage return and keeping the lower one's. "ab" and "cd", both ending in
            // one, become "abcd" with one, and the caret stands at 2. On the first line nothing is
            // left to join.
            const int former = editableLength(lines[i - 1]);
            lines[i - 1] = lines[i - 1].left(former) + lines[i];
            lines.removeAt(i);
            commitEdit(side, i - 1, former);
        }
    } else if (isDelete) {
        startStep();
        if (c < editableLength(lines[i])) {
            lines[i].remove(c, characterAfter(lines[i], c) - c);
            commitEdit(side, i, c);
        } else if (i + 1 < lines.size()) {
            // Delete at the end of a line pulls up the next one. Cutting at c also drops this
            // line's carriage return, so none is left in the middle of the joined text.
            lines[i] = lines[i].left(c) + lines[i + 1];
            lines.removeAt(i + 1);
            commitEdit(side, i, c);
        }
    } else if (isEnter) {
        startStep();
        splitAt(i, c);
    }
    return true;
}

std::optional<int> DiffView::nearestRowWithLine(int from, int step, Side side) const
{
    // The starting row itself is not tested. Gaps are stepped over, so the caret lands only on
    // rows that have a line on its side.
    for (int r = from + step; r >= 0 && r < m_model.rowCount(); r += step)
        if (DiffViewModel::lineOf(m_model.row(r), side))
            return r;
    return std::nullopt;
}

bool DiffView::handleCaretKey(QKeyEvent *event)
{
    if (!m_caretRow || !m_caretSide)
        return false;
    const Side side = *m_caretSide;
    const int row = *m_caretRow;
    const bool ctrl = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    const QString text = m_model.currentText(row, side).value_or(QString());
    const int length = editableLength(text);
    const int c = onCharacter(text, std::clamp(m_caretColumn, 0, length));
    // Stays empty when there is nowhere to go, as with Up on the first line. The key is then still
    // treated as handled.
    std::optional<QPair<int, int>> to;
    switch (event->key()) {
    case Qt::Key_Left:
        // With Ctrl the caret stops at the start of the line, whereas a plain Left goes on to the
        // end of the line above.
        if (ctrl)
            to = qMakePair(row, c == 0 ? 0 : wordLeft(text, length, c));
        else if (c > 0)
            to = qMakePair(row, characterBefore(text, c));
        else if (auto up = nearestRowWithLine(row, -1, side))
            to = qMakePair(*up, editableLength(m_model.currentText(*up, side).value_or(QString())));
        break;
    case Qt::Key_Right:
        if (ctrl)
            to = qMakePair(row, c >= length ? length : wordRight(text, length, c));
        else if (c < length)
            to = qMakePair(row, std::min(characterAfter(text, c), length));
        else if (auto down = nearestRowWithLine(row, 1, side))
            to = qMakePair(*down, 0);
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        // The column is cut to the length of the new line and not remembered: going from column 20
        // through a line of 5 characters continues at 5.
        if (auto next = nearestRowWithLine(row, event->key() == Qt::Key_Up ? -1 : 1, side)) {
            const QString nextText = m_model.currentText(*next, side).value_or(QString());
            to = qMakePair(*next, onCharacter(nextText, std::min(c, editableLength(nextText))));
        }
        break;
    case Qt::Key_Home:
        to = qMakePair(row, 0);
        break;
    case Qt::Key_End:
        to = qMakePair(row, length);
        break;
    default:
        return false;
    }
    // Shift keeps the anchor and stretches the selection; without it the move ends the selection.
    if (to) {
        if (event->modifiers() & Qt::ShiftModifier)
            extendSelection(to->first, side, to->second);
        else
            setCaret(to->first, side, to->second);
    }
    return true;
}

void DiffView::keyPressEvent(QKeyEvent *event)
{
    if (handleKey(event))
        event->accept();
    else
        QWidget::keyPressEvent(event); // on to the screen
}

bool DiffView::handleKey(QKeyEvent *event)
{
    const bool ctrl = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const int key = event->key();
    // The shortcuts dialog belongs to the window, which matches it itself.
    if (ctrl && shift && (key == Qt::Key_Slash || key == Qt::Key_Question))
        return false;
    // Escape undoes one thing at a time: an open search, then a waiting anchor line, then the
    // selection. With none of these it returns false, so the parent can use the key.
    if (key == Qt::Key_Escape) {
        if (m_searchOpen) {
            closeSearch();
            return true;
        }
        if (m_pendingAnchorLine) {
            m_pendingAnchorLine.reset();
        } else if (hasSelection()) {
            m_selectionAnchorRow.reset();
            m_selectionAnchorColumn = 0;
        } else {
            return false;
        }
        m_body->viewport()->update();
        return true;
    }
    // Ctrl+Z undoes, while Ctrl+Shift+Z and Ctrl+Y redo. The typing group closes first, so that
    // text typed afterwards starts a new step. The key is consumed even without a callback.
    if (ctrl && (key == Qt::Key_Z || (key == Qt::Key_Y && !shift))) {
        closeTypingGroup();
        const std::function<void()> &action =
            key == Qt::Key_Z && !shift ? m_params.onUndo : m_params.onRedo;
        if (action)
            action();
        return true;
    }
    if (key == Qt::Key_F7) {
        goToChange(shift ? -1 : 1);
        return true;
    }
    if (ctrl && !shift && key == Qt::Key_B) {
        toggleBookmarkAtCaret();
        return true;
    }
    // The commands below work on the caret's side, so without a caret they are left to the parent.
    if (!m_caretRow || !m_caretSide)
        return false;
    if (ctrl && key == Qt::Key_A) {
        selectAll(*m_caretSide);
        return true;
    }
    if (ctrl && key == Qt::Key_C) {
        copySelection();
        return true;
    }
    if (ctrl && key == Qt::Key_X) {
        cutSelection();
        return true;
    }
    // Movement keys come first and work on both sides. Keys that do not move the caret fall
    // through to editing, which refuses them on a side that cannot be edited.
    return handleCaretKey(event) || handleEditKey(event);
}

// The caret's row, else the row under the pointer in the left pane.
void DiffView::toggleBookmarkAtCaret()
{
    const std::optional<int> row = m_caretRow ? m_caretRow : m_body->hoveredPaneRow();
    if (!row || *row < 0 || *row >= m_model.rowCount() || !m_params.onToggleBookmark)
        return;
    const Side side = m_caretSide.value_or(Side::left);
    const std::optional<int> line = DiffViewModel::lineOf(m_model.row(*row), side);
    const std::optional<QString> text = m_model.currentText(*row, side);
    if (line && text)
        m_params.onToggleBookmark(*line, side == Side::left, *text);
}

// ---- search -------------------------------------------------------------------------------

// Ctrl+F reaches this view whatever has the focus, but only while the view is
// shown in the window the key went to: the pages of hidden tabs stay alive and
// must not take it.
bool DiffView::eventFilter(QObject *watched, QEvent *event)
{
    // Events of the whole application pass here, so the common ones leave at the first test.
    // Non-widgets are skipped because the window check below casts to a widget.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const bool ctrl = key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    if (key->key() != Qt::Key_F || !ctrl || (key->modifiers() & Qt::ShiftModifier))
        return false;
    if (!isVisible() || static_cast<QWidget *>(watched)->window() != window())
        return false;
    openOrAlternateSearch();
    return true;
}

void DiffView::openOrAlternateSearch()
{
    if (!m_searchOpen) {
        m_searchOpen = true;
        refreshSearchBars();
        m_searchRow->show();
        layoutParts();
        QPointer<DiffView> self(this);
        // The focus moves after the row has been shown and laid out. The search may have been
        // closed again by then, so that is checked once more.
        QTimer::singleShot(0, this, [self] {
            if (self && self->m_searchOpen)
                self->m_leftSearchBar->field()->setFocus(Qt::ShortcutFocusReason);
        });
        return;
    }
    // Pressing Ctrl+F again switches from the left field to the right and back; from anywhere else
    // it goes to the left one.
    DiffSearchBar *next = m_leftSearchBar->field()->hasFocus() ? m_rightSearchBar : m_leftSearchBar;
    next->field()->setFocus(Qt::ShortcutFocusReason);
}

void DiffView::runSearch(Side side, const QString &text)
{
    SideSearch &found = side == Side::left ? m_leftSearch : m_rightSearch;
    // Also stops the signal that comes when resetSearch empties a field, as the stored query is
    // already empty by then.
    if (text == found.query)
        return;
    found.search(m_model.rows(), side, text);
    searchBar(side)->setHits(int(found.hits.size()), found.currentHit);
    m_body->viewport()->update();
    if (found.hits.isEmpty())
        return;
    QPointer<DiffView> self(this);
    // The hit is looked up again when the timer fires, since more typing may have replaced or
    // removed it in the meantime.
    QTimer::singleShot(0, this, [self, side] {
        if (!self)
            return;
        if (const std::optional<SearchHit> hit = self->search(side).current())
            self->revealRow(hit->row);
    });
}

void DiffView::stepSearch(Side side, int delta)
{
    SideSearch &found = side == Side::left ? m_leftSearch : m_rightSearch;
    // Nothing is shown or scrolled when no step was made; after a step there is a current hit,
    // which the last line relies on.
    if (!found.step(delta))
        return;
    searchBar(side)->setHits(int(found.hits.size()), found.currentHit);
    m_body->viewport()->update();
    revealRow(found.current()->row);
}

void DiffView::closeSearch()
{
    resetSearch(true);
}

void DiffView::resetSearch(bool moveFocus)
{
    if (!m_searchRow)
        return;
    m_searchOpen = false;
    // Cleared first, so that emptying the fields finds nothing to search.
    m_leftSearch.clear();
    m_rightSearch.clear();
    for (DiffSearchBar *bar : {m_leftSearchBar, m_rightSearchBar}) {
        bar->field()->clear();
        // The signal from clearing the field ends early in runSearch and sets no hits, so the old
        // count has to be reset here.
        bar->setHits(0, -1);
    }
    // The focus moves before the row is hidden; otherwise Qt would choose the next widget itself
    // when the focused field disappears.
    if (moveFocus)
        setFocus(Qt::OtherFocusReason);
    m_searchRow->hide();
    m_body->viewport()->update();
}

void DiffView::refreshSearchBars()
{
    if (!m_searchRow)
        return;
    for (DiffSearchBar *bar : {m_leftSearchBar, m_rightSearchBar})
        bar->setColours(m_colours);
    QPalette palette = m_searchMiddle->palette();
    palette.setColor(QPalette::Window, m_colours.gutter);
    m_searchMiddle->setPalette(palette);
}

// ---- bookmarks ----------------------------------------------------------------------------

void DiffView::openBookmarksPanel()
{
    BookmarksPanelInput input;
    input.rows = m_params.rows;
    input.left = m_params.leftBookmarks.value_or(QList<Bookmark>());
    input.right = m_params.rightBookmarks.value_or(QList<Bookmark>());
    input.colours = m_colours;
    QPointer<DiffView> self(this);
    // The callbacks hold a guarded pointer and do nothing once the view is gone. They read
    // m_params when called, so they use the callbacks that are current then.
    input.rename = [self](int line, bool isLeft, const std::optional<QString> &title) {
        if (self && self->m_params.onRenameBookmark)
            self->m_params.onRenameBookmark(line, isLeft, title);
    };
    // The bookmark exists, so the toggle removes it.
    input.remove = [self](int line, bool isLeft) {
        if (self && self->m_params.onToggleBookmark)
            self->m_params.onToggleBookmark(line, isLeft, QString());
    };
    input.clear = [self](std::optional<bool> isLeft) {
        if (self && self->m_params.onClearBookmarks)
            self->m_params.onClearBookmarks(isLeft);
    };
    // Uses the same scrolling as a jump between changes, so a bookmark inside a fold is opened and
    // scrolled to as well.
    input.jump = [self](int row) {
        if (self)
            self->scrollToChange(row);
    };
    // The namespace is needed because the member of the same name hides the free function; without
    // it the call would look for an overload here.
    quorvane::openBookmarksPanel(this, std::move(input));
}

// ---- notices ------------------------------------------------------------------------------

void DiffView::showNotice(const QString &text, bool failure)
{
    const QColor background = failure ? m_colours.removedStrong : m_colours.accent;
    m_notice->setText(text);
    m_notice->setStyleSheet(QStringLiteral("QLabel { background: %1; color: white; padding: 6px "
                                           "12px; border-radius: 4px; }")
                                .arg(background.name()));
    // Shown before layoutParts, which places visible notices only, and raised because the panes
    // overlap its position.
    m_notice->show();
    m_notice->raise();
    layoutParts();
    // Starting the timer again gives a notice that replaces another one its full time: 2 seconds,
    // or 3 for a failure.
    m_noticeTimer->start(failure ? failureNoticeMs : successNoticeMs);
}

QString DiffView::noticeText() const
{
    // isVisible is also false while the view itself is hidden, so the text is empty then even if
    // the notice has not run out.
    return m_notice->isVisible() ? m_notice->text() : QString();
}

} // namespace quorvane
