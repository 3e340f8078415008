/*
 * Checks the chip on a block header row, first as data and then as pixels. One test walks tables
 * of kinds and statuses and compares the tag, status text and status colour that blockHeaderChip
 * derives from a row. The other follows a single row through blockHeaderChip, blockHeaderChipRect
 * and paintBlockHeaderChip, where each result feeds the next call. Both draw on the same two
 * helpers for the palette and the row.
 */
#include "views/text/block_header_chip.h"
#include "views/text/diff_view_colours.h"

#include <QImage>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

using namespace quorvane;

namespace {

DiffLineColours lightColours()
{
    // The widget lives only for this call. The colours are returned by value, so the tests keep
    // them after it is gone.
    QWidget widget;
    return diffViewColours(&widget);
}

DiffRow header(std::optional<EntityKind> kind, DiffStatus status)
{
    // Name and rule labels stay at their defaults, so a row built without a kind yields a chip
    // with nothing but its status.
    DiffRow row;
    row.isHeader = true;
    row.blockId = 1;
    row.entityKind = kind;
    row.status = status;
    return row;
}

TEST(BlockHeaderChipTest, EveryKindAndStatusHasItsTagLabelAndColour)
{
    const DiffLineColours c = lightColours();
    const struct
    {
        EntityKind kind;
        const char *tag;
    } kinds[] = {{EntityKind::function, "FN"},    {EntityKind::class_, "CLASS"},
                 {EntityKind::enum_, "ENUM"},     {EntityKind::import, "IMPORT"},
                 {EntityKind::variable, "VAR"},   {EntityKind::constant, "CONST"},
                 {EntityKind::typeAlias, "TYPE"}, {EntityKind::annotation, "DECORATOR"},
                 {EntityKind::other, "ENTITY"}};
    for (const auto &k : kinds)
        EXPECT_EQ(blockHeaderChip(header(k.kind, DiffStatus::same), c, false).tag,
                  QLatin1String(k.tag));

    const struct
    {
        DiffStatus status;
        const char *label;
        QColor colour;
    } statuses[] = {{DiffStatus::same, "SAME", c.faintText},
                    {DiffStatus::added, "RIGHT ONLY", c.addedText},
                    {DiffStatus::removed, "LEFT ONLY", c.removedText},
                    {DiffStatus::modified, "MODIFIED", c.modifiedText},
                    {DiffStatus::moved, "MOVED \u2195", c.movedText}};
    for (const auto &s : statuses) {
        const BlockHeaderChip chip = blockHeaderChip(header(std::nullopt, s.status), c, false);
        EXPECT_EQ(chip.status, QString::fromUtf8(s.label));
        EXPECT_EQ(chip.statusColour, s.colour) << s.label;
        // Without kind, name and labels the status stands alone.
        EXPECT_TRUE(chip.tag.isEmpty() && chip.name.isEmpty() && chip.rules.isEmpty());
    }
    // If these two colours were equal, the table above could not tell an added chip from a
    // modified one.
    EXPECT_NE(c.addedText, c.modifiedText);
}

TEST(BlockHeaderChipTest, RuleLabelsAreJoinedAndCutToTheChip)
{
    const DiffLineColours c = lightColours();
    DiffRow row = header(EntityKind::function, DiffStatus::modified);
    row.entityName = QStringLiteral("parse");
    row.ruleLabels = QStringList{"ignore comments", "ignore order"};
    BlockHeaderChip chip = blockHeaderChip(row, c, false);
    EXPECT_EQ(chip.rules, QStringLiteral("\u2261 ignore comments, ignore order"));

    QImage image(600, 40, QImage::Format_ARGB32);
    image.fill(c.surface);
    QPainter painter(&image);
    QRectF rect = blockHeaderChipRect(chip, 590, 10);
    // Staying under 380 means the two labels fit, which is why painting returns the whole rules
    // text unchanged.
    EXPECT_LT(rect.width(), 380);
    EXPECT_EQ(paintBlockHeaderChip(painter, chip, rect, c), chip.rules);

    QStringList many;
    // Thirty labels, "rule 0" to "rule 29", are far too wide together. The width then stops at
    // exactly 380 and painting has to shorten the text.
    for (int i = 0; i < 30; ++i)
        many << QStringLiteral("rule %1").arg(i);
    row.ruleLabels = many;
    chip = blockHeaderChip(row, c, false);
    rect = blockHeaderChipRect(chip, 590, 10);
    EXPECT_EQ(rect.width(), 380);
    const QString painted = paintBlockHeaderChip(painter, chip, rect, c);
    EXPECT_TRUE(painted.endsWith(QChar(0x2026))) << painted.toStdString();
    EXPECT_TRUE(painted.startsWith(QStringLiteral("\u2261 rule 0")));
    // The border takes 45 % of the block colour over the surface.
    painter.end();
    // Samples the middle of the top edge, once the painter has ended. The surface is converted
    // with toRgb because QColor comparison also looks at the colour model.
    const QColor edge = image.pixelColor(int(rect.center().x()), int(rect.top()));
    EXPECT_NE(edge, c.surface.toRgb());
}

} // namespace
