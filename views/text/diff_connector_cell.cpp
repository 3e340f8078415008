/*
 * Decides what a connector cell holds, paints it and finds the item under a point.
 * layoutConnectorCell() turns the row's state into a list of items with rectangles; painting and
 * hit testing both read that list, so what is drawn and what reacts stay in the same place. An
 * item's index in the list links the two: connectorItemAt() returns it and the painter asks for
 * the hover level by it.
 */
#include "views/text/diff_connector_cell.h"

#include "app/ui/plain_text_button.h"
#include "l10n/app_localizations.h"

#include <QPainter>
#include <algorithm>

namespace quorvane {

namespace {
// Code points of the installed icon font.
constexpr char32_t chevronLeft = 0xe5cb;
constexpr char32_t chevronRight = 0xe5cc;
constexpr char32_t arrowUp = 0xe5d8;
constexpr QRgb selectionBlue = 0xff2563eb;
constexpr QRgb lineCyan = 0xff22d3ee;
constexpr QRgb accentOrange = 0xfff85000;
constexpr double buttonHeight = 20;
constexpr double runButtonWidth = 20;
constexpr double inset = 2;

const AppLocalizations &l10n()
{
    return AppLocalizations::current();
}

// Fills in everything but the rectangle, which the caller sets once it knows how much room is
// left.
ConnectorItem button(ConnectorControl control, bool towardsRight, const QString &tooltip,
                     std::optional<QColor> colour, int size, bool enabled)
{
    ConnectorItem item;
    item.control = control;
    item.icon = towardsRight ? chevronRight : chevronLeft;
    item.tooltip = tooltip;
    item.colour = colour;
    item.size = size;
    item.enabled = enabled;
    return item;
}

// A strip 20 high, centred on the cell: in a cell from y 0 to 36 it runs from 8 to 28. A negative
// width becomes 0, which happens when the run buttons have used up the room.
QRectF band(const QRectF &cell, double left, double width)
{
    return QRectF(left, cell.center().y() - buttonHeight / 2, std::max(0.0, width), buttonHeight);
}

} // namespace

// Works by precedence: a selection copy takes the whole cell; outside a run there is a collapse
// arrow or an anchor mark; inside a run the block buttons take the edges, and a line copy or a
// mark gets the middle. The move marker appears only in a cell of a run that is otherwise empty.
ConnectorCellLayout layoutConnectorCell(const ConnectorCellInput &in, const QRectF &rect)
{
    ConnectorCellLayout cell;
    cell.rect = rect;
    cell.inCurrentChange = in.inCurrentChange;
    cell.anchored = in.anchored;
    cell.pendingAnchor = in.pendingAnchor;
    cell.removeAnchorAction = in.removeAnchorAction;
    // Leaves out the 1 pixel border and 2 pixels of inset on each side, so a cell 60 wide offers
    // 54, from 3 to 57.
    const QRectF inner = rect.adjusted(1 + inset, 0, -1 - inset, 0);
    const bool hasMark = in.anchored || in.pendingAnchor;
    auto mark = [&](const QRectF &r) {
        ConnectorItem item;
        item.control = ConnectorControl::anchorMark;
        item.rect = r;
        cell.items.push_back(item);
    };

    if (in.copySelectionShown) {
        // The arrow points away from the side that holds the selection: a selection on the left is
        // copied to the right.
        const bool right = in.copySelectionSource == Side::left;
        ConnectorItem item =
            button(ConnectorControl::copySelection, right,
                   right ? l10n().copySelectionLeftToRight() : l10n().copySelectionRightToLeft(),
                   QColor::fromRgba(selectionBlue), 15, in.copySelectionAction);
        item.rect = band(rect, inner.left(), inner.width());
        cell.items.push_back(item);
        return cell;
    }
    if (!in.run) {
        // Collapse and mark share the same place, so an anchored row that can be collapsed shows
        // the arrow alone.
        if (in.collapseAction) {
            ConnectorItem item;
            item.control = ConnectorControl::collapse;
            item.icon = arrowUp;
            item.size = 14;
            item.enabled = true;
            item.rect = band(rect, inner.left(), inner.width());
            cell.items.push_back(item);
        } else if (hasMark) {
            mark(rect);
        }
        return cell;
    }

    // Only the first row of a run carries the block buttons. Each copies into one side and so
    // needs that side to be editable; with both editable the cell gets both.
    const bool runButtons = in.firstOfRun && in.actionsEnabled;
    const bool toLeft = runButtons && in.leftEditable;
    const bool toRight = runButtons && in.rightEditable;
    // left and right bound the room still free. In a cell 60 wide both buttons take 3 to 23 and 37
    // to 57, which leaves 23 to 37 for the middle.
    double left = inner.left();
    double right = inner.right();
    if (toLeft) {
        ConnectorItem item = button(ConnectorControl::copyRunToLeft, false,
                                    l10n().copyBlockRightToLeft(), std::nullopt, 18, true);
        item.rect = band(rect, left, runButtonWidth);
        cell.items.push_back(item);
        left += runButtonWidth;
    }
    if (toRight) {
        ConnectorItem item = button(ConnectorControl::copyRunToRight, true,
                                    l10n().copyBlockLeftToRight(), std::nullopt, 18, true);
        item.rect = band(rect, right - runButtonWidth, runButtonWidth);
        cell.items.push_back(item);
        right -= runButtonWidth;
    }
    if (in.copyLineShown) {
        const bool towardsRight = in.copyLineSource == Side::left;
        ConnectorItem item =
            button(ConnectorControl::copyLine, towardsRight,
                   towardsRight ? l10n().copyLineLeftToRight() : l10n().copyLineRightToLeft(),
                   QColor::fromRgba(lineCyan), 15, in.copyLineAction);
        // In a cell 40 wide, two block buttons leave 17 - 23 = -6; band() makes that 0, and a
        // rectangle without width is never hit.
        item.rect = band(rect, left, right - left);
        cell.items.push_back(item);
    } else if (hasMark) {
        mark(QRectF(left, rect.top(), right - left, rect.height()));
    }
    if (cell.items.isEmpty() && in.moveId) {
        ConnectorItem item;
        item.control = ConnectorControl::moveMarker;
        item.rect = rect;
        cell.items.push_back(item);
    }
    return cell;
}

void paintHoverIconButton(QPainter &painter, const QRectF &rect, char32_t icon, int size,
                          std::optional<QColor> colour, bool enabled, qreal hoverLevel,
                          const DiffLineColours &colours)
{
    // Without a colour of its own the button uses the orange accent, and only as far as the
    // pointer has faded it in.
    const QColor tint = colour.value_or(QColor::fromRgba(accentOrange));
    // A given colour keeps the button highlighted; otherwise the pointer fades it in.
    const qreal level = colour ? 1.0 : std::clamp(hoverLevel, 0.0, 1.0);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (level > 0) {
        painter.setPen(QPen(withAlpha(tint, 0.5 * level), 1));
        painter.setBrush(withAlpha(tint, 0.18 * level));
        // Half a pixel inwards on each side keeps the 1 pixel outline inside the rectangle.
        painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    }
    // Being disabled changes only the icon's colour; the box is still drawn at its level.
    const QColor iconColour =
        !enabled ? colours.faintText : mixColour(colours.mutedText, tint, level);
    // The icon is smaller than the nominal size and rounded to whole pixels: 18 gives 12.96 and is
    // drawn at 13, 15 gives 10.8 and is drawn at 11.
    paintIcon(painter, rect, icon, int(size * 0.72 + 0.5), iconColour);
    painter.restore();
}

void paintAnchorMark(QPainter &painter, const QRectF &rect, bool pending, bool anchored,
                     const DiffLineColours &colours)
{
    if (!pending && !anchored)
        return;
    painter.save();
    painter.setFont(elementFont(10, QFont::Bold));
    // A row that is both pending and anchored shows the pending colour.
    painter.setPen(pending ? QColor::fromRgba(accentOrange) : colours.movedStrong);
    painter.drawText(rect, Qt::AlignCenter, QStringLiteral("\u25c6"));
    painter.restore();
}

void paintConnectorCell(QPainter &painter, const ConnectorCellLayout &cell,
                        const DiffLineColours &colours, std::optional<int> hoveredItem)
{
    // For callers without a fade: the hovered item gets the full level and the others 0. An empty
    // hoveredItem equals no index.
    paintConnectorCell(painter, cell, colours,
                       [hoveredItem](int item) { return hoveredItem == item ? 1.0 : 0.0; });
}

void paintConnectorCell(QPainter &painter, const ConnectorCellLayout &cell,
                        const DiffLineColours &colours,
                        const std::function<qreal(int item)> &hoverLevel)
{
    const QRectF &r = cell.rect;
    // Background first, then the tint of the current change, then the two border lines, so the
    // tint does not colour the borders.
    painter.fillRect(r, colours.gutter);
    if (cell.inCurrentChange)
        painter.fillRect(r, withAlpha(QColor::fromRgba(accentOrange), 0.10));
    painter.fillRect(QRectF(r.left(), r.top(), 1, r.height()), colours.border);
    painter.fillRect(QRectF(r.left() + r.width() - 1, r.top(), 1, r.height()), colours.border);
    for (int i = 0; i < cell.items.size(); ++i) {
        const ConnectorItem &item = cell.items[i];
        switch (item.control) {
        case ConnectorControl::anchorMark:
            paintAnchorMark(painter, item.rect, cell.pendingAnchor, cell.anchored, colours);
            break;
        case ConnectorControl::moveMarker:
            painter.save();
            painter.setFont(elementFont(13, QFont::Bold));
            painter.setPen(colours.movedStrong);
            painter.drawText(item.rect, Qt::AlignCenter, QStringLiteral("\u21d5"));
            painter.restore();
            break;
        case ConnectorControl::collapse:
            // The collapse arrow has no hover box, though connectorItemAt() does find it.
            paintIcon(painter, item.rect, item.icon, item.size, colours.mutedText);
            break;
        default:
            // The copy buttons end up here; i is the index that connectorItemAt() returns for the
            // same layout.
            paintHoverIconButton(painter, item.rect, item.icon, item.size, item.colour,
                                 item.enabled, hoverLevel(i), colours);
            break;
        }
    }
}

QString foldLabelText(int hiddenRows)
{
    return l10n().linesUnchanged(hiddenRows);
}

void paintFoldLabel(QPainter &painter, const QRectF &rect, int hiddenRows, bool hovered,
                    const DiffLineColours &colours)
{
    painter.save();
    painter.fillRect(rect, hovered ? colours.raisedSurface : colours.gutter);
    QFont font = elementFont(11);
    font.setItalic(true);
    painter.setFont(font);
    painter.setPen(colours.faintText);
    painter.drawText(rect, Qt::AlignCenter, foldLabelText(hiddenRows));
    painter.restore();
}

// Tests the items in layout order and returns the first that reacts and contains the point. The
// index is valid for this layout only, as another state of the row can give other items.
std::optional<int> connectorItemAt(const ConnectorCellLayout &cell, const QPointF &point)
{
    for (int i = 0; i < cell.items.size(); ++i) {
        const ConnectorItem &item = cell.items[i];
        if ((item.isButton() || item.control == ConnectorControl::collapse) &&
            item.rect.contains(point))
            return i;
    }
    return std::nullopt;
}

} // namespace quorvane
