// Text items from runs, the garbled ratio, and whole-file extraction with its
// failed pages.

#include "pdf/pdf_fallback_fonts.h"
#include "pdf/pdf_text_extraction.h"
#include "tests/pdf/pdf_content_fixtures.h"
#include "tests/pdf/pdf_test_support.h"

using namespace quorvane;

namespace {

// A run whose glyphs are 10 units wide side by side, from x = 0, 0 to 10 high.
PdfTextRun runOf(const QStringList &texts)
{
    // Glyph i covers x from 10i to 10i + 10, so a box in a result shows which glyph it came from:
    // one whose left edge is 20 belongs to glyph 2.
    PdfTextRun run;
    for (int i = 0; i < texts.size(); ++i) {
        PdfPlacedGlyph glyph;
        glyph.bounds = {10.0 * i, 0, 10.0 * i + 10, 10};
        glyph.text = texts[i];
        run.glyphs.append(glyph);
    }
    return run;
}

TEST(PdfTextExtraction, ItemsTrimTextAndKeepCharacterBoxes)
{
    // The two leading spaces cover 0 to 20 and the trailing one 70 to 80, so the trimmed item must
    // run from 20 to 70. The page height of 100 turns the y axis over: a glyph from 0 to 10 above
    // the bottom comes out as top 90, bottom 100.
    const auto item = textItemFromRun(runOf({" ", " ", "H", "e", "l", "l", "o", " "}), 2, 100);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text, QStringLiteral("Hello"));
    EXPECT_EQ(item->pageIndex, 2);
    ASSERT_EQ(item->charBoxes.size(), 5);
    EXPECT_EQ(item->charBoxes[0], (PdfTextBox{20, 90, 30, 100}));
    EXPECT_EQ(item->charBoxes[4], (PdfTextBox{60, 90, 70, 100}));
    EXPECT_EQ(item->bounds, (PdfTextBox{20, 90, 70, 100}));

    // Nothing visible: no item. Empty texts add no boxes.
    EXPECT_FALSE(textItemFromRun(runOf({"", "", ""}), 0, 100));
    // U+3000 is the ideographic space. It counts as whitespace like the ASCII space and the tab,
    // so such a run gives no item either.
    EXPECT_FALSE(textItemFromRun(runOf({" ", QString(QChar(0x3000)), "\t"}), 0, 100));
    // The empty glyph covers 10 to 20. Character 1 of the text is therefore "b", and its box has
    // to be the one of glyph 2 and not of glyph 1.
    const auto skipped = textItemFromRun(runOf({"a", "", "b"}), 0, 100);
    EXPECT_EQ(skipped->charBoxes[1].left, 20);

    // A ligature gives each of its characters the glyph's box.
    const auto ligature = textItemFromRun(runOf({"o", "fi", "x"}), 0, 100);
    // Three glyphs give four characters, so from here on character and glyph indexes differ:
    // character 3 is the "x" of glyph 2, at 20.
    EXPECT_EQ(ligature->text, QStringLiteral("ofix"));
    ASSERT_EQ(ligature->charBoxes.size(), 4);
    EXPECT_EQ(ligature->charBoxes[1], ligature->charBoxes[2]);
    EXPECT_EQ(ligature->charBoxes[3].left, 20);
}

TEST(PdfTextExtraction, AccentsDrawnOverLettersComposeWithThem)
{
    // Glyph i of the run starts at the given x and is 10 wide.
    auto placed = [](const QList<std::pair<QString, double>> &glyphs) {
        PdfTextRun run;
        for (const auto &[text, x] : glyphs) {
            PdfPlacedGlyph glyph;
            glyph.bounds = {x, 0, x + 10, 10};
            glyph.text = text;
            run.glyphs.append(glyph);
        }
        return run;
    };
    // The accents are spacing characters with their own place in the run, and position decides
    // whether they join a letter. U+00A8 at 10 to 20 overlaps the "o" at 11 to 21 by nine units
    // and gives U+00F6. U+00B4 at 10 only touches the "a" that ends at 10, so both characters
    // stay.
    const struct
    {
        const char *name;
        PdfTextRun run;
        QString text;
    } cases[] = {
        {"accent, then the letter under it",
         placed({{"M", 0}, {QStringLiteral("\u00A8"), 10}, {"o", 11}, {"l", 21}}),
         QStringLiteral("M\u00F6l")},
        {"the letter, then the accent over it",
         placed({{"p", 0}, {"r", 10}, {QStringLiteral("\u02C7"), 12}, {"e", 20}}),
         QStringLiteral("p\u0159e")},
        {"a cedilla under", placed({{"c", 0}, {QStringLiteral("\u00B8"), 1}}),
         QStringLiteral("\u00E7")},
        {"an accent of its own", placed({{"a", 0}, {QStringLiteral("\u00B4"), 10}}),
         QStringLiteral("a\u00B4")},
    };
    for (const auto &c : cases) {
        const auto item = textItemFromRun(c.run, 0, 100);
        ASSERT_TRUE(item) << c.name;
        EXPECT_EQ(item->text, c.text) << c.name;
        // Composing removes a character, so its box has to go too: the first case has four glyphs
        // but three characters and three boxes. Text and boxes share one index.
        EXPECT_EQ(item->charBoxes.size(), item->text.size()) << c.name;
    }
}

TEST(PdfTextExtraction, GarbledRatioCountsTheFirst400VisibleUnits)
{
    // Places the bad private-use characters among the first 400 visible ones and 100 more behind
    // them. If the count did not stop at 400, 20 bad ones would give 120 of 500, or 0.24, and not
    // 20 of 400.
    auto pagesWith = [](int bad) {
        // Whitespace in between never counts toward the 400.
        QString text = QString(400 - bad, QLatin1Char('a')) + QString(bad, QChar(0xE000)) +
                       QStringLiteral(" \t\r\n") + QString(100, QChar(0xE001));
        PdfTextItem item;
        item.text = text;
        return QList<QList<PdfTextItem>>{{item}};
    };
    EXPECT_DOUBLE_EQ(pdfGarbledRatio(pagesWith(20)), 0.05);
    EXPECT_DOUBLE_EQ(pdfGarbledRatio(pagesWith(21)), 21.0 / 400);
    // No pages means no visible characters; the ratio is then 0 and not a division by zero.
    EXPECT_EQ(pdfGarbledRatio({}), 0.0);
    PdfTextItem controls;
    // Four visible units, two of them control characters, give 0.5, as the space is not counted.
    // The space also ends the hex escape, which would otherwise take the "b" as another digit.
    controls.text = QStringLiteral("a\x01\x1f b");
    EXPECT_DOUBLE_EQ(pdfGarbledRatio({{controls}}), 0.5);
}

TEST(PdfTextExtraction, CancellingEndsBeforeTheNextPage)
{
    const QByteArray text = "BT /F1 10 Tf 1 0 0 1 100 700 Tm (Hi) Tj ET";
    const QByteArray bytes = contentfixture::pdf({{text}, {text}, {text}});
    int asked = 0;
    // The callback answers true at its second call, so one page is done when the extraction stops.
    // The count of 2 also shows that nothing asks again after that answer.
    EXPECT_THROW(NativePdfExtractionStrategy().extractBytes(bytes, [&] { return ++asked == 2; }),
                 PdfExtractionCancelled);
    EXPECT_EQ(asked, 2);
    asked = 0;
    // Only a fourth call would cancel here. Three pages come back, so the callback is called at
    // most three times for them.
    EXPECT_EQ(
        NativePdfExtractionStrategy().extractBytes(bytes, [&] { return ++asked > 3; }).pages.size(),
        3);
}

TEST(PdfTextExtraction, PagesKeepTheirSizesAndFailAlone)
{
    loadFallbackFonts(QStringLiteral(QUORVANE_SUBSTITUTE_FACES_DIR));
    const QByteArray text = "BT /F1 10 Tf 1 0 0 1 100 700 Tm (Hi) Tj ET";
    // Four pages: one turned by 90 degrees, one turned whose filter is unknown, one that draws the
    // form in object 10, and a plain one. The form invokes /X four times, so the drawing grows
    // fourfold with each level. The good pages stand first and last to show that a failure between
    // them does not end the file.
    const QByteArray bytes =
        contentfixture::pdf({{text, "[0 0 612 792]", 90},
                             {text, "[0 0 612 792]", 90, "/Filter /NoSuchFilter"},
                             {"/X Do"},
                             {text}},
                            {},
                            {{10,
                              {"/Subtype /Form /BBox [0 0 1 1] /Resources 4 0 R",
                               "0 0 1 1 re f /X Do /X Do /X Do /X Do"}}});
    const PdfExtraction extraction = NativePdfExtractionStrategy().extractBytes(bytes);
    ASSERT_EQ(extraction.pageCount, 4);
    // A failed page keeps its empty entry, so the index in pages and pageSizes is still the page's
    // index in the file.
    ASSERT_EQ(extraction.pages.size(), 4);
    // The turned page: 792 x 612, the text at (700, 100) of the turned page.
    EXPECT_EQ(extraction.pageSizes[0], QSizeF(792, 612));
    ASSERT_EQ(extraction.pages[0].size(), 1);
    EXPECT_EQ(extraction.pages[0][0].text, QStringLiteral("Hi"));
    // The text box reaches from 2 below the baseline to 8 above it, 698 to 708 for a baseline at
    // 700. Turning the page makes that height the horizontal extent, so the left edge is 698 and
    // the old x of 100 becomes the top.
    EXPECT_NEAR(extraction.pages[0][0].bounds.left, 700 - 2, 1e-9);
    EXPECT_NEAR(extraction.pages[0][0].bounds.top, 100, 1e-9);
    // A content stream that cannot be decoded fails its page only, unturned.
    EXPECT_EQ(extraction.pageSizes[1], QSizeF(612, 792));
    EXPECT_TRUE(extraction.pages[1].isEmpty());
    // A self-replicating form runs out of its budget.
    EXPECT_TRUE(extraction.pages[2].isEmpty());
    EXPECT_EQ(extraction.failedPages, (QList<int>{1, 2}));
    ASSERT_EQ(extraction.pages[3].size(), 1);
    // On the unturned page the upper edge of the text is at 708, which is 84 from the top of a
    // page 792 high.
    EXPECT_EQ(extraction.pages[3][0].bounds.top, 792 - 708);
}

TEST(PdfTextExtraction, UnreadableFiles)
{
    // Not a PDF: the console line and the empty extraction.
    testing::internal::CaptureStderr();
    const PdfExtraction empty = NativePdfExtractionStrategy().extractBytes("not a pdf");
    const std::string console = testing::internal::GetCapturedStderr();
    EXPECT_EQ(empty.pageCount, 0);
    EXPECT_TRUE(empty.pages.isEmpty());
    // The status stays ok even though the file could not be opened; only the page count of 0 and
    // the console line tell.
    EXPECT_EQ(empty.status, PdfExtractionStatus::ok);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix
    // and leaves the rest of the message open.
    EXPECT_EQ(console.rfind("NativePdfExtractionStrategy: failed to open PDF: ", 0), 0u) << console;
    // An object stream without /N holding the page tree is bad data too.
    quorvane::test::PdfTestWriter w;
    w.addObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    // The header "2 0" and its line break take four bytes, which is why /First is 4: object 2
    // begins right after them. Leaving out /N is the only defect meant here.
    w.addStream(5, "/Type /ObjStm /First 4", "2 0\n<< /Type /Pages /Kids [] /Count 0 >>");
    QList<quorvane::test::PdfTestWriter::Entry> entries = w.entriesInUse();
    // A type 2 entry: object 2 is found in object stream 5 at index 0. Without it the page tree
    // would simply be missing and the stream would not be read.
    entries.append({2, 2, 5, 0});
    const qint64 xref = w.writeXrefStream(6, entries, "/Size 7 /Root 1 0 R");
    w.writeStartXref(xref);
    testing::internal::CaptureStderr();
    const PdfExtraction broken = NativePdfExtractionStrategy().extractBytes(w.bytes());
    const std::string brokenConsole = testing::internal::GetCapturedStderr();
    EXPECT_EQ(broken.pageCount, 0);
    EXPECT_EQ(brokenConsole.rfind("NativePdfExtractionStrategy: failed to open PDF: ", 0), 0u)
        << brokenConsole;
    // A missing file is the caller's error.
    EXPECT_ANY_THROW(NativePdfExtractionStrategy().extract(QStringLiteral("/nonexistent/x.pdf")));
}

} // namespace
