/*
 * Builds small PDFs, loads them with PdfXref::load and compares the objects that come back, as
 * text, with what was put in. Where the writer is used the order of calls matters: objects go in
 * first because the cross-reference section needs their offsets, then comes the section, then
 * startxref with that section's offset, and the bytes are taken last. The recovery tests at the
 * end feed in damaged or handwritten bytes instead, so that objects have to be found without a
 * usable section. Expected values are in PDF syntax: strings keep their parentheses and an object
 * that cannot be found reads as null.
 */
#include "pdf/pdf_document.h"
#include "tests/pdf/pdf_test_support.h"
#include "tests/pdf/pdf_test_writer.h"

#include <algorithm>

using namespace quorvane;
using quorvane::test::PdfTestWriter;
using Entry = PdfTestWriter::Entry;

namespace {

// Goes through resolve, so a reference stored as an object's value is followed too. The result is
// dereferenced unchecked, which relies on resolve giving a null object, printed as "null", for a
// number it cannot find.
QString objectText(PdfXref &xref, qint64 number)
{
    return xref.resolve(makePdfReference(number))->toString();
}

// Objects 1 to 3 as catalog, pages and page, to which tests add their own.
void writeSkeleton(PdfTestWriter &w)
{
    // The catalog has to stay object 1, since the trailers written by the tests name it with /Root
    // 1 0 R.
    w.addObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.addObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    w.addObject(3, "<< /Type /Page /Parent 2 0 R >>");
}

// Pins how two chained sections merge: a newer in-use entry replaces the older one, while a newer
// free entry does not hide it, so object 6 is still readable after the update.
TEST(PdfXref, IncrementalUpdatesRedefineAndFree)
{
    PdfTestWriter w;
    writeSkeleton(w);
    w.addObject(5, "(old five)");
    w.addObject(6, "(six)");
    // The entries are taken before the update is written, so this section keeps pointing at the
    // old object 5.
    const qint64 first = w.writeXrefTable(w.entriesInUse(), "/Size 7 /Root 1 0 R");
    w.writeStartXref(first);
    // Update: 5 is redefined, 6 is marked free (an older section still lists it).
    const qint64 five = w.addObject(5, "(new five)");
    // An entry reads as number, type, then two fields that depend on the type. Type 1 is an object
    // at a byte offset, here the new 5, and type 0 is a free one. Only the changed objects are
    // listed; 1 to 3 must be found through /Prev.
    const qint64 second =
        w.writeXrefTable({Entry{5, 1, five, 0}, Entry{6, 0, 0, 1}},
                         "/Size 7 /Root 1 0 R /Prev " + QByteArray::number(first));
    w.writeStartXref(second);

    const auto xref = PdfXref::load(w.bytes());
    EXPECT_EQ(objectText(*xref, 5), QStringLiteral("(new five)"));
    EXPECT_EQ(objectText(*xref, 6), QStringLiteral("(six)"));
    EXPECT_EQ(objectText(*xref, 9), QStringLiteral("null"));
    // The newest section supplies the trailer: the first one has no /Prev at all.
    EXPECT_EQ(xref->trailer()["Prev"]->toString(), QString::number(first));
}

// Passing means above all that load returns. Without a record of visited offsets, following /Prev
// would read the same section forever.
TEST(PdfXref, PrevLoopEndsTheChain)
{
    PdfTestWriter w;
    writeSkeleton(w);
    // Taken before the table is written, so it is the offset at which the table will start.
    const qint64 second = w.offset();
    // The section names itself as its predecessor.
    w.writeXrefTable(w.entriesInUse(), "/Size 4 /Root 1 0 R /Prev " + QByteArray::number(second));
    w.writeStartXref(second);
    const auto xref = PdfXref::load(w.bytes());
    EXPECT_EQ(objectText(*xref, 2), QStringLiteral("<< /Type /Pages /Kids [3 0 R] /Count 1 >>"));
}

// A column of width 0 takes its default value, which for the type column is 1, an object at an
// offset. The second set of widths therefore stores nothing but two-byte offsets.
TEST(PdfXref, XrefStreamWidths)
{
    for (const QList<int> &widths : {QList<int>{1, 2, 1}, QList<int>{0, 2, 0}}) {
        PdfTestWriter w;
        writeSkeleton(w);
        QList<Entry> entries = w.entriesInUse();
        // Object 0 has to be present because numbering starts there. With no type column it cannot
        // be marked free, so the entry given to the writer is type 1 as well.
        entries.prepend(Entry{0, widths[0] ? 0 : 1, 0, 0});
        // Without /Index the entries cover 0 to Size - 1.
        const qint64 at = w.writeXrefStream(4, entries, "/Size 5 /Root 1 0 R", widths, false);
        w.writeStartXref(at);
        const auto xref = PdfXref::load(w.bytes());
        EXPECT_EQ(objectText(*xref, 3), QStringLiteral("<< /Type /Page /Parent 2 0 R >>"));
        // With a type column, object 0 is free and not kept, giving 4 entries. Without one it
        // reads as in use at offset 0 and is counted, giving 5.
        EXPECT_EQ(xref->entries().size(), widths[0] ? 4 : 5) << widths[0];
        EXPECT_EQ(xref->trailer()["Type"]->toString(), QStringLiteral("/XRef"));
    }
}

// Object stream 10 holds pages 2 and 3 and is itself packed in stream 11, beside
// a string (12) and an array (13) pointing at it; 14 is listed in 10 but absent.
QByteArray nestedObjectStreams()
{
    // Pairs of object number and offset, counted from /First, which is the length of this header,
    // 9. The pages dictionary takes 41 bytes and its newline one more, so object 3 starts at 42.
    // Editing that dictionary means changing the 42.
    const QByteArray head = "2 0 3 42 ";
    const QByteArray data = head + "<< /Type /Pages /Kids [3 0 R] /Count 1 >>\n"
                                   "<< /Type /Page /Parent 2 0 R >>";
    const QByteArray inner = "<< /Type /ObjStm /N 2 /First " + QByteArray::number(head.size()) +
                             " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" +
                             data + "\nendstream";
    PdfTestWriter w;
    w.addObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.addObjectStream(11, {{10, inner}, {12, "(packed twelve)"}, {13, "[12 0 R]"}});
    // For type 2 the third field is the number of the containing stream and the fourth the index
    // in it. Reading object 3 thus takes three steps: 11 from its offset, 10 from index 0 of 11,
    // then 3 from index 1 of 10.
    const QList<Entry> entries = {Entry{1, 1, w.offsetOf(1), 0},
                                  Entry{2, 2, 10, 0},
                                  Entry{3, 2, 10, 1},
                                  Entry{10, 2, 11, 0},
                                  Entry{11, 1, w.offsetOf(11), 0},
                                  Entry{12, 2, 11, 1},
                                  Entry{13, 2, 11, 2},
                                  Entry{14, 2, 10, 2}};
    const qint64 at = w.writeXrefStream(20, entries, "/Size 21 /Root 1 0 R");
    w.writeStartXref(at);
    return w.bytes();
}

TEST(PdfXref, ObjectStreamsInsideObjectStreams)
{
    const QByteArray bytes = nestedObjectStreams();
    const auto xref = PdfXref::load(bytes);
    EXPECT_EQ(objectText(*xref, 3), QStringLiteral("<< /Type /Page /Parent 2 0 R >>"));
    // The inner resolve yields the array with its element still a reference, so the element needs
    // a resolve of its own.
    EXPECT_EQ(xref->resolve(xref->resolve(makePdfReference(13))->asArray()->at(0))->toString(),
              QStringLiteral("(packed twelve)"));
    // Listed in 10, which has no third object.
    EXPECT_EQ(objectText(*xref, 14), QStringLiteral("null"));
    // Opening the whole document walks the page tree, whose nodes 2 and 3 both lie in the inner
    // stream.
    EXPECT_EQ(PdfDocument::open(bytes).pages().size(), 1);
}

// A store kept across pages lets go of the streams stored at offsets, which read
// again as they were; everything packed, streams included, stays as parsed.
TEST(PdfXref, ReleasedStreamsReadAgainAndPackedObjectsStay)
{
    // The numbers cover each kind of storage: 1 is a plain object at an offset, 11 a stream at an
    // offset, 10 a stream that is itself packed, and 2, 3 and 12 are packed objects.
    const auto xref = PdfXref::load(nestedObjectStreams());
    QHash<qint64, PdfObjectPtr> before;
    for (const qint64 number : {1, 2, 3, 10, 11, 12})
        before.insert(number, xref->getObject(number));
    ASSERT_TRUE(before[11]->asStream());
    xref->releaseStreams();
    for (const qint64 number : {1, 2, 3, 10, 11, 12}) {
        const PdfObjectPtr again = xref->getObject(number);
        EXPECT_EQ(again->toString(), before[number]->toString()) << number;
        // Compares identity, not content. Only 11 may come back as a new object; 10 is a stream
        // too, but being packed it must remain the same one.
        EXPECT_EQ(again == before[number], number != 11) << number;
    }
    EXPECT_EQ(xref->getObject(11)->asStream()->data(), before[11]->asStream()->data());
}

// Object 7 is said to lie in stream 8 and 8 in stream 7, so fetching either asks for the other.
// The cycle has to end in null and not in endless recursion.
TEST(PdfXref, ObjectStreamPackedInItselfYieldsNull)
{
    PdfTestWriter w;
    writeSkeleton(w);
    QList<Entry> entries = w.entriesInUse();
    entries.append(Entry{7, 2, 8, 0});
    entries.append(Entry{8, 2, 7, 0});
    const qint64 at = w.writeXrefStream(9, entries, "/Size 10 /Root 1 0 R");
    w.writeStartXref(at);
    const auto xref = PdfXref::load(w.bytes());
    EXPECT_EQ(objectText(*xref, 7), QStringLiteral("null"));
    EXPECT_EQ(objectText(*xref, 8), QStringLiteral("null"));
}

// The stream has a valid header, "5 0 " being the 4 bytes that /First states, but no /N. Loading
// still succeeds, and the error appears only when an object packed in it is fetched.
TEST(PdfXref, ObjectStreamWithoutCountFailsOutsideThePdfFamily)
{
    PdfTestWriter w;
    writeSkeleton(w);
    w.addStream(7, "/Type /ObjStm /First 4", "5 0 (five)");
    QList<Entry> entries = w.entriesInUse();
    entries.append(Entry{5, 2, 7, 0});
    const qint64 at = w.writeXrefStream(9, entries, "/Size 10 /Root 1 0 R");
    w.writeStartXref(at);
    const auto xref = PdfXref::load(w.bytes());
    EXPECT_THROW(xref->getObject(5), PdfDataError);
}

// A hybrid file has a table whose trailer points through /XRefStm to an additional cross-reference
// stream. Object 5 is listed in both with different contents, which shows which of them wins.
TEST(PdfXref, HybridFileTableWinsOverItsStream)
{
    PdfTestWriter w;
    writeSkeleton(w);
    w.addObject(5, "(from the table)");
    w.addObject(6, "(six at an offset)");
    w.addObjectStream(7, {{5, "(from the stream)"}, {8, "(only in the stream)"}});
    const qint64 stream = w.writeXrefStream(
        9, {Entry{5, 2, 7, 0}, Entry{8, 2, 7, 1}, Entry{7, 1, w.offsetOf(7), 0}}, "/Size 10");
    QList<Entry> table = w.entriesInUse();
    // Drops 7 and 9 from the table, so the object stream holding 8 can be located only through the
    // entries of the cross-reference stream.
    table.erase(std::remove_if(table.begin(), table.end(),
                               [](const Entry &e) { return e.number == 7 || e.number == 9; }),
                table.end());
    const qint64 at =
        w.writeXrefTable(table, "/Size 10 /Root 1 0 R /XRefStm " + QByteArray::number(stream));
    w.writeStartXref(at);
    const auto xref = PdfXref::load(w.bytes());
    EXPECT_EQ(objectText(*xref, 5), QStringLiteral("(from the table)"));
    EXPECT_EQ(objectText(*xref, 8), QStringLiteral("(only in the stream)"));
    EXPECT_EQ(objectText(*xref, 6), QStringLiteral("(six at an offset)"));
}

// Objects 5 and 6 are references to each other, so following them never reaches a value and has to
// give null.
TEST(PdfXref, ResolveCyclesAndMissing)
{
    PdfTestWriter w;
    writeSkeleton(w);
    w.addObject(5, "6 0 R");
    w.addObject(6, "5 0 R");
    w.addObject(7, "8 0 R");
    w.addObject(8, "(eight)");
    const qint64 at = w.writeXrefTable(w.entriesInUse(), "/Size 9 /Root 1 0 R");
    w.writeStartXref(at);
    const auto xref = PdfXref::load(w.bytes());
    EXPECT_EQ(objectText(*xref, 5), QStringLiteral("null"));
    EXPECT_EQ(objectText(*xref, 7), QStringLiteral("(eight)"));
    // Unlike resolve, getObject returns the stored value as it is, here the reference itself.
    EXPECT_EQ(xref->getObject(7)->toString(), QStringLiteral("8 0 R"));
    EXPECT_EQ(objectText(*xref, 42), QStringLiteral("null"));
}

// A stream's length may be an object of its own, so parsing one object can require fetching
// another, or even the one being parsed.
TEST(PdfXref, LengthReferences)
{
    PdfTestWriter w;
    writeSkeleton(w);
    // 5's length is object 6; 7's length refers to 7 itself, so the search for
    // endstream decides; 9 and 10 refer to each other's lengths.
    w.addObject(5, "<< /Length 6 0 R >>\nstream\nendstream!\nendstream");
    w.addObject(6, "10");
    w.addObject(7, "<< /Length 7 0 R >>\nstream\nabc\nendstream");
    w.addObject(9, "<< /Length 10 0 R >>\nstream\nnine\nendstream");
    w.addObject(10, "<< /Length 9 0 R >>\nstream\nten\nendstream");
    const qint64 at = w.writeXrefTable(w.entriesInUse(), "/Size 11 /Root 1 0 R");
    w.writeStartXref(at);
    const auto xref = PdfXref::load(w.bytes());
    // The data itself begins with the word endstream. Only by using the length of 10 does it come
    // out whole; a search for the keyword would stop at once and give nothing.
    EXPECT_EQ(xref->getObject(5)->asStream()->data(), QByteArray("endstream!"));
    EXPECT_EQ(xref->getObject(7)->asStream()->data(), QByteArray("abc"));
    EXPECT_EQ(xref->getObject(9)->asStream()->data(), QByteArray("nine"));
    EXPECT_EQ(xref->getObject(10)->asStream()->data(), QByteArray("ten"));
}

// Unbounded, the 200 linked streams would add up to about 198,000 nested arrays on one call stack.
// The object asked for must still come back as an array.
TEST(PdfXref, LengthChainsThroughDeeplyNestedObjectsStayOnTheStack)
{
    // Each stream sits 990 arrays deep and takes its length from the next one, so
    // every fetch nests another deep parse; the fetch depth limit bounds the sum.
    PdfTestWriter w;
    writeSkeleton(w);
    const QByteArray open(990, '['), close(990, ']');
    for (int i = 10; i < 210; ++i) {
        w.addObject(i, open + "<< /Length " + QByteArray::number(i + 1) +
                           " 0 R >>\nstream\nxyz\nendstream" + close);
    }
    const qint64 at = w.writeXrefTable(w.entriesInUse(), "/Size 211 /Root 1 0 R");
    w.writeStartXref(at);
    const auto xref = PdfXref::load(w.bytes());
    EXPECT_TRUE(xref->getObject(10)->asArray());
}

// In these cases the section cannot be reached through startxref, so the objects have to be found
// in the bytes themselves.
TEST(PdfXref, RecoveryWhenTheChainIsBroken)
{
    const QByteArray good = test::minimalPdf();
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"wrong startxref", QByteArray(good).replace("startxref\n", "startxref\n9")},
        {"no startxref", QByteArray(good).replace("startxref", "startxrex")},
        {"cut after the last object", good.left(good.indexOf("xref\n"))},
    };
    for (const auto &c : cases) {
        const auto xref = PdfXref::load(c.bytes);
        // Sixteen characters reach just past "/Page ", enough to tell the page from a /Pages node.
        EXPECT_EQ(objectText(*xref, 3).left(16), QStringLiteral("<< /Type /Page /")) << c.name;
    }
    // The cut copy has no trailer: the catalog is found by its type.
    const auto cut = PdfXref::load(cases[2].bytes);
    EXPECT_EQ(cut->trailer().toString(), QStringLiteral("<< /Root 1 0 R >>"));
}

// With no section to go by, the later of two definitions of 5 counts, as it would after an update.
// If no catalog turns up either, the message carries both the failed recovery and the error that
// led to it.
TEST(PdfXref, RecoveryLastDefinitionWinsAndFailureMessage)
{
    QByteArray bytes = "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                       "5 0 obj (first) endobj\n5 0 obj (second) endobj\n";
    const auto xref = PdfXref::load(bytes);
    EXPECT_EQ(objectText(*xref, 5), QStringLiteral("(second)"));

    EXPECT_EQ(pdfErrorOf([] { PdfXref::load("%PDF-1.4\n1 0 obj (x) endobj"); }),
              QStringLiteral("PdfFormatException: Unrecoverable PDF (no catalog found). Original "
                             "error: PdfFormatException: No startxref found"));
    EXPECT_EQ(pdfErrorOf([] { PdfXref::load("%PDF-1.4\nstartxref\nx"); }),
              QStringLiteral("PdfFormatException: Unrecoverable PDF (no catalog found). Original "
                             "error: PdfFormatException: startxref not followed by an offset"));
    // A broken trailer after the last keyword leaves as it is.
    EXPECT_EQ(pdfErrorOf([] { PdfXref::load("%PDF-1.4\ntrailer"); }),
              QStringLiteral("PdfFormatException: Unexpected end of input"));
    // The brackets exceed the parser's nesting limit, which must surface as an ordinary error and
    // not as a stack overflow.
    EXPECT_EQ(pdfErrorOf([] { PdfXref::load("%PDF-1.4\ntrailer " + QByteArray(100000, '[')); }),
              QStringLiteral("PdfFormatException: Objects nested too deeply"));
}

} // namespace
