/*
 * Builds small PDF files in memory, opens them with PdfDocument::open and checks the page list,
 * inherited attributes, content bytes and exact failure texts. Several tests pass object bodies to
 * documentOf; those that need streams or a trailer without /Root drive PdfTestWriter themselves.
 * Either way the order is fixed: objects first, then the xref table that lists them, then
 * startxref with the offset the table call returned. Expected failures run inside pdfErrorOf,
 * which gives the exception as "Type: message" text.
 */
#include "pdf/pdf_document.h"
#include "tests/pdf/pdf_test_support.h"
#include "tests/pdf/pdf_test_writer.h"

using namespace quorvane;
using quorvane::test::PdfTestWriter;

namespace {

// A document from numbered object bodies (1 is the catalog), with a classic table.
QByteArray documentOf(const QList<std::pair<qint64, QByteArray>> &objects,
                      const QByteArray &trailerExtra = {})
{
    PdfTestWriter w;
    for (const auto &[number, body] : objects)
        w.addObject(number, body);
    // The /Size and /Root entries are the same for each caller, so object 1 must be the catalog.
    // The deep tree test numbers objects past 50 and still expects their pages.
    const qint64 at = w.writeXrefTable(w.entriesInUse(), "/Size 50 /Root 1 0 R " + trailerExtra);
    w.writeStartXref(at);
    return w.bytes();
}

TEST(PdfDocument, HeaderSearchWindow)
{
    const QByteArray body = test::minimalPdf();
    const QByteArray at1000 = QByteArray(1000, ' ') + body;
    EXPECT_EQ(PdfDocument::open(at1000).pages().size(), 1);
    // The five header bytes now start at offset 1020 and end at 1024, so the last one falls just
    // outside the first 1024 bytes.
    const QByteArray beyond = QByteArray(1020, ' ') + body;
    EXPECT_EQ(pdfErrorOf([&] { PdfDocument::open(beyond); }),
              QStringLiteral("PdfFormatException: Missing %PDF- header"));
}

TEST(PdfDocument, OpenFailures)
{
    // The encrypted case has an empty page tree too, so its expected error also proves that
    // encryption is checked before pages are counted.
    const struct
    {
        const char *name;
        QByteArray bytes;
        const char *error;
    } cases[] = {
        {"encrypted",
         documentOf({{1, "<< /Type /Catalog /Pages 2 0 R >>"}, {2, "<< /Kids [] >>"}},
                    "/Encrypt << /Filter /Standard >>"),
         "PdfEncryptedException: The document is encrypted and cannot be opened."},
        {"no pages", documentOf({{1, "<< /Type /Catalog /Pages 2 0 R >>"}, {2, "<< /Kids [] >>"}}),
         "PdfFormatException: Document has no pages"},
        {"pages not a dictionary", documentOf({{1, "<< /Type /Catalog /Pages 7 >>"}}),
         "PdfFormatException: Document has no pages"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pdfErrorOf([&] { PdfDocument::open(c.bytes); }), QString::fromLatin1(c.error))
            << c.name;
    // An Encrypt entry that resolves to null does not refuse the file.
    const QByteArray nullEncrypt = documentOf(
        {{1, "<< /Type /Catalog /Pages 2 0 R >>"}, {2, "<< /Type /Page >>"}}, "/Encrypt 40 0 R");
    EXPECT_EQ(PdfDocument::open(nullEncrypt).pages().size(), 1);
}

TEST(PdfDocument, TrailerWithoutRootFallsBackToTheCatalogScan)
{
    // Recovery keeps a trailer only with /Root; the scan finds the catalog, and the
    // made-up trailer has no /Encrypt.
    PdfTestWriter w;
    w.addObject(1, "<< /Type /Pages /Kids [2 0 R] >>");
    w.addObject(2, "<< /Type /Page /Parent 1 0 R >>");
    w.addObject(3, "<< /Type /Catalog /Pages 1 0 R >>");
    // If this trailer were kept, its /Encrypt would make open refuse the file, so a successful
    // open shows that it was dropped.
    const qint64 at = w.writeXrefTable(w.entriesInUse(), "/Size 4 /Encrypt << /V 1 >>");
    w.writeStartXref(at);
    const PdfDocument document = PdfDocument::open(w.bytes());
    EXPECT_EQ(document.xref()->trailer().toString(), QStringLiteral("<< /Root 3 0 R >>"));
    EXPECT_EQ(document.pages().size(), 1);
}

TEST(PdfDocument, PageTreeInheritanceAndLoops)
{
    // The walk takes kids in order and visits an object once in the whole tree, not just once per
    // branch. Node 2 gives page 3, then node 4 gives page 5 and the inline page; the repeated 4, 2
    // and 3 add nothing, which leaves three pages.
    const QByteArray bytes = documentOf({
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R 4 0 R 2 0 R] /Rotate 90 /MediaBox [0 0 500 400] "
            "/Resources << /Font << >> >> >>"},
        {3, "<< /Type /Page /Rotate -90 >>"},
        // An inner node whose kids loop back to it and to its parent, list page 3
        // again, and hold a page written inline.
        {4, "<< /Kids [5 0 R 4 0 R 2 0 R 3 0 R << /Type /Page /MediaBox [9 9 1] >>] "
            "/MediaBox [600 800 0 0] >>"},
        {5, "<< /Type /Page /Rotate 450 /Resources << /X 1 >> >>"},
    });
    const PdfDocument document = PdfDocument::open(bytes);
    const QList<PdfPage> &pages = document.pages();
    ASSERT_EQ(pages.size(), 3);
    EXPECT_EQ(pages[0].objectNumber, 3);
    EXPECT_EQ(pages[0].rotation, 270);
    EXPECT_EQ(pages[0].mediaBox, (PdfRect{0, 0, 500, 400}));
    EXPECT_EQ(pages[0].resources->toString(), QStringLiteral("<< /Font << >> >>"));
    EXPECT_EQ(pages[1].objectNumber, 5);
    // 450 is one full turn plus 90. The page's own value replaces the inherited one, which is also
    // 90.
    EXPECT_EQ(pages[1].rotation, 90);
    // Corners in reverse order stay as written.
    EXPECT_EQ(pages[1].mediaBox, (PdfRect{600, 800, 0, 0}));
    // The page's own /Resources replace the inherited dictionary as a whole; the /Font entry of
    // node 2 is not merged in.
    EXPECT_EQ(pages[1].resources->toString(), QStringLiteral("<< /X 1 >>"));
    // A page written inline has no object number, so callers must test the optional before they
    // use it.
    EXPECT_FALSE(pages[2].objectNumber.has_value());
    EXPECT_EQ(pages[2].rotation, 90);
    // A box with three numbers is unusable. The page then gets the default 612 by 792, not the box
    // of its parent node 4.
    EXPECT_EQ(pages[2].mediaBox, (PdfRect{0, 0, 612, 792}));
}

TEST(PdfDocument, RotationNormalisation)
{
    // The angle is rounded down to a quarter turn and brought into 0 to 270. So -1 goes down to
    // -90 and becomes 270, where rounding to the nearest would give 0. A value that is not a
    // number counts as 0.
    const std::pair<const char *, int> cases[] = {
        {"45", 0}, {"100", 90}, {"-90", 270}, {"450", 90}, {"180.7", 180}, {"-1", 270}, {"(x)", 0}};
    for (const auto &[rotate, expected] : cases) {
        const QByteArray bytes =
            documentOf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                        {2, QByteArray("<< /Type /Page /Rotate ") + rotate + " >>"}});
        EXPECT_EQ(PdfDocument::open(bytes).pages()[0].rotation, expected) << rotate;
    }
}

TEST(PdfDocument, DeepPageTreeIsCut)
{
    QList<std::pair<qint64, QByteArray>> objects = {{1, "<< /Type /Catalog /Pages 2 0 R >>"}};
    // Nodes 2 to 41 each hold the next node and one page (numbers from 100).
    for (int i = 2; i < 42; ++i)
        objects.append({i, "<< /Kids [" + QByteArray::number(i + 1) + " 0 R " +
                               QByteArray::number(i + 100) + " 0 R] >>"});
    objects.append({42, "<< /Type /Page >>"});
    for (int i = 2; i < 42; ++i)
        objects.append({i + 100, "<< /Type /Page >>"});
    // The 40 inner nodes give one side page each, and object 42 at the end of the chain is the
    // 41st.
    EXPECT_EQ(PdfDocument::open(documentOf(objects)).pages().size(), 41);

    // A chain of 60 inner nodes: pages below depth 50 are ignored.
    objects = {{1, "<< /Type /Catalog /Pages 2 0 R >>"}};
    for (int i = 2; i < 62; ++i)
        objects.append({i, "<< /Kids [" + QByteArray::number(i + 1) + " 0 R " +
                               QByteArray::number(i + 100) + " 0 R] >>"});
    for (int i = 2; i < 63; ++i)
        objects.append({i + 100, "<< /Type /Page >>"});
    objects.append({62, "<< /Type /Page >>"});
    // With the root at depth 0, node i sits at depth i - 2 and its side page one deeper. Page 151,
    // under node 51, is at depth 50 and is the last one kept, so 102 to 151 make 50 pages. The cut
    // drops the rest without an error.
    EXPECT_EQ(PdfDocument::open(documentOf(objects)).pages().size(), 50);
}

TEST(PdfDocument, ContentBytes)
{
    PdfTestWriter w;
    w.addObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.addObject(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] >>");
    // Object 9 is no stream and is skipped. Object 6 is listed twice and must appear twice, since
    // content repeats where the page tree does not.
    w.addObject(3, "<< /Type /Page /Contents [6 0 R 9 0 R 7 0 R 6 0 R] >>");
    w.addObject(4, "<< /Type /Page /Contents 7 0 R >>");
    w.addObject(5, "<< /Type /Page >>");
    w.addStream(6, {}, "q 1 0 0 1 0 0 cm", true);
    w.addStream(7, "/Filter /AHx", "512051>");
    w.addObject(9, "(not a stream)");
    const qint64 at = w.writeXrefTable(w.entriesInUse(), "/Size 10 /Root 1 0 R");
    w.writeStartXref(at);
    const PdfDocument document = PdfDocument::open(w.bytes());
    // Each stream of an array is followed by a newline, so that "cm" and "Q" at a boundary cannot
    // join into one token. A single stream, as on the next page, gets no newline.
    EXPECT_EQ(document.pages()[0].contentBytes(),
              QByteArray("q 1 0 0 1 0 0 cm\nQ Q\nq 1 0 0 1 0 0 cm\n"));
    EXPECT_EQ(document.pages()[1].contentBytes(), QByteArray("Q Q"));
    // A page without /Contents gives empty bytes, not an error.
    EXPECT_EQ(document.pages()[2].contentBytes(), QByteArray());
}

} // namespace
