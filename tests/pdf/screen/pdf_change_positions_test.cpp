// Where the change navigation stops and what the panes box.

#include "pdf/screen/pdf_change_positions.h"

#include <gtest/gtest.h>

using namespace quorvane;

namespace {

// Feeds hand-made change blocks to the two functions behind change navigation and checks the stops
// and the boxes they return. Blocks here hold little more than items with a page and a rectangle,
// so a failing case points at the page or flag rules and not at the comparison.
PdfTextItem itemOn(int page, double left = 10, double top = 20)
{
    PdfTextItem item;
    item.pageIndex = page;
    item.text = QStringLiteral("w");
    item.bounds = {left, top, left + 30, top + 12};
    return item;
}

PdfChangeBlock block(QList<int> leftPages, QList<int> rightPages)
{
    PdfChangeBlock out;
    for (int page : leftPages)
        out.leftItems.append(itemOn(page));
    for (int page : rightPages)
        out.rightItems.append(itemOn(page));
    return out;
}

TEST(PdfChangePositions, OnePerStartingPairSortedByTheLeftPage)
{
    struct Case
    {
        const char *name;
        QList<PdfChangeBlock> blocks;
        QList<PdfChangePosition> positions;
    };
    // In "same pair once" both blocks start at pages 1 and 1, so one stop remains. In "sorted,
    // stable" the two blocks with left page 0 keep their order, {0, 2} before {0, 0}: the right
    // page takes no part in the sort.
    const Case cases[] = {
        {"none", {}, {}},
        {"pages of the first items", {block({2, 3}, {4})}, {{2, 4}}},
        // Added text puts the left pane at the page of the right text.
        {"right only", {block({}, {5})}, {{5, 5}}},
        {"left only", {block({1}, {})}, {{1, 1}}},
        {"no items", {block({}, {})}, {}},
        {"same pair once", {block({1}, {1}), block({1, 2}, {1})}, {{1, 1}}},
        {"sorted, stable",
         {block({3}, {3}), block({0}, {2}), block({0}, {0})},
         {{0, 2}, {0, 0}, {3, 3}}},
        {"clamped", {block({2000000}, {7})}, {{999999, 7}}},
    };
    for (const Case &c : cases) {
        PdfCompareResult result;
        result.blocks = c.blocks;
        EXPECT_EQ(pdfChangePositions(result), c.positions) << c.name;
    }
}

TEST(PdfChangePositions, HighlightsFollowTheFlagsOnly)
{
    PdfCompareResult result;
    PdfChangeBlock changed = block({0, 0, 1}, {0});
    changed.status = DiffStatus::added;
    changed.leftItems[1] = itemOn(0, 100, 40);
    // The second left item is unchanged; the third lies past the flags.
    changed.leftHighlight = {true, false};
    changed.rightHighlight = {true};
    // The second block has no flags at all, yet its item on page 3 is boxed: a missing flag counts
    // as changed.
    result.blocks = {changed, block({}, {3})};
    const PdfHighlights boxes = pdfHighlights(result);
    // Bounds from (10, 20) to (40, 32) give width 30 and height 12. The item at (100, 40) is
    // absent because its flag is false.
    EXPECT_EQ(boxes.left.value(0), (QList<QRectF>{QRectF(10, 20, 30, 12)}));
    EXPECT_EQ(boxes.left.value(1).size(), 1);
    EXPECT_EQ(boxes.right.value(0).size(), 1);
    EXPECT_EQ(boxes.right.value(3), (QList<QRectF>{QRectF(10, 20, 30, 12)}));
    EXPECT_FALSE(boxes.left.contains(3));
}

} // namespace
