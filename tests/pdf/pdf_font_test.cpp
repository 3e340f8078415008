// Loading fonts from their dictionaries and decoding shown strings into glyphs.
#include "pdf/pdf_exception.h"
#include "pdf/pdf_fallback_fonts.h"
#include "pdf/pdf_font.h"
#include "pdf/pdf_truetype_font.h"
#include "pdf/pdf_xref.h"
#include "pdf_font_fixtures.h"
#include "pdf_test_support.h"
#include "pdf_test_writer.h"

#include <QFile>

using namespace quorvane;
using namespace quorvane::test;
using namespace fontfixture;

namespace {

// A file holding the given objects (number, body) and streams (number,
// dictionary entries, data); object 1 is the catalog.
struct FontFile
{
    // Numbers 1 and 2 are taken by load() for the catalog and the page tree, so fixtures number
    // their own objects from 5 up.
    QList<std::pair<qint64, QByteArray>> objects;
    QList<std::tuple<qint64, QByteArray, QByteArray>> streams;

    // Builds the file in memory and parses it again on each call, so two calls share no objects
    // and every test goes through the real reader.
    std::shared_ptr<PdfXref> load() const
    {
        PdfTestWriter writer;
        writer.addObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
        writer.addObject(2, "<< /Type /Pages /Kids [] /Count 0 >>");
        for (const auto &[number, body] : objects)
            writer.addObject(number, body);
        for (const auto &[number, entries, data] : streams)
            writer.addStream(number, entries, data, true);
        // The table can only be written once every object and stream is in, since it lists the
        // entries written so far. Its own position is then what startxref has to point to.
        const qint64 at = writer.writeXrefTable(writer.entriesInUse(), "/Root 1 0 R");
        writer.writeStartXref(at);
        return PdfXref::load(writer.bytes());
    }
};

// Object 10 is the font dictionary under test.
std::shared_ptr<const PdfFont> fontOf(const FontFile &file,
                                      std::shared_ptr<PdfXref> *keep = nullptr)
{
    // Unless the caller passes keep, this function's hold on the xref ends on return. The tests
    // decode strings after that, so a loaded font must not need the xref passed to it for
    // decoding.
    auto xref = file.load();
    if (keep)
        *keep = xref;
    const PdfObjectPtr font = xref->getObject(10);
    // Object 10 has to be a dictionary, because the result of asDictionary() is dereferenced
    // without a check.
    return loadPdfFont(*font->asDictionary(), *xref);
}

// Gives one entry per decoded glyph in string order, not one per byte: a composite font with
// two-byte codes turns 8 bytes into 4 widths.
QList<double> widthsOf(const PdfFont &font, const QByteArray &bytes)
{
    QList<double> widths;
    for (const PdfGlyph &glyph : font.decodeGlyphs(bytes))
        widths.append(glyph.width);
    return widths;
}

// An empty string in the result marks a glyph that was decoded but has no known text. It still
// takes its place, so positions line up with widthsOf and idsOf.
QStringList textsOf(const PdfFont &font, const QByteArray &bytes)
{
    QStringList texts;
    for (const PdfGlyph &glyph : font.decodeGlyphs(bytes))
        texts.append(glyph.text);
    return texts;
}

// Glyph 0 stands for a code that the font cannot map, so the expected lists show misses as 0
// rather than as shorter lists.
QList<int> idsOf(const PdfFont &font, const QByteArray &bytes)
{
    QList<int> ids;
    for (const PdfGlyph &glyph : font.decodeGlyphs(bytes))
        ids.append(glyph.glyphId);
    return ids;
}

// A glyph with no outline data is enough here, since these tests check which glyph a code reaches
// and not its shape.
QByteArray emptyGlyph()
{
    return {};
}

// A TrueType program with glyphs 0..n-1 and the given cmap table.
QByteArray trueTypeProgram(int glyphs, const QByteArray &cmap)
{
    TrueTypeSpec spec;
    // The count must cover the highest glyph the cmap names: the tests ask for 4 glyphs and map
    // codes to ids 2 and 3 at most.
    for (int i = 0; i < glyphs; ++i)
        spec.glyphs.append(emptyGlyph());
    spec.cmap = cmap;
    return sfnt(trueTypeTables(spec));
}

// The folder comes from a macro that the build must define, so the tests do not depend on the
// working directory.
QString fontsFolder()
{
    return QStringLiteral(QUORVANE_SUBSTITUTE_FACES_DIR);
}

} // namespace

// Without a Widths array a known base font supplies its standard widths. A subset tag of six
// capitals and a plus is dropped first, so ABCDEF+Helvetica measures as Helvetica, while the
// lower-case tag stays part of the name, matches nothing and leaves MissingWidth 7.
TEST(PdfFont, SimpleFontWidths)
{
    struct Case
    {
        const char *font;
        QByteArray shown;
        QList<double> widths;
    };
    // In the first row @ is 64, below FirstChar, and gives 42; A gives 500, B meets the string and
    // gives 0, C gives 700. D is 68 and within LastChar, but its index 3 is past the three
    // entries, so it gives 42 just as E does.
    const Case cases[] = {
        // Widths from FirstChar on; outside or past the list: MissingWidth; a
        // non-number entry counts 0.
        {"<< /Subtype /Type1 /BaseFont /X /FirstChar 65 /LastChar 68 /Widths [500 (x) 700] "
         "/FontDescriptor << /MissingWidth 42 >> >>",
         "@ABCDE",
         {42, 500, 0, 700, 42, 42}},
        // An empty Widths array still counts as present: no standard widths.
        {"<< /Subtype /Type1 /BaseFont /Helvetica /Widths [] >>", " ", {0}},
        {"<< /Subtype /Type1 /BaseFont /Courier >>", QByteArray("A\x01 ", 3), {600, 600, 600}},
        {"<< /Subtype /Type1 /BaseFont /ABCDEF+Helvetica >>", " @", {278, 1015}},
        {"<< /Subtype /Type1 /BaseFont /abcdef+Helvetica /FontDescriptor << /MissingWidth 7 >> >>",
         " @",
         {7, 7}},
        {"<< /Subtype /TrueType /BaseFont /Arial-BoldMT /Encoding /WinAnsiEncoding >>",
         "@\xE0",
         {975, 556}}, // agrave folds to a
        {"<< /Subtype /Type1 /BaseFont /Unknown >>", "AB", {0, 0}},
        {"<< /Subtype /MMType1 /BaseFont /Times-Roman /FontDescriptor << /MissingWidth 5 >> >>",
         QByteArray("\x80 ", 2),
         {5, 250}}, // 128 has no name in StandardEncoding
    };
    for (const Case &c : cases) {
        // The outer braces fill FontFile in member order: one object numbered 10, then no streams.
        const auto font = fontOf({{{10, c.font}}, {}});
        ASSERT_TRUE(font) << c.font;
        EXPECT_TRUE(font->isSimple());
        EXPECT_EQ(widthsOf(*font, c.shown), c.widths) << c.font;
    }
}

TEST(PdfFont, SimpleFontTextPrefersToUnicode)
{
    // The entry for 42 maps to an empty string, which does not count as text, so B falls back to
    // its glyph name. Only A takes its text from the map.
    const QByteArray cmap = "2 beginbfchar <41> <0058> <42> <> endbfchar";
    const auto font = fontOf({{{10, "<< /Subtype /Type1 /BaseFont /F /ToUnicode 11 0 R "
                                    "/Encoding << /Differences [67 /f_i 68 /uni2603] >> >>"}},
                              {{11, "", cmap}}});
    ASSERT_TRUE(font);
    // C and D show the two name forms that need parsing: f_i is split at the underscore into "fi",
    // and uni2603 is read as a hexadecimal code point. Code 1 has no name and gives empty text.
    EXPECT_EQ(textsOf(*font, "ABCDE\x01"),
              (QStringList{"X", "B", "fi", QString(QChar(0x2603)), "E", ""}));
    // The code stays the byte shown even where ToUnicode replaces the text, here 0x41 for a glyph
    // that reads X.
    EXPECT_EQ(font->decodeGlyphs("A").front().code, 0x41u);
}

TEST(PdfFont, FontsThatLoadAsNone)
{
    struct Case
    {
        const char *font;
        // Holds the exception's type name as well as its message, so throwing another type with
        // the same words fails too.
        const char *error;
    };
    // An absent Subtype is reported as an empty name after the slash, and an empty DescendantFonts
    // array counts as a missing one.
    const Case cases[] = {
        {"<< /Subtype /Type3 >>",
         "PdfUnsupportedFontException: Type3 fonts are not supported for text extraction."},
        {"<< /BaseFont /Helvetica >>", "PdfUnsupportedFontException: Unsupported font subtype: /"},
        {"<< /Subtype /Type0 /Encoding /UniJIS-UCS2-H /DescendantFonts [<< >>] >>",
         "PdfUnsupportedFontException: Predefined CMap /UniJIS-UCS2-H is not supported."},
        {"<< /Subtype /Type0 /DescendantFonts [<< >>] >>",
         "PdfFormatException: Type0 font missing /Encoding."},
        {"<< /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [] >>",
         "PdfFormatException: Type0 font missing /DescendantFonts."},
        {"<< /Subtype /Type0 /Encoding /Identity-H /DescendantFonts [5] >>",
         "PdfFormatException: Type0 descendant font is not a dictionary."},
    };
    for (const Case &c : cases) {
        // The xref is held in a variable because the lambda below uses it both to fetch the object
        // and to load the font.
        const auto xref = FontFile{{{10, c.font}}, {}}.load();
        EXPECT_EQ(pdfErrorOf([&] { loadPdfFont(*xref->getObject(10)->asDictionary(), *xref); }),
                  QString::fromLatin1(c.error));
    }
}

TEST(PdfFont, CidWidthsAndGlyphIds)
{
    PdfCidFontMetrics metrics;
    metrics.defaultWidth = 1000;
    // In object 5 the form "first [w w ...]" numbers CIDs one by one, and "first last w" covers a
    // range with both ends included. Object 6 has the single entry before the range, to show that
    // the order of the two does not decide which wins.
    const auto xref = FontFile{
        {{5, "[1 [500 /n 700] 10 20 300 15 [111] 30 /x 40 41 42 43]"}, {6, "[15 [222] 10 20 300]"}},
        {}}.load();
    readCidWidths(xref->getObject(5), *xref, metrics);
    EXPECT_EQ(metrics.widthOf(1), 500);
    // The name /n uses up CID 2 but sets no width, so the default of 1000 holds. A simple font's
    // Widths array treats such an entry as 0 instead.
    EXPECT_EQ(metrics.widthOf(2), 1000);
    EXPECT_EQ(metrics.widthOf(3), 700);
    EXPECT_EQ(metrics.widthOf(10), 300);
    EXPECT_EQ(metrics.widthOf(15), 111); // a single entry wins over the range
    EXPECT_EQ(metrics.widthOf(20), 300);
    EXPECT_EQ(metrics.widthOf(21), 1000);
    // After 30 and /x are each dropped, 40 41 42 reads as a range with width 42. Skipping three
    // items at once would read 41 42 43 instead and leave CID 40 at the default.
    EXPECT_EQ(metrics.widthOf(40), 42); // "30 /x" stepped over one item at a time
    PdfCidFontMetrics before;
    readCidWidths(xref->getObject(6), *xref, before);
    EXPECT_EQ(before.widthOf(15), 222);

    // CIDToGIDMap: two bytes per CID; identity without a stream.
    const auto font = fontOf({{{10, "<< /Subtype /Type0 /Encoding /Identity-H /ToUnicode 12 0 R "
                                    "/DescendantFonts [<< /Subtype /CIDFontType2 /DW 600 "
                                    "/W [2 [900]] /CIDToGIDMap 11 0 R >>] >>"}},
                              {{11, "", QByteArray("\x00\x07\x01\x02\x00\x09", 6)},
                               {12, "", "1 beginbfchar <0001> <0041> endbfchar"}}});
    ASSERT_TRUE(font);
    EXPECT_FALSE(font->isSimple());
    // The length is given because the data starts with a zero byte, which would otherwise end the
    // string at once. The four codes are CIDs 0 to 3.
    const QByteArray shown("\x00\x00\x00\x01\x00\x02\x00\x03", 8);
    // The map's byte pairs are 0x0007, 0x0102 and 0x0009. CID 3 lies past its six bytes and gets
    // glyph 0, not its own number.
    EXPECT_EQ(idsOf(*font, shown), (QList<int>{7, 0x102, 9, 0}));
    // Widths go by CID and not by the mapped glyph: CID 2 has 900 from W, and the others take DW.
    EXPECT_EQ(widthsOf(*font, shown), (QList<double>{600, 600, 900, 600}));
    // A composite font has no glyph names to fall back on here, so codes that ToUnicode leaves out
    // have empty text.
    EXPECT_EQ(textsOf(*font, shown), (QStringList{"", "A", "", ""}));
    const auto identity = fontOf({{{10, "<< /Subtype /Type0 /Encoding /Identity-V "
                                        "/DescendantFonts [<< /CIDToGIDMap /Identity >>] >>"}},
                                  {}});
    EXPECT_EQ(idsOf(*identity, shown), (QList<int>{0, 1, 2, 3}));
    // With neither W nor DW the width is 1000.
    EXPECT_EQ(widthsOf(*identity, QByteArray("\x00\x01", 2)), (QList<double>{1000}));
}

TEST(PdfFont, EmbeddedProgramsGiveGlyphIds)
{
    // A symbolic TrueType program that maps only 0xF000 + byte; another maps
    // Unicode. The text of the symbolic glyphs still comes from the names.
    const QByteArray symbolic =
        trueTypeProgram(4, cmapTable({{3, 0, cmapFormat4({{0xF041, 0xF042, 2 - 0xF041}})}}));
    // The segment holds a start, an end and a delta that is added to the code: 0x41 + (3 - 0x41)
    // gives glyph 3. The symbolic table above works the same way, taking 0xF041 to 2 and 0xF042 to
    // 3.
    const QByteArray unicode =
        trueTypeProgram(4, cmapTable({{3, 1, cmapFormat4({{0x41, 0x41, 3 - 0x41}})}}));
    // It names no Encoding, which the symbolic and the bare Macintosh cases depend on. Several
    // fonts below share it and differ only in the program in stream 11.
    const char *descriptor = "<< /Subtype /TrueType /BaseFont /S /FontDescriptor "
                             "<< /FontFile2 11 0 R >> >>";
    const auto symbolicFont = fontOf({{{10, descriptor}}, {{11, "", symbolic}}});
    // C becomes 0xF043, one past the segment, and so has no glyph.
    EXPECT_EQ(idsOf(*symbolicFont, "ABC"), (QList<int>{2, 3, 0}));
    EXPECT_EQ(textsOf(*symbolicFont, "AB"), (QStringList{"A", "B"}));
    const auto unicodeFont = fontOf({{{10, descriptor}}, {{11, "", unicode}}});
    EXPECT_EQ(idsOf(*unicodeFont, "AB"), (QList<int>{3, 0}));
    EXPECT_TRUE(unicodeFont->outlineProgram());

    // A program with only the Macintosh subtable (many office and page-layout
    // producers' fonts): a code goes through its glyph name to the Mac OS Roman
    // code (adieresis is 0xE4 in WinAnsi, 0x8A in Mac OS Roman); without an
    // encoding the code goes as it is.
    QByteArray macCodes(256, 0);
    // The array is indexed by Mac OS Roman code and each byte is a glyph id; codes left at 0 have
    // no glyph.
    macCodes[0x41] = 2;
    macCodes[0x8A] = 3;
    // The subtable is a format 0 one: format, length and language in two bytes each, then the 256
    // ids, which makes the length 6 + 256 = 262.
    const QByteArray mac =
        trueTypeProgram(4, cmapTable({{1, 0, be(0, 2) + be(262, 2) + be(0, 2) + macCodes}}));
    const auto macFont =
        fontOf({{{10, "<< /Subtype /TrueType /BaseFont /M /Encoding "
                      "/WinAnsiEncoding /FontDescriptor << /FontFile2 11 0 R >> >>"}},
                {{11, "", mac}}});
    // Byte 0x8A is Scaron in WinAnsi, which Mac OS Roman lacks, so it gives 0 although the table
    // has glyph 3 at 0x8A. This shows that the raw code is not tried once an encoding is named.
    EXPECT_EQ(idsOf(*macFont, "A\xE4\x8A"), (QList<int>{2, 3, 0}));
    EXPECT_EQ(textsOf(*macFont, "A\xE4"), (QStringList{"A", QStringLiteral("\u00E4")}));
    const auto macSymbolic = fontOf({{{10, descriptor}}, {{11, "", mac}}});
    EXPECT_EQ(idsOf(*macSymbolic, "A\x8A"), (QList<int>{2, 3}));

    // A FontFile2 without glyf gives no program; FontFile (Type 1) gives no outlines.
    auto noGlyf = trueTypeTables({});
    noGlyf.remove("glyf");
    const auto withoutGlyf = fontOf({{{10, descriptor}}, {{11, "", sfnt(noGlyf)}}});
    // The pointer form of the cast gives null for another font class, so the assertion can stop
    // the test before program() is called.
    const auto *simple = dynamic_cast<const PdfSimpleFont *>(withoutGlyf.get());
    ASSERT_TRUE(simple);
    EXPECT_FALSE(simple->program());
    const auto type1 = fontOf({{{10, "<< /Subtype /Type1 /BaseFont /T /FontDescriptor "
                                     "<< /FontFile 11 0 R >> >>"}},
                               {{11, "", "%!PS-AdobeFont-1.0"}}});
    EXPECT_FALSE(dynamic_cast<const PdfSimpleFont &>(*type1).program());

    // CFF by glyph name, bare and inside an OpenType file.
    CffSpec spec;
    spec.charStrings = {bytes({14}), bytes({14}), bytes({14})};
    // A format 0 charset starts at glyph 1, since glyph 0 is .notdef and is not listed. A is
    // therefore glyph 1 and B glyph 2, while C is absent and gives 0.
    spec.charset = bytes({0}) + be(34, 2) + be(35, 2); // SIDs of A and B
    const QByteArray cff = cffProgram(spec);
    const char *file3 = "<< /Subtype /Type1 /BaseFont /C /FontDescriptor "
                        "<< /FontFile3 11 0 R >> >>";
    for (const QByteArray &program : {cff, sfnt({{"CFF ", cff}}, 0x4F54544F)}) {
        const auto font = fontOf({{{10, file3}}, {{11, "/Subtype /Type1C", program}}});
        EXPECT_EQ(idsOf(*font, "ABC"), (QList<int>{1, 2, 0}));
    }
}

TEST(PdfFont, SymbolFontsReadThroughTheirOwnEncodings)
{
    struct Case
    {
        const char *font;
        QByteArray shown;
        QStringList texts;
        QList<double> widths;
    };
    // The same byte n reads as a black square in ZapfDingbats and as a letter in Helvetica. Symbol
    // with WinAnsiEncoding gives width 0 because the code now names the glyph "a", for which
    // Symbol's standard widths have no entry.
    const Case cases[] = {
        {"<< /Subtype /Type1 /BaseFont /ZapfDingbats >>",
         "nl4",
         {QStringLiteral("\u25A0"), QStringLiteral("\u25CF"), QStringLiteral("\u2714")},
         {761, 791, 846}},
        {"<< /Subtype /Type1 /BaseFont /Symbol >>",
         "abS\xA5",
         {QStringLiteral("\u03B1"), QStringLiteral("\u03B2"), QStringLiteral("\u03A3"),
          QStringLiteral("\u221E")},
         {631, 549, 592, 713}},
        // A dictionary that names an encoding keeps it.
        {"<< /Subtype /Type1 /BaseFont /Symbol /Encoding /WinAnsiEncoding >>",
         "a",
         {QStringLiteral("a")},
         {0}},
        {"<< /Subtype /Type1 /BaseFont /Helvetica >>", "n", {QStringLiteral("n")}, {556}},
    };
    for (const Case &c : cases) {
        const auto font = fontOf({{{10, c.font}}, {}});
        EXPECT_EQ(textsOf(*font, c.shown), c.texts) << c.font;
        EXPECT_EQ(widthsOf(*font, c.shown), c.widths) << c.font;
    }
}

TEST(PdfFont, EmbeddedEncodingsAreTheBaseWhereTheDictionaryNamesNone)
{
    // A Type 1 program's clear text, then its encrypted part, which is not read.
    const QByteArray type1 = "%!PS-AdobeFont-1.0: Fixture\n/FontName /Fixture def\n"
                             "/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n"
                             "dup 65 /B put % comment /A\n"
                             "readonly def\ncurrentfile eexec\n\x8e\x01 dup 67 /Z put";
    // A CFF program with glyphs A and B coded at 97 and 98, and A again at 65
    // through a supplement.
    CffSpec spec;
    spec.charStrings = {bytes({14}), bytes({14}), bytes({14})};
    spec.charset = bytes({0}) + be(34, 2) + be(35, 2);
    // Operator 16 in the top dictionary holds the offset of the encoding, which is not known yet.
    // A first build with 0 measures the program, and the second puts in the real offset. This
    // works only if dictInt takes the same number of bytes for both values.
    spec.extraTop = dictInt(0) + op(16);
    const qint32 encodingAt = qint32(cffProgram(spec).size());
    spec.extraTop = dictInt(encodingAt) + op(16);
    // The high bit of 0x80 announces a supplement after a format 0 encoding. Two codes follow, 97
    // for glyph 1 and 98 for glyph 2, and then one supplement entry gives code 65 the name with
    // SID 34, which is A.
    const QByteArray cff = cffProgram(spec) + bytes({0x80, 2, 97, 98}) + bytes({1, 65}) + be(34, 2);

    struct Case
    {
        QByteArray encoding; // the font dictionary's Encoding entry
        QByteArray fileKey;  // FontFile or FontFile3
        QByteArray shown;
        QStringList texts;
    };
    // The Type 1 program names code 65 B, so the text of "A" tells which base was used: B for the
    // built-in encoding, A for WinAnsi. Codes the built-in encoding leaves out stay without a name
    // and are not filled from StandardEncoding.
    const Case cases[] = {
        // 67 has a name only past eexec.
        {"<< /Differences [66 /C] >>", "FontFile", "ABC", {"B", "C", ""}},
        {"", "FontFile", "ABC", {"B", "", ""}},
        {"/WinAnsiEncoding", "FontFile", "AB", {"A", "B"}},
        {"<< /BaseEncoding /WinAnsiEncoding /Differences [66 /C] >>", "FontFile", "AB", {"A", "C"}},
        {"<< /Differences [98 /C] >>", "FontFile3", "abAB", {"A", "C", "A", ""}},
        {"", "FontFile3", "ab", {"A", "B"}},
    };
    for (const Case &c : cases) {
        // Names the row in any failure message, since the rows share one assertion.
        SCOPED_TRACE(c.encoding.toStdString() + " " + c.fileKey.toStdString());
        const QByteArray font = "<< /Subtype /Type1 /BaseFont /F " +
                                (c.encoding.isEmpty() ? QByteArray() : "/Encoding " + c.encoding) +
                                " /FontDescriptor << /" + c.fileKey + " 11 0 R >> >>";
        const QByteArray program = c.fileKey == "FontFile" ? type1 : cff;
        const auto loaded = fontOf({{{10, font}}, {{11, "/Subtype /Type1C", program}}});
        ASSERT_TRUE(loaded);
        EXPECT_EQ(textsOf(*loaded, c.shown), c.texts);
    }
    // The CFF glyphs are found by their built-in names.
    const auto cffFont = fontOf({{{10, "<< /Subtype /Type1 /BaseFont /F /FontDescriptor "
                                       "<< /FontFile3 11 0 R >> >>"}},
                                 {{11, "/Subtype /Type1C", cff}}});
    EXPECT_EQ(idsOf(*cffFont, "abA"), (QList<int>{1, 2, 1}));
    // A program that names the standard encoding, or has none, leaves the base standard.
    for (const QByteArray &program :
         {QByteArray("%!PS-AdobeFont-1.0\n/Encoding StandardEncoding def\ncurrentfile eexec\n"),
          QByteArray("%!PS-AdobeFont-1.0\ncurrentfile eexec\n")}) {
        const auto font = fontOf({{{10, "<< /Subtype /Type1 /BaseFont /F /FontDescriptor "
                                        "<< /FontFile 11 0 R >> >>"}},
                                  {{11, "", program}}});
        // The apostrophe tells the bases apart: code 39 is quoteright, U+2019, in StandardEncoding
        // but a straight quote in WinAnsi.
        EXPECT_EQ(textsOf(*font, "A'"), (QStringList{"A", QString(QChar(0x2019))}));
    }
}

TEST(PdfFont, FallbackFacesAndTheirChoice)
{
    FallbackFontRegistry registry;
    EXPECT_FALSE(registry.isLoaded());
    // A folder that cannot be read does not throw; the registry still counts as loaded and holds
    // no faces.
    registry.load(QStringLiteral("/nonexistent"));
    EXPECT_TRUE(registry.isLoaded());
    registry.load(fontsFolder()); // a second load after a failed one reads nothing
    EXPECT_FALSE(registry.face(0));

    FallbackFontRegistry full;
    full.load(fontsFolder());
    ASSERT_EQ(full.faceBytes().size(), 12) << fontsFolder().toStdString();
    // The second argument changes the choice for the same name: 0 gives face 3 and 1 gives face
    // 11.
    EXPECT_EQ(full.substituteFor(QStringLiteral("SomeFont-BoldOblique"), 0), full.face(3));
    EXPECT_EQ(full.substituteFor(QStringLiteral("SomeFont-BoldOblique"), 1), full.face(11));

    // Missing styles fall back to the family's regular face, then to none.
    QHash<int, QByteArray> regularOnly{{0, full.faceBytes().value(0)}};
    FallbackFontRegistry partial;
    partial.install(regularOnly);
    EXPECT_EQ(partial.substituteFor(QStringLiteral("Arial-BoldItalic"), 0), partial.face(0));
    EXPECT_FALSE(partial.substituteFor(QStringLiteral("Courier"), 0));
    partial.install(full.faceBytes()); // already holds faces: nothing changes
    EXPECT_EQ(partial.faceBytes().size(), 1);

    // A font without a program takes the substitute's glyph for its text.
    loadFallbackFonts(fontsFolder());
    const auto font = fontOf({{{10, "<< /Subtype /Type1 /BaseFont /Helvetica >>"}}, {}});
    const auto &simple = dynamic_cast<const PdfSimpleFont &>(*font);
    ASSERT_TRUE(simple.substituteFont());
    EXPECT_EQ(simple.outlineProgram(), simple.substituteFont().get());
    const QList<int> ids = idsOf(*font, "A\x01");
    // The glyph id comes from the substitute's own character map, looked up by the text "A". Code
    // 1 has no text to look up, so it stays at glyph 0.
    EXPECT_EQ(ids[0], *simple.substituteFont()->glyphIdForCode('A'));
    EXPECT_EQ(ids[1], 0);
}

TEST(PdfFontCache, IndirectFontsLoadOnceAndFailuresStay)
{
    const auto xref = FontFile{
        {{10, "<< /Subtype /Type1 /BaseFont /Courier >>"}, {11, "<< /Subtype /Type3 >>"}},
        {}}.load();
    // The resources are parsed apart from the file, so 10 0 R and 11 0 R mean something only
    // together with the xref passed to each call.
    const PdfObjectPtr resources = [] {
        PdfLexer lexer("<< /Font << /F1 10 0 R /F2 11 0 R /F3 << /Subtype /Type1 >> /F4 (x) >> >>");
        PdfObjectParser parser(lexer);
        return parser.parseNextObject();
    }();
    // The reference points into the parsed object, so resources must stay alive as long as r is
    // used.
    const PdfDictionary &r = *resources->asDictionary();
    PdfFontCache cache;
    const auto first = cache.fontForResource(r, "F1", *xref);
    ASSERT_TRUE(first);
    // Comparing the shared pointers checks that the same font object comes back, not just an equal
    // one.
    EXPECT_EQ(cache.fontForResource(r, "F1", *xref), first);
    // Loading a Type3 font throws, as FontsThatLoadAsNone shows, but the cache turns that into a
    // null font for its caller.
    EXPECT_FALSE(cache.fontForResource(r, "F2", *xref));
    EXPECT_FALSE(cache.fontForResource(r, "F4", *xref));
    EXPECT_FALSE(cache.fontForResource(r, "F9", *xref));
    // F4 is a string and F9 is not in the dictionary; neither leaves an entry.
    EXPECT_EQ(cache.size(), 2); // the two references, the failed one as none
    const auto direct = cache.fontForResource(r, "F3", *xref);
    ASSERT_TRUE(direct);
    // The first font is still held in direct, so its address cannot be reused and the comparison
    // really tells two objects apart.
    EXPECT_NE(cache.fontForResource(r, "F3", *xref), direct); // direct fonts load anew
    PdfDictionary noFonts;
    // A resource dictionary without a Font entry gives none, even for a name that was found
    // before.
    EXPECT_FALSE(cache.fontForResource(noFonts, "F1", *xref));
}
