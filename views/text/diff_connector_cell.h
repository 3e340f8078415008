#pragma once

#include "views/text/diff_line.h"

#include <QRectF>
#include <QString>
#include <QVector>
#include <functional>
#include <optional>

class QPainter;

namespace quorvane {

// What the connector cell of one row is built from. The actions are flags: the
// body runs the action of the control that was tapped.
struct ConnectorCellInput
{
    std::optional<int> run;
    bool firstOfRun = false;
    bool actionsEnabled = false;
    bool leftEditable = true;
    bool rightEditable = true;
    bool copyLineShown = false;
    Side copyLineSource = Side::left;
    bool copyLineAction = false;
    bool copySelectionShown = false;
    Side copySelectionSource = Side::left;
    bool copySelectionAction = false;
    std::optional<int> moveId;
    bool anchored = false;
    bool pendingAnchor = false;
    bool removeAnchorAction = false;
    bool inCurrentChange = false;
    bool collapseAction = false;
};

enum class ConnectorControl {
    copyRunToLeft,
    copyRunToRight,
    copyLine,
    copySelection,
    collapse,
    anchorMark,
    moveMarker,
};

// One placed control of a cell. The buttons (the copy controls) carry an icon,
// a tooltip and an enabled state; the marks do not.
struct ConnectorItem
{
    ConnectorControl control = ConnectorControl::anchorMark;
    QRectF rect;
    char32_t icon = 0;
    QString tooltip;
    std::optional<QColor> colour;
    int size = 0;
    bool enabled = false;

    bool isButton() const
    {
        return control == ConnectorControl::copyRunToLeft ||
               control == ConnectorControl::copyRunToRight ||
               control == ConnectorControl::copyLine || control == ConnectorControl::copySelection;
    }
};

struct ConnectorCellLayout
{
    QRectF rect;
    QVector<ConnectorItem> items;
    bool inCurrentChange = false;
    bool anchored = false;
    bool pendingAnchor = false;
    bool removeAnchorAction = false;
};

ConnectorCellLayout layoutConnectorCell(const ConnectorCellInput &input, const QRectF &rect);
// hoverLevel: how far the hover look of an item has faded in (0..1).
void paintConnectorCell(QPainter &painter, const ConnectorCellLayout &cell,
                        const DiffLineColours &colours,
                        const std::function<qreal(int item)> &hoverLevel);
// hoveredItem: index of the item under the pointer, shown fully hovered.
void paintConnectorCell(QPainter &painter, const ConnectorCellLayout &cell,
                        const DiffLineColours &colours, std::optional<int> hoveredItem);
// The item under point that reacts to it: a button, or the collapse control.
std::optional<int> connectorItemAt(const ConnectorCellLayout &cell, const QPointF &point);

// A button with a hover highlight: enabled when it has an action, highlighted
// while hovered or when given a colour (the accent without one). hoverLevel runs
// from 0 (pointer away) to 1 (pointer over it) while the look fades.
inline constexpr int hoverIconButtonFadeMs = 80;
void paintHoverIconButton(QPainter &painter, const QRectF &rect, char32_t icon, int size,
                          std::optional<QColor> colour, bool enabled, qreal hoverLevel,
                          const DiffLineColours &colours);
// The diamond of an anchored row: accent while pending, moved colour when made.
void paintAnchorMark(QPainter &painter, const QRectF &rect, bool pending, bool anchored,
                     const DiffLineColours &colours);

// The label of a collapsed fold: the number of hidden rows, raised while hovered.
QString foldLabelText(int hiddenRows);
void paintFoldLabel(QPainter &painter, const QRectF &rect, int hiddenRows, bool hovered,
                    const DiffLineColours &colours);

} // namespace quorvane
