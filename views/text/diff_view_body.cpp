#include "views/text/diff_view_body.h"

#include "views/text/diff_view.h"
#include "views/text/text_view_texts.h"

#include "app/ui/plain_text_button.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <cmath>

namespace quorvane {

DiffViewBody::DiffViewBody(DiffView *view)
    : QAbstractScrollArea(view)
    , m_view(view)
{
    setObjectName(QStringLiteral("diffViewBody"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::NoFocus);
    viewport()->setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    verticalScrollBar()->setSingleStep(20);
}

int DiffViewBody::leftPaneWidth() const
{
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

int DiffViewBody::verticalOffset() const
{
    return verticalScrollBar()->value();
}

void DiffViewBody::updateRanges()
{
    const int total = m_view->model().geometry().totalHeight();
    const int page = viewport()->height();
    verticalScrollBar()->setPageStep(std::max(1, page));
    verticalScrollBar()->setSingleStep(rowHeightFor(m_view->params().fontSize));
    verticalScrollBar()->setRange(0, std::max(0, total - page));
    viewport()->update();
}

void DiffViewBody::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateRanges();
}

bool DiffViewBody::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const std::optional<Hit> hit = hitAt(help->pos());
        if (hit && hit->column == Hit::Column::connector && hit->row >= 0) {
            const std::optional<int> run = m_view->model().runOfRow(hit->row);
            if (run && *run == hit->row) {
                QToolTip::showText(help->globalPos(), hit->xInColumn < connectorWidth / 2.0
                                                          ? texts::copyBlockLeftToRight()
                                                          : texts::copyBlockRightToLeft());
                return true;
            }
        }
        QToolTip::hideText();
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

std::optional<DiffViewBody::Hit> DiffViewBody::hitAt(const QPoint &pos) const
{
    const DisplayGeometry &geometry = m_view->model().geometry();
    const int y = pos.y() + verticalOffset();
    if (geometry.itemCount() == 0 || y < 0 || y >= geometry.totalHeight())
        return std::nullopt;
    Hit hit;
    hit.item = geometry.itemAt(y);
    const DisplayItem &item = m_view->model().displayItems()[size_t(hit.item)];
    hit.row = item.isFold() ? -1 : item.row;
    hit.yInItem = y - geometry.itemTop(hit.item);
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
    return hit;
}

std::optional<QPoint> DiffViewBody::pointOfRow(int row, Hit::Column column, int x) const
{
    const DisplayGeometry &geometry = m_view->model().geometry();
    const int item = geometry.itemOfRow(row);
    if (item < 0)
        return std::nullopt;
    const int y = geometry.itemTop(item) + geometry.itemHeight(item) / 2 - verticalOffset();
    const int left = column == Hit::Column::left        ? 0
                     : column == Hit::Column::connector ? leftPaneWidth()
                                                        : rightPaneLeft();
    return QPoint(left + x, y);
}

void DiffViewBody::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const DiffLineColours &c = m_view->colours();
    const QRect area = event->rect();
    painter.fillRect(area, c.surface);

    const DiffViewModel &model = m_view->model();
    const DisplayGeometry &geometry = model.geometry();
    if (geometry.itemCount() == 0)
        return;
    const int offset = verticalOffset();
    const int height = viewport()->height();
    const int leftWidth = leftPaneWidth();
    const int rightLeft = rightPaneLeft();
    const int rightWidth = rightPaneWidth();

    for (int i = geometry.itemAt(offset); i >= 0 && i < geometry.itemCount(); ++i) {
        const int top = geometry.itemTop(i) - offset;
        if (top >= height)
            break;
        const DisplayItem &item = model.displayItems()[size_t(i)];
        if (item.isFold()) {
            paintFoldItem(painter, item.region, top);
            continue;
        }
        const int h = geometry.itemHeight(i);
        painter.save();
        painter.setClipRect(QRect(0, top, leftWidth, h));
        paintPaneRow(painter, item.row, Side::left, QRect(0, top, leftWidth, h));
        painter.restore();
        const std::optional<int> region = model.regionOfRow(item.row);
        if (region && region == m_view->hoveredFoldRegion())
            painter.fillRect(QRect(0, top, leftWidth, h), withAlpha(c.gutter, 0.25));
        painter.save();
        painter.setClipRect(QRect(rightLeft, top, rightWidth, h));
        paintPaneRow(painter, item.row, Side::right, QRect(rightLeft, top, rightWidth, h));
        painter.restore();
        paintConnectorCell(painter, item.row, QRect(leftWidth, top, connectorWidth, h));
    }
    if (model.hasHeaderRows()) {
        for (const PlacedBlockHeader &placed :
             placeBlockHeaders(model.blockHeaders(), offset, height))
            paintBlockHeader(painter, model.row(placed.row), placed.top, placed.pinned);
    }
}

void DiffViewBody::paintBlockHeader(QPainter &painter, const DiffRow &header, double top,
                                    bool pinned)
{
    static const char *const tags[] = {"FN",    "CLASS", "ENUM",      "IMPORT", "VAR",
                                       "CONST", "TYPE",  "DECORATOR", "ENTITY"};
    const DiffLineColours &c = m_view->colours();
    const QColor block = blockColour(header.blockId.value_or(0));
    QFont tagFont(QStringLiteral("Courier New"));
    tagFont.setPixelSize(9);
    tagFont.setWeight(QFont::Bold);
    QFont nameFont(QStringLiteral("Courier New"));
    nameFont.setPixelSize(11);
    nameFont.setWeight(QFont::DemiBold);
    const QString tag =
        header.entityKind ? QLatin1String(tags[int(*header.entityKind)]) : QString();
    const QString name = header.entityName.value_or(QString());
    const QString status =
        texts::statusLabel(header.status) +
        (header.status == DiffStatus::moved ? QStringLiteral(" \u2195") : QString());
    const QFontMetrics tagMetrics(tagFont);
    const QFontMetrics nameMetrics(nameFont);
    int width = 14 + tagMetrics.horizontalAdvance(status) + 8;
    if (!tag.isEmpty())
        width += tagMetrics.horizontalAdvance(tag) + 10;
    if (!name.isEmpty())
        width += 5 + nameMetrics.horizontalAdvance(name);
    width = std::min(width, 380);
    const QRectF chip(viewport()->width() - 8 - width, top, width, blockHeaderHeight);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (pinned)
        painter.fillRect(chip.translated(0, 1), withAlpha(Qt::black, 0.18));
    painter.setPen(withAlpha(block, 0.45));
    painter.setBrush(withAlpha(c.surface, 0.94));
    painter.drawRoundedRect(chip, 4, 4);
    double x = chip.left() + 7;
    if (!tag.isEmpty()) {
        const QRectF box(x, top + 2, tagMetrics.horizontalAdvance(tag) + 10, blockHeaderHeight - 4);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(block, 0.40));
        painter.drawRoundedRect(box, 3, 3);
        painter.setPen(c.foreground);
        painter.setFont(tagFont);
        painter.drawText(box, Qt::AlignCenter, tag);
        x = box.right();
    }
    if (!name.isEmpty()) {
        x += 5;
        painter.setPen(c.foreground);
        painter.setFont(nameFont);
        const QRectF nameBox(x, top,
                             chip.right() - x - 8 - tagMetrics.horizontalAdvance(status) - 7,
                             blockHeaderHeight);
        painter.drawText(nameBox, Qt::AlignVCenter | Qt::AlignLeft,
                         nameMetrics.elidedText(name, Qt::ElideRight, int(nameBox.width())));
    }
    QColor statusColour = c.faintText;
    if (header.status == DiffStatus::added || header.status == DiffStatus::modified ||
        header.status == DiffStatus::removed)
        statusColour = header.status == DiffStatus::removed ? c.removedText : c.modifiedText;
    else if (header.status == DiffStatus::moved)
        statusColour = c.movedText;
    painter.setPen(statusColour);
    painter.setFont(tagFont);
    painter.drawText(QRectF(chip.left(), top, chip.width() - 7, blockHeaderHeight),
                     Qt::AlignVCenter | Qt::AlignRight, status);
    painter.restore();
}

void DiffViewBody::paintPaneRow(QPainter &painter, int row, Side side, const QRect &rect)
{
    const DiffLine line = m_view->describeLine(row, side);
    const LaidOutLine *laid = nullptr;
    if (!line.isPlaceholder)
        laid = &m_view->lineCache().layoutFor(quint64(row) * 2 + (side == Side::right), line,
                                              m_view->colours());
    paintDiffLine(painter, rect, line, m_view->colours(), laid);
}

void DiffViewBody::paintFoldItem(QPainter &painter, int region, int top)
{
    const DiffLineColours &c = m_view->colours();
    const FoldRegion &fold = m_view->model().foldRegions()[size_t(region)];
    const int leftWidth = leftPaneWidth();
    const QRect leftRect(0, top, leftWidth, foldItemHeight);
    painter.fillRect(leftRect, c.gutter);
    QFont font(QStringLiteral("Courier New"));
    font.setPixelSize(11);
    painter.setFont(font);
    painter.setPen(c.mutedText);
    painter.drawText(leftRect, Qt::AlignCenter, texts::linesUnchanged(fold.hiddenCount()));
    const QColor band = withAlpha(c.gutter, 0.5);
    painter.fillRect(QRect(leftWidth, top, viewport()->width() - leftWidth, foldItemHeight), band);
}

void DiffViewBody::paintConnectorCell(QPainter &painter, int row, const QRect &rect)
{
    const DiffLineColours &c = m_view->colours();
    const DiffViewModel &model = m_view->model();
    const DiffRow &r = model.row(row);
    painter.fillRect(rect, c.gutter);
    if (r.status != DiffStatus::same) {
        const QColor strong = r.status == DiffStatus::moved ? c.movedStrong : c.modifiedStrong;
        painter.fillRect(rect, withAlpha(strong, 0.12));
    }
    const std::optional<int> run = model.runOfRow(row);
    const bool current = run && m_view->currentChange() &&
                         model.changeRunStarts()[size_t(*m_view->currentChange())] == *run;
    if (current)
        painter.fillRect(QRect(rect.left(), rect.top(), 2, rect.height()), c.accent);
    QFont font(QStringLiteral("Courier New"));
    font.setPixelSize(12);
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    if (run && *run == row && m_view->copyActionsEnabled()) {
        const int half = rect.width() / 2;
        if (m_view->params().rightEditable) {
            painter.setPen(c.modifiedStrong);
            painter.drawText(QRect(rect.left(), rect.top(), half, rect.height()), Qt::AlignCenter,
                             QStringLiteral("\u279C"));
        }
        if (m_view->params().leftEditable) {
            painter.setPen(c.modifiedStrong);
            painter.drawText(QRect(rect.left() + half, rect.top(), half, rect.height()),
                             Qt::AlignCenter, QStringLiteral("\u2B05"));
        }
    }
    // The collapse control sits in the middle row of the hovered region.
    const std::optional<int> hovered = m_view->hoveredFoldRegion();
    if (hovered) {
        const FoldRegion &fold = model.foldRegions()[size_t(*hovered)];
        if (!fold.collapsed && row == (fold.start + fold.end - 1) / 2) {
            painter.setPen(c.mutedText);
            painter.drawText(rect, Qt::AlignCenter, QStringLiteral("\u2303"));
        }
    }
    for (const AnchorPair &anchor : m_view->params().anchors) {
        if ((r.leftLine && anchor.leftLine == *r.leftLine) ||
            (r.rightLine && anchor.rightLine == *r.rightLine)) {
            painter.fillRect(QRect(rect.left(), rect.center().y(), rect.width(), 2), c.accent);
            break;
        }
    }
}

void DiffViewBody::connectorClick(int row, double x)
{
    const DiffViewModel &model = m_view->model();
    const std::optional<int> hovered = m_view->hoveredFoldRegion();
    if (hovered) {
        const FoldRegion &fold = model.foldRegions()[size_t(*hovered)];
        if (!fold.collapsed && row == (fold.start + fold.end - 1) / 2) {
            m_view->collapseFoldRegion(*hovered);
            return;
        }
    }
    const DiffRow &r = model.row(row);
    for (const AnchorPair &anchor : m_view->params().anchors) {
        if ((r.leftLine && anchor.leftLine == *r.leftLine) ||
            (r.rightLine && anchor.rightLine == *r.rightLine)) {
            if (m_view->params().onRemoveAnchor)
                m_view->params().onRemoveAnchor(anchor);
            return;
        }
    }
    const std::optional<int> run = model.runOfRow(row);
    if (!run || *run != row || !m_view->copyActionsEnabled())
        return;
    if (x < connectorWidth / 2.0) {
        if (m_view->params().rightEditable)
            m_view->copyBlockToOtherSide(*run, Side::left);
    } else if (m_view->params().leftEditable) {
        m_view->copyBlockToOtherSide(*run, Side::right);
    }
}

void DiffViewBody::mousePressEvent(QMouseEvent *event)
{
    const std::optional<Hit> hit = hitAt(event->pos());
    if (!hit)
        return;
    if (hit->row < 0) {
        if (hit->column == Hit::Column::left && event->button() == Qt::LeftButton) {
            const DisplayItem &item = m_view->model().displayItems()[size_t(hit->item)];
            m_view->expandFoldRegion(item.region);
        }
        return;
    }
    if (hit->column == Hit::Column::connector) {
        if (event->button() == Qt::LeftButton)
            connectorClick(hit->row, hit->xInColumn);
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
    m_dragging = qMakePair(hit->row, side);
}

void DiffViewBody::mouseMoveEvent(QMouseEvent *event)
{
    const std::optional<Hit> hit = hitAt(event->pos());
    updateHover(hit);
    if (m_dragging && (event->buttons() & Qt::LeftButton) && hit && hit->row >= 0) {
        const Side side = m_dragging->second;
        const bool sameColumn = (side == Side::left) == (hit->column == Hit::Column::left);
        if (sameColumn && hit->column != Hit::Column::connector && hit->row != m_dragging->first)
            m_view->dragOnRow(hit->row, side, hit->xInColumn);
    }
}

void DiffViewBody::mouseReleaseEvent(QMouseEvent *)
{
    m_dragging.reset();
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
        if (hit->column != Hit::Column::right)
            region = m_view->model().regionOfRow(hit->row);
    }
    m_hoveredPaneRow = pane;
    if (connector != m_hoveredConnectorRow) {
        m_hoveredConnectorRow = connector;
        viewport()->update();
    }
    m_view->setHoveredFoldRegion(region);
}

void DiffViewBody::wheelEvent(QWheelEvent *event)
{
    // While Control is down the wheel only zooms.
    if (event->modifiers() & Qt::ControlModifier) {
        const int dy = event->angleDelta().y();
        if (dy != 0 && m_view->params().onFontSizeChange) {
            const double step = dy > 0 ? 1 : -1;
            m_view->params().onFontSizeChange(
                std::clamp(m_view->params().fontSize + step, 10.0, 20.0));
        }
        event->accept();
        return;
    }
    const QPoint delta = event->pixelDelta().isNull() ? event->angleDelta() : event->pixelDelta();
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
    QAbstractScrollArea::wheelEvent(event);
}

} // namespace quorvane
