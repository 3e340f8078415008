// Synchronised scrolling without widgets: anchors from change blocks, the
// mapping between them, page numbers, the scrollbar thumb and two controllers
// following each other.

#include "pdf/view/pdf_scroll_sync.h"
#include "pdf/view/pdf_viewport_controller.h"

#include "tests/pdf/view/pdf_view_test_support.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace quorvane;

namespace {

PdfTextItem itemOnPage(int page)
{
    PdfTextItem item;
    item.pageIndex = page;
    item.text = QStringLiteral("x");
    return item;
}

// A side without a page gets no items, which makes the change one-sided.
PdfChangeBlock block(std::optional<int> leftPage, std::optional<int> rightPage)
{
    PdfChangeBlock b;
    if (leftPage)
        b.leftItems.append(itemOnPage(*leftPage));
    if (rightPage)
        b.rightItems.append(itemOnPage(*rightPage));
    return b;
}

PdfCompareResult twoDocuments(int leftPages, int rightPages, bool withSizes)
{
    PdfCompareResult result;
    result.leftPageCount = leftPages;
    result.rightPageCount = rightPages;
    // Without sizes the lists stay empty, and the code under test has to assume A4 pages; the
    // anchors must come out the same.
    if (withSizes) {
        result.leftPageSizes = a4Pages(leftPages);
        result.rightPageSizes = a4Pages(rightPages);
    }
    return result;
}

TEST(BuildScrollAnchors, AnchorsTwoSidedChangesAtTheirPages)
{
    for (bool withSizes : {true, false}) {
        PdfCompareResult result = twoDocuments(6, 7, withSizes);
        result.blocks = {block(3, 4), block(3, 4), block(std::nullopt, 1), block(5, std::nullopt)};
        // A page and its gap take 842 + 8 = 850, after a first gap of 8. Index 3 therefore starts
        // at 3 * 850 + 8 = 2558 and index 4 at 3408. The repeated block adds no second anchor, the
        // one-sided ones add none, and the last pair is the end of both documents.
        const QList<PdfScrollAnchor> expected{{0, 0}, {2558, 3408}, {6 * 850 + 8, 7 * 850 + 8}};
        EXPECT_EQ(buildScrollAnchors(result), expected) << withSizes;
    }
}

TEST(BuildScrollAnchors, GivesTheOriginAloneWithoutTwoSidedChanges)
{
    PdfCompareResult identical = twoDocuments(3, 3, true);
    // Without a two-sided change even the anchor for the document ends is left out.
    EXPECT_EQ(buildScrollAnchors(identical), (QList<PdfScrollAnchor>{{0, 0}}));
    PdfCompareResult extraPage = twoDocuments(4, 3, true);
    extraPage.blocks = {block(0, std::nullopt)};
    EXPECT_EQ(buildScrollAnchors(extraPage), (QList<PdfScrollAnchor>{{0, 0}}));
    // A block past the last page is clamped to it.
    PdfCompareResult beyond = twoDocuments(2, 2, true);
    beyond.blocks = {block(9, 0)};
    // Index 9 becomes 1, the last page, at 850 + 8 = 858; both ends lie at 2 * 850 + 8 = 1708.
    EXPECT_EQ(buildScrollAnchors(beyond), (QList<PdfScrollAnchor>{{0, 0}, {858, 8}, {1708, 1708}}));
}

TEST(MapScrollPosition, InterpolatesBetweenAnchorsBothWays)
{
    // The last two anchors share the left position 5108, so that stretch has no length on the left
    // and must not lead to a division by zero.
    const QList<PdfScrollAnchor> anchors{{0, 0}, {2558, 3408}, {5108, 5958}, {5108, 6000}};
    // 1279 is half of 2558 and so maps to half of 3408, which is 1704. The next stretch is 2550
    // long on both sides, so 1275 into it stays 1275. Positions outside the anchors stop at the
    // first or last one.
    const struct
    {
        double y;
        PdfScrollDirection direction;
        double expected;
    } cases[] = {
        {1279, PdfScrollDirection::leftToRight, 1704},
        {2558 + 1275, PdfScrollDirection::leftToRight, 3408 + 1275},
        {1704, PdfScrollDirection::rightToLeft, 1279},
        {-50, PdfScrollDirection::leftToRight, 0},
        {9999, PdfScrollDirection::leftToRight, 6000},
        {9999, PdfScrollDirection::rightToLeft, 5108},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(mapScrollPosition(anchors, c.y, c.direction), c.expected) << c.y;
    // A single anchor gives nothing to interpolate between, so the position passes unchanged.
    EXPECT_EQ(mapScrollPosition({{0, 0}}, 777, PdfScrollDirection::leftToRight), 777);
}

TEST(PageNumberAt, CountsGapsForTheNextPage)
{
    const QList<QSizeF> sizes = a4Pages(3);
    // The first page ends at 8 + 842 = 850, and from there on the gap already counts for page 2.
    // The count limits the result even when more sizes are given, and no pages give no number.
    const struct
    {
        const QList<QSizeF> sizes;
        int count;
        double y;
        std::optional<int> expected;
    } cases[] = {
        {sizes, 3, 0, 1},   {sizes, 3, 849, 1}, {sizes, 3, 850, 2},        {sizes, 3, 855, 2},
        {sizes, 3, 1e6, 3}, {sizes, 2, 1e6, 2}, {{}, 3, 849, 1},           {{}, 3, 850, 2},
        {{}, 3, -10, 1},    {{}, 3, 1e6, 3},    {{}, 0, 10, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pageNumberAt(c.sizes, c.count, c.y), c.expected) << c.count << " " << c.y;
}

TEST(ThumbMetrics, SizesTheThumbAndHidesItOnShortTracks)
{
    PdfViewportController viewport;
    EXPECT_FALSE(thumbMetrics(viewport, 1000, 500)); // size unknown
    viewport.setLayout(layoutPages(a4Pages(10), 10));
    viewport.setViewportSize(595, 425);
    viewport.setFitScale(1);
    const double height = estimatedContentHeight(a4Pages(10), 10);
    // Ten pages come to about 8508, so the thumb is 425 / 8508 * 500, about 25, just above the
    // minimum.
    EXPECT_EQ(thumbMetrics(viewport, height, 500), (PdfThumbMetrics{0, 425 / height * 500}));
    viewport.scrollToContentY(height / 2);
    EXPECT_DOUBLE_EQ(thumbMetrics(viewport, height, 500)->top, 250);
    // Never shorter than 24, never past the track's end.
    EXPECT_EQ(thumbMetrics(viewport, height * 100, 500)->length, 24);
    EXPECT_FALSE(thumbMetrics(viewport, height, 23));
    // A document shorter than the pane: the thumb fills the track.
    viewport.setViewportSize(595, 50000);
    EXPECT_EQ(thumbMetrics(viewport, height, 300), (PdfThumbMetrics{0, 300}));
}

TEST(PdfScrollSync, MovesTheOtherPaneWithoutEchoingBack)
{
    PdfViewportController left, right;
    for (PdfViewportController *viewport : {&left, &right}) {
        viewport->setLayout(layoutPages(a4Pages(8), 8));
        viewport->setViewportSize(595, 400);
        // At scale 1 content units equal pixels, so the expected positions need no conversion.
        viewport->setFitScale(1);
    }
    PdfScrollSync sync(&left, &right);
    sync.setAnchors({{0, 0}, {2558, 3408}, {6808, 6808}});
    QSignalSpy leftChanged(&left, &PdfViewportController::changed);
    QSignalSpy rightChanged(&right, &PdfViewportController::changed);
    left.scrollToContentY(1279);
    EXPECT_DOUBLE_EQ(right.contentTopY(), 1704);
    // One signal on each side for one scroll: an echo from the follower would raise the leader's
    // count to 2.
    EXPECT_EQ(leftChanged.count(), 1);
    EXPECT_EQ(rightChanged.count(), 1);
    right.scrollToContentY(3408);
    // The anchor pair is read backwards here, from 3408 on the right to 2558 on the left.
    EXPECT_DOUBLE_EQ(left.contentTopY(), 2558);
    EXPECT_EQ(leftChanged.count(), 2);
    EXPECT_EQ(rightChanged.count(), 2);
    EXPECT_FALSE(sync.isSyncing());
}

} // namespace
