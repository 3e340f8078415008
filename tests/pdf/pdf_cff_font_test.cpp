/*
 * Builds small CFF programs from a CffSpec, breaks or varies one part at a time, and checks what
 * the parser reads from them or which error it raises. Most tests start from threeGlyphs() and
 * pass the bytes of cffProgram() to parseCffFont(), then query the font for glyphs, names and
 * dictionaries. Malformed structure is compared by its full message, while reads past the end are
 * told apart by their error kind. The standard tables and the search for a CFF table in an
 * OpenType file are tested too.
 */
#include "pdf/pdf_cff_font.h"
#include "pdf/pdf_cff_standard_strings.h"
#include "pdf/pdf_exception.h"
#include "tests/pdf/pdf_font_fixtures.h"
#include "tests/pdf/pdf_test_support.h"

using namespace quorvane;
using namespace fontfixture;

namespace {

// Operator 14 is endchar, which makes this the shortest complete glyph program.
const QByteArray kEndchar = bytes({14});

CffSpec threeGlyphs()
{
    CffSpec spec;
    spec.charStrings = {kEndchar, kEndchar, kEndchar};
    return spec;
}

// Data errors of another kind give false, as does a clean parse. Other exception types pass
// through and fail the calling test.
bool isOutOfRange(const QByteArray &program)
{
    try {
        parseCffFont(program);
    } catch (const PdfDataError &error) {
        return error.kind() == PdfDataErrorKind::outOfRange;
    }
    return false;
}

} // namespace

TEST(CffFont, FormatErrorsCarryTheirMessages)
{
    const QByteArray valid = cffProgram(threeGlyphs());
    QByteArray version2 = valid;
    // The first header byte is the major version.
    version2[0] = 2;
    // Header, empty Name INDEX and empty Top DICT INDEX.
    const QByteArray emptyTop = bytes({1, 0, 4, 1, 0, 0, 0, 0, 0, 0, 0, 0});
    // A Top DICT holding only "0 Private"-like junk and no CharStrings.
    const QByteArray noCharStrings =
        bytes({1, 0, 4, 1, 0, 0}) + cffIndex({bytes({139, 139, 18})}) + bytes({0, 0, 0, 0});
    CffSpec cidWithoutFdSelect = threeGlyphs();
    // Operator 1230, the byte pair 12 30, is ROS and marks the font as CID-keyed. Adding it by
    // hand leaves cid unset, so the dictionary claims a CID font but has no FDArray or FDSelect.
    cidWithoutFdSelect.extraTop = dictInt(1) + dictInt(2) + dictInt(0) + op(1230);
    CffSpec charsetFormat3 = threeGlyphs();
    charsetFormat3.charset = bytes({3, 0, 0});
    CffSpec fdSelectFormat1 = threeGlyphs();
    fdSelectFormat1.cid = true;
    fdSelectFormat1.fdSelect = bytes({1, 0, 0, 0});
    // A well-formed format 0 charset gives glyphs 1 and 2 the CIDs 1 and 2, so the FDSelect is the
    // one broken part.
    fdSelectFormat1.charset = bytes({0, 0, 1, 0, 2});
    const struct
    {
        QByteArray program;
        const char *error;
    } cases[] = {
        {bytes({1, 0, 4}), "PdfFormatException: CFF: program too short."},
        {version2, "PdfUnsupportedFontException: CFF: unsupported major version 2 (only CFF 1.x "
                   "is supported)."},
        {emptyTop, "PdfFormatException: CFF: empty Top DICT INDEX."},
        {noCharStrings, "PdfFormatException: CFF: missing CharStrings offset."},
        {cffProgram(cidWithoutFdSelect),
         "PdfFormatException: CFF: CIDFont without FDArray / FDSelect."},
        {bytes({1, 0, 4, 1, 0, 1, 0}), "PdfFormatException: CFF: bad offSize 0."},
        {bytes({1, 0, 4, 1, 0, 1, 5}), "PdfFormatException: CFF: bad offSize 5."},
        {cffProgram(charsetFormat3), "PdfFormatException: CFF: unknown charset format 3."},
        {cffProgram(fdSelectFormat1), "PdfFormatException: CFF: unknown FDSelect format 1."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pdfErrorOf([&] { parseCffFont(c.program); }), c.error);
}

TEST(CffFont, ReadingPastTheEndIsAnOutOfRangeError)
{
    const QByteArray valid = cffProgram(threeGlyphs());
    EXPECT_FALSE(isOutOfRange(valid));
    // Cut inside the CharStrings INDEX, before the Top DICT INDEX, and an INDEX
    // whose last offset points past the program.
    EXPECT_TRUE(isOutOfRange(valid.left(parseCffFont(valid).charStrings()[0].offset)));
    EXPECT_TRUE(isOutOfRange(valid.left(12)));
    // Here the Name INDEX has one entry, one-byte offsets, and the offsets 1 and 9. That promises
    // 9 - 1 = 8 bytes of data where the program already ends.
    EXPECT_TRUE(isOutOfRange(bytes({1, 0, 4, 1, 0, 1, 1, 1, 9})));
}

TEST(CffFont, UnitsPerEmFromTheFontMatrix)
{
    // Units per em is the reciprocal of the matrix's first number: 1 / 0.0005 = 2000 and 1 / 0.001
    // = 1000. A missing matrix, a zero (byte 139) and a negative number (138, which is -1) all
    // give the default of 1000.
    const struct
    {
        QByteArray matrix;
        int unitsPerEm;
    } cases[] = {
        {{}, 1000},
        {bytes({139}) + op(1207), 1000},
        {bytes({138}) + op(1207), 1000},
        // 0.0005 as a real: nibbles 0 . 0 0 0 5 end
        {bytes({30, 0x0a, 0x00, 0x05, 0xff}) + op(1207), 2000},
        {bytes({30, 0x0a, 0x00, 0x1f}) + op(1207), 1000},
    };
    for (const auto &c : cases) {
        CffSpec spec = threeGlyphs();
        spec.extraTop = c.matrix;
        EXPECT_EQ(parseCffFont(cffProgram(spec)).unitsPerEm(), c.unitsPerEm)
            << c.matrix.toHex().toStdString();
    }
}

TEST(CffFont, DictOperands)
{
    // One-byte operands are the byte minus 139, so 32 is -107 and 246 is 107. The pairs 247 0 and
    // 251 0 give 108 and -108. Byte 22 is reserved: it must neither end the entry nor drop the
    // operands before it.
    const QByteArray dict = bytes({30,  0x1a, 0x5f, 1,       // 1.5
                                   30,  0xe2, 0xb3, 0xff, 2, // -2E3
                                   30,  0xaa, 0xff, 3,       // ". ." does not parse: 0
                                   28,  0xff, 0x38, 29,   0,  1,   0,  0, 4, // -200, 65536
                                   247, 0,    251,  0,    32, 246, 22, 5,    // 108 -108 -107 107
                                   12,  7,    139,  139}); // trailing operands dropped
    const CffDict parsed = parseCffDict(PdfFontBytes(dict));
    EXPECT_EQ(parsed.value(1), QVector<double>{1.5});
    EXPECT_EQ(parsed.value(2), QVector<double>{-2000});
    EXPECT_EQ(parsed.value(3), QVector<double>{0});
    EXPECT_EQ(parsed.value(4), (QVector<double>{-200, 65536}));
    EXPECT_EQ(parsed.value(5), (QVector<double>{108, -108, -107, 107}));
    // The operator 12 7 is stored under 1207. It has no operands, and value() is empty for an
    // absent key as well, so contains() is what proves the entry exists.
    EXPECT_TRUE(parsed.contains(1207));
    EXPECT_TRUE(parsed.value(1207).isEmpty());
}

TEST(CffFont, IndexesWithEveryOffsetSize)
{
    for (const int offSize : {1, 2, 3, 4}) {
        CffSpec spec = threeGlyphs();
        spec.charStringsOffSize = offSize;
        // The middle program is longer than its neighbours (0 0 rmoveto endchar, four bytes), so a
        // misread offset width shows up as a wrong length.
        spec.charStrings = {kEndchar, bytes({139, 139, 21, 14}), kEndchar};
        const CffFont font = parseCffFont(cffProgram(spec));
        ASSERT_EQ(font.glyphCount(), 3) << offSize;
        EXPECT_EQ(font.charStrings()[1].length, 4) << offSize;
        EXPECT_EQ(font.glyphOutline(1).ops().size(), 2) << offSize;
    }
    // An empty INDEX is its two count bytes: the Global Subr INDEX follows the
    // empty String INDEX directly.
    CffSpec spec = threeGlyphs();
    spec.globalSubrs = {bytes({11})};
    const CffFont font = parseCffFont(cffProgram(spec));
    EXPECT_TRUE(font.strings().isEmpty());
    ASSERT_EQ(font.globalSubrs().size(), 1);
    // The subroutine's offset counts from the start of the program's bytes, and the byte found
    // there must be the return operator, 11.
    EXPECT_EQ(font.bytes().at(font.globalSubrs()[0].offset), char(11));
}

TEST(CffFont, Charsets)
{
    // Glyph 0 is never stored in a table and always maps to 0. Format 0 lists two-byte ids, so 1 0
    // is 256. Formats 1 and 2 store a first id and how many follow it: 50 with 1 gives 50 and 51.
    // A count of 200 is clipped to the five glyphs of the font.
    const struct
    {
        const char *name;
        QByteArray table;
        QVector<int> charset;
    } cases[] = {
        {"predefined", {}, {0, 1, 2, 3, 4}},
        {"format 0", bytes({0, 0, 10, 0, 20, 0, 30, 1, 0}), {0, 10, 20, 30, 256}},
        {"format 1", bytes({1, 0, 50, 1, 0, 99, 0, 0, 5, 0}), {0, 50, 51, 99, 5}},
        {"format 1 runs past the glyphs", bytes({1, 0, 7, 200}), {0, 7, 8, 9, 10}},
        {"format 2", bytes({2, 1, 0, 0, 3}), {0, 256, 257, 258, 259}},
    };
    for (const auto &c : cases) {
        CffSpec spec;
        spec.charStrings = {kEndchar, kEndchar, kEndchar, kEndchar, kEndchar};
        spec.charset = c.table;
        EXPECT_EQ(parseCffFont(cffProgram(spec)).charset(), c.charset) << c.name;
    }
}

TEST(CffFont, CidKeyedFontsSelectTheirFontDictionaries)
{
    CffSpec spec;
    spec.cid = true;
    spec.fontDicts = 2;
    spec.localSubrs = {bytes({139, 139, 5, 11})};
    spec.charStrings = {kEndchar, kEndchar, kEndchar, kEndchar, kEndchar};
    // CIDs 0, 7, 9, 7, 12: two glyphs with CID 7.
    spec.charset = bytes({0, 0, 7, 0, 9, 0, 7, 0, 12});
    // Format 3: glyph 0 before the first range; glyphs 1-2 fd 1; glyphs 3-4 fd 5,
    // beyond the FDArray.
    spec.fdSelect = bytes({3, 0, 2, 0, 1, 1, 0, 3, 5, 0, 5});
    const CffFont font = parseCffFont(cffProgram(spec));
    EXPECT_TRUE(font.isCidKeyed());
    EXPECT_EQ(font.fdSelect(), (QVector<int>{0, 1, 1, 5, 5}));
    EXPECT_EQ(font.fontPrivateDicts().size(), 2);
    EXPECT_EQ(font.privateDictFor(0).subrs.size(), 1);
    EXPECT_EQ(font.privateDictFor(1).subrs.size(), 1);
    // Glyph 3 selects dictionary 5 of only two, which gives an empty dictionary instead of an
    // error.
    EXPECT_TRUE(font.privateDictFor(3).subrs.isEmpty());
    EXPECT_TRUE(font.privateDictFor(99).subrs.size() == 1); // outside fdSelect: fd 0
    // Glyphs 1 and 3 both have CID 7, and the lower glyph wins.
    EXPECT_EQ(font.glyphIdForCid(7), 1);
    EXPECT_EQ(font.glyphIdForCid(12), 4);
    EXPECT_EQ(font.glyphIdForCid(8), std::nullopt);
    // A CID-keyed font keeps its private dictionaries per font dictionary, so there is none at the
    // top level.
    EXPECT_FALSE(font.privateDict());

    // Format 0 FDSelect: a byte per glyph.
    spec.fdSelect = bytes({0, 1, 0, 1, 0, 1});
    EXPECT_EQ(parseCffFont(cffProgram(spec)).fdSelect(), (QVector<int>{1, 0, 1, 0, 1}));
}

TEST(CffFont, FdSelectRangesThatOverlapTakeTheLaterRange)
{
    CffSpec spec;
    spec.cid = true;
    spec.charStrings = {kEndchar, kEndchar, kEndchar, kEndchar};
    // Ranges 0-> fd 1, 3 -> fd 2, then back to 1 -> fd 3, sentinel 4.
    spec.fdSelect = bytes({3, 0, 3, 0, 0, 1, 0, 3, 2, 0, 1, 3, 0, 4});
    // A range ends where the next one starts. Glyphs 0 to 2 first take fd 1, the range from 3 back
    // to 1 covers nothing, and the last one gives glyphs 1 to 3 fd 3.
    EXPECT_EQ(parseCffFont(cffProgram(spec)).fdSelect(), (QVector<int>{1, 3, 3, 3}));
}

TEST(CffFont, PrivateDictBeyondTheProgramIsEmpty)
{
    CffSpec spec = threeGlyphs();
    spec.localSubrs = {bytes({11})};
    spec.nominalWidthX = 50;
    const QByteArray program = cffProgram(spec);
    const CffFont font = parseCffFont(program);
    // The intact font is checked first, so the empty results below can only come from the changed
    // range.
    EXPECT_EQ(font.privateDictFor(0).subrs.size(), 1);
    EXPECT_EQ(font.privateDictFor(0).nominalWidthX, 50);
    // The first pair adds up to five bytes past the end of the program measured above, and the
    // other two each hold a negative number.
    for (const auto &range :
         {std::pair{10, qint32(program.size()) - 5}, std::pair{10, -1}, std::pair{-5, 20}}) {
        spec.privateRange = range;
        const CffFont far = parseCffFont(cffProgram(spec));
        EXPECT_TRUE(far.privateDictFor(0).subrs.isEmpty()) << range.first << " " << range.second;
        EXPECT_EQ(far.privateDictFor(0).nominalWidthX, 0);
    }
}

TEST(CffFont, GlyphIdsByName)
{
    CffSpec spec;
    spec.charStrings = {kEndchar, kEndchar, kEndchar, kEndchar};
    spec.strings = {"alpha.sc", "beta.sc"};
    // .notdef, A (34), beta.sc (392), alpha.sc (391)
    spec.charset = bytes({0, 0, 34, 1, 0x88, 1, 0x87});
    const CffFont font = parseCffFont(cffProgram(spec));
    // The charset lists the two custom strings in reverse, so a lookup that returned the string's
    // position instead of the glyph's would fail.
    EXPECT_EQ(font.glyphIdForName("A"), 1);
    EXPECT_EQ(font.glyphIdForName("alpha.sc"), 3);
    EXPECT_EQ(font.glyphIdForName("beta.sc"), 2);
    EXPECT_EQ(font.glyphIdForName(".notdef"), 0);
    // B is a standard string that no glyph uses, while gamma.sc is no known string at all; both
    // give no glyph.
    EXPECT_EQ(font.glyphIdForName("B"), std::nullopt);
    EXPECT_EQ(font.glyphIdForName("gamma.sc"), std::nullopt);
}

TEST(CffFont, StandardStringsAndEncoding)
{
    EXPECT_STREQ(cffStandardString(0), ".notdef");
    EXPECT_STREQ(cffStandardString(390), "Semibold");
    // The standard ids run from 0 to 390, so 391 is the first id of a font's own strings.
    EXPECT_EQ(cffStandardString(391), nullptr);
    EXPECT_EQ(cffStandardStringId("Semibold"), 390);
    EXPECT_EQ(cffStandardStringId("zcaron"), 228);
    EXPECT_EQ(cffStandardStringId("001.000"), 379);
    EXPECT_EQ(cffStandardStringId("nonesuch"), std::nullopt);
    int named = 0;
    for (int code = 0; code < 256; ++code)
        named += standardEncodingName(code) ? 1 : 0;
    // Counting the named codes catches an entry added to or lost from the table that the samples
    // below would miss.
    EXPECT_EQ(named, 149);
    EXPECT_STREQ(standardEncodingName(65), "A");
    EXPECT_STREQ(standardEncodingName(194), "acute");
    EXPECT_STREQ(standardEncodingName(251), "germandbls");
    EXPECT_EQ(standardEncodingName(128), nullptr);
}

TEST(CffFont, FindsTheCffTableOfAnOpenTypeFile)
{
    const QByteArray cff = cffProgram(threeGlyphs());
    // The version tag 0x4F54544F spells OTTO, the mark of an OpenType file with CFF outlines.
    const QByteArray otto = sfnt({{"CFF ", cff}, {"head", QByteArray(54, 0)}}, 0x4F54544F);
    ASSERT_TRUE(findCffTable(otto));
    EXPECT_EQ(*findCffTable(otto), cff);
    // The range lets the parser work inside the whole file, without a separate copy of the table.
    EXPECT_EQ(parseCffFont(otto, *findCffTableRange(otto)).glyphCount(), 3);
    // An sfnt header takes 12 bytes, so 11 cannot hold one.
    EXPECT_FALSE(findCffTable(otto.left(11)));
    // A table running past the file, or records cut short: none.
    EXPECT_FALSE(findCffTable(otto.left(otto.size() - 60)));
    // Each table record takes 16 bytes after the 12 of the header, so 20 bytes end inside the
    // first record.
    EXPECT_FALSE(findCffTable(otto.left(20)));
    EXPECT_FALSE(findCffTable(sfnt({{"head", QByteArray(54, 0)}})));
}
