/*
 * Builds small PDFs in memory, reads their outline with readPdfOutline and compares the result,
 * flattened to one string, with the expected one. documentWith writes the catalog, the page tree
 * and the pages, then the objects a test supplies, and opens the bytes. shape turns the items into
 * text, so a single comparison covers titles, page indexes, nesting and order. Page indexes count
 * from 0, so object 3 is page 0 and object 5 is page 2. The depth test walks the items itself,
 * since only the number of levels matters there.
 */
#include "pdf/pdf_document.h"
#include "pdf/pdf_outline.h"
#include "tests/pdf/pdf_test_support.h"
#include "tests/pdf/pdf_test_writer.h"

#include <QStringList>

using namespace quorvane;
using quorvane::test::PdfTestWriter;

namespace {

// Three pages (objects 3, 4, 5) under pages 2; objects from 10 on are the test's.
PdfDocument documentWith(const QByteArray &catalogEntries,
                         const QList<std::pair<qint64, QByteArray>> &objects, int pageCount = 3)
{
    PdfTestWriter w;
    w.addObject(1, "<< /Type /Catalog /Pages 2 0 R " + catalogEntries + " >>");
    QByteArray kids;
    // With three pages this gives "3 0 R 4 0 R 5 0 R "; a page's index is its place in this list,
    // not its object number.
    for (int i = 0; i < pageCount; ++i)
        kids += QByteArray::number(3 + i) + " 0 R ";
    w.addObject(2, "<< /Type /Pages /Kids [" + kids + "] >>");
    for (int i = 0; i < pageCount; ++i)
        w.addObject(3 + i, "<< /Type /Page /Parent 2 0 R >>");
    for (const auto &[number, body] : objects)
        w.addObject(number, body);
    // The table comes after the last object because entriesInUse knows only the offsets recorded
    // so far. Its own offset then goes to startxref, from where a reader finds it.
    const qint64 at = w.writeXrefTable(w.entriesInUse(), "/Size 200 /Root 1 0 R");
    w.writeStartXref(at);
    return PdfDocument::open(w.bytes());
}

// "title:page" per item, children in brackets.
QString shape(const QList<PdfOutlineItem> &items)
{
    QStringList parts;
    for (const PdfOutlineItem &item : items) {
        // A missing page prints as "-", which keeps it apart from page 0.
        QString part = item.title + QLatin1Char(':') +
                       (item.pageIndex ? QString::number(*item.pageIndex) : QStringLiteral("-"));
        if (!item.children.isEmpty())
            part += QLatin1Char('[') + shape(item.children) + QLatin1Char(']');
        parts.append(part);
    }
    return parts.join(QLatin1Char(' '));
}

TEST(PdfOutline, DestinationsOfEveryKind)
{
    // One chain of /Next links holds a case per item. "goto string" looks up (tree) in the name
    // tree, reaches object 32 and its /D, and ends at object 4, page 1. The URI action has a /D
    // too, but it must not be followed. The number 2 is already a page index. Item 19 has neither
    // title nor target and is left out, while its /Next still leads to 20.
    const PdfDocument document = documentWith(
        "/Outlines 10 0 R /Names << /Dests 30 0 R >> /Dests << /both [3 0 R /Fit] /old [4 0 R] "
        "/viaDict << /D [5 0 R] >> >>",
        {
            {10, "<< /First 11 0 R >>"},
            {11, "<< /Title (direct) /Dest [4 0 R /XYZ 0 0 0] /Next 12 0 R >>"},
            {12, "<< /Title (named) /Dest /both /Next 13 0 R >>"},
            {13, "<< /Title (goto string) /A << /S /GoTo /D (tree) >> /Next 14 0 R >>"},
            {14, "<< /Title (uri) /A << /S /URI /D [3 0 R] >> /Next 15 0 R >>"},
            {15, "<< /Title (number) /Dest [2 /Fit] /Next 16 0 R >>"},
            {16, "<< /Title (old dests) /Dest (old) /Next 17 0 R >>"},
            {17, "<< /Title (dict value) /Dest /viaDict /Next 18 0 R >>"},
            {18, "<< /Title <FEFF00C400DF> /Dest (missing) /Next 19 0 R >>"},
            {19, "<< /Dest [] /Next 20 0 R >>"},
            {20, "<< /Title (not a page) /Dest [99 0 R] >>"},
            // The name tree: a leaf under Kids, names as strings; /both is also in
            // the older /Dests and the tree's array wins.
            {30, "<< /Kids [31 0 R 31 0 R] >>"},
            {31, "<< /Names [(both) [5 0 R] (tree) 32 0 R /skipped [3 0 R] (odd)] >>"},
            {32, "<< /D [4 0 R] >>"},
        });
    EXPECT_EQ(shape(readPdfOutline(document)),
              QString::fromUtf8("direct:1 named:2 goto string:1 uri:- number:2 old dests:1 "
                                "dict value:2 \u00c4\u00df:- not a page:-"));
    // The four names are both, old, viaDict and tree. "both" counts once although two places
    // define it, the repeated kid 31 adds nothing, and neither the name key /skipped nor (odd),
    // which has no value, gives an entry.
    EXPECT_EQ(document.namedDestinations().size(), 4);
}

TEST(PdfOutline, NumberDestinationNeedsThatManyPages)
{
    // Index 2 is the last page of three; with two pages it is out of range, and the item stays but
    // has no page.
    const QList<std::pair<qint64, QByteArray>> objects = {
        {10, "<< /First 11 0 R >>"}, {11, "<< /Title (two) /Dest [2 /Fit] >>"}};
    EXPECT_EQ(shape(readPdfOutline(documentWith("/Outlines 10 0 R", objects, 3))),
              QStringLiteral("two:2"));
    EXPECT_EQ(shape(readPdfOutline(documentWith("/Outlines 10 0 R", objects, 2))),
              QStringLiteral("two:-"));
}

TEST(PdfOutline, UntitledKeptDroppedAndLoops)
{
    // Item 11 is kept for its child and gets a placeholder title. The child's /First points back
    // to 11, which has been read already, so the child ends up with no children; the /Next of 13
    // stops in the same way.
    const PdfDocument document = documentWith(
        "/Outlines 10 0 R", {
                                {10, "<< /First 11 0 R >>"},
                                // No title, no page, but a kept child.
                                {11, "<< /First 14 0 R /Next 12 0 R >>"},
                                // Nothing at all: left out, its Next still read.
                                {12, "<< /Next 13 0 R >>"},
                                // Loops back to 11.
                                {13, "<< /Title (last) /Next 11 0 R >>"},
                                {14, "<< /Title (child) /Dest [3 0 R] /First 11 0 R >>"},
                            });
    EXPECT_EQ(shape(readPdfOutline(document)), QStringLiteral("(untitled):-[child:0] last:-"));
    EXPECT_TRUE(readPdfOutline(documentWith({}, {})).isEmpty());
    // An /Outlines that is a string and not a dictionary gives an empty outline, just as a catalog
    // without the key does.
    EXPECT_TRUE(readPdfOutline(documentWith("/Outlines 10 0 R", {{10, "(x)"}})).isEmpty());
}

TEST(PdfOutline, FortyLevelsGiveThirtyTwo)
{
    // Objects 11 to 50 form forty levels, each the only child of the one before; the last has no
    // /First.
    QList<std::pair<qint64, QByteArray>> objects = {{10, "<< /First 11 0 R >>"}};
    for (int i = 11; i < 51; ++i) {
        QByteArray body = "<< /Title (level " + QByteArray::number(i - 11) + ")";
        if (i < 50)
            body += " /First " + QByteArray::number(i + 1) + " 0 R";
        objects.append({i, body + " >>"});
    }
    QList<PdfOutlineItem> level = readPdfOutline(documentWith("/Outlines 10 0 R", objects));
    int depth = 0;
    while (!level.isEmpty()) {
        ++depth;
        // The copy holds the children while level, which owns them, is replaced.
        const QList<PdfOutlineItem> children = level[0].children;
        level = children;
    }
    EXPECT_EQ(depth, 32);
}

} // namespace
