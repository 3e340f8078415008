/*
 * Tests DiffViewModel without a widget: rows go in through setRows, and fold regions, display
 * items, geometry, change runs, counts and copied text are read back. Most rows come from a
 * pattern with one letter per row. Row and item indexes agree only while nothing is collapsed,
 * because a collapsed region replaces its hidden rows with a single fold item. The copy tests
 * first fill a line buffer for each side with ensureBuffers; a copy returns the new target text
 * and leaves the buffers as they were.
 */
#include "tests/support/diff_rows.h"
#include "tests/views/text/test_support.h"
#include "views/text/diff_view_model.h"

#include <gtest/gtest.h>

using namespace quorvane;
using quorvane::testing::diffRow;
using quorvane::testing::sameRow;

namespace {

// A header has neither line numbers nor text. Its status stays at the default, so a test that
// needs a changed header sets it afterwards.
DiffRow header()
{
    DiffRow row;
    row.isHeader = true;
    row.blockId = 1;
    return row;
}

// Rows from a pattern: 's' same, 'm' modified, 'a' added, 'r' removed, 'h' header.
QList<DiffRow> rowsFrom(const char *pattern)
{
    QList<DiffRow> rows;
    int l = 0, r = 0;
    for (const char *p = pattern; *p; ++p) {
        switch (*p) {
        case 's':
            rows.push_back(sameRow(++l, ++r));
            break;
        case 'm':
            ++l, ++r, rows.push_back(diffRow(DiffStatus::modified, l, r, "a", "b"));
            break;
        case 'a':
            rows.push_back(diffRow(DiffStatus::added, std::nullopt, ++r, {}, "n"));
            break;
        case 'r':
            rows.push_back(diffRow(DiffStatus::removed, ++l, std::nullopt, "o"));
            break;
        case 'h':
            rows.push_back(header());
            break;
        }
    }
    return rows;
}

std::string repeat(char c, int n)
{
    return std::string(size_t(n), c);
}

} // namespace

// Regions are expected as start and exclusive end: "m" and seven unchanged rows give {1, 8}, rows
// 1 to 7.
struct FoldCase
{
    std::string pattern;
    std::vector<std::pair<int, int>> regions;
};

TEST(FoldRegions, OnlyRunsOfSevenOrMoreUnchangedRowsFold)
{
    // A header ends a run, so four unchanged rows on each side of one do not add up to eight,
    // while runs of 7 and 8 around it give two separate regions.
    const std::vector<FoldCase> cases = {
        {"m" + repeat('s', 6) + "m", {}},
        {"m" + repeat('s', 7) + "m", {{1, 8}}},
        {repeat('s', 100) + "m", {{0, 100}}},
        {repeat('s', 4) + "h" + repeat('s', 4), {}},
        {repeat('s', 7) + "h" + repeat('s', 8), {{0, 7}, {8, 16}}},
        {repeat('s', 10), {{0, 10}}},
        {"", {}},
    };
    for (const FoldCase &c : cases) {
        const std::vector<FoldRegion> regions =
            buildFoldRegions(rowsFrom(c.pattern.c_str()), {}, false);
        std::vector<std::pair<int, int>> got;
        for (const FoldRegion &region : regions)
            got.emplace_back(region.start, region.end);
        EXPECT_EQ(got, c.regions) << c.pattern;
    }
}

TEST(FoldRegions, CollapsedRegionKeepsThreeContextRowsOnEachSide)
{
    DiffViewModel model;
    model.setRows(makeRowList(rowsFrom((repeat('s', 100) + "m").c_str())), 13, false);
    ASSERT_EQ(model.foldRegions().size(), 1u);
    EXPECT_FALSE(model.allFoldsCollapsed());
    EXPECT_EQ(model.displayItems().size(), 101u);

    model.toggleAllFolds();
    EXPECT_TRUE(model.allFoldsCollapsed());
    const std::vector<DisplayItem> &items = model.displayItems();
    ASSERT_EQ(items.size(), 8u); // 3 rows, fold, 3 rows, the change
    EXPECT_EQ(items[2].row, 2);
    EXPECT_TRUE(items[3].isFold());
    // 100 rows less 3 of context at each end: rows 3 to 96 are hidden.
    EXPECT_EQ(model.foldRegions()[0].hiddenCount(), 94);
    EXPECT_EQ(items[4].row, 97);
    EXPECT_EQ(items[7].row, 100);
    // Heights: rows 20 pixels at size 13, the fold item 24.
    EXPECT_EQ(model.geometry().itemTop(4), 3 * 20 + 24);
    EXPECT_EQ(model.geometry().totalHeight(), 7 * 20 + 24);
    // A hidden row has no item of its own.
    EXPECT_EQ(model.geometry().itemOfRow(50), -1);
    // Only hidden rows answer with their region. Rows 2 and 97 lie within its range but are shown
    // as context, so they give nothing.
    EXPECT_EQ(model.regionOfRow(3), 0);
    EXPECT_EQ(model.regionOfRow(2), std::nullopt);
    EXPECT_EQ(model.regionOfRow(97), std::nullopt);

    // The result tells whether a region was opened; the second call finds row 50 already visible
    // and returns false.
    EXPECT_TRUE(model.expandRegionsHiding(50));
    EXPECT_EQ(model.displayItems().size(), 101u);
    EXPECT_FALSE(model.expandRegionsHiding(50));
}

TEST(FoldRegions, CollapsedFlagCarriesOverShiftsOfAtMostFiveRows)
{
    for (int shift : {5, 6}) {
        DiffViewModel model;
        model.setRows(makeRowList(rowsFrom(("m" + repeat('s', 20) + "m").c_str())), 13, false);
        model.toggleAllFolds();
        // The extra changed rows move the region's start from 1 to 6 or 7, one case on each side
        // of the limit.
        const std::string shifted = repeat('m', 1 + shift) + repeat('s', 20) + "m";
        model.setRows(makeRowList(rowsFrom(shifted.c_str())), 13, true);
        ASSERT_EQ(model.foldRegions().size(), 1u);
        EXPECT_EQ(model.foldRegions()[0].collapsed, shift <= 5) << shift;
    }
    // A new comparison (no kept view) always starts expanded.
    DiffViewModel model;
    model.setRows(makeRowList(rowsFrom(("m" + repeat('s', 20)).c_str())), 13, false);
    model.toggleAllFolds();
    model.setRows(makeRowList(rowsFrom(("m" + repeat('s', 20)).c_str())), 13, false);
    EXPECT_FALSE(model.foldRegions()[0].collapsed);
}

TEST(DiffViewModel, CountsRunsAndWidths)
{
    DiffViewModel model;
    QList<DiffRow> rows = rowsFrom("hsssshssmarsms");
    rows.push_back(diffRow(DiffStatus::moved, 9, std::nullopt, "moved"));
    rows.push_back(header());
    rows.push_back(diffRow(DiffStatus::added, std::nullopt, 20, {}, QString(100, 'w')));
    model.setRows(makeRowList(rows), 13, false);
    EXPECT_EQ(model.stats(), (DiffStats{2, 1, 2, 1, 8}));
    // 17 rows less the 3 headers, which are not counted.
    EXPECT_EQ(model.stats().total(), 14);
    EXPECT_TRUE(model.hasHeaderRows());
    // m a r | m | moved | header | added: a header splits runs like a same row.
    EXPECT_EQ(model.changeRunStarts(), (std::vector<int>{8, 12, 14, 16}));
    EXPECT_EQ(model.runOfRow(10), 8);
    // The end is exclusive: the run holds rows 8 to 10, and the unchanged row 11 belongs to none.
    EXPECT_EQ(model.runEnd(8), 11);
    EXPECT_EQ(model.runOfRow(11), std::nullopt);
    // The widest line on the right has 100 characters: 100 * 7.8 = 780 at size 13, plus a fixed
    // 66, makes 846.
    EXPECT_DOUBLE_EQ(model.rightContentWidth(), 100 * 7.8 + 66);

    DiffViewModel empty;
    empty.setRows(makeRowList({}), 13, false);
    EXPECT_EQ(empty.stats().total(), 0);
    EXPECT_TRUE(empty.changeRunStarts().empty());
    // With no regions at all, the folds count as collapsed.
    EXPECT_TRUE(empty.allFoldsCollapsed());
}

TEST(DiffViewModel, CopyRulesBuildTheTargetText)
{
    // left:  a b c   e
    // right: a B   d e
    QList<DiffRow> rows = {
        sameRow(1, 1, "a"),
        diffRow(DiffStatus::modified, 2, 2, "b", "B"),
        diffRow(DiffStatus::removed, 3, std::nullopt, "c"),
        diffRow(DiffStatus::added, std::nullopt, 3, {}, "d"),
        sameRow(4, 4, "e"),
    };
    DiffViewModel model;
    model.setRows(makeRowList(rows), 13, false);
    model.ensureBuffers();
    // A buffer skips rows without a line on its side, so its indexes are line numbers less one,
    // not row indexes.
    EXPECT_EQ(model.buffer(Side::left), QStringList({"a", "b", "c", "e"}));
    EXPECT_EQ(model.buffer(Side::right), QStringList({"a", "B", "d", "e"}));

    // Two changed declarations, each under its (changed) header; the first
    // also holds a line moved away on the left.
    // left:  f mv g
    // right: F    G
    DiffRow changedHeader = header();
    changedHeader.status = DiffStatus::modified;
    QList<DiffRow> structural = {
        changedHeader,
        diffRow(DiffStatus::modified, 1, 1, "f", "F"),
        diffRow(DiffStatus::moved, 2, std::nullopt, "mv"),
        changedHeader,
        diffRow(DiffStatus::modified, 3, 2, "g", "G"),
    };
    structural[2].moveId = 1;
    DiffViewModel blocks;
    blocks.setRows(makeRowList(structural), 13, false);
    blocks.ensureBuffers();

    // The side passed in is the source, and the result is the whole text of the other side.
    // Copying row 3 from the left, where it has no line, removes "d" from the right; copying it
    // from the right inserts "d" between "c" and "e" on the left.
    struct Case
    {
        const char *name;
        QStringList got;
        QStringList expected;
    };
    // A block copy replaces the whole run around the given row, so rows 1 and 3 give the same
    // text: "b", "c" in place of "B", "d". In the second model the run stops at the next header,
    // so "f", "mv" replace "F" while "G" stays. In a selection, header rows add no line.
    const Case cases[] = {
        {"added row left to right drops it", model.copyRowLines(Side::left, 3), {"a", "B", "e"}},
        {"added row right to left inserts it",
         model.copyRowLines(Side::right, 3),
         {"a", "b", "c", "d", "e"}},
        {"modified row", model.copyRowLines(Side::left, 1), {"a", "b", "d", "e"}},
        {"block to the right", model.copyBlockLines(Side::left, 1), {"a", "b", "c", "e"}},
        {"block to the left", model.copyBlockLines(Side::right, 1), {"a", "B", "d", "e"}},
        {"block from a row inside the run",
         model.copyBlockLines(Side::left, 3),
         {"a", "b", "c", "e"}},
        {"block up to the next header to the right",
         blocks.copyBlockLines(Side::left, 1),
         {"f", "mv", "G"}},
        {"block up to the next header to the left",
         blocks.copyBlockLines(Side::right, 1),
         {"F", "g"}},
        {"last block to the right", blocks.copyBlockLines(Side::left, 4), {"F", "g"}},
        {"moved row to the right inserts it", blocks.copyRowLines(Side::left, 2), {"F", "mv", "G"}},
        {"moved row to the left, without a line there, removes it",
         blocks.copyRowLines(Side::right, 2),
         {"f", "g"}},
        {"a header row copies nothing", blocks.copyRowLines(Side::left, 0), {"F", "G"}},
        {"selection over a header row to the right",
         blocks.copySelectionLines(Side::left, 2, 4),
         {"F", "mv", "g"}},
        {"selection from a header row to the left",
         blocks.copySelectionLines(Side::right, 0, 2),
         {"F", "g"}},
        {"selection of rows 1-2 to the right",
         model.copySelectionLines(Side::left, 1, 2),
         {"a", "b", "c", "d", "e"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.got, c.expected) << c.name;

    // An edit in the buffer is what a copy takes.
    model.buffer(Side::left)[1] = QStringLiteral("b2");
    EXPECT_EQ(model.copyRowLines(Side::left, 1), QStringList({"a", "b2", "d", "e"}));
}

TEST(DiffViewModel, RowUnderPointerWalksRowAndFoldItems)
{
    // Rows 0 and 11 changed; rows 4 to 7 folded away. At font size 16 a row item is 23
    // pixels high, the fold item 24: items 0 1 2 3 [fold] 8 9 10 11.
    DiffViewModel model;
    model.setRows(makeRowList(rowsFrom(("m" + repeat('s', 10) + "m").c_str())), 16, false);
    model.setRowHeight(rowHeightFor(16));
    model.toggleAllFolds();
    // Twelve rows less the four hidden ones, plus the fold item.
    ASSERT_EQ(model.displayItems().size(), 9u);
    // y is measured from the top of the given row and may be negative. Below row 3 the fold covers
    // 23 to 47, so 46 still answers 3 and 47 answers 8. Going up from row 8 it covers -24 to 0, so
    // -24 answers 8 and -25 answers 3: over a fold, the walk keeps the row it came from. Past
    // either end it stops at the first or last row.
    struct Case
    {
        int row;
        double y;
        int expected;
    };
    const Case cases[] = {
        {0, 0, 0},    {0, 22.5, 0}, {0, 23, 1},    {0, 44, 1}, // 44 px lands on the next row
        {0, 46, 2},   {3, 23, 3},   {3, 46, 3},    {3, 47, 8}, {8, -1, 8},
        {8, -24, 8},  {8, -25, 3},  {1, -1, 0},    {0, -5, 0}, {2, -100, 0},
        {10, 23, 11}, {11, 23, 11}, {0, 5000, 11}, {5, 40, 5}, // a hidden row answers itself
    };
    for (const Case &c : cases)
        EXPECT_EQ(model.rowUnderPointer(c.row, c.y), c.expected) << c.row << " " << c.y;

    DiffViewModel empty;
    empty.setRows(makeRowList({}), 13, false);
    // Without items to walk over, the row passed in comes back.
    EXPECT_EQ(empty.rowUnderPointer(0, 40), 0);
}
