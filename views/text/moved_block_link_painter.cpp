/*
 * Draws the layer that joins moved code across the two sides of a diff: coloured bars at both
 * edges for the visible blocks and one curve for the focused row's move. A paint takes a new input
 * from the callback, turns the display items into row centres in content coordinates, then
 * subtracts the scroll offset to place bars and curve in the column. The free functions keep no
 * state; the widget remembers the key of its last paint, which decides whether a refresh schedules
 * another.
 */
#include "views/text/moved_block_link_painter.h"

#include "views/text/diff_line.h"

#include <QMap>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace quorvane {

// Adds up item heights from the top. With a row height of 20, the items row 0, fold, row 5 give
// centres 10 and 30 + foldItemHeight, and rows 1 to 4 keep -1.
RowCentres rowCentreMap(const std::vector<DisplayItem> &items, int rowCount, int rowHeight)
{
    RowCentres centres(size_t(std::max(rowCount, 0)), RowCentres::value_type(-1));
    double y = 0;
    for (const DisplayItem &item : items) {
        if (item.isFold()) {
            y += foldItemHeight;
        } else {
            // A row index out of range stores nothing but still takes its height, so the items
            // below it keep their place.
            if (item.row >= 0 && item.row < rowCount)
                centres[size_t(item.row)] = y + rowHeight / 2.0;
            y += rowHeight;
        }
    }
    return centres;
}

namespace {

// The centre of a shown row, or none for a row hidden in a fold.
std::optional<double> centreOf(const RowCentres &centres, int row)
{
    if (row < 0 || size_t(row) >= centres.size() || centres[size_t(row)] < 0)
        return std::nullopt;
    return centres[size_t(row)];
}

} // namespace

std::vector<BlockBar> blockBars(const MovedBlockLinkInput &in, const RowCentres &centres,
                                double height)
{
    // Block id -> first and last centre, in the order the blocks first appear.
    std::vector<BlockBar> spans;
    // Holds positions in spans, not pointers, because push_back may move the elements.
    QHash<int, size_t> indexOf;
    for (int r = 0; r < in.rows->size(); ++r) {
        const std::optional<int> &block = (*in.rows)[r].blockId;
        if (!block)
            continue;
        const std::optional<double> centre = centreOf(centres, r);
        if (!centre)
            continue;
        const auto known = indexOf.constFind(*block);
        if (known == indexOf.constEnd()) {
            indexOf.insert(*block, spans.size());
            spans.push_back({*block, *centre, *centre});
        } else {
            // Rows come in ascending order, so the last shown one sets the bottom; gaps inside a
            // block are bridged by one bar.
            spans[*known].bottom = *centre;
        }
    }
    std::vector<BlockBar> bars;
    const double half = in.rowHeight / 2.0;
    for (const BlockBar &span : spans) {
        // Half a row turns centres into row edges. Centres 10 and 50 with row height 20, offset 15
        // and height 100 give -15, clamped to 0, and 45.
        const double top = std::clamp(span.top - half - in.scrollOffset, 0.0, height);
        const double bottom = std::clamp(span.bottom + half - in.scrollOffset, 0.0, height);
        // A block scrolled out of view has both ends clamped to the same edge, so it gets no bar.
        if (top < bottom)
            bars.push_back({span.blockId, top, bottom});
    }
    return bars;
}

std::optional<MoveLink> moveLink(const MovedBlockLinkInput &in, const RowCentres &centres,
                                 double height)
{
    const QList<DiffRow> &rows = *in.rows;
    if (!in.focusedRow || *in.focusedRow < 0 || *in.focusedRow >= rows.size())
        return std::nullopt;
    const DiffRow &focused = rows[*in.focusedRow];
    if (!focused.moveId)
        return std::nullopt;
    const int move = *focused.moveId;
    // Any row of the move that is not left-only counts for the right side.
    const auto leftOnly = [](const DiffRow &row) { return row.leftText && !row.rightText; };

    // Sums of the centres of each side's rows.
    double sums[2] = {0, 0};
    int counts[2] = {0, 0};
    const auto add = [&](int side, int r) {
        const std::optional<double> centre = centreOf(centres, r);
        // Folded rows are left out of the mean, so the curve points at what is shown.
        if (!centre)
            return;
        sums[side] += *centre;
        ++counts[side];
    };
    // Without a block, each end is the mean of the move's own rows: left centres 10 and 30 give
    // 20.
    if (!focused.blockId) {
        for (int r = 0; r < rows.size(); ++r) {
            if (rows[r].moveId == move)
                add(leftOnly(rows[r]) ? 0 : 1, r);
        }
    } else {
        // A moved declaration joins the middles of the whole blocks on each side.
        std::optional<int> leftBlock;
        std::optional<int> rightBlock;
        for (const DiffRow &row : rows) {
            if (row.moveId != move)
                continue;
            (leftOnly(row) ? leftBlock : rightBlock) = row.blockId;
            if (leftBlock && rightBlock)
                break;
        }
        if (!leftBlock || !rightBlock)
            return std::nullopt;
        // Rows count by block here, even those that lack the move id.
        for (int r = 0; r < rows.size(); ++r) {
            if (rows[r].blockId == leftBlock)
                add(0, r);
            if (rows[r].blockId == rightBlock)
                add(1, r);
        }
    }
    // A side with no shown row has no mean, and this also prevents a division by zero.
    if (counts[0] == 0 || counts[1] == 0)
        return std::nullopt;
    const MoveLink link{sums[0] / counts[0] - in.scrollOffset,
                        sums[1] / counts[1] - in.scrollOffset};
    const double margin = in.rowHeight;
    // Both ends must lie more than a row beyond the same edge to drop the link; one running from
    // above to below still crosses the column.
    if ((link.leftY < -margin && link.rightY < -margin) ||
        (link.leftY > height + margin && link.rightY > height + margin))
        return std::nullopt;
    return link;
}

void paintMovedBlockLinks(QPainter &painter, const MovedBlockLinkInput &in, const QSizeF &size)
{
    if (!in.rows || !in.items)
        return;
    const RowCentres centres = rowCentreMap(*in.items, int(in.rows->size()), in.rowHeight);
    const double w = size.width();
    for (const BlockBar &bar : blockBars(in, centres, size.height())) {
        QColor colour = blockColour(bar.blockId);
        colour.setAlphaF(0.3);
        painter.fillRect(QRectF(0, bar.top, 2, bar.bottom - bar.top), colour);
        painter.fillRect(QRectF(w - 2, bar.top, 2, bar.bottom - bar.top), colour);
    }
    const std::optional<MoveLink> link = moveLink(in, centres, size.height());
    if (!link)
        return;
    // Control points at half width, level with their ends, make the curve leave and arrive
    // horizontally.
    QPainterPath path(QPointF(0, link->leftY));
    path.cubicTo(QPointF(w / 2, link->leftY), QPointF(w / 2, link->rightY),
                 QPointF(w, link->rightY));
    QColor colour = in.movedStrong;
    colour.setAlphaF(0.75);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 1.5, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

MovedBlockLinkPainter::MovedBlockLinkPainter(QWidget *parent,
                                             std::function<MovedBlockLinkInput()> input)
    : QWidget(parent)
    , m_input(std::move(input))
{
    setObjectName(QStringLiteral("movedBlockLinks"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

MovedBlockLinkPainter::Key MovedBlockLinkPainter::keyOf(const MovedBlockLinkInput &in)
{
    return {in.scrollOffset, in.rowHeight, in.focusedRow};
}

void MovedBlockLinkPainter::refresh()
{
    // Before the first paint m_painted is empty and equals no key, so an update is scheduled.
    if (m_painted != keyOf(m_input()))
        update();
}

void MovedBlockLinkPainter::paintEvent(QPaintEvent *)
{
    const MovedBlockLinkInput in = m_input();
    QPainter painter(this);
    paintMovedBlockLinks(painter, in, size());
    // Taken from the input just drawn, so a later change is still noticed.
    m_painted = keyOf(in);
}

} // namespace quorvane
