// Page rendering: colours and failures, and pixel probes on rendered fixture
// pages (fills, fill rules, clips, hairlines, glyphs, images, rotation).

#include "pdf/pdf_exception.h"
#include "pdf/render/pdf_page_renderer.h"
#include "tests/pdf/render/pdf_render_test_support.h"

#include <QBuffer>
#include <QFile>
#include <QThread>
#include <array>
#include <gtest/gtest.h>

using namespace quorvane;
using namespace rendertest;

namespace {

// Builds small PDFs in memory, or reads two stored ones, renders them and checks error texts, text
// items and single pixels. Most pixel tests go through renderFixture, which rasterises page 0 with
// row 0 at the top, so a point at PDF height y on a page of height h lands near row (h - y) times
// the scale. The display-list tests bypass the PDF parser and hand paintPdfDisplayList a list
// built in code. The environment registered here runs its SetUp before the first test, so tests
// that call no loader themselves still find the substitute faces.
const auto *const kFaces = ::testing::AddGlobalTestEnvironment(new SubstituteFacesEnvironment);

// Renders synchronously and turns the thrown PdfException into text. A render that succeeds gives
// "no error", so a missing failure shows up as a plain text mismatch.
QString failureOf(const PdfRenderDocument &document, int pageIndex)
{
    try {
        document.renderPageNow(pageIndex);
    } catch (const PdfException &error) {
        return error.toString();
    }
    return QStringLiteral("no error");
}

TEST(PdfPaintColor, ClampsComponentsAndAlpha)
{
    // Components and alpha are limited to 0..1 before scaling: 1.2 becomes 255 and -1 becomes 0.
    // Halves round up, so 0.5 * 255 = 127.5 gives 128.
    EXPECT_EQ(pdfPaintColor({1.2, 0.5, -1}, -0.5), QColor(255, 128, 0, 0));
    EXPECT_EQ(pdfPaintColor({0, 1, 0.2}, 1.7), QColor(0, 255, 51, 255));
    EXPECT_EQ(pdfPaintColor({0.1, 0.1, 0.1}, 0.5).alpha(), 128);
}

TEST(PdfRenderDocument, RefusesPageIndexesOutOfRange)
{
    const PdfRenderDocument document = openPdfRenderDocument(pagePdf("0 0 1 rg 0 0 5 5 re f"));
    ASSERT_EQ(document.pageCount(), 1);
    EXPECT_EQ(failureOf(document, -1), "PdfRenderException: Page index -1 out of range.");
    EXPECT_EQ(failureOf(document, 1), "PdfRenderException: Page index 1 out of range.");
    // The future delivers the same failure as a value: the result has no page and carries the text
    // that renderPageNow throws.
    const PdfRenderResult result = document.renderPage(1).result();
    EXPECT_FALSE(result.page);
    EXPECT_EQ(result.errorText(), "PdfRenderException: Page index 1 out of range.");
}

TEST(PdfRenderDocument, RendersInAWorkerStartedOnlyFromTheInterfaceThread)
{
    const PdfRenderDocument document =
        openPdfRenderDocument(pagePdf("BT /F1 12 Tf 20 100 Td (Hello) Tj ET"));
    const PdfRenderResult result = document.renderPage(0).result();
    ASSERT_TRUE(result.page) << result.errorText().toStdString();
    ASSERT_EQ(result.page->textItems.size(), 1);
    EXPECT_EQ(result.page->textItems[0].text, "Hello");

    // Asked for, the worker also draws the page at a scale.
    const PdfRenderDocument squares = openPdfRenderDocument(pagePdf("1 0 0 rg 0 0 100 100 re f"));
    // At scale 2 the 200-point page is 400 pixels each way. The square covers columns 0 to 199 and
    // rows 200 to 399, so (100, 300) is red and (300, 100) is blank paper.
    const PdfRenderResult drawn = squares.renderPage(0, 2).result();
    ASSERT_TRUE(drawn.page);
    EXPECT_EQ(drawn.page->raster.size(), QSize(400, 400));
    EXPECT_EQ(drawn.page->raster.pixelColor(100, 300), QColor(255, 0, 0));
    EXPECT_EQ(drawn.page->raster.pixelColor(300, 100), QColor(Qt::white));
    // The first render asked for no scale, so its page has text items but no raster.
    EXPECT_TRUE(result.page->raster.isNull());

    QString fromOtherThread;
    // The lambda writes to a local by reference, so wait() must come before the text is read and
    // before the thread object is deleted. The refusal arrives as a result's error text.
    QThread *thread =
        QThread::create([&] { fromOtherThread = document.renderPage(0).result().errorText(); });
    thread->start();
    thread->wait();
    delete thread;
    EXPECT_TRUE(fromOtherThread.startsWith("PdfRenderException: Rendering must"))
        << fromOtherThread.toStdString();
}

TEST(PdfRenderDocument, PassesReaderErrorsOfThePageUnchanged)
{
    contentfixture::Page page;
    page.content = "garbage";
    page.contentEntries = "/Filter /NoSuchFilter";
    const PdfRenderDocument document = openPdfRenderDocument(contentfixture::pdf({page}));
    const PdfRenderResult result = document.renderPage(0).result();
    EXPECT_FALSE(result.page);
    // The reader's exception name comes first: the error is not wrapped in a "Failed to render
    // page" message.
    EXPECT_TRUE(result.errorText().startsWith("PdfUnsupportedFilterException"))
        << result.errorText().toStdString();
}

// The documents a file's workers keep between pages: any page, in any order,
// after a failed one, in workers at once, draws and reads as from a fresh open.
TEST(PdfRenderDocument, PagesDrawTheSameFromADocumentKeptBetweenThem)
{
    // Pages 0 and 1 use text and fills, page 2 fails on its filter, and page 3 draws a form,
    // object 10 below. Together they cover fonts, errors and XObjects.
    QList<contentfixture::Page> pages{{}, {}, {}, {}};
    pages[0].content = "BT /F1 24 Tf 20 100 Td (Kept) Tj ET 1 0 0 rg 0 0 40 40 re f";
    pages[1].content = "0 0 1 rg 50 50 100 20 re f BT /F1 30 Tf 10 150 Td (Pages) Tj ET";
    pages[2].content = "garbage";
    pages[2].contentEntries = "/Filter /NoSuchFilter";
    pages[3].content = "/X Do BT /F1 12 Tf 5 5 Td (Form) Tj ET";
    for (contentfixture::Page &page : pages)
        page.mediaBox = "[0 0 200 200]";
    const QByteArray pdf = contentfixture::pdf(
        pages, {},
        {{10,
          {"/Type /XObject /Subtype /Form /BBox [0 0 200 200]", "0 1 0 rg 0 100 200 10 re f"}}});
    const PdfRenderDocument kept = openPdfRenderDocument(pdf);
    // The baseline is a copy with its opened member cleared, while kept retains its own. Both hold
    // the same PDF, so differing output can only come from what is kept between pages.
    PdfRenderDocument fresh = kept;
    fresh.opened.reset();
    // Gives the raster and the joined text, or a null image and the error text. The failing page
    // can thus be compared like the others.
    const auto drawn = [](const PdfRenderDocument &document, int i) {
        try {
            const PdfRenderedPage page = document.renderPageNow(i, 2);
            QString text;
            for (const PdfTextItem &item : page.textItems)
                text += item.text;
            return std::pair(page.raster, text);
        } catch (const PdfException &error) {
            return std::pair(QImage(), error.toString());
        }
    };
    // Each page comes up twice and out of order, and the failing page 2 is followed once by page 3
    // and once by page 1. State left over from an earlier page or from the failure would change
    // the later output.
    for (int i : {1, 0, 2, 3, 0, 2, 1, 3}) {
        SCOPED_TRACE(i);
        const auto expected = drawn(fresh, i);
        const auto got = drawn(kept, i);
        EXPECT_EQ(got.second, expected.second);
        EXPECT_EQ(got.first, expected.first);
    }
    // Twelve renders are started before any result is awaited, so that they can overlap on the
    // same kept document. Page 2 is left out because each result must hold a page.
    QList<QFuture<PdfRenderResult>> workers;
    for (int round = 0; round < 4; ++round)
        for (int i : {0, 1, 3})
            workers.append(kept.renderPage(i, 2));
    for (int n = 0; n < workers.size(); ++n) {
        const PdfRenderResult result = workers[n].result();
        ASSERT_TRUE(result.page) << result.errorText().toStdString();
        // Futures were appended in the order 0, 1, 3 per round, so n % 3 leads back to the page: n
        // = 5 gives index 2, which is page 3.
        EXPECT_EQ(result.page->raster, drawn(fresh, std::array{0, 1, 3}[n % 3]).first) << n;
    }
}

// ReportLab's TrueType subsets carry only the Macintosh (1,0) cmap: their glyphs
// are drawn from the embedded program, ink inside each line's box.
TEST(PdfPageRendering, DrawsTrueTypeSubsetsWhoseOnlyCmapIsTheMacintoshTable)
{
    QFile file(QStringLiteral(QUORVANE_SOURCE_DIR "/tests/pdf/producers/reportlab.pdf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const PdfRenderDocument document = openPdfRenderDocument(file.readAll());
    const PdfRenderedPage page = document.renderPageNow(0, 2);
    int lines = 0;
    for (const PdfTextItem &item : page.textItems) {
        // Only the lines starting with these two prefixes are measured; the count after the loop
        // makes sure that both were found.
        if (!item.text.startsWith(QLatin1String("Set")) &&
            !item.text.startsWith(QLatin1String("Na")))
            continue;
        ++lines;
        int dark = 0, area = 0;
        // Item bounds are in points with y growing downwards, and the raster has 2 pixels per
        // point, so doubling them gives pixel positions.
        for (int y = int(item.bounds.top * 2); y < int(item.bounds.bottom * 2); ++y) {
            for (int x = int(item.bounds.left * 2); x < int(item.bounds.right * 2); ++x) {
                ++area;
                dark += grey(page.raster, x, y) < 128 ? 1 : 0;
            }
        }
        // More than a tenth of the box must be dark. An empty box fails as well, since 0 is not
        // greater than 0.
        EXPECT_GT(dark, area / 10) << item.text.toStdString();
    }
    // Without this count the test would pass when no line matched and nothing was measured.
    EXPECT_EQ(lines, 2);
}

TEST(PdfPageRendering, FillsRectanglesAndFollowsFillRulesAndClips)
{
    // Two nested squares wound the same way: the non-zero rule fills the middle,
    // even-odd leaves it empty.
    const Rendered rect = renderFixture(pagePdf("1 0 0 rg 10 20 30 40 re f"));
    // The rectangle spans x 10 to 40 and y 20 to 60, that is rows 140 to 180. The probes lie
    // inside it, above it and to its right.
    EXPECT_EQ(rect.image.pixelColor(25, 160), QColor(255, 0, 0));
    EXPECT_EQ(rect.image.pixelColor(25, 130), QColor(Qt::white));
    EXPECT_EQ(rect.image.pixelColor(45, 160), QColor(Qt::white));

    // The trailing space keeps the last operand apart from the operator appended below. The outer
    // square runs from 20 to 180, the inner one from 60 to 140.
    const QByteArray squares = "0 0 1 rg 20 20 160 160 re 60 60 80 80 re ";
    const Rendered nonZero = renderFixture(pagePdf(squares + "f"));
    const Rendered evenOdd = renderFixture(pagePdf(squares + "f*"));
    // The centre has winding number 2: not zero, so f fills it, but even, so f* leaves a hole.
    EXPECT_EQ(nonZero.image.pixelColor(100, 100), QColor(0, 0, 255));
    EXPECT_EQ(evenOdd.image.pixelColor(100, 100), QColor(Qt::white));
    // This probe lies in the ring between the squares, crossed once, and shows that even-odd still
    // paints there.
    EXPECT_EQ(evenOdd.image.pixelColor(40, 100), QColor(0, 0, 255));

    const Rendered clipped =
        renderFixture(pagePdf("q 50 50 100 100 re W n 0 1 0 rg 0 0 200 200 re f Q "
                              "1 0 0 rg 0 0 10 10 re f"));
    EXPECT_EQ(clipped.image.pixelColor(100, 100), QColor(0, 255, 0));
    EXPECT_EQ(clipped.image.pixelColor(30, 30), QColor(Qt::white));
    // The fill after the restore is not clipped.
    EXPECT_EQ(clipped.image.pixelColor(5, 195), QColor(255, 0, 0));
}

// Counts the pixels darker than mid-grey in one column, which is the thickness of a horizontal
// line there. Antialiased edges count only when at least about half covered.
int darkRowsInColumn(const QImage &image, int x)
{
    int rows = 0;
    for (int y = 0; y < image.height(); ++y)
        rows += grey(image, x, y) < 128 ? 1 : 0;
    return rows;
}

TEST(PdfPageRendering, DrawsZeroWidthStrokesFourTenthsWide)
{
    // At 10 pixels per point a 0.4 line covers four rows, a 1-point line ten.
    const Rendered hairline = renderFixture(pagePdf("0 w 10 100.5 m 190 100.5 l S"), 10);
    const Rendered onePoint = renderFixture(pagePdf("1 w 10 100.5 m 190 100.5 l S"), 10);
    // Column 1000 is x = 100 points, the middle of the line and far from its ends.
    EXPECT_EQ(darkRowsInColumn(hairline.image, 1000), 4);
    EXPECT_EQ(darkRowsInColumn(onePoint.image, 1000), 10);
}

TEST(PdfPageRendering, FillsSubstituteGlyphsWhereTheirTextItemLies)
{
    const Rendered text = renderFixture(pagePdf("BT /F1 60 Tf 30 80 Td (H) Tj ET"));
    ASSERT_EQ(text.page.textItems.size(), 1);
    const PdfTextBox box = text.page.textItems[0].bounds;
    int inside = 0, outside = 0, area = 0;
    for (int y = 0; y < text.image.height(); ++y) {
        for (int x = 0; x < text.image.width(); ++x) {
            const bool dark = grey(text.image, x, y) < 128;
            const bool in =
                x >= box.left - 1 && x <= box.right + 1 && y >= box.top - 1 && y <= box.bottom + 1;
            inside += dark && in;
            outside += dark && !in;
            area += in;
        }
    }
    // The glyph must put real ink in its box, more than a sixth of it, and none elsewhere. Ink in
    // the wrong place would fail the second check even if the first passed.
    EXPECT_GT(inside, area / 6);
    EXPECT_EQ(outside, 0);
}

// Encodes an 8 x 8 image of one colour in memory. JPEG is lossy, so callers must compare its
// colours with a tolerance.
QByteArray jpegBytes()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(QColor(220, 20, 20));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 95);
    return bytes;
}

TEST(PdfPageRendering, DrawsImagesInTheirUnitSquareAndPlaceholdersForJpx)
{
    const QByteArray jpegDict = "/Type /XObject /Subtype /Image /Width 8 /Height 8 "
                                "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode";
    // The matrix stretches the unit square to x 10 to 110 and y 20 to 70, that is rows 130 to 180.
    // (60, 155) is its centre; the white probes lie just right of it and just above it.
    const Rendered jpeg = renderFixture(pagePdf("q 100 0 0 50 10 20 cm /Im Do Q", "[0 0 200 200]",
                                                0, {{11, {jpegDict, jpegBytes()}}}));
    const QColor centre = jpeg.image.pixelColor(60, 155);
    EXPECT_NEAR(centre.red(), 220, 8);
    EXPECT_NEAR(centre.green(), 20, 8);
    EXPECT_EQ(jpeg.image.pixelColor(115, 155), QColor(Qt::white));
    EXPECT_EQ(jpeg.image.pixelColor(60, 125), QColor(Qt::white));

    QByteArray jpxDict = jpegDict;
    // Only the filter name changes, and the data is no valid image, so whatever is drawn must be
    // the placeholder.
    jpxDict.replace("DCTDecode", "JPXDecode");
    // The outline, 0.01 of the square, is 2 pixels wide here, across the edge at x 50.
    const Rendered jpx = renderFixture(pagePdf("q 200 0 0 200 50 50 cm /Im Do Q", "[0 0 300 300]",
                                               0, {{11, {jpxDict, "not decoded"}}}),
                                       1, Qt::transparent);
    // Over a transparent background the alpha shows the placeholder's own coverage: 34 in its
    // interior and nothing outside.
    EXPECT_NEAR(qAlpha(jpx.image.pixel(150, 150)), 34, 1);
    EXPECT_EQ(qAlpha(jpx.image.pixel(20, 150)), 0);
    // Column 49 has the outline alone, alpha 85. Column 50 has fill and outline together: the
    // outline lets 170/255 of the fill's 34 through, which adds 22 and gives 107.
    EXPECT_NEAR(qAlpha(jpx.image.pixel(49, 150)), 85, 2);
    EXPECT_NEAR(qAlpha(jpx.image.pixel(50, 150)), 85 + 34 * 170 / 255, 2);
}

TEST(PdfPageRendering, DrawsSeparationColoursThroughTheirAlternate)
{
    // Ghostscript's output of a spot colour whose alternate is red (a calculator
    // function into DeviceCMYK), at full tint on the left and half on the right.
    QFile file(QStringLiteral(QUORVANE_SOURCE_DIR "/tests/pdf/producers/separation.pdf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const Rendered page = renderFixture(file.readAll());
    EXPECT_EQ(page.image.pixelColor(50, 150), QColor(255, 0, 0));
    // Half tint leaves green and blue halfway to white, 127.5 rounded to 128. A tint that was
    // ignored would give the full red of the left side.
    EXPECT_EQ(page.image.pixelColor(150, 150), QColor(255, 128, 128));
    EXPECT_EQ(page.image.pixelColor(100, 50), QColor(Qt::white));
}

TEST(PdfPageRendering, ShowsRotatedPagesAsDisplayed)
{
    // /Rotate 90 turns the page clockwise: its lower-left corner comes to the top left.
    loadTestFaces();
    const QByteArray pdf = pagePdf("1 0 0 rg 0 0 20 20 re f", "[0 0 200 100]", 90);
    const PdfRenderDocument document = openPdfRenderDocument(pdf);
    // pageSizes holds the size as displayed, so the 200 x 100 box is 100 x 200 after the turn.
    // Rasterising relies on this size.
    EXPECT_EQ(document.pageSizes.value(0), QSizeF(100, 200));
    const Rendered rotated = renderFixture(pdf);
    EXPECT_EQ(rotated.image.size(), QSize(100, 200));
    EXPECT_EQ(rotated.image.pixelColor(10, 10), QColor(255, 0, 0));
    EXPECT_EQ(rotated.image.pixelColor(10, 190), QColor(Qt::white));
    EXPECT_EQ(rotated.image.pixelColor(90, 10), QColor(Qt::white));
}

// A square outline of 1000 font units, placed 10 units wide at (50, 50).
PdfDisplayList squareGlyphList(int unitsPerEm)
{
    PdfPath square;
    square.moveTo(0, 0);
    square.lineTo(1000, 0);
    square.lineTo(1000, 1000);
    square.lineTo(0, 1000);
    square.close();
    PdfDisplayList list;
    list.width = list.height = 100;
    PdfGlyphCache cache;
    // The outline is divided by this value and then scaled by the glyph's matrix: 1000 units at
    // 1000 per em, times 10, give 10 units.
    cache.unitsPerEm = unitsPerEm;
    cache.outlines.insert(7, square);
    list.glyphCaches.append(cache);
    PdfTextRun run;
    // The index refers to list.glyphCaches, and the glyph id must be a key of that cache's
    // outlines: 7 in both places.
    run.glyphCacheIndex = 0;
    PdfPlacedGlyph glyph;
    glyph.glyphId = 7;
    glyph.matrix = {10, 0, 0, 10, 50, 50};
    glyph.text = QStringLiteral("x");
    glyph.bounds = {50, 50, 60, 60};
    run.glyphs.append(glyph);
    list.items.append(run);
    return list;
}

// Counts dark pixels along one row, which gives the width of the single square drawn in these
// tests.
int darkColumns(const QImage &image, int y)
{
    int n = 0;
    for (int x = 0; x < image.width(); ++x)
        n += grey(image, x, y) < 128 ? 1 : 0;
    return n;
}

TEST(PaintPdfDisplayList, ScalesOutlinesByUnitsPerEm)
{
    const struct
    {
        int unitsPerEm;
        int expectedWidth; // pixels at 10 per point
    } cases[] = {{1000, 100}, {0, 100}, {2048, 49}};
    for (const auto &c : cases) {
        const PdfRenderedPage page = paintPdfDisplayList(squareGlyphList(c.unitsPerEm));
        const QImage image = rasterizePdfPage(page.drawing, {100, 100}, 10);
        // Row 480 (device y 52) crosses every square, all of which start at y 50.
        EXPECT_NEAR(darkColumns(image, 480), c.expectedWidth, 1) << c.unitsPerEm;
        EXPECT_EQ(page.textItems.size(), 1);
    }
}

TEST(PaintPdfDisplayList, PaintsNothingForRunsWithoutOutlinesButKeepsTheirText)
{
    PdfDisplayList list = squareGlyphList(1000);
    // An index of -1 means that the run has no outlines at all.
    std::get<PdfTextRun>(list.items[0]).glyphCacheIndex = -1;
    const PdfRenderedPage page = paintPdfDisplayList(list);
    // Row 448 is y 55.2, inside the band from 50 to 60 where the square would have been.
    EXPECT_EQ(darkColumns(rasterizePdfPage(page.drawing, {100, 100}, 10), 448), 0);
    ASSERT_EQ(page.textItems.size(), 1);
    EXPECT_EQ(page.textItems[0].text, "x");

    // Glyph id 0 stands for a code without a glyph: the program's box is not drawn.
    PdfDisplayList missing = squareGlyphList(1000);
    // Id 0 gets the same visible square as glyph 7, so the row stays blank only if the painter
    // skips id 0 itself.
    missing.glyphCaches[0].outlines.insert(0, missing.glyphCaches[0].outlines.value(7));
    std::get<PdfTextRun>(missing.items[0]).glyphs.setGlyphId(0, 0);
    EXPECT_EQ(
        darkColumns(rasterizePdfPage(paintPdfDisplayList(missing).drawing, {100, 100}, 10), 480),
        0);

    const PdfRenderedPage empty = paintPdfDisplayList(PdfDisplayList{});
    EXPECT_TRUE(empty.textItems.isEmpty());
    // An empty list, and below it a drawing that was never painted, still yield an image filled
    // with the background, white by default.
    const QImage blank = rasterizePdfPage(empty.drawing, {10, 10}, 1, Qt::blue);
    EXPECT_EQ(blank.pixelColor(5, 5), QColor(Qt::blue));
    EXPECT_EQ(rasterizePdfPage(PdfPageDrawing(), {10, 10}, 1).pixelColor(5, 5), QColor(Qt::white));
}

TEST(PaintPdfDisplayList, RestoresClipsLeftOpenAndIgnoresStrayPops)
{
    PdfPath left;
    left.moveTo(0, 0);
    left.lineTo(50, 0);
    left.lineTo(50, 100);
    left.lineTo(0, 100);
    left.close();
    PdfPath all;
    all.moveTo(0, 0);
    all.lineTo(100, 0);
    all.lineTo(100, 100);
    all.lineTo(0, 100);
    all.close();
    PdfDisplayList list;
    list.width = list.height = 100;
    PdfPathPaint fill;
    fill.path = all;
    fill.fillColor = PdfDeviceColor{0, 0, 0};
    // The pop comes before any push and must have no effect, and the push is never closed. The
    // fill covers the page, but the clip keeps it to x below 50, so only the left probe is black.
    list.items = {PdfClipPop{}, PdfClipPush{left, false}, fill};
    const PdfRenderedPage page = paintPdfDisplayList(list);
    const QImage image = rasterizePdfPage(page.drawing, {100, 100}, 1);
    EXPECT_EQ(image.pixelColor(25, 50), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(75, 50), QColor(Qt::white));
}

} // namespace
