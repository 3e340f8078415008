// The pane's arithmetic without widgets: the viewport controller, the page
// column and the pages the lazy band asks for.

#include "pdf/view/pdf_page_layout.h"
#include "pdf/view/pdf_viewport_controller.h"

#include "tests/pdf/view/pdf_view_test_support.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace quorvane;

namespace {

// A controller over `pages` A4 pages in a pane of the given size, fitted.
void setUp(PdfViewportController &viewport, int pages, double width, double height)
{
    viewport.setLayout(layoutPages(a4Pages(pages), pages));
    viewport.setViewportSize(width, height);
    viewport.setFitScale(width / viewport.contentWidth());
}

TEST(PdfPageLayout, StacksPagesWithGapsAndCentresOnTheWidest)
{
    const PdfPageLayout layout = layoutPages({QSizeF(300, 400), QSizeF(500, 100)}, 3);
    EXPECT_EQ(layout.pageTops, (QList<double>{8, 416, 524}));
    EXPECT_EQ(layout.contentHeight, 524 + 842 + 8);
    EXPECT_EQ(layout.contentWidth, 500);
    EXPECT_EQ(layoutPages({}, 2).contentWidth, 595);
    EXPECT_EQ(layoutPages({QSizeF(0, 10)}, 1).contentWidth, 595);
}

TEST(PdfViewportController, KeepsTheFocalPointUnderThePointer)
{
    PdfViewportController viewport;
    setUp(viewport, 5, 595, 600); // scale 1
    viewport.setOffset({0, -1000});
    const QPointF focal(200, 300);
    const QPointF before = viewport.toContent(focal);
    viewport.zoomBy(2.0, focal);
    EXPECT_DOUBLE_EQ(viewport.scale(), 2.0);
    EXPECT_FALSE(viewport.fitMode());
    const QPointF after = viewport.toContent(focal);
    EXPECT_NEAR(after.x(), before.x(), 1e-9);
    EXPECT_NEAR(after.y(), before.y(), 1e-9);
}

TEST(PdfViewportController, ClampsToTheContentAndCentresWhatIsSmaller)
{
    PdfViewportController viewport;
    setUp(viewport, 2, 595, 600);
    const double contentHeight = viewport.contentHeight();
    const struct
    {
        double scale;
        QPointF requested;
        QPointF expected;
    } cases[] = {
        // Wider and taller than the pane: clamped so no edge leaves the pane's edge.
        {2, {100, 100}, {0, 0}},
        {2, {-5000, -1e6}, {600 - 1190, 600 - 2 * contentHeight}},
        {2, {-100, -300}, {-100, -300}},
        // Narrower and shorter: centred whatever is asked.
        {0.25, {-50, 70}, {(600 - 595 * 0.25) / 2, (600 - contentHeight * 0.25) / 2}},
    };
    for (const auto &c : cases) {
        viewport.setViewportSize(600, 600);
        viewport.zoomAt({0, 0}, c.scale);
        viewport.setOffset(c.requested);
        EXPECT_NEAR(viewport.offset().x(), c.expected.x(), 1e-9) << c.scale;
        EXPECT_NEAR(viewport.offset().y(), c.expected.y(), 1e-9) << c.scale;
    }
}

TEST(PdfViewportController, FitsTheWidthUntilTheUserZooms)
{
    PdfViewportController viewport;
    setUp(viewport, 3, 1190, 800);
    EXPECT_DOUBLE_EQ(viewport.scale(), 2.0);
    viewport.zoomBy(viewport.scale() * 1.2);
    EXPECT_DOUBLE_EQ(viewport.scale(), 2.4);
    viewport.setViewportSize(595, 800);
    viewport.setFitScale(1.0);
    EXPECT_DOUBLE_EQ(viewport.scale(), 2.4);
    viewport.fitWidth();
    EXPECT_TRUE(viewport.fitMode());
    EXPECT_DOUBLE_EQ(viewport.scale(), 1.0);
}

TEST(PdfViewportController, GoesToPagesEightPointsBelowTheTop)
{
    PdfViewportController viewport;
    setUp(viewport, 6, 595 * 1.5, 500);
    viewport.goToPage(3);
    EXPECT_DOUBLE_EQ(viewport.contentTopY(), viewport.pageTops()[3] - 8);
    // The page's top shows 8 points (12 pixels at 1.5) below the pane's top.
    EXPECT_DOUBLE_EQ(viewport.pageTops()[3] * 1.5 + viewport.offset().y(), 12);
    viewport.goToPage(0);
    EXPECT_DOUBLE_EQ(viewport.offset().y(), 0);
    const QPointF before = viewport.offset();
    viewport.goToPage(6);
    viewport.goToPage(-1);
    EXPECT_EQ(viewport.offset(), before);
}

TEST(PdfViewportController, StopsZoomingAtItsLimitsAndNotifiesOnlyOnChange)
{
    PdfViewportController viewport;
    setUp(viewport, 2, 595, 600);
    QSignalSpy changed(&viewport, &PdfViewportController::changed);
    viewport.zoomBy(100);
    EXPECT_DOUBLE_EQ(viewport.scale(), 8.0);
    EXPECT_EQ(changed.count(), 1);
    viewport.zoomBy(viewport.scale() * 1.1);
    EXPECT_EQ(changed.count(), 1);
    viewport.zoomBy(0.0001);
    EXPECT_DOUBLE_EQ(viewport.scale(), 0.1);
    EXPECT_EQ(changed.count(), 2);
    viewport.zoomBy(0.05);
    viewport.setOffset(viewport.offset());
    EXPECT_EQ(changed.count(), 2);
}

TEST(PdfPagesNearView, AsksForTheVisibleBandAndOnePaneAboveAndBelow)
{
    const QList<QSizeF> sizes = a4Pages(10);
    const PdfPageLayout layout = layoutPages(sizes, 10);
    const double top5 = layout.pageTops[5];
    const struct
    {
        const char *name;
        double offsetY, scale, viewportHeight;
        QList<int> expected;
    } cases[] = {
        {"at the start", 0, 1, 900, {0, 1, 2}},
        {"at page 5", -top5, 1, 900, {3, 4, 5, 6, 7}},
        {"at page 5, zoomed", -top5 * 2, 2, 900, {4, 5, 6}},
        {"past the end", -1e6, 1, 900, {}},
        {"no height", 0, 1, 0, {}},
        {"no scale", 0, 0, 900, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pagesNearView(layout, sizes, 10, c.offsetY, c.scale, c.viewportHeight),
                  c.expected)
            << c.name;
    // Pages beyond the listed sizes count as 842 high.
    EXPECT_EQ(pagesNearView(layoutPages({}, 4), {}, 4, 0, 1, 400), (QList<int>{0}));
}

} // namespace
