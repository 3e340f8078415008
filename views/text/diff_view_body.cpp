/*
 * Draws a two-pane diff with a connector column between the panes and turns mouse and wheel input
 * into calls on the owning DiffView. The model, selection, fold hover and parameters are read from
 * that view; what is kept here is scroll position, pointer hover, fades and the current press.
 * Painting and hit testing share the same column and item geometry, and a connector cell is laid
 * out from the same input for drawing, clicks and tooltips, so they agree on where a control lies.
 * updateRanges has to run after the total height, the viewport height or the font size changes,
 * since the scroll ranges and steps derive from them.
 */
#include "views/text/diff_view_body.h"

#include "views/text/block_header_chip.h"
#include "views/text/diff_view.h"
#include "views/text/row_error_strip.h"

#include "app/ui/plain_text_button.h"
#include "app/ui/window_painting.h"
#include "engine/quorvane_error.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <cmath>

namespace quorvane {

DiffViewBody::DiffViewBody(DiffView *view)
    : QAbstractScrollArea(view)
    , m_view(view)
    , m_leftBar(new QScrollBar(Qt::Vertical, this))
{
    setObjectName(QStringLiteral("diffViewBody"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::NoFocus);
    viewport()->setMouseTracking(true);
    // Qt no longer clears the background with this attribute set, so paintEvent has to cover the
    // exposed area itself before anything else.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    verticalScrollBar()->setObjectName(QStringLiteral("rightVerticalScroll"));
    m_leftBar->setObjectName(QStringLiteral("leftVerticalScroll"));
    m_leftBar->setFocusPolicy(Qt::NoFocus);
    // Hiding the bar does not retire it: its value stays the left pane's vertical offset while the
    // panes are locked.
    m_leftBar->hide();
    for (QScrollBar *bar : {m_leftBar, verticalScrollBar()})
        bar->setSingleStep(20);
    // The link painter gets a callback instead of a snapshot, so its input is built from the
    // current scroll, hover and selection when it asks.
    m_links = new MovedBlockLinkPainter(viewport(), [this] { return movedBlockLinkInput(); });
    // Links and connector cells hang on the left offset, which is why the link layer is refreshed
    // from this bar's listener and not from the right one's.
    connect(m_leftBar, &QScrollBar::valueChanged, this, [this] {
        follow(m_leftBar, verticalScrollBar());
        viewport()->update();
        m_links->refresh();
    });
    // No repaint is requested here because QAbstractScrollArea already updates the viewport when
    // its own bar moves.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { follow(verticalScrollBar(), m_leftBar); });
    // The connector's buttons show their tooltips after 600 ms of their own.
    m_tipTimer = new QTimer(this);
    m_tipTimer->setSingleShot(true);
    m_tipTimer->setInterval(600);
    connect(m_tipTimer, &QTimer::timeout, this, [this] {
        if (!m_hoveredConnectorRow || !m_hoveredConnectorItem)
            return;
        // The cell may have changed during the wait, so it is laid out afresh and the remembered
        // index is checked against the new item count.
        const ConnectorCellLayout cell = connectorLayout(*m_hoveredConnectorRow);
        if (*m_hoveredConnectorItem < cell.items.size())
            QToolTip::showText(QCursor::pos(), cell.items[*m_hoveredConnectorItem].tooltip,
                               viewport());
    });
}

// The guard keeps the target's own listener from moving the source back.
void DiffViewBody::follow(QScrollBar *source, QScrollBar *target)
{
    if (m_syncGuard || !m_view->syncScroll())
        return;
    // setValue emits valueChanged before it returns, so the guard needs to be up for just this one
    // call.
    m_syncGuard = true;
    target->setValue(source->value());
    m_syncGuard = false;
}

void DiffViewBody::syncScrollChanged()
{
    const bool unlocked = !m_view->syncScroll();
    // The margin takes the bar's width from the viewport, so both panes shrink while the lock is
    // off. The scroll values themselves are not touched here.
    setViewportMargins(unlocked ? m_leftBar->sizeHint().width() : 0, 0, 0, 0);
    m_leftBar->setVisible(unlocked);
    placeLeftBar();
    viewport()->update();
}

MovedBlockLinkInput DiffViewBody::movedBlockLinkInput() const
{
    const DiffViewModel &model = m_view->model();
    MovedBlockLinkInput in;
    // These are pointers into the model, not copies, so the input must be used before the model's
    // rows or items change.
    in.rows = &model.rows();
    in.items = &model.displayItems();
    in.scrollOffset = verticalOffset(Side::left);
    in.rowHeight = rowHeightFor(m_view->params().fontSize);
    in.movedStrong = m_view->colours().movedStrong;
    // A hovered connector row takes precedence over the selected row, which is why hover changes
    // also refresh the links.
    in.focusedRow = m_hoveredConnectorRow ? m_hoveredConnectorRow : m_view->selectedRow();
    return in;
}

// The layer covers the connector column and follows the viewport's size.
void DiffViewBody::placeLinks()
{
    m_links->setGeometry(leftPaneWidth(), 0, connectorWidth, viewport()->height());
    m_links->raise();
}

void DiffViewBody::placeLeftBar()
{
    // The left bar is a child of the scroll area, not of the viewport, so it is placed in the
    // area's coordinates, in the margin beside the viewport.
    const QRect area = viewport()->geometry();
    m_leftBar->setGeometry(0, area.top(), m_leftBar->sizeHint().width(), area.height());
}

int DiffViewBody::leftPaneWidth() const
{
    // Integer division gives an odd pixel to the right pane: a viewport 1001 wide yields 470 on
    // the left, 60 for the connector and 471 on the right. Below 60 both panes have width 0.
    return std::max(0, (viewport()->width() - connectorWidth) / 2);
}

int DiffViewBody::rightPaneLeft() const
{
    return leftPaneWidth() + connectorWidth;
}

int DiffViewBody::rightPaneWidth() const
{
    return std::max(0, viewport()->width() - rightPaneLeft());
}

int DiffViewBody::verticalOffset(Side side) const
{
    return scrollBar(side)->value();
}

QScrollBar *DiffViewBody::scrollBar(Side side) const
{
    return side == Side::left ? m_leftBar : verticalScrollBar();
}

void DiffViewBody::updateRanges()
{
    const int total = m_view->model().geometry().totalHeight();
    const int page = viewport()->height();
    for (QScrollBar *bar : {m_leftBar, verticalScrollBar()}) {
        bar->setPageStep(std::max(1, page));
        // One step is one text row at the current font size, replacing the 20 pixels set at
        // construction.
        bar->setSingleStep(rowHeightFor(m_view->params().fontSize));
        // The last position puts the end of the content at the bottom edge: 3000 pixels in an 800
        // pixel viewport scroll from 0 to 2200. Content that fits gets the range 0 to 0.
        bar->setRange(0, std::max(0, total - page));
    }
    m_view->updateMinimaps();
    viewport()->update();
}

// Called for every resize of the viewport, the lock's margin included.
void DiffViewBody::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    placeLeftBar();
    placeLinks();
    // The ranges depend on the viewport height, so they are recomputed once the new size is in
    // effect.
    updateRanges();
    m_view->layoutParts();
}

bool DiffViewBody::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip)
        return true; // the connector's own timer shows them
    return QAbstractScrollArea::viewportEvent(event);
}

std::optional<DiffViewBody::Hit> DiffViewBody::hitAt(const QPoint &pos) const
{
    // The column has to be settled first, because the panes can have different vertical offsets
    // and y is converted with the offset of the column that was hit.
    Hit hit;
    if (pos.x() < leftPaneWidth()) {
        hit.column = Hit::Column::left;
        hit.xInColumn = pos.x();
    } else if (pos.x() < rightPaneLeft()) {
        hit.column = Hit::Column::connector;
        hit.xInColumn = pos.x() - leftPaneWidth();
    } else {
        hit.column = Hit::Column::right;
        hit.xInColumn = pos.x() - rightPaneLeft();
    }
    const DisplayGeometry &geometry = m_view->model().geometry();
    const int y = pos.y() + columnOffset(hit.column);
    // Points above the content or below its last item hit nothing. x is not limited, so a point
    // left of the viewport counts as the left pane with a negative xInColumn.
    if (geometry.itemCount() == 0 || y < 0 || y >= geometry.totalHeight())
        return std::nullopt;
    hit.item = geometry.itemAt(y);
    const DisplayItem &item = m_view->model().displayItems()[size_t(hit.item)];
    hit.row = item.isFold() ? -1 : item.row;
    // With an offset of 500, a point at y 30 lies at 530 in the content; in an item that starts at
    // 520 this gives 10.
    hit.yInItem = y - geometry.itemTop(hit.item);
    return hit;
}

std::optional<QPoint> DiffViewBody::pointOfRow(int row, Hit::Column column, int x) const
{
    const DisplayGeometry &geometry = m_view->model().geometry();
    const int item = geometry.itemOfRow(row);
    // A row without a display item of its own has no point. For other rows the result can still
    // lie outside the viewport, as nothing is clamped here.
    if (item < 0)
        return std::nullopt;
    const int y = geometry.itemTop(item) + geometry.itemHeight(item) / 2 - columnOffset(column);
    return QPoint(columnLeft(column) + x, y);
}

int DiffViewBody::columnLeft(Hit::Column column) const
{
    return column == Hit::Column::left        ? 0
           : column == Hit::Column::connector ? leftPaneWidth()
                                              : rightPaneLeft();
}

// The connector column always shows the left pane's rows.
int DiffViewBody::columnOffset(Hit::Column column) const
{
    return verticalOffset(column == Hit::Column::right ? Side::right : Side::left);
}

void DiffViewBody::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const DiffLineColours &c = m_view->colours();
    // This fill is also the whole picture when the model has no items.
    painter.fillRect(event->rect(), c.surface);

    const DiffViewModel &model = m_view->model();
    if (model.geometry().itemCount() == 0)
        return;
    for (Hit::Column column : {Hit::Column::left, Hit::Column::connector, Hit::Column::right})
        paintColumn(painter, column);
    // Header labels come after the columns because they lie on top of the code. The list is
    // rebuilt with them, so it holds just the labels that were really drawn.
    m_paintedHeaders.clear();
    if (model.hasHeaderRows()) {
        for (const PlacedBlockHeader &placed : placeBlockHeaders(
                 model.blockHeaders(), verticalOffset(Side::left), viewport()->height()))
            paintBlockHeader(painter, placed.row, placed.top, placed.pinned);
    }
}

// The items of one column that intersect the viewport, at that column's offset.
void DiffViewBody::paintColumn(QPainter &painter, Hit::Column column)
{
    const DiffLineColours &c = m_view->colours();
    const DiffViewModel &model = m_view->model();
    const DisplayGeometry &geometry = model.geometry();
    const int offset = columnOffset(column);
    const int height = viewport()->height();
    const int left = columnLeft(column);
    const int width = column == Hit::Column::left        ? leftPaneWidth()
                      : column == Hit::Column::connector ? connectorWidth
                                                         : rightPaneWidth();
    painter.save();
    painter.setClipRect(QRect(left, 0, width, height));
    // Starts at the item under the top edge, whose top may be negative: at offset 105 an item that
    // begins at 100 is drawn at -5. The loop ends at the first item that starts below the
    // viewport.
    for (int i = geometry.itemAt(offset); i >= 0 && i < geometry.itemCount(); ++i) {
        const int top = geometry.itemTop(i) - offset;
        if (top >= height)
            break;
        const DisplayItem &item = model.displayItems()[size_t(i)];
        const QRect rect(left, top, width, geometry.itemHeight(i));
        if (item.isFold()) {
            paintFoldItem(painter, item.region, rect, column == Hit::Column::left);
        } else if (column == Hit::Column::connector) {
            paintConnectorCell(painter, item.row, rect);
        } else {
            painter.save();
            // IntersectClip keeps the column's clip in force as well; a plain setClipRect would
            // replace it and let a partly visible row paint past the column.
            painter.setClipRect(rect, Qt::IntersectClip);
            const Side side = column == Hit::Column::left ? Side::left : Side::right;
            paintPaneRow(painter, item.row, side, rect);
            painter.restore();
            const std::optional<int> region = model.regionOfRow(item.row);
            // The tint goes over the finished row, so it is translucent and leaves the text
            // readable. It marks the left pane's rows of the fold region under the pointer.
            if (side == Side::left && region && region == m_view->hoveredFoldRegion())
                painter.fillRect(rect, withAlpha(c.gutter, 0.25));
        }
    }
    painter.restore();
}

void DiffViewBody::paintBlockHeader(QPainter &painter, int row, double top, bool pinned)
{
    const DiffRow &header = m_view->model().row(row);
    const std::optional<QRectF> box = blockHeaderRect(header, top, pinned);
    if (!box)
        return;
    paintBlockHeaderChip(painter, blockHeaderChip(header, m_view->colours(), pinned), *box,
                         m_view->colours());
    m_paintedHeaders.append({row, *box});
}

std::optional<QRectF> DiffViewBody::blockHeaderRect(const DiffRow &header, double top,
                                                    bool pinned) const
{
    const BlockHeaderChip chip = blockHeaderChip(header, m_view->colours(), pinned);
    const double right = viewport()->width() - 8;
    QRectF box = blockHeaderChipRect(chip, right, top);
    // Declarations often open with long lines (type declarations above all): the label
    // gives way to the code under it, its rules and name first, and the status last.
    const double room = right - (codeRightEnd(box.top(), box.bottom()) + 8);
    if (room >= box.width())
        return box;
    // A chip holding the status alone gives the smallest acceptable width. If even that does not
    // fit, the label is dropped for this paint.
    BlockHeaderChip statusOnly;
    statusOnly.status = chip.status;
    if (room < blockHeaderChipRect(statusOnly, right, top).width())
        return std::nullopt;
    box.setLeft(right - room);
    return box;
}

double DiffViewBody::codeRightEnd(double top, double bottom) const
{
    const DisplayGeometry &geometry = m_view->model().geometry();
    const int offset = columnOffset(Hit::Column::right);
    const int left = columnLeft(Hit::Column::right);
    // With no code beside the label, the answer is the left edge of the text area, not the edge of
    // the pane.
    double end = left + textLeft;
    // A label pushed partly above the viewport is measured from the first visible item, hence the
    // lower bound of 0.
    for (int i = geometry.itemAt(offset + std::max(0, int(top)));
         i >= 0 && i < geometry.itemCount(); ++i) {
        if (geometry.itemTop(i) - offset >= bottom)
            break;
        const DisplayItem &item = m_view->model().displayItems()[size_t(i)];
        if (item.isFold())
            continue;
        const DiffLine line = m_view->describeLine(item.row, Side::right);
        if (line.isPlaceholder || !line.text || line.text->isEmpty())
            continue;
        // The key is the one paintPaneRow uses for the right side, so measuring and painting share
        // a cache entry: row 7 has key 14 on the left and 15 on the right.
        const LaidOutLine &laid =
            m_view->lineCache().layoutFor(quint64(item.row) * 2 + 1, line, m_view->colours());
        // Horizontal scrolling moves the text left, so the offset is subtracted; code scrolled out
        // of the way frees room for the label.
        end = std::max(end, left + textLeft - line.horizontalOffset +
                                laid.xOfColumn(int(laid.text.size())));
    }
    return end;
}

void DiffViewBody::paintPaneRow(QPainter &painter, int row, Side side, const QRect &rect)
{
    // Errors are caught per row, inside the painting loop, so that the rows after a failed one are
    // still drawn.
    try {
        const DiffLine line = m_view->describeLine(row, side);
        const LaidOutLine *laid = nullptr;
        if (!line.isPlaceholder)
            laid = &m_view->lineCache().layoutFor(quint64(row) * 2 + (side == Side::right), line,
                                                  m_view->colours());
        paintDiffLine(painter, rect, line, m_view->colours(), laid);
    } catch (const QuorvaneError &error) {
        paintRowError(painter, rect, error.message());
    } catch (const std::exception &error) {
        paintRowError(painter, rect, QString::fromLocal8Bit(error.what()));
    }
}

// One line that cannot be built must not take the rest of the view with it.
void DiffViewBody::paintRowError(QPainter &painter, const QRect &rect, const QString &error)
{
    // Whatever the failed line painted before it failed goes.
    painter.fillRect(rect, m_view->colours().surface);
    // The strip has a fixed height and is centred on the row, whatever the row's own height is.
    const double top = rect.top() + (rect.height() - RowErrorStrip::height) / 2.0;
    paintRowErrorStrip(painter, QRectF(rect.left(), top, rect.width(), RowErrorStrip::height),
                       RowErrorStrip{error}, m_view->colours());
}

// The left pane carries the fold's label, the other columns a band.
void DiffViewBody::paintFoldItem(QPainter &painter, int region, const QRect &rect, bool label)
{
    const DiffLineColours &c = m_view->colours();
    if (!label) {
        painter.fillRect(rect, withAlpha(c.gutter, 0.5));
        return;
    }
    const FoldRegion &fold = m_view->model().foldRegions()[size_t(region)];
    paintFoldLabel(painter, rect, fold.hiddenCount(), m_hoveredFoldLabel == region, c);
}

ConnectorCellInput DiffViewBody::connectorInput(int row) const
{
    const DiffViewModel &model = m_view->model();
    const DiffRow &r = model.row(row);
    const DiffViewParams &params = m_view->params();
    ConnectorCellInput in;
    // A run is identified by its first row, so comparing it with this row tells whether the cell
    // opens the run.
    in.run = model.runOfRow(row);
    in.firstOfRun = in.run && *in.run == row;
    in.actionsEnabled = m_view->copyActionsEnabled();
    in.leftEditable = params.leftEditable;
    in.rightEditable = params.rightEditable;
    // The single-line copy control gives way to a text selection. On a selected row it is still
    // shown while copy actions are off, but without its action.
    if (!m_view->hasSelection() && m_view->selectedRow() == row) {
        const Side source = m_view->selectedRowSide().value_or(Side::left);
        if (m_view->otherSideEditable(source)) {
            in.copyLineShown = true;
            in.copyLineSource = source;
            in.copyLineAction = in.actionsEnabled;
        }
    }
    const Side caretSide = m_view->caretSide().value_or(Side::left);
    // The selection's copy control sits on its top row alone, and unlike the line control it is
    // not shown at all while copy actions are off.
    if (in.actionsEnabled && m_view->otherSideEditable(caretSide) &&
        m_view->topSelectedRow() == row) {
        in.copySelectionShown = true;
        in.copySelectionSource = caretSide;
        in.copySelectionAction = true;
    }
    in.moveId = r.moveId;
    for (const AnchorPair &anchor : params.anchors) {
        // Matching either side is enough to mark the row. connectorClick repeats this test in the
        // same order, so a click removes the anchor that was found first here.
        if ((r.leftLine && anchor.leftLine == *r.leftLine) ||
            (r.rightLine && anchor.rightLine == *r.rightLine)) {
            in.anchored = true;
            in.removeAnchorAction = true;
            break;
        }
    }
    // Two empty optionals compare equal, so without the first test a row lacking a left line would
    // look pending whenever no anchor is pending.
    in.pendingAnchor = r.leftLine && r.leftLine == m_view->pendingAnchorLine();
    in.inCurrentChange = in.run && m_view->currentChange() &&
                         model.changeRunStarts()[size_t(*m_view->currentChange())] == *in.run;
    if (const std::optional<int> hovered = m_view->hoveredFoldRegion()) {
        const FoldRegion &fold = model.foldRegions()[size_t(*hovered)];
        // The collapse control goes on the middle row of an expanded region: start 10 and end 15
        // give (10 + 15 - 1) / 2 = 12.
        in.collapseAction = !fold.collapsed && row == (fold.start + fold.end - 1) / 2;
    }
    return in;
}

ConnectorCellLayout DiffViewBody::connectorLayout(int row) const
{
    const DisplayGeometry &geometry = m_view->model().geometry();
    const int item = geometry.itemOfRow(row);
    const int height = item >= 0 ? geometry.itemHeight(item) : 0;
    // The cell's origin is 0, 0, which matches xInColumn and yInItem from hitAt, so hits can be
    // tested without any conversion.
    return layoutConnectorCell(connectorInput(row), QRectF(0, 0, connectorWidth, height));
}

void DiffViewBody::paintConnectorCell(QPainter &painter, int row, const QRect &rect)
{
    const ConnectorCellLayout cell =
        layoutConnectorCell(connectorInput(row), QRectF(0, 0, rect.width(), rect.height()));
    painter.save();
    painter.translate(rect.topLeft());
    // The namespace is spelled out because the member function of the same name hides the free
    // one.
    quorvane::paintConnectorCell(painter, cell, m_view->colours(),
                                 [this, row](int item) { return connectorHoverLevel(row, item); });
    painter.restore();
}

// Going back to the control just left turns its fade around instead of starting over.
void DiffViewBody::fadeToControl(std::optional<int> row, std::optional<int> item)
{
    // At most two fades are kept. Moving from A to B leaves B fading in and A fading out;
    // returning to A swaps the two, while going on to C discards A's fade and starts a new one.
    // The old m_fadeIn is saved first because both branches overwrite it.
    const std::optional<ControlFade> left = m_fadeIn;
    const bool back =
        m_fadeOut && row && item && m_fadeOut->row == *row && m_fadeOut->item == *item;
    if (back) {
        m_fadeIn = m_fadeOut;
    } else {
        if (m_fadeOut)
            m_fadeOut->fade->deleteLater();
        m_fadeIn.reset();
        if (row && item)
            m_fadeIn = ControlFade{*row, *item, new HoverFade(viewport(), hoverIconButtonFadeMs)};
    }
    m_fadeOut = left;
    if (m_fadeOut)
        m_fadeOut->fade->setOn(false);
    if (m_fadeIn)
        m_fadeIn->fade->setOn(true);
}

qreal DiffViewBody::connectorHoverLevel(int row, int item) const
{
    // A control that is in neither fade has no hover look, so its level is 0.
    for (const std::optional<ControlFade> &f : {m_fadeIn, m_fadeOut})
        if (f && f->row == row && f->item == item)
            return f->fade->progress();
    return 0;
}

void DiffViewBody::connectorClick(int row, const QPointF &inCell)
{
    const ConnectorCellLayout cell = connectorLayout(row);
    const std::optional<int> index = connectorItemAt(cell, inCell);
    if (index) {
        const ConnectorItem &item = cell.items[*index];
        // A disabled control still absorbs the click; falling through would remove the row's
        // anchor instead.
        if (!item.enabled)
            return;
        const std::optional<int> run = m_view->model().runOfRow(row);
        switch (item.control) {
        case ConnectorControl::collapse:
            if (const std::optional<int> region = m_view->hoveredFoldRegion())
                m_view->collapseFoldRegion(*region);
            return;
        // The side passed is the source, so copying to the left names the right side.
        // Dereferencing run relies on the run controls appearing just in rows that belong to a
        // run.
        case ConnectorControl::copyRunToLeft:
            m_view->copyBlockToOtherSide(*run, Side::right);
            return;
        case ConnectorControl::copyRunToRight:
            m_view->copyBlockToOtherSide(*run, Side::left);
            return;
        case ConnectorControl::copyLine:
            m_view->copyLineToOtherSide(row, m_view->selectedRowSide().value_or(Side::left));
            return;
        case ConnectorControl::copySelection:
            m_view->copySelectionToOtherSide(m_view->caretSide().value_or(Side::left));
            return;
        default:
            break;
        }
    }
    // A tap anywhere else on an anchored row removes its first anchor.
    if (!cell.removeAnchorAction || !m_view->params().onRemoveAnchor)
        return;
    const DiffRow &r = m_view->model().row(row);
    for (const AnchorPair &anchor : m_view->params().anchors) {
        if ((r.leftLine && anchor.leftLine == *r.leftLine) ||
            (r.rightLine && anchor.rightLine == *r.rightLine)) {
            // The callback may change the list being walked, so the loop must be left straight
            // after the call.
            m_view->params().onRemoveAnchor(anchor);
            return;
        }
    }
}

void DiffViewBody::mousePressEvent(QMouseEvent *event)
{
    const std::optional<Hit> hit = hitAt(event->pos());
    if (!hit)
        return;
    // On a collapsed region only the left pane's label reacts, and only to the left button; the
    // bands in the other columns ignore clicks.
    if (hit->row < 0) {
        if (hit->column == Hit::Column::left && event->button() == Qt::LeftButton) {
            const DisplayItem &item = m_view->model().displayItems()[size_t(hit->item)];
            m_view->expandFoldRegion(item.region);
        }
        return;
    }
    if (hit->column == Hit::Column::connector) {
        if (event->button() == Qt::LeftButton)
            connectorClick(hit->row, QPointF(hit->xInColumn, hit->yInItem));
        return;
    }
    const Side side = hit->column == Hit::Column::left ? Side::left : Side::right;
    if (event->button() == Qt::RightButton) {
        m_view->showRowContextMenu(side, hit->row, event->globalPos());
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    m_view->pressOnRow(hit->row, side, hit->xInColumn, event->modifiers());
    // Recorded for left presses in a pane alone, so connector and fold clicks never turn into
    // drags or taps.
    m_press = Press{hit->row, side, event->pos()};
}

// The pressed row keeps the moves: y is measured from its top in its own pane.
void DiffViewBody::mouseMoveEvent(QMouseEvent *event)
{
    updateHover(hitAt(event->pos()));
    if (!m_press || !(event->buttons() & Qt::LeftButton))
        return;
    // Once set, the flag stays set even if the pointer returns, so the release is no longer a tap.
    // With a drag distance of 10, moving 6 across and 5 down is enough, since the sum is 11.
    if ((event->pos() - m_press->at).manhattanLength() >= QApplication::startDragDistance())
        m_press->moved = true;
    const int item = m_view->model().geometry().itemOfRow(m_press->row);
    if (item < 0)
        return;
    const Hit::Column column = m_press->side == Side::left ? Hit::Column::left : Hit::Column::right;
    // The result can be negative or exceed the row's height, and rowUnderPointer turns it into a
    // row. With offset 500, pointer y 90 and the pressed item at 560 it is 30, which is past the
    // end of a 20 pixel row.
    const double y =
        event->pos().y() + columnOffset(column) - m_view->model().geometry().itemTop(item);
    m_view->dragOnRow(m_view->model().rowUnderPointer(m_press->row, y), m_press->side,
                      event->pos().x() - columnLeft(column));
}

void DiffViewBody::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_press || event->button() != Qt::LeftButton)
        return;
    // The press is cleared before the view is called, so anything those calls trigger already sees
    // no press in progress.
    const Press press = *std::exchange(m_press, std::nullopt);
    m_view->releaseOnRow();
    // The model may have fewer rows than at the time of the press, so the row number is checked
    // before the tap is passed on.
    if (!press.moved && press.row < m_view->model().rowCount())
        m_view->tapOnRow(press.row, press.side, event->modifiers());
}

void DiffViewBody::leaveEvent(QEvent *event)
{
    updateHover(std::nullopt);
    QAbstractScrollArea::leaveEvent(event);
}

void DiffViewBody::updateHover(const std::optional<Hit> &hit)
{
    std::optional<int> pane;
    std::optional<int> connector;
    std::optional<int> region;
    if (hit && hit->row >= 0) {
        if (hit->column == Hit::Column::left)
            pane = hit->row;
        if (hit->column == Hit::Column::connector)
            connector = hit->row;
        // The connector column counts as part of the region, so the collapse control does not
        // vanish when the pointer moves over from the left pane to reach it.
        if (hit->column != Hit::Column::right)
            region = m_view->model().regionOfRow(hit->row);
    }
    m_hoveredPaneRow = pane;
    std::optional<int> foldLabel;
    if (hit && hit->row < 0 && hit->column == Hit::Column::left)
        foldLabel = m_view->model().displayItems()[size_t(hit->item)].region;
    if (foldLabel != m_hoveredFoldLabel) {
        m_hoveredFoldLabel = foldLabel;
        viewport()->update();
    }
    std::optional<int> control;
    if (connector)
        control =
            connectorItemAt(connectorLayout(*connector), QPointF(hit->xInColumn, hit->yInItem));
    // Moves within one control change nothing here, so the tooltip's 600 ms keep running; reaching
    // another control hides the old tip and starts the wait again.
    if (connector != m_hoveredConnectorRow || control != m_hoveredConnectorItem) {
        m_hoveredConnectorRow = connector;
        m_hoveredConnectorItem = control;
        fadeToControl(connector, control);
        QToolTip::hideText();
        m_tipTimer->stop();
        if (control)
            m_tipTimer->start();
        viewport()->update();
        m_links->refresh();
    }
    // A disabled control keeps the arrow cursor, although its tooltip is still shown.
    const bool clickable = control && connectorLayout(*connector).items[*control].enabled;
    viewport()->setCursor(clickable || foldLabel ? Qt::PointingHandCursor : Qt::ArrowCursor);
    m_view->setHoveredFoldRegion(region);
}

void DiffViewBody::wheelEvent(QWheelEvent *event)
{
    // While Control is down the wheel only zooms.
    if (event->modifiers() & Qt::ControlModifier) {
        const int dy = event->angleDelta().y();
        if (dy != 0 && m_view->params().onFontSizeChange) {
            const double step = dy > 0 ? 1 : -1;
            // The size moves by one per event whatever the delta, and stays between 10 and 20:
            // from 19.5 a step up gives 20.
            m_view->params().onFontSizeChange(
                std::clamp(m_view->params().fontSize + step, 10.0, 20.0));
        }
        // Accepted even if the size did not change, so the event does not travel on and scroll
        // something else.
        event->accept();
        return;
    }
    // Touchpads can report exact pixels, which are preferred; a plain wheel leaves pixelDelta null
    // and its angle is used.
    const QPoint delta = event->pixelDelta().isNull() ? event->angleDelta() : event->pixelDelta();
    // The larger axis decides, and a tie counts as vertical. Sideways movement over the connector
    // column is consumed without scrolling either pane.
    if (std::abs(delta.x()) > std::abs(delta.y())) {
        // Wheel deltas point at the content; the strip moves the other way.
        const int x = int(event->position().x());
        if (x < leftPaneWidth())
            m_view->scrollHorizontally(Side::left, -delta.x());
        else if (x >= rightPaneLeft())
            m_view->scrollHorizontally(Side::right, -delta.x());
        event->accept();
        return;
    }
    // Each pane scrolls by its own bar; the connector column goes with the left pane.
    const bool right = event->position().x() >= rightPaneLeft();
    // Handing the event to the bar leaves step size and limits to Qt. While the panes are locked,
    // the bar's valueChanged then carries the other one along through follow.
    QCoreApplication::sendEvent(scrollBar(right ? Side::right : Side::left), event);
}

} // namespace quorvane
