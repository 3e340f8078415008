#include "tests/support/diff_rows.h"
#include "tests/views/text/paint_support.h"
#include "views/text/moved_block_link_painter.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace quorvane;
using namespace quorvane::testing;

namespace {

DiffRow leftOnly(int line, std::optional<int> move, std::optional<int> block = std::nullopt)
{
    DiffRow row = diffRow(DiffStatus::moved, line, std::nullopt, QStringLiteral("l"));
    row.moveId = move;
    row.blockId = block;
    return row;
}

DiffRow rightOnly(int line, std::optional<int> move, std::optional<int> block = std::nullopt)
{
    DiffRow row = diffRow(DiffStatus::moved, std::nullopt, line, {}, QStringLiteral("r"));
    row.moveId = move;
    row.blockId = block;
    return row;
}

QList<DiffRow> sameRows(int count)
{
    QList<DiffRow> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back(sameRow(i + 1, i + 1));
    return rows;
}

// Row items for rows [from, to), and fold items where a region is collapsed.
void addRows(std::vector<DisplayItem> &items, int from, int to)
{
    for (int r = from; r < to; ++r)
        items.push_back({DisplayItem::Kind::row, r, -1});
}

std::vector<DisplayItem> allRows(int count)
{
    std::vector<DisplayItem> items;
    addRows(items, 0, count);
    return items;
}

MovedBlockLinkInput input(const QList<DiffRow> &rows, const std::vector<DisplayItem> &items,
                          double offset, std::optional<int> focused = std::nullopt,
                          int rowHeight = 20)
{
    MovedBlockLinkInput in;
    in.rows = &rows;
    in.items = &items;
    in.scrollOffset = offset;
    in.rowHeight = rowHeight;
    in.focusedRow = focused;
    in.movedStrong = QColor(0xe0, 0x90, 0x20);
    return in;
}

TEST(MovedBlockLinkPainterTest, BarsCoverOnlyTheVisibleRowsOfEachBlock)
{
    // Block 1 lies wholly in the collapsed fold over rows 3..9, block 2 partly.
    QList<DiffRow> rows = sameRows(20);
    for (int r = 4; r < 7; ++r)
        rows[r].blockId = 1;
    for (int r = 7; r < 13; ++r)
        rows[r].blockId = 2;
    std::vector<DisplayItem> items;
    addRows(items, 0, 3);
    items.push_back({DisplayItem::Kind::fold, -1, 0});
    addRows(items, 10, 20);

    const RowCentres centres = rowCentreMap(items, int(rows.size()), 20);
    EXPECT_EQ(centres[5], -1); // hidden in the fold
    EXPECT_EQ(centres[2], 50);
    EXPECT_EQ(centres[10], 3 * 20 + foldItemHeight + 10);

    const struct
    {
        double offset;
        double height;
        std::vector<std::pair<double, double>> bars; // block 2's only
    } cases[] = {
        {0, 400, {{84, 144}}}, // from its first to its last visible row
        {100, 30, {{0, 30}}},  // clamped to the column
        {144, 100, {}},        // scrolled past
    };
    for (const auto &c : cases) {
        std::vector<std::pair<double, double>> got;
        for (const BlockBar &bar : blockBars(input(rows, items, c.offset), centres, c.height)) {
            EXPECT_EQ(bar.blockId, 2);
            got.emplace_back(bar.top, bar.bottom);
        }
        EXPECT_EQ(got, c.bars) << c.offset;
    }
}

TEST(MovedBlockLinkPainterTest, LinkShowsWhileOneEndIsWithinARowOfTheColumn)
{
    // Row height 20 in a column 100 high; the link's ends are rows a and b.
    const struct
    {
        int a, b;
        double offset;
        std::optional<MoveLink> link;
    } cases[] = {
        {1, 150, 0, MoveLink{30, 3010}},       // the far end off screen
        {1, 150, 2000, MoveLink{-1970, 1010}}, // both ends off, on either side
        {1, 2, 69, MoveLink{-39, -19}},        // the lower end within a row above
        {1, 2, 71, std::nullopt},              // both more than a row above
        {5, 6, 0, MoveLink{110, 130}},         // the upper end within a row below
        {10, 11, 0, std::nullopt},             // both more than a row below
    };
    for (const auto &c : cases) {
        QList<DiffRow> rows = sameRows(200);
        rows[c.a] = leftOnly(c.a + 1, 4);
        rows[c.b] = rightOnly(c.b + 1, 4);
        const std::vector<DisplayItem> items = allRows(200);
        const RowCentres centres = rowCentreMap(items, int(rows.size()), 20);
        for (const int focus : {c.a, c.b}) {
            const std::optional<MoveLink> link =
                moveLink(input(rows, items, c.offset, focus), centres, 100);
            ASSERT_EQ(link.has_value(), c.link.has_value()) << c.a << " " << c.offset;
            if (link) {
                EXPECT_EQ(link->leftY, c.link->leftY);
                EXPECT_EQ(link->rightY, c.link->rightY);
            }
        }
    }
    // No focus, a focus past the rows, and a row without a move draw bars only.
    QList<DiffRow> rows = sameRows(4);
    rows[1] = leftOnly(2, 4);
    rows[2] = rightOnly(3, 4);
    const std::vector<DisplayItem> items = allRows(4);
    const RowCentres centres = rowCentreMap(items, int(rows.size()), 20);
    for (const std::optional<int> focus :
         {std::optional<int>(), std::optional<int>(4), std::optional<int>(0)})
        EXPECT_FALSE(moveLink(input(rows, items, 0, focus), centres, 100));
}

TEST(MovedBlockLinkPainterTest, MovedDeclarationIsLinkedFromTheMiddleOfEachSide)
{
    // Block 3 (rows 2..4) moved to block 4 (rows 10..14); its middle row
    // carries no move of its own but belongs to the declaration.
    QList<DiffRow> rows = sameRows(16);
    for (int r = 2; r < 5; ++r)
        rows[r] = leftOnly(r + 1, r == 3 ? std::nullopt : std::optional<int>(9), 3);
    for (int r = 10; r < 15; ++r)
        rows[r] = rightOnly(r + 1, 9, 4);
    const std::vector<DisplayItem> items = allRows(16);
    const RowCentres centres = rowCentreMap(items, int(rows.size()), 20);
    for (const int focus : {2, 4, 10, 14}) {
        const std::optional<MoveLink> link = moveLink(input(rows, items, 10, focus), centres, 400);
        ASSERT_TRUE(link) << focus;
        EXPECT_EQ(link->leftY, 70 - 10) << focus;
        EXPECT_EQ(link->rightY, 250 - 10) << focus;
    }
    // Without its counterpart block there is nothing to join.
    for (int r = 10; r < 15; ++r)
        rows[r].moveId.reset();
    EXPECT_FALSE(moveLink(input(rows, items, 0, 2), centres, 400));
}

TEST(MovedBlockLinkPainterTest, BothEndsAndBarsPaintInBothThemes)
{
    // Row height 21: the centres fall on pixel middles.
    QList<DiffRow> rows = sameRows(6);
    rows[1] = leftOnly(2, 1);
    rows[3] = rightOnly(4, 1);
    rows[4].blockId = 2;
    rows[5].blockId = 2;
    const std::vector<DisplayItem> items = allRows(6);
    for (const bool dark : {false, true}) {
        const DiffLineColours c = themeColours(dark);
        QImage image(60, 120, QImage::Format_ARGB32);
        image.fill(c.surface);
        MovedBlockLinkInput in = input(rows, items, 0, 1, 21);
        in.movedStrong = c.movedStrong;
        {
            QPainter painter(&image);
            paintMovedBlockLinks(painter, in, image.size());
        }
        const QColor link = blend(c.movedStrong, 0.75, c.surface);
        const auto near = [&](int x, int y, const QColor &colour) {
            return distance(image.pixelColor(x, y), colour) <= 8;
        };
        // The stroke's densest pixel within two pixels of y; antialiasing
        // spreads the 1.5 px line over two rows.
        const auto stroke = [&](int x, int y) {
            QColor best = c.surface;
            for (int dy = -2; dy <= 2; ++dy) {
                if (distance(image.pixelColor(x, y + dy), c.surface) > distance(best, c.surface))
                    best = image.pixelColor(x, y + dy);
            }
            return distance(best, link) <= 40;
        };
        EXPECT_TRUE(stroke(4, 31)) << dark;  // left end at row 1's centre
        EXPECT_TRUE(stroke(55, 73)) << dark; // right end at row 3's centre
        EXPECT_TRUE(near(4, 73, c.surface)) << dark;
        EXPECT_TRUE(near(55, 31, c.surface)) << dark;

        // Block 2 spans from row 4's top to the column's bottom, on both edges.
        const QColor bar = blend(blockColour(2), 0.3, c.surface);
        for (const int x : {0, 1, 58, 59})
            EXPECT_TRUE(near(x, 100, bar)) << dark << " " << x;
        EXPECT_TRUE(near(2, 100, c.surface)) << dark;
        EXPECT_TRUE(near(1, 80, c.surface)) << dark;
        EXPECT_TRUE(near(1, 119, bar)) << dark;
    }
}

} // namespace
