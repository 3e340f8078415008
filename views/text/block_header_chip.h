#pragma once

#include "views/text/diff_line.h"

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace quorvane {

// The header chip of a structural block: its texts and colours, taken from
// the header row alone.
struct BlockHeaderChip
{
    QString tag;    // the entity kind's tag in upper case, empty without a kind
    QString name;   // empty without a name
    QString rules;  // "≡ " and the rule labels, empty without labels
    QString status; // the status label, with " ↕" on a moved block
    QColor statusColour;
    QColor block;
    bool pinned = false;
};

BlockHeaderChip blockHeaderChip(const DiffRow &header, const DiffLineColours &colours, bool pinned);
// The chip's box when its right edge is at right and its top at top.
QRectF blockHeaderChipRect(const BlockHeaderChip &chip, double right, double top);
// Paints the chip into rect; the rule labels are cut to the room that is left.
// Returns the rule text as painted.
QString paintBlockHeaderChip(QPainter &painter, const BlockHeaderChip &chip, const QRectF &rect,
                             const DiffLineColours &colours);

} // namespace quorvane
