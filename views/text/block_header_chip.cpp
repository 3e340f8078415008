/*
 * Builds, measures and paints the small label that heads a block in the diff: a kind tag, a name,
 * rule labels and a status. blockHeaderChip turns a row into texts and colours,
 * blockHeaderChipRect finds the space they need, and paintBlockHeaderChip draws them into that
 * rectangle. Measuring and painting share the same fonts and gaps, so a change to one must be made
 * in the other, or texts are cut or overlap.
 */
#include "views/text/block_header_chip.h"

#include "app/ui/plain_text_button.h"
#include "l10n/app_localizations.h"
#include "views/text/diff_display_list.h"

#include <QFontMetricsF>
#include <QPainter>

namespace quorvane {

namespace {

QString statusLabel(DiffStatus status)
{
    const AppLocalizations &l10n = AppLocalizations::current();
    switch (status) {
    case DiffStatus::added:
        return l10n.statusLabelAdded();
    case DiffStatus::removed:
        return l10n.statusLabelRemoved();
    case DiffStatus::modified:
        return l10n.statusLabelModified();
    case DiffStatus::moved:
        return l10n.statusLabelMoved();
    case DiffStatus::same:
        break;
    }
    return l10n.statusLabelSame();
}
// Upper limit of the chip's width; past it the parts have to share the space while painting.
constexpr double maxWidth = 380;
constexpr double padding = 7;
constexpr double tagPadding = 5;

QFont tagFont()
{
    return elementFont(9, QFont::Bold, 0.4);
}
QFont nameFont()
{
    return elementFont(11, QFont::DemiBold);
}
QFont rulesFont()
{
    QFont font = elementFont(10);
    font.setItalic(true);
    return font;
}

// Changes only the family, so the size, weight and slant of the given font remain.
QFont mono(QFont font)
{
    font.setFamily(QStringLiteral("Courier New"));
    return font;
}

QString kindTag(EntityKind kind)
{
    switch (kind) {
    case EntityKind::function:
        return QStringLiteral("fn");
    case EntityKind::class_:
        return QStringLiteral("class");
    case EntityKind::enum_:
        return QStringLiteral("enum");
    case EntityKind::import:
        return QStringLiteral("import");
    case EntityKind::variable:
        return QStringLiteral("var");
    case EntityKind::constant:
        return QStringLiteral("const");
    case EntityKind::typeAlias:
        return QStringLiteral("type");
    case EntityKind::annotation:
        return QStringLiteral("decorator");
    case EntityKind::other:
        break;
    }
    return QStringLiteral("entity");
}

// Each width includes the gap before its part, and the tag's its inner padding, so their plain sum
// is the content width. An absent part counts 0, gap included.
struct Widths
{
    double tag = 0, name = 0, rules = 0, status = 0;
};

// A tag text 20 wide gives 20 + 2 * 5 = 30, and a name 60 wide gives 5 + 60 = 65. The status is
// measured without a check and so always brings its gap of 8.
Widths measure(const BlockHeaderChip &chip)
{
    Widths w;
    if (!chip.tag.isEmpty())
        w.tag = QFontMetricsF(mono(tagFont())).horizontalAdvance(chip.tag) + 2 * tagPadding;
    if (!chip.name.isEmpty())
        w.name = 5 + QFontMetricsF(mono(nameFont())).horizontalAdvance(chip.name);
    if (!chip.rules.isEmpty())
        w.rules = 6 + QFontMetricsF(mono(rulesFont())).horizontalAdvance(chip.rules);
    w.status = 8 + QFontMetricsF(mono(tagFont())).horizontalAdvance(chip.status);
    return w;
}

} // namespace

BlockHeaderChip blockHeaderChip(const DiffRow &header, const DiffLineColours &colours, bool pinned)
{
    BlockHeaderChip chip;
    if (header.entityKind)
        chip.tag = kindTag(*header.entityKind).toUpper();
    // A row without a name gives an empty text, which measuring and painting both skip.
    chip.name = header.entityName.value_or(QString());
    if (header.ruleLabels && !header.ruleLabels->isEmpty())
        chip.rules = QStringLiteral("\u2261 ") + header.ruleLabels->join(QStringLiteral(", "));
    // The arrow becomes part of the status text, so it is measured and drawn with it.
    chip.status = statusLabel(header.status) +
                  (header.status == DiffStatus::moved ? QStringLiteral(" \u2195") : QString());
    switch (header.status) {
    case DiffStatus::same:
        chip.statusColour = colours.faintText;
        break;
    case DiffStatus::added:
        chip.statusColour = colours.addedText;
        break;
    case DiffStatus::removed:
        chip.statusColour = colours.removedText;
        break;
    case DiffStatus::modified:
        chip.statusColour = colours.modifiedText;
        break;
    case DiffStatus::moved:
        chip.statusColour = colours.movedText;
        break;
    }
    // Rows without a block id share the colour of block 0.
    chip.block = blockColour(header.blockId.value_or(0));
    chip.pinned = pinned;
    return chip;
}

// The chip grows leftwards from its right edge. With a tag of 30, a name of 65, no rules and a
// status of 48, the width is 14 + 143 = 157, so a right edge of 800 puts the left one at 643.
QRectF blockHeaderChipRect(const BlockHeaderChip &chip, double right, double top)
{
    const Widths w = measure(chip);
    const double width = std::min(maxWidth, 2 * padding + w.tag + w.name + w.rules + w.status);
    return QRectF(right - width, top, width, blockHeaderHeight);
}

// Returns the rule labels as drawn, possibly shortened, or an empty text when the chip has none.
QString paintBlockHeaderChip(QPainter &painter, const BlockHeaderChip &chip, const QRectF &rect,
                             const DiffLineColours &colours)
{
    const Widths w = measure(chip);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn first and one pixel lower, so the shadow shows mainly along the bottom edge.
    if (chip.pinned)
        painter.fillRect(rect.translated(0, 1), withAlpha(Qt::black, 0.18));
    painter.setPen(QPen(withAlpha(chip.block, 0.45), 1));
    painter.setBrush(withAlpha(colours.surface, 0.94));
    // The half-pixel inset centres the one-pixel outline on whole pixels and keeps it inside the
    // rectangle.
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    double x = rect.left() + padding;
    const double top = rect.top();
    const double h = rect.height();
    // The status keeps its place at the right end; the rule labels, the name and then the
    // tag give way.
    const double statusLeft = rect.right() - padding - (w.status - 8);
    // The tag is drawn whole or not at all; when it is left out, x stays put and the name takes
    // its place. In the example of 157, the status starts at 800 - 7 - 40 = 753, so the tag may
    // reach 745 and ends at 680.
    if (!chip.tag.isEmpty() && x + w.tag <= statusLeft - 8) {
        const QRectF box(x, top + 2, w.tag, h - 4);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(chip.block, 0.40));
        painter.drawRoundedRect(box, 3, 3);
        painter.setPen(colours.foreground);
        painter.setFont(mono(tagFont()));
        painter.drawText(box, Qt::AlignCenter, chip.tag);
        x = box.right();
    }
    if (!chip.name.isEmpty()) {
        const QFontMetricsF metrics(mono(nameFont()));
        // Continuing that example, 745 - 680 - 5 leaves 60, just the width of the name. The lower
        // bound of 0 avoids a negative width when nothing is left.
        const double room = std::max(0.0, statusLeft - 8 - x - 5);
        painter.setPen(colours.foreground);
        painter.setFont(mono(nameFont()));
        painter.drawText(QRectF(x + 5, top, room, h), Qt::AlignVCenter | Qt::AlignLeft,
                         metrics.elidedText(chip.name, Qt::ElideRight, room));
        // A shortened name takes less than its measured width, so x is held at the limit before
        // the status; the rule labels then get a room of 0.
        x = std::min(x + w.name, statusLeft - 8);
    }
    QString rules;
    if (!chip.rules.isEmpty()) {
        const QFontMetricsF metrics(mono(rulesFont()));
        const double room = std::max(0.0, statusLeft - 8 - x - 6);
        rules = metrics.elidedText(chip.rules, Qt::ElideRight, room);
        painter.setPen(colours.faintText);
        painter.setFont(mono(rulesFont()));
        painter.drawText(QRectF(x + 6, top, room, h), Qt::AlignVCenter | Qt::AlignLeft, rules);
    }
    // Drawn without shortening, since its full width was set aside before the other parts were
    // placed.
    painter.setPen(chip.statusColour);
    painter.setFont(mono(tagFont()));
    painter.drawText(QRectF(statusLeft, top, rect.right() - padding - statusLeft, h),
                     Qt::AlignVCenter | Qt::AlignLeft, chip.status);
    painter.restore();
    return rules;
}

} // namespace quorvane
