/*
 * Checks the TrueType parser against small fonts built in memory. The fixtures encode glyphs and
 * cmap subtables, trueTypeTables lays them out as tables, and sfnt joins these into a program for
 * parseTrueTypeFont. Outlines are compared as text through pathText, and errors through their
 * message or kind. Most expected numbers follow from the bytes given in the test, so a change to a
 * fixture changes them too. The last test wraps such programs in a PDF and loads them through font
 * descriptors.
 */
#include "pdf/pdf_exception.h"
#include "pdf/pdf_truetype_font.h"

#include "pdf/pdf_document.h"
#include "tests/pdf/pdf_font_fixtures.h"
#include "tests/pdf/pdf_test_support.h"
#include "tests/pdf/pdf_test_writer.h"
#include <QtEndian>

using namespace quorvane;
using namespace fontfixture;

namespace {

// Joins the operations into one string, so that a failed comparison shows the whole path and not
// just one operation.
QString pathText(const PdfPath &path)
{
    QStringList ops;
    for (const PdfPathOp &op : path.ops())
        ops.append(op.toString());
    return ops.join(QLatin1Char(' '));
}

// Three on-curve points, so the outline is a triangle: the parser closes it with a line back to
// the first point.
const QByteArray kSquare = simpleGlyph({{{0, 0, true}, {100, 0, true}, {100, 100, true}}});

// The position of a glyph in the list is its glyph id. With the cmap left empty the font parses
// all the same and maps no code.
TrueTypeFont fontWith(const QList<QByteArray> &glyphs, const QByteArray &cmap = {})
{
    TrueTypeSpec spec;
    spec.glyphs = glyphs;
    spec.cmap = cmap;
    return parseTrueTypeFont(sfnt(trueTypeTables(spec)));
}

// A composite record: flags, glyph, arguments and transform as raw bytes.
QByteArray component(int flags, int glyph, const QByteArray &rest)
{
    // Flags and glyph id are two bytes each, high byte first. The caller must make the length of
    // the rest agree with the flags, since the parser learns from them how many bytes to read.
    return be(quint64(flags), 2) + be(quint64(glyph), 2) + rest;
}

QByteArray composite(const QList<QByteArray> &records)
{
    // A contour count of 0xFFFF, that is -1, marks a composite glyph; the eight zero bytes are its
    // bounding box. The caller has to set the "more" flag 0x0020 on each record but the last.
    QByteArray out = be(0xFFFF, 2) + QByteArray(8, 0);
    for (const QByteArray &r : records)
        out += r;
    return out;
}

} // namespace

TEST(TrueTypeFont, FormatErrorsCarryTheirMessages)
{
    const QMap<QByteArray, QByteArray> tables = trueTypeTables({{kSquare}});
    // Eleven bytes are one short of the 12-byte sfnt header. The other cases are complete fonts in
    // which only the version differs, so the version alone must cause the error.
    const struct
    {
        QByteArray bytes;
        const char *error;
    } base[] = {
        {QByteArray(11, 0), "PdfFormatException: TrueType: font too short."},
        {sfnt(tables, 0x4F54544F), "PdfUnsupportedFontException: OpenType/CFF (OTTO) outlines are "
                                   "not supported by the TrueType parser."},
        {sfnt(tables, 0x74746366),
         "PdfUnsupportedFontException: TrueType collections (ttcf) are not supported."},
        {sfnt(tables, 0x00020000), "PdfFormatException: TrueType: unrecognised sfnt version."},
    };
    for (const auto &c : base)
        EXPECT_EQ(pdfErrorOf([&] { parseTrueTypeFont(c.bytes); }), c.error);
    for (const char *version : {"true", "typ1"})
        EXPECT_EQ(pdfErrorOf([&] {
                      // Reading the four letters as a big-endian number makes sfnt write the same
                      // four letters back as the version.
                      parseTrueTypeFont(sfnt(tables, quint32(qFromBigEndian<quint32>(version))));
                  }),
                  "no error");
    // Missing tables are named in the order head, maxp, hhea, hmtx, glyf, loca.
    const char *const required[] = {"head", "maxp", "hhea", "hmtx", "glyf", "loca"};
    // Round i removes table i and the ones after it. With i = 2, hhea, hmtx, glyf and loca are
    // gone and the error must name hhea, which proves the order of the checks as well as the
    // messages.
    for (int i = 0; i < 6; ++i) {
        QMap<QByteArray, QByteArray> missing = tables;
        for (int j = i; j < 6; ++j)
            missing.remove(required[j]);
        EXPECT_EQ(
            pdfErrorOf([&] { parseTrueTypeFont(sfnt(missing)); }),
            QStringLiteral("PdfFormatException: TrueType: missing /%1 table.").arg(required[i]));
    }
}

TEST(TrueTypeFont, ReadingPastTheEndIsAnOutOfRangeError)
{
    const QByteArray font = sfnt(trueTypeTables({{kSquare, kSquare}}));
    // Twenty bytes end inside the first 16-byte directory record, which follows the 12-byte
    // header. The second cut leaves the directory whole and takes 40 bytes off the end of the
    // program. The error may come from parsing or from drawing, so both calls are inside the try.
    for (const int cut : {20, int(font.size()) - 40}) {
        try {
            parseTrueTypeFont(font.left(cut)).glyphOutline(1);
            ADD_FAILURE() << "no error at " << cut;
        } catch (const PdfDataError &error) {
            EXPECT_EQ(error.kind(), PdfDataErrorKind::outOfRange);
        }
    }
}

TEST(TrueTypeFont, HeadFields)
{
    TrueTypeSpec spec;
    spec.glyphs = {kSquare, kSquare};
    spec.unitsPerEm = 0;
    spec.indexToLocFormat = 0;
    // A unitsPerEm of 0 is replaced by 1000, so scaling by it never divides by zero.
    EXPECT_EQ(parseTrueTypeFont(sfnt(trueTypeTables(spec))).unitsPerEm(), 1000);
    // Format 2 is read as short offsets, which is how the fixture writes it.
    spec.unitsPerEm = 2048;
    spec.indexToLocFormat = 2;
    const QMap<QByteArray, QByteArray> shortTables = [&] {
        TrueTypeSpec s = spec;
        s.indexToLocFormat = 0;
        QMap<QByteArray, QByteArray> t = trueTypeTables(s);
        // Bytes 50 and 51 of head hold indexToLocFormat. Patching them after the tables are built
        // leaves loca with its short offsets and changes only what head says about them.
        t["head"].replace(50, 2, be(2, 2));
        return t;
    }();
    const TrueTypeFont font = parseTrueTypeFont(sfnt(shortTables));
    EXPECT_EQ(font.unitsPerEm(), 2048);
    // Both glyphs hold the same data, so equal outlines show that the offset of glyph 1 was read
    // correctly. The next check rules out that they are equal because both are empty.
    EXPECT_EQ(pathText(font.glyphOutline(1)), pathText(font.glyphOutline(0)));
    EXPECT_FALSE(font.glyphOutline(1).isEmpty());
}

TEST(TrueTypeFont, CmapRankingAndLookups)
{
    // The three subtables map the same code 65 to glyphs 1, 2 and 3, so the glyph returned tells
    // which subtable was chosen.
    const QByteArray a = cmapFormat0(65, 1), b = cmapFormat0(65, 2), c = cmapFormat0(65, 3);
    // Format 6: codes 65 and 66 to glyphs 2 and 3.
    const QByteArray format6 =
        be(6, 2) + be(14, 2) + be(0, 2) + be(65, 2) + be(2, 2) + be(2, 2) + be(3, 2);
    const struct
    {
        const char *name;
        QByteArray cmap;
        std::optional<int> glyphForA;
    } cases[] = {
        {"(3, 10) beats (3, 1) and (1, 0)", cmapTable({{1, 0, a}, {3, 1, b}, {3, 10, c}}), 3},
        {"(3, 1) beats (0, 3)", cmapTable({{0, 3, a}, {3, 1, b}}), 2},
        {"(0, any) beats (3, 0)", cmapTable({{3, 0, a}, {0, 4, b}}), 2},
        {"first among equals", cmapTable({{3, 1, a}, {3, 1, b}}), 1},
        {"only (1, 0): nothing mapped", cmapTable({{1, 0, a}}), std::nullopt},
        {"format 6", cmapTable({{3, 1, format6}}), 2},
        {"format 6 of no entries", cmapTable({{3, 1, be(6, 2) + QByteArray(20, 0)}}), std::nullopt},
    };
    // The font has a single glyph, yet ids 2 and 3 come back: a lookup does not check the id
    // against the glyph count. glyphOutline deals with ids outside the font.
    for (const auto &t : cases)
        EXPECT_EQ(fontWith({kSquare}, t.cmap).glyphIdForCode(65), t.glyphForA) << t.name;

    // The Macintosh subtable is kept beside the Unicode one, and read alone.
    const TrueTypeFont both = fontWith({kSquare}, cmapTable({{1, 0, a}, {3, 1, b}}));
    // Each lookup uses its own subtable and neither falls back to the other: a font with only (1,
    // 0) has no Unicode mapping, and one with only (3, 1) has no Macintosh mapping.
    EXPECT_EQ(both.glyphIdForCode(65), 2);
    EXPECT_EQ(both.glyphIdForMacCode(65), 1);
    const TrueTypeFont macOnly = fontWith({kSquare}, cmapTable({{1, 0, format6}}));
    EXPECT_EQ(macOnly.glyphIdForMacCode(66), 3);
    // The subtable holds two codes from 65 on, so 67 is the first one past its end.
    EXPECT_EQ(macOnly.glyphIdForMacCode(67), std::nullopt);
    EXPECT_EQ(fontWith({kSquare}, cmapTable({{3, 1, b}})).glyphIdForMacCode(65), std::nullopt);
    EXPECT_EQ(fontWith({kSquare}).glyphIdForCode(65), std::nullopt);

    const TrueTypeFont format0 = fontWith({kSquare}, cmapTable({{3, 1, a}}));
    // Format 0 has 256 entries, so 300 lies outside the table. Code 66 is inside it but not
    // mapped, and gives no value instead of glyph 0.
    EXPECT_EQ(format0.glyphIdForCode(300), std::nullopt);
    EXPECT_EQ(format0.glyphIdForCode(66), std::nullopt);

    // idDelta 65535 maps 66 to 65; idDelta -66 maps 66 to 0, which counts.
    const TrueTypeFont format4 =
        fontWith({kSquare}, cmapTable({{3, 1, cmapFormat4({{60, 70, 65535}, {80, 90, -66}})}}));
    // The sum is taken modulo 65536: 66 + 65535 = 65601, less 65536 is 65. In the same way 85 - 66
    // gives 19 below.
    EXPECT_EQ(format4.glyphIdForCode(66), 65);
    EXPECT_EQ(format4.glyphIdForCode(59), std::nullopt);
    // Code 75 lies in the gap between the segments 60-70 and 80-90. The search finds the segment
    // ending at 90, so its start must be checked as well.
    EXPECT_EQ(format4.glyphIdForCode(75), std::nullopt);
    EXPECT_EQ(format4.glyphIdForCode(85), 19);
    // Format 4 holds 16-bit codes. A larger code must give no value and must not be cut down:
    // 70000 would wrap to 4464.
    EXPECT_EQ(format4.glyphIdForCode(70000), std::nullopt);
    const TrueTypeFont zero =
        fontWith({kSquare}, cmapTable({{3, 1, cmapFormat4({{66, 66, -66}})}}));
    EXPECT_EQ(zero.glyphIdForCode(66), 0);

    const TrueTypeFont format12 =
        fontWith({kSquare}, cmapTable({{3, 10, cmapFormat12({{32, 64, 10}, {100, 200, 50}})}}));
    // A group maps its first code to its start glyph and counts on from there: 40 - 32 + 10 = 18,
    // and 150 - 100 + 50 = 100 below.
    EXPECT_EQ(format12.glyphIdForCode(40), 18);
    EXPECT_EQ(format12.glyphIdForCode(80), std::nullopt);
    EXPECT_EQ(format12.glyphIdForCode(150), 100);
    EXPECT_EQ(format12.glyphIdForCode(201), std::nullopt);
}

TEST(TrueTypeFont, Format4RangeOffsetsReadTheGlyphArray)
{
    // One segment 65-66 with an idRangeOffset pointing just past the offset
    // array, where the glyph array holds 7 and 0; idDelta 1.
    const QByteArray body = be(4, 2) + be(0, 6) + be(66, 2) + be(0xFFFF, 2) + be(0, 2) + be(65, 2) +
                            be(0xFFFF, 2) + be(1, 2) + be(1, 2) + be(4, 2) + be(0, 2) + be(7, 2) +
                            be(0, 2);
    // The length field covers the whole subtable, so the six bytes of format, length and language
    // are added to the body.
    const QByteArray subtable = be(4, 2) + be(quint64(body.size() + 6), 2) + be(0, 2) + body;
    const TrueTypeFont font = fontWith({kSquare}, cmapTable({{3, 1, subtable}}));
    // The range offset counts from its own position: 4 bytes skip the two offsets and reach the 7,
    // and adding idDelta gives 8. For code 66 the array holds 0, which means no glyph, so idDelta
    // is not added to it.
    EXPECT_EQ(font.glyphIdForCode(65), 8);
    EXPECT_EQ(font.glyphIdForCode(66), std::nullopt);
    // An address past the program gives none, not an error.
    QByteArray far = subtable;
    // The sum is the position of the first range offset, byte 28: 6 of header, 8 of segment count
    // and search fields, 4 of end codes, 2 of padding, 4 of start codes and 4 of deltas.
    far.replace(6 + 8 + 2 * 2 + 2 + 2 * 2 + 2 * 2, 2, be(0xFFF0, 2));
    EXPECT_EQ(fontWith({kSquare}, cmapTable({{3, 1, far}})).glyphIdForCode(65), std::nullopt);
}

TEST(TrueTypeFont, SimpleGlyphContours)
{
    // Between two neighbouring control points lies an implied on-curve point at their midpoint.
    // With no on-curve point at all, drawing starts at the midpoint of the last and first points:
    // (-100, 0) and (0, 100) give (-50, 50). If there is one, drawing starts there and wraps
    // around the list, as in the third case.
    const struct
    {
        const char *name;
        QByteArray glyph;
        const char *expected;
    } cases[] = {
        {"a triangle", kSquare, "moveTo(0, 0) lineTo(100, 0) lineTo(100, 100) lineTo(0, 0) close"},
        {"four control points",
         simpleGlyph({{{0, 100, false}, {100, 0, false}, {0, -100, false}, {-100, 0, false}}}),
         "moveTo(-50, 50) quadTo(0, 100, 50, 50) quadTo(100, 0, 50, -50) "
         "quadTo(0, -100, -50, -50) quadTo(-100, 0, -50, 50) close"},
        {"the only on-curve point is the third",
         simpleGlyph({{{0, 0, false}, {10, 0, false}, {10, 10, true}, {0, 10, false}}}),
         "moveTo(10, 10) quadTo(0, 10, 0, 5) quadTo(0, 0, 5, 0) quadTo(10, 0, 10, 10) close"},
        {"two contours", simpleGlyph({{{0, 0, true}, {1, 0, true}}, {{5, 5, true}, {6, 5, true}}}),
         "moveTo(0, 0) lineTo(1, 0) lineTo(0, 0) close moveTo(5, 5) lineTo(6, 5) lineTo(5, 5) "
         "close"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pathText(fontWith({c.glyph}).glyphOutline(0)), c.expected) << c.name;
}

TEST(TrueTypeFont, PackedFlagsAndShortCoordinates)
{
    // Four on-curve points from one flag repeated 3 times: X_SHORT with 0x10
    // clear (negative), y unchanged (0x20).
    const QByteArray glyph = be(1, 2) + QByteArray(8, 0) + be(3, 2) + be(0, 2) +
                             bytes({0x01 | 0x02 | 0x08 | 0x20, 3}) + bytes({5, 5, 5, 5});
    // The flag byte and its repeat count of 3 stand for four points. Each x byte is a step of -5
    // from the point before, so the positions add up to -5, -10, -15 and -20.
    EXPECT_EQ(pathText(fontWith({glyph}).glyphOutline(0)),
              "moveTo(-5, 0) lineTo(-10, 0) lineTo(-15, 0) lineTo(-20, 0) lineTo(-5, 0) close");
    // Contour ends 1, 0, 1: the second contour runs backwards and is skipped, the
    // third starts after it (point 1) and draws that point again.
    QByteArray back = be(3, 2) + QByteArray(8, 0) + be(1, 2) + be(0, 2) + be(1, 2) + be(0, 2) +
                      bytes({0x01 | 0x02 | 0x04 | 0x10 | 0x20, 0x01 | 0x02 | 0x04 | 0x10 | 0x20}) +
                      bytes({1, 2, 3, 4});
    // The first contour has two points and gives a move, two lines and a close. The third has one
    // point and gives a move, a line back to itself and a close.
    EXPECT_EQ(fontWith({back}).glyphOutline(0).ops().size(), 4 + 3);
}

TEST(TrueTypeFont, CompositeGlyphs)
{
    enum {
        words = 0x0001,
        xy = 0x0002,
        scale = 0x0008,
        more = 0x0020,
        xyScale = 0x0040,
        twoByTwo = 0x0080
    };
    // A single point that is off the origin and has different x and y shows directly what a
    // transform did. It draws as a move, a line to itself and a close.
    const QByteArray dot = simpleGlyph({{{10, 20, true}}});
    // Scales are fixed-point numbers in which 16384 is 1. In the first case 8192 is one half, and
    // 10 * 0.5 + 100 = 105 shows that the offset itself is not scaled. In the third, 49152 is -1
    // as a signed value, so y is -20 + 2000 = 1980. Without the xy flag the arguments are point
    // numbers, and 3 and 4 must not move the glyph.
    const struct
    {
        const char *name;
        QByteArray glyph;
        const char *expected;
    } cases[] = {
        {"scale one half, offset 100 unscaled",
         composite({component(xy | scale, 0, bytes({100, 0}) + be(8192, 2))}),
         "moveTo(105, 10) lineTo(105, 10) close"},
        {"point matching places without offset", composite({component(0, 0, bytes({3, 4}))}),
         "moveTo(10, 20) lineTo(10, 20) close"},
        {"word arguments and an x and y scale",
         composite({component(words | xy | xyScale, 0,
                              be(quint16(-1000), 2) + be(2000, 2) + be(16384, 2) +
                                  be(32768 + 16384, 2))}),
         "moveTo(-990, 1980) lineTo(-990, 1980) close"},
        {"two by two swaps the axes, two components",
         composite({component(xy | more | twoByTwo, 0,
                              bytes({0, 0}) + be(0, 2) + be(16384, 2) + be(16384, 2) + be(0, 2)),
                    component(xy, 0, bytes({1, 1}))}),
         "moveTo(20, 10) lineTo(20, 10) close moveTo(11, 21) lineTo(11, 21) close"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pathText(fontWith({dot, c.glyph}).glyphOutline(1)), c.expected) << c.name;
}

TEST(TrueTypeFont, CompositeNestingAndWorkAreBounded)
{
    const QByteArray dot = simpleGlyph({{{0, 0, true}}});
    // Glyph 1 is itself plus the dot: the self-reference stops 8 levels down, so
    // the dot is drawn at levels 1 to 8... and glyph 1 at level 9 draws nothing.
    const QByteArray self = composite(
        {component(0x0002 | 0x0020, 1, bytes({0, 0})), component(0x0002, 0, bytes({1, 0}))});
    const PdfPath nested = fontWith({dot, self}).glyphOutline(1);
    // Each dot gives three operations, so eight levels make 24.
    EXPECT_EQ(nested.ops().size(), 3 * 8);
    // Each level is a dot and ten copies of itself: 10^7 dots without a budget.
    // With it, ten thousand components are drawn, one in twelve of them a dot
    // (the deepest copies' dots lie below the depth limit).
    QList<QByteArray> records;
    for (int i = 0; i < 10; ++i)
        records.append(component(0x0002 | (i < 9 ? 0x0020 : 0), 1, bytes({0, 0})));
    // The dot goes first so that each level draws before it descends. As it is no longer the last
    // record, it needs the "more" flag, while the tenth copy ends the list without it.
    records.prepend(component(0x0002 | 0x0020, 0, bytes({0, 0})));
    const PdfPath wide = fontWith({dot, composite(records)}).glyphOutline(1);
    // The upper bound would hold even if each component drew a dot. The lower one shows that the
    // budget stops the work without discarding the drawing: 10000 / 12 is about 833 dots, just
    // above 800.
    EXPECT_LE(wide.ops().size(), 3 * PdfGlyphBudget::kComponents);
    EXPECT_GT(wide.ops().size(), 3 * 800);
}

TEST(TrueTypeFont, GlyphIdsOutsideTheFontAreEmpty)
{
    // A glyph without data still has an id and counts, so the valid ids are 0 and 1, and glyph 1
    // has an empty outline just like the ids outside the font.
    const TrueTypeFont font = fontWith({kSquare, QByteArray()});
    EXPECT_EQ(font.glyphCount(), 2);
    EXPECT_TRUE(font.glyphOutline(-1).isEmpty());
    EXPECT_TRUE(font.glyphOutline(1).isEmpty()); // no data
    EXPECT_TRUE(font.glyphOutline(2).isEmpty());
}

TEST(TrueTypeFont, RecognisesGlyfPrograms)
{
    const QMap<QByteArray, QByteArray> tables = trueTypeTables({{kSquare}});
    EXPECT_TRUE(isTrueTypeWithGlyf(sfnt(tables)));
    EXPECT_FALSE(isTrueTypeWithGlyf(sfnt(tables, 0x4F54544F)));
    EXPECT_FALSE(isTrueTypeWithGlyf(sfnt(tables, 0x74746366)));
    // Eleven bytes do not hold the 12-byte header, which gives false and no exception.
    EXPECT_FALSE(isTrueTypeWithGlyf(sfnt(tables).left(11)));
    QMap<QByteArray, QByteArray> noGlyf = tables;
    noGlyf.remove("glyf");
    EXPECT_FALSE(isTrueTypeWithGlyf(sfnt(noGlyf)));
    // A record cut short ends the scan: glyf is the first record here.
    EXPECT_FALSE(isTrueTypeWithGlyf(sfnt(tables).left(12 + 3)));
    // The four tag bytes of the first record are enough: the answer comes from the directory, and
    // neither the record's offset and length nor the table itself has to be there. A true result
    // therefore does not promise that the program can be parsed.
    EXPECT_TRUE(isTrueTypeWithGlyf(sfnt(tables).left(12 + 4)));
}

TEST(TrueTypeFont, LoadsTheProgramOfAFontDescriptor)
{
    const QByteArray program = sfnt(trueTypeTables({{kSquare}}));
    test::PdfTestWriter w;
    w.addObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    w.addObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    w.addObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>");
    // FontFile2 is not a stream here, so the FontFile3 one is read.
    w.addObject(4, "<< /Type /FontDescriptor /FontFile2 9 /FontFile3 5 0 R >>");
    // The program is stored compressed, so the later comparison of bytes() with it also shows that
    // the loader decodes the stream first.
    w.addStream(5, "/Filter /FlateDecode", program, true);
    w.addObject(6, "<< /Type /FontDescriptor /FontFile2 7 0 R >>");
    w.addStream(7, "", "not a font");
    w.addObject(8, "<< /Type /FontDescriptor >>");
    // /Size is one more than the highest object number, 8; adding an object means raising it.
    const qint64 at = w.writeXrefTable(w.entriesInUse(), "/Size 9 /Root 1 0 R");
    w.writeStartXref(at);
    const PdfDocument document = PdfDocument::open(w.bytes());
    // Returns a copy of the dictionary. The number must belong to an existing dictionary object,
    // because both results are dereferenced unchecked.
    const auto descriptor = [&](qint64 number) {
        return *document.xref()->getObject(number)->asDictionary();
    };
    const std::shared_ptr<const TrueTypeFont> font =
        loadTrueTypeProgram(descriptor(4), *document.xref());
    ASSERT_TRUE(font);
    EXPECT_EQ(font->bytes(), program);
    EXPECT_FALSE(font->glyphOutline(0).isEmpty());
    // A program that cannot be parsed and a descriptor without any program both give a null
    // pointer, so a caller needs one check and no exception handler for these cases.
    EXPECT_FALSE(loadTrueTypeProgram(descriptor(6), *document.xref()));
    EXPECT_FALSE(loadTrueTypeProgram(descriptor(8), *document.xref()));
}
