// Encodings, glyph names, CMaps and the standard fonts' metrics.
#include "pdf/pdf_cmap.h"
#include "pdf/pdf_encoding.h"
#include "pdf/pdf_glyph_names.h"
#include "pdf/pdf_standard_fonts.h"
#include "pdf/pdf_xref.h"
#include "pdf_test_support.h"
#include "pdf_test_writer.h"

#include <QFile>
#include <QRegularExpression>
#include <unicode/ucnv.h>

using namespace quorvane;

namespace {

// A document whose object 5 is the given body, for encodings given by reference.
std::shared_ptr<PdfXref> xrefWith(const QList<std::pair<qint64, QByteArray>> &objects)
{
    // Objects 1 and 2 form a catalog with an empty page tree, so callers have to number their own
    // objects differently.
    test::PdfTestWriter writer;
    writer.addObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    writer.addObject(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    for (const auto &[number, body] : objects)
        writer.addObject(number, body);
    // The order is fixed by the offsets: the table records where the objects already written lie,
    // and startxref records where the table lies.
    const qint64 at = writer.writeXrefTable(writer.entriesInUse(), "/Root 1 0 R");
    writer.writeStartXref(at);
    return PdfXref::load(writer.bytes());
}

// Reads the first object of the text. The parser is given no cross-reference table, so a text such
// as "6 0 R" remains a reference, and following it is left to the code under test.
PdfObjectPtr parseObject(const QByteArray &text)
{
    PdfLexer lexer(text);
    PdfObjectParser parser(lexer);
    return parser.parseNextObject();
}

// The placeholder lets the case tables state in one string column that a code has no name. The
// code has to lie within 0 to 255.
QByteArray nameAt(const PdfEncoding &encoding, int code)
{
    return encoding.names[size_t(code)].value_or("<none>");
}

// Builds a string from UTF-16 code units, so a character beyond U+FFFF is given as its two
// surrogates.
QString units(std::initializer_list<char16_t> list)
{
    QString s;
    for (char16_t u : list)
        s.append(QChar(u));
    return s;
}

} // namespace

TEST(PdfEncoding, BaseTablesAndDifferences)
{
    // Object 5 is a Differences array that puts "one" at code 1 and "two" at code 2; object 6 is a
    // bare encoding name. The cases below reach them by reference.
    auto xref = xrefWith({{5, "[ 1 /one /two ]"}, {6, "/MacRomanEncoding"}});
    struct Case
    {
        const char *entry;
        int code;
        const char *name;
    };
    // In Differences a number sets the current code and each name takes it and moves on by one.
    // Names before any number start at 0. From 254, x and y take 254 and 255, and z would land
    // outside the table. From -1, x is lost and y lands on 0. The largest 64-bit number must not
    // overflow when it is counted up. The string after 65 does not use up a code, so B still gets
    // 65.
    const Case cases[] = {
        // No Encoding, or an unknown name: StandardEncoding.
        {nullptr, 39, "quoteright"},
        {nullptr, 96, "quoteleft"},
        {nullptr, 161, "exclamdown"},
        {nullptr, 251, "germandbls"},
        {nullptr, 128, "<none>"},
        {"/Bogus", 39, "quoteright"},
        {"/WinAnsiEncoding", 39, "quotesingle"},
        {"/WinAnsiEncoding", 96, "grave"},
        {"/WinAnsiEncoding", 128, "Euro"},
        {"/WinAnsiEncoding", 160, "space"},
        {"/WinAnsiEncoding", 173, "hyphen"},
        {"/WinAnsiEncoding", 127, "<none>"},
        {"/WinAnsiEncoding", 129, "<none>"},
        {"/WinAnsiEncoding", 157, "<none>"},
        {"/WinAnsiEncoding", 31, "<none>"},
        {"/PDFDocEncoding", 160, "space"},
        {"/PDFDocEncoding", 128, "Euro"},
        {"/MacRomanEncoding", 128, "Adieresis"},
        {"/MacRomanEncoding", 173, "notequal"},
        {"/MacRomanEncoding", 176, "infinity"},
        {"/MacRomanEncoding", 178, "lessequal"},
        {"/MacRomanEncoding", 179, "greaterequal"},
        {"/MacRomanEncoding", 182, "partialdiff"},
        {"/MacRomanEncoding", 183, "summation"},
        {"/MacRomanEncoding", 219, "currency"},
        {"/MacRomanEncoding", 240, "apple"},
        // Dictionaries: Differences over the base, walked with a current code.
        {"<< /Differences [39 /quotesingle] >>", 39, "quotesingle"},
        {"<< /Differences [39 /quotesingle] >>", 96, "quoteleft"},
        {"<< /Differences [/a /b 65 /A] >>", 0, "a"},
        {"<< /Differences [/a /b 65 /A] >>", 1, "b"},
        {"<< /Differences [/a /b 65 /A] >>", 65, "A"},
        {"<< /Differences [254 /x /y /z] >>", 254, "x"},
        {"<< /Differences [254 /x /y /z] >>", 255, "y"},
        {"<< /Differences [-1 /x /y] >>", 0, "y"},
        {"<< /Differences [9223372036854775807 /x] /BaseEncoding /WinAnsiEncoding >>", 39,
         "quotesingle"},
        {"<< /Differences [65 (str) /B] >>", 65, "B"},
        {"<< /BaseEncoding /WinAnsiEncoding /Differences 5 0 R >>", 2, "two"},
        {"<< /BaseEncoding /WinAnsiEncoding /Differences 5 0 R >>", 39, "quotesingle"},
        {"<< /BaseEncoding 6 0 R >>", 128, "Adieresis"},
        // A name entry never reads Differences; other kinds give StandardEncoding.
        {"6 0 R", 173, "notequal"},
        {"42", 39, "quoteright"},
    };
    for (const Case &c : cases) {
        // A null pointer stands for a font without an Encoding entry, which differs from an entry
        // of the wrong kind such as 42.
        const PdfObjectPtr entry = c.entry ? parseObject(c.entry) : nullptr;
        EXPECT_EQ(nameAt(buildPdfEncoding(entry, *xref), c.code), QByteArray(c.name))
            << (c.entry ? c.entry : "(none)") << " code " << c.code;
    }
}

TEST(PdfEncoding, StandardEncodingIsTheCoreFontsOwn)
{
    // The metrics file of the Helvetica-compatible face lists the standard codes.
    QFile afm(QStringLiteral("/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.afm"));
    // The file belongs to an optional package, so its absence skips the test instead of failing
    // it.
    if (!afm.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "fonts-urw-base35 is not installed";
    PdfEncoding fromFile;
    // Captures code and glyph name: a row "C 65 ; WX 667 ; N A ;" sets names[65] to A. Glyphs
    // outside the encoding have the code -1, which the digits-only group does not match.
    const QRegularExpression row(QStringLiteral("^C (\\d+) ;.* N ([A-Za-z0-9.]+) ;"));
    for (const QByteArray &line : afm.readAll().split('\n')) {
        const auto m = row.match(QString::fromLatin1(line));
        if (m.hasMatch())
            fromFile.names[m.captured(1).toUInt()] = m.captured(2).toLatin1();
    }
    const PdfEncoding &standard = pdfBaseEncoding("StandardEncoding");
    // All 256 codes are compared, including those without a name, so an extra entry in our table
    // fails just as a missing one does.
    for (int code = 0; code < 256; ++code)
        EXPECT_EQ(standard.names[size_t(code)], fromFile.names[size_t(code)]) << code;
}

TEST(PdfEncoding, WinAnsiAndMacRomanNameTheCodePagesCharacters)
{
    // Pairs a PDF encoding with the ICU converter for the code page it follows.
    struct Table
    {
        const char *encoding;
        const char *codePage;
        QList<int> exceptions; // codes where the PDF table deliberately differs
    };
    // WinAnsi 160 is a plain space and 173 a hyphen; Mac 202 is the no-break space named space,
    // 189 is the Ohm sign's name Omega, and 219 keeps the older currency sign.
    const Table tables[] = {
        {"WinAnsiEncoding", "windows-1252", {160, 173}},
        {"MacRomanEncoding", "macintosh", {189, 202, 219}},
    };
    for (const Table &t : tables) {
        // ICU functions do nothing when they are handed a status that already holds an error, so
        // it has to be cleared before each use.
        UErrorCode status = U_ZERO_ERROR;
        UConverter *converter = ucnv_open(t.codePage, &status);
        ASSERT_TRUE(U_SUCCESS(status)) << t.codePage;
        const PdfEncoding &encoding = pdfBaseEncoding(t.encoding);
        // Starts at 32, leaving out the control codes, which have no glyph names to compare.
        for (int code = 32; code < 256; ++code) {
            const char byte = char(code);
            UChar out[4];
            status = U_ZERO_ERROR;
            // Drops any state left by the previous byte, so that each code is converted on its
            // own.
            ucnv_reset(converter);
            const int32_t n = ucnv_toUChars(converter, out, 4, &byte, 1, &status);
            const QString expected = QString::fromUtf16(out, n);
            const auto &name = encoding.names[size_t(code)];
            // Code pages also give characters to codes that the PDF table leaves empty, such as
            // 129 in WinAnsi. Only codes with a name can be compared, and 127 is a control
            // character.
            if (!name || t.exceptions.contains(code) || code == 127)
                continue;
            EXPECT_EQ(glyphNameToUnicode(*name), expected) << t.encoding << " " << code;
        }
        // The converter is a plain C handle that nothing else releases. The assertion above
        // returns only when opening failed, so nothing is left open there.
        ucnv_close(converter);
    }
}

TEST(PdfGlyphNames, TableAgreesWithTheGlyphList)
{
    QFile list(QStringLiteral("/usr/share/texlive/texmf-dist/fonts/map/glyphlist/glyphlist.txt"));
    if (!list.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "no glyph list installed";
    QHash<QByteArray, QString> reference;
    for (const QByteArray &line : list.readAll().split('\n')) {
        // Skips the header comments and blank lines; the rows that remain have the form
        // name;value.
        if (line.startsWith('#') || !line.contains(';'))
            continue;
        const QList<QByteArray> parts = line.trimmed().split(';');
        QString text;
        // The value is one or more hexadecimal UTF-16 units separated by spaces: "05D3 05B2"
        // becomes a string of two units.
        for (const QByteArray &unit : parts[1].split(' '))
            text.append(QChar(char16_t(unit.toUInt(nullptr, 16))));
        reference.insert(parts[0], text);
    }
    // Every name the base encodings use is in the table, with the list's value,
    // and so is minus, which only PDFDocEncoding's own table has.
    int names = 0;
    // Minus is checked by itself on the next line. Seeding the set keeps it out of the count below
    // and out of the second loop.
    QSet<QByteArray> seen{"minus"};
    EXPECT_EQ(glyphNameToUnicode("minus"), reference.value("minus"));
    for (const char *encodingName : {"StandardEncoding", "WinAnsiEncoding", "MacRomanEncoding"}) {
        for (const auto &name : pdfBaseEncoding(encodingName).names) {
            // The three encodings share most of their names, so each is checked and counted at its
            // first appearance only.
            if (!name || seen.contains(*name))
                continue;
            seen.insert(*name);
            ++names;
            // Has to come before the comparison: for a name missing from the list, value() gives
            // an empty string, which would equal the empty result for an unknown name.
            ASSERT_TRUE(reference.contains(*name)) << name->constData();
            EXPECT_EQ(glyphNameToUnicode(*name), reference.value(*name)) << name->constData();
        }
    }
    // The one added is minus, which the loop did not count.
    EXPECT_EQ(names + 1, 244);

    // Beyond them, every name of the list reads as the list says, but for the
    // private-use characters of one vendor's small capitals and figures.
    int listed = 0;
    for (auto it = reference.constBegin(); it != reference.constEnd(); ++it) {
        const char16_t first = it.value().front().unicode();
        // Names already checked are passed over first. That includes apple: its value U+F8FF lies
        // in the private-use range, but MacRomanEncoding uses the name, so the loop above has
        // compared it.
        if (seen.contains(it.key()) || (first >= 0xE000 && first <= 0xF8FF))
            continue;
        ++listed;
        EXPECT_EQ(glyphNameToUnicode(it.key()), it.value()) << it.key().constData();
    }
    // Ensures that the list was really read; a truncated file would otherwise pass with few
    // comparisons.
    EXPECT_GT(listed, 3800);
}

TEST(PdfGlyphNames, Rules)
{
    struct Case
    {
        const char *name;
        QString text;
    };
    // Names outside the table are read by their form. A suffix after a dot is ignored and
    // underscores join parts, so T_h.liga gives Th. After "uni" the digits come in groups of four:
    // uni00410042 is AB, while the five digits of uni00411 give nothing. D835 and DC00 are a
    // surrogate pair and give U+1D400. After a plain "u" stands a single code point, so u12 is too
    // short and u110000 lies beyond the last one, U+10FFFF.
    const Case cases[] = {
        {"", {}},
        {"A", QStringLiteral("A")},
        {"quotesingle", QStringLiteral("'")},
        {"quoteright", units({0x2019})},
        {"space", QStringLiteral(" ")},
        {"hyphen", QStringLiteral("-")},
        {"mu", units({0x00B5})},
        {"Omega", units({0x2126})},
        {"Delta", units({0x2206})},
        {"fraction", units({0x2044})},
        {"minus", units({0x2212})},
        {"fi", units({0xFB01})},
        {"ff", units({0xFB00})},
        {"ffi", units({0xFB03})},
        {"ffl", units({0xFB04})},
        {"apple", units({0xF8FF})},
        {"dotlessi", units({0x0131})},
        {"nbspace", units({0x00A0})},
        {"Gbreve", units({0x011E})},
        {"rcaron", units({0x0159})},
        {"afii10017", units({0x0410})},
        {"alpha", units({0x03B1})},
        {"integraltp", units({0x2320})},
        {"dalethatafpatah", units({0x05D3, 0x05B2})},
        {"Asmall", {}},
        {"f_i", QStringLiteral("fi")},
        {"f_f_i", QStringLiteral("ffi")},
        {"T_h.liga", QStringLiteral("Th")},
        {"a_.notdef", QStringLiteral("a")},
        {"a.sc", QStringLiteral("a")},
        {"uni0041.alt", QStringLiteral("A")},
        {".notdef", {}},
        {"uni0041", QStringLiteral("A")},
        {"uni00410042", QStringLiteral("AB")},
        {"uniD835DC00", QString::fromUcs4(U"\U0001D400", 1)},
        {"uni004", {}},
        {"uni00411", {}},
        {"uniXYZW", {}},
        {"u0041", QStringLiteral("A")},
        {"u1F600", QString::fromUcs4(U"\U0001F600", 1)},
        {"u10FFFF", QString::fromUcs4(U"\U0010FFFF", 1)},
        {"u110000", {}},
        {"u12", {}},
        {"u00G1", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(glyphNameToUnicode(c.name), c.text) << c.name;

    // Folding takes the accent off a name and leaves its base letter; a name with nothing to take
    // off gives no value rather than itself. The standard fonts use it to find a width for letters
    // they lack, as the Gbreve case in MetricsByName shows. The dotted small i is an exception and
    // does not fold.
    EXPECT_EQ(foldAccent("Gbreve"), QByteArray("G"));
    EXPECT_EQ(foldAccent("Aogonek"), QByteArray("A"));
    EXPECT_EQ(foldAccent("uring"), QByteArray("u"));
    EXPECT_EQ(foldAccent("Idotaccent"), QByteArray("I"));
    EXPECT_EQ(foldAccent("idotaccent"), std::nullopt);
    EXPECT_EQ(foldAccent("kcommaaccent"), QByteArray("k"));
    EXPECT_EQ(foldAccent("A"), std::nullopt);
}

TEST(PdfCMap, ToUnicodeSections)
{
    // Codes are kept by value, without their length in bytes, so the range written <0060> answers
    // to 0x60. The first range counts up from 0061: codes 1, 2 and 3 give a, b and c. For <10> to
    // <11> only the low surrogate rises, from DE00 to DE01. The array gives 0x20, 0x21 and 0x22
    // one text each and leaves 0x23 without any.
    const PdfToUnicodeMap map(parsePdfCMap(R"(
/CIDInit /ProcSet findresource begin 12 dict begin begincmap
/Parent usecmap
2 beginbfchar <41> <0042> <0102> <004142> <03> /space <04> <> endbfchar
1 beginbfchar <41> <0043> endbfchar
3 beginbfrange <01> <03> <0061> <10> <11> <D83DDE00> <20> <23> [<0041> (x) <0042>]
<30> <31> /name <50> <52> <> endbfrange
1 beginbfrange <0060> <0061> [<0058> endcmap
)"));
    struct Case
    {
        quint64 code;
        QString text;
    };
    const Case cases[] = {
        {0x41, QStringLiteral("C")},       // a later entry replaces the earlier one
        {0x0102, units({0x0041, 0x0042})}, // odd byte: a unit of its own
        {0x03, QStringLiteral("c")},       // the glyph-name destination was skipped
        {0x04, {}},                        // empty destination
        {0x02, QStringLiteral("b")},       // counting up from the start
        {0x11, units({0xD83D, 0xDE01})},   // the last unit counts up
        {0x20, QStringLiteral("A")},       // array entries
        {0x22, QStringLiteral("B")},       // a literal string counts as a text too
        {0x23, {}},                        // fewer texts than codes
        {0x30, {}},                        // a name destination adds no range
        {0x51, {}},                        // an empty start destination
        {0x60, QStringLiteral("X")},       // an unclosed array still counts
        {0x99, {}},
    };
    // A code that no section maps gives an empty string, the same as a code mapped to an empty
    // text, so the cases cannot tell the two apart.
    for (const Case &c : cases)
        EXPECT_EQ(map.textFor(c.code), c.text) << std::hex << c.code;
    EXPECT_EQ(map.textFor(0x21), QString(QChar(char16_t(0x78)))); // "x": one odd byte
}

TEST(PdfCMap, SplittingAndCids)
{
    // One-byte codes run from 00 to 80, two-byte codes from 8140 to 9FFC, so 81 can only begin a
    // longer code. The number before each begin operator is not relied on: the cidrange section
    // announces one entry and holds three, and the last, 8150, is expected to count.
    const PdfCMap mixed = PdfCMap::fromStream(R"(
2 begincodespacerange <00> <80> <8140> <9FFC> endcodespacerange
1 begincidrange <8140> <8142> 100 <00> <7F> 1.5 <8150> <8150> 7 endcidrange
1 begincidchar <8141> 500 <41> 2 endcidchar
)");
    using Codes = QList<std::pair<int, quint64>>;
    // Each pair is the code's length in bytes and its value. 41 fits the one-byte range, whereas
    // 81 needs the 40 after it.
    EXPECT_EQ(mixed.splitCodes("\x41\x81\x40"), (Codes{{1, 0x41}, {2, 0x8140}}));
    // 0xA0 fits no range: a one-byte code; a lone lead byte at the end as well.
    EXPECT_EQ(mixed.splitCodes("\xA0\x41\x81"), (Codes{{1, 0xA0}, {1, 0x41}, {1, 0x81}}));
    // A range counts up from its first CID: 8140 gives 100 and 8142 gives 100 + 2. By the range
    // alone 8141 would be 101.
    EXPECT_EQ(mixed.cidFor(0x8140), 100);
    EXPECT_EQ(mixed.cidFor(0x8141), 500); // a single wins over a range
    EXPECT_EQ(mixed.cidFor(0x8142), 102);
    EXPECT_EQ(mixed.cidFor(0x41), 2);
    EXPECT_EQ(mixed.cidFor(0x42), 0); // the range with a real CID was dropped
    EXPECT_EQ(mixed.cidFor(0x8150), 7);

    const PdfCMap identity = PdfCMap::identity();
    // The length is passed explicitly because the data begins with a zero byte, at which a plain C
    // string would end. The codes are two bytes wide, and the odd byte left at the end becomes a
    // code of one byte.
    EXPECT_EQ(identity.splitCodes(QByteArray("\x00\x41\x00\x42\x43", 5)),
              (Codes{{2, 0x41}, {2, 0x42}, {1, 0x43}}));
    EXPECT_EQ(identity.cidFor(0x1234), 0x1234);

    const PdfCMap noSpace = PdfCMap::fromStream("1 begincidchar <41> 9 endcidchar");
    // With no codespace range declared, each byte is a code of its own. B has no entry and
    // therefore gets CID 0.
    EXPECT_EQ(noSpace.splitCodes("AB"), (Codes{{1, 0x41}, {1, 0x42}}));
    EXPECT_EQ(noSpace.cidFor(0x41), 9);
    EXPECT_EQ(noSpace.cidFor(0x42), 0);

    // An empty codespace string still advances: no code has zero bytes.
    const PdfCMap empty = PdfCMap::fromStream("1 begincodespacerange <> <> endcodespacerange");
    // Besides the count, this checks that splitting ends at all: a match of zero bytes would never
    // move forward.
    EXPECT_EQ(empty.splitCodes("AB").size(), 2);
}

TEST(PdfCMap, ToUnicodeStreamOfAFont)
{
    auto xref = xrefWith(
        {{5, "<< /Length 44 >>\nstream\n1 beginbfchar <01> <0041> endbfchar        \nendstream"}});
    // The parsed object has to stay in a variable, since the reader is handed a dictionary that
    // belongs to it.
    const auto withStream = parseObject("<< /ToUnicode 5 0 R >>");
    const auto map = readToUnicodeMap(*withStream->asDictionary(), *xref);
    ASSERT_TRUE(map);
    EXPECT_EQ(map->textFor(1), QStringLiteral("A"));
    // A name, a missing entry and a reference to an object the document does not have all give no
    // map at all, which a caller can tell from an empty one.
    for (const char *font : {"<< /ToUnicode /Identity-H >>", "<< >>", "<< /ToUnicode 9 0 R >>"})
        EXPECT_FALSE(readToUnicodeMap(*parseObject(font)->asDictionary(), *xref)) << font;
}

TEST(PdfStandardFonts, MetricsByName)
{
    struct Case
    {
        const char *baseFont;
        const char *glyph; // nullptr: a code without a name
        // Widths are in thousandths of the font size. No value means that the font has no width
        // for the glyph, which is not the same as a width of 0.
        std::optional<double> width;
    };
    // Several names lead to one set of metrics: a subset tag and surrounding blanks are ignored,
    // and Arial-BoldMT gives the 975 of Helvetica-Bold for "at". Courier is fixed-pitch, so it
    // answers 600 even for a code without a name, where Helvetica has no answer.
    const Case cases[] = {
        {"Helvetica", "space", 278},
        {"Helvetica", "at", 1015},
        {"Helvetica", "bar", 260},
        {"Helvetica", "ellipsis", 1000},
        {"Helvetica-Bold", "at", 975},
        {"Times-Roman", "space", 250},
        {"Times-Roman", "at", 921},
        {"Times-Italic", "ellipsis", 889},
        {"Times-Bold", "ellipsis", 1000},
        {"Times-BoldItalic", "ellipsis", 1000},
        {"ABCDEF+Helvetica", "space", 278},
        {" Helvetica ", "space", 278},
        {"Arial-BoldMT", "at", 975},
        {"TimesNewRomanPS-ItalicMT", "ellipsis", 889},
        {"Helvetica", "Gbreve", 778},             // folded to G
        {"Helvetica", "afii10017", std::nullopt}, // a URW extra the core font lacks
        {"Helvetica", nullptr, std::nullopt},
        {"Courier", "A", 600},
        {"CourierNewPS-BoldItalicMT", nullptr, 600},
        {"Symbol", "alpha", 631},
        {"ZapfDingbats", "a73", 761},
    };
    for (const Case &c : cases) {
        const auto metrics = standardFontMetrics(QString::fromLatin1(c.baseFont));
        // Fatal, because the lines below dereference the result.
        ASSERT_TRUE(metrics) << c.baseFont;
        const auto glyph = c.glyph ? std::optional<QByteArray>(c.glyph) : std::nullopt;
        EXPECT_EQ(metrics->widthOf(glyph), c.width)
            << c.baseFont << " " << (c.glyph ? c.glyph : "-");
    }
    // The names have to match exactly, including case. A tag in small letters or with five letters
    // is not a subset tag, so it stays part of the name and nothing is found.
    for (const char *none :
         {"abcdef+Helvetica", "Arial,Bold", "helvetica", "ABCDE+Helvetica", "Wingdings"})
        EXPECT_FALSE(standardFontMetrics(QString::fromLatin1(none))) << none;
}

TEST(PdfStandardFonts, SubsetTagsAndSubstituteChoice)
{
    // A tag is exactly six capital letters and a plus sign, with a name after it. "ABCDEF+" stays
    // as it is because removing the tag would leave nothing.
    EXPECT_EQ(normalizeBaseFontName(QStringLiteral("ABCDEF+Arial")), QStringLiteral("Arial"));
    EXPECT_EQ(normalizeBaseFontName(QStringLiteral("ABCDEF+")), QStringLiteral("ABCDEF+"));
    EXPECT_EQ(normalizeBaseFontName(QStringLiteral("ABCDEFG+X")), QStringLiteral("ABCDEFG+X"));
    EXPECT_EQ(normalizeBaseFontName(QStringLiteral("ABcDEF+Arial")),
              QStringLiteral("ABcDEF+Arial"));

    using F = SubstituteFamily;
    struct Case
    {
        const char *name;
        qint64 flags;
        SubstituteStyle style;
    };
    // The flags are those of a PDF font descriptor: 1 fixed pitch, 2 serif, 64 italic, 0x40000
    // forced bold. They add to what the name says: SomeFont-BoldOblique is bold and italic by
    // name, and flag 1 only turns its family to mono. Garamond becomes serif through flag 2, while
    // 64 and 0x40000 make it bold and italic but leave it sans.
    const Case cases[] = {
        {"SomeFont-BoldOblique", 0, {F::sans, true, true}},
        {"SomeFont-BoldOblique", 1, {F::mono, true, true}},
        {"ABCDEF+CourierNew", 0, {F::mono, false, false}},
        {"DejaVuSansMono", 0, {F::mono, false, false}},
        {"TimesNewRoman,Italic", 0, {F::serif, false, true}},
        {"MicrosoftSansSerif", 0, {F::serif, false, false}},
        {"Garamond", 2, {F::serif, false, false}},
        {"Garamond", 64 | 0x40000, {F::sans, true, true}},
        {"Arial", 0, {F::sans, false, false}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(substituteStyleFor(QString::fromLatin1(c.name), c.flags), c.style) << c.name;
    // Keys come in blocks of four styles per family, where bold italic is 3 above regular: mono
    // regular is 8, so mono bold italic is 11, and sans bold italic is 3. The file names below
    // follow the same numbering, so the two have to change together.
    EXPECT_EQ(SubstituteStyle({F::mono, true, true}).faceKey(), 11);
    EXPECT_EQ(substituteFaceFileName(3), QStringLiteral("LiberationSans-BoldItalic.ttf"));
    EXPECT_EQ(substituteFaceFileName(8), QStringLiteral("LiberationMono-Regular.ttf"));
    EXPECT_EQ(toString(F::serif), QStringLiteral("SubstituteFamily.serif"));
}
