// The page interpreter on small content snippets: page matrices, operand
// rules, text showing, paths, clips, colours, forms and images.

#include "pdf/pdf_document.h"
#include "pdf/pdf_fallback_fonts.h"
#include "pdf/pdf_interpreter.h"
#include "pdf/pdf_lexer.h"
#include "pdf/pdf_object_parser.h"
#include "tests/pdf/pdf_content_fixtures.h"
#include "tests/pdf/pdf_test_support.h"

#include <cmath>

using namespace quorvane;

namespace {

// Wraps the display list of one page. all<T>() copies out the items of one variant alternative and
// keeps their order in the list, so index 0 is the first item of that kind and not the first item
// of the page.
struct Interpreted
{
    PdfDisplayList list;
    template <typename T> QList<T> all() const
    {
        QList<T> out;
        for (const PdfDisplayItem &item : list.items) {
            if (const T *t = std::get_if<T>(&item))
                out.append(*t);
        }
        return out;
    }
};

// Interprets the first page only and lets exceptions through, which the budget and nesting tests
// rely on. The third constructor argument is false here, so text runs come back without glyph
// caches; the render mode test builds its own interpreter for that reason.
Interpreted interpret(const QByteArray &bytes, qint64 budget = kPdfPageWorkBudget)
{
    loadFallbackFonts(QStringLiteral(QUORVANE_SUBSTITUTE_FACES_DIR));
    const PdfDocument document = PdfDocument::open(bytes);
    PdfPageInterpreter interpreter(document.xref(), nullptr, false, budget);
    return {interpreter.interpretPage(document.pages().first(), 0)};
}

// Puts the content on a one-page document. Each stream is an object number with its dictionary
// entries and its data; the fixture's resources give the numbers their names, so 10 is drawn by
// /X, 11 by /Im and 12 by /M.
Interpreted run(const QByteArray &content, const QList<std::pair<qint64, QByteArray>> &objects = {},
                const QList<std::pair<qint64, std::pair<QByteArray, QByteArray>>> &streams = {})
{
    return interpret(contentfixture::pdf({{content}}, objects, streams));
}

// Reads a single object from text. References in it stay unresolved here, and the interpreter that
// receives the object looks them up in its own document.
PdfObjectPtr parse(const QByteArray &text)
{
    PdfLexer lexer(text);
    return PdfObjectParser(lexer).parseNextObject();
}

// The first point of the first painted path.
std::pair<double, double> firstPoint(const Interpreted &result)
{
    const QList<PdfPathPaint> paints = result.all<PdfPathPaint>();
    // NAN is near no number, so a page that painted nothing fails the caller's EXPECT_NEAR instead
    // of reading past the end of an empty list.
    if (paints.isEmpty() || paints[0].path.ops().isEmpty())
        return {NAN, NAN};
    // The coordinates in the display list have already gone through the page and current matrices,
    // so callers compare page positions and not the operands in the content.
    const PdfPathOp &op = paints[0].path.ops()[0];
    return {op.coords[0], op.coords[1]};
}

TEST(PdfInterpreter, PageMatricesTurnTheMediaBox)
{
    struct Case
    {
        int rotate;
        QByteArray box;
        QByteArray point; // a corner of the media box
        double width, height, x, y;
    };
    // The upper left corner 0 792 is followed through clockwise turns, with y still growing
    // upward. At 90 it becomes (y, 612 - x) = (792, 612), at 180 (612 - x, 792 - y) = (612, 0),
    // and at 270 (792 - y, x) = (0, 0). Quarter turns swap width and height. In the last case the
    // box does not start at zero: its corner is subtracted, so 100 100 lands on 0 0 and the width
    // is 712 - 100 = 612.
    const Case cases[] = {
        {0, "[0 0 612 792]", "0 792", 612, 792, 0, 792},
        {90, "[0 0 612 792]", "0 792", 792, 612, 792, 612},
        {180, "[0 0 612 792]", "0 792", 612, 792, 612, 0},
        {270, "[0 0 612 792]", "0 792", 792, 612, 0, 0},
        {0, "[100 100 712 892]", "100 100", 612, 792, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rotate);
        const Interpreted result =
            interpret(contentfixture::pdf({{c.point + " m 300 300 l S", c.box, c.rotate}}));
        EXPECT_EQ(result.list.width, c.width);
        EXPECT_EQ(result.list.height, c.height);
        const auto [x, y] = firstPoint(result);
        EXPECT_NEAR(x, c.x, 1e-9);
        EXPECT_NEAR(y, c.y, 1e-9);
    }
}

TEST(PdfInterpreter, MatrixOperatorsNeedSixOperands)
{
    struct Case
    {
        QByteArray content;
        double x, y;
    };
    // Five operands leave the matrix alone. Of seven the first six count: 2 * 10 + 5 = 25 and 2 *
    // 10 + 6 = 26. With two cm operators the later one acts on the point first: 2 * 10 + 1 = 21,
    // then 3 * 21 = 63; the opposite order would give 61.
    const Case cases[] = {
        {"2 0 0 2 5 cm 10 10 m 20 20 l S", 10, 10},
        {"2 0 0 2 5 6 7 cm 10 10 m 20 20 l S", 25, 26},
        {"3 0 0 3 0 0 cm 2 0 0 2 1 1 cm 10 10 m 20 20 l S", 63, 63},
    };
    for (const Case &c : cases) {
        const auto [x, y] = firstPoint(run(c.content));
        EXPECT_NEAR(x, c.x, 1e-9) << c.content.constData();
        EXPECT_NEAR(y, c.y, 1e-9) << c.content.constData();
    }
    // Tm takes the first six of seven operands and ignores five.
    const QList<PdfTextRun> seven =
        run("BT /F1 10 Tf 1 0 0 1 50 60 7 Tm (A) Tj ET").all<PdfTextRun>();
    ASSERT_EQ(seven.size(), 1);
    EXPECT_EQ(seven[0].glyphs[0].matrix.e, 50);
    EXPECT_EQ(seven[0].glyphs[0].matrix.f, 60);
    const QList<PdfTextRun> five = run("BT /F1 10 Tf 1 0 0 1 50 Tm (A) Tj ET").all<PdfTextRun>();
    ASSERT_EQ(five.size(), 1);
    // BT starts from the identity matrix, and the ignored Tm leaves it in place, so the glyph sits
    // at 0 and not at 50.
    EXPECT_EQ(five[0].glyphs[0].matrix.e, 0);
}

TEST(PdfInterpreter, FontSelectionAndType3Fonts)
{
    // One operand changes the size and keeps the font.
    const QList<PdfTextRun> resized = run("BT /F1 10 Tf 20 Tf (A) Tj ET").all<PdfTextRun>();
    ASSERT_EQ(resized.size(), 1);
    EXPECT_EQ(resized[0].fontName, QStringLiteral("F1"));
    // The glyph matrix includes the font size, which is why its scale reads 20 here, while e and f
    // hold the glyph's origin on the page.
    EXPECT_EQ(resized[0].glyphs[0].matrix.a, 20);
    EXPECT_EQ(resized[0].glyphs[0].text, QStringLiteral("A"));
    EXPECT_EQ(resized[0].toString(), QStringLiteral("PdfTextRun(1 glyphs, /F1)"));

    // A Type3 font is no font: no run, and the text matrix does not move.
    const QList<PdfTextRun> runs =
        run("BT /T3 10 Tf (AAAA) Tj /F1 10 Tf (A) Tj ET").all<PdfTextRun>();
    ASSERT_EQ(runs.size(), 1);
    // Had the four glyphs in /T3 advanced the text matrix, this A would start to the right of 0.
    EXPECT_EQ(runs[0].glyphs[0].matrix.e, 0);
    // Text without any font shows nothing.
    EXPECT_TRUE(run("BT (A) Tj ET").all<PdfTextRun>().isEmpty());
}

TEST(PdfInterpreter, TextAdvancesWithKerningAndSpacing)
{
    // Helvetica: A 667, B 667, space 278 thousandths.
    struct Case
    {
        QByteArray content;
        QList<double> starts; // x of each glyph
    };
    // At size 10 an A advances 6.67. A TJ number is subtracted in thousandths of the size, so
    // -1000 adds 10 and B starts at 16.67; 50 Tz halves the whole advance to 8.335. Word spacing
    // is added to the space only: 6.67 + 2.78 + 5 = 14.45. Under a doubling cm the spacing grows
    // with the glyphs, giving 28.9. The composite font advances 10 per two-byte code. In the last
    // case each glyph starts a new line at x 0.
    const Case cases[] = {
        {"BT /F1 10 Tf [(A) -1000 (B)] TJ ET", {0, 16.67}},
        {"BT /F1 10 Tf 50 Tz [(A) -1000 (B)] TJ ET", {0, 8.335}},
        {"BT /F1 10 Tf 5 Tw (A B) Tj ET", {0, 6.67, 14.45}},
        {"BT /F1 10 Tf 1 Tc (AB) Tj ET", {0, 7.67}},
        {"BT /F1 10 Tf 2 0 0 2 0 0 cm 5 Tw (A B) Tj ET", {0, 13.34, 28.9}},
        // Code 32 of a composite font gets no word spacing.
        {"BT /F2 10 Tf 5 Tw <004100200042> Tj ET", {0, 10, 20}},
        {"BT /F1 10 Tf 12 TL (A) Tj T* (B) ' 3 1 (C) \" ET", {0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.content.constData());
        const Interpreted result = run(c.content);
        // Glyphs are collected across runs because each show operator makes a run of its own, as
        // the three lines of the last case do.
        QVector<PdfPlacedGlyph> glyphs;
        for (const PdfTextRun &r : result.all<PdfTextRun>()) {
            for (const PdfPlacedGlyph &glyph : r.glyphs)
                glyphs.append(glyph);
        }
        // The sizes must agree before the loop below, which indexes both lists by the same
        // counter.
        ASSERT_EQ(glyphs.size(), c.starts.size());
        for (int i = 0; i < glyphs.size(); ++i)
            EXPECT_NEAR(glyphs[i].matrix.e, c.starts[i], 1e-9) << i;
    }
    // TJ makes one run; the quote operators move down by the leading.
    EXPECT_EQ(run("BT /F1 10 Tf [(A) -1000 (B)] TJ ET").all<PdfTextRun>().size(), 1);
    // A sits at y 0, T* moves to -12, the single quote to -24 and the double quote to -36. The
    // operands 3 and 1 of the double quote set word and character spacing; they affect what
    // follows a glyph, so C still starts at x 0.
    const QList<PdfTextRun> lines =
        run("BT /F1 10 Tf 12 TL (A) Tj T* (B) ' 3 1 (C) \" ET").all<PdfTextRun>();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[2].glyphs[0].matrix.f, -36);
}

// Word spaces set as TJ moves or character spacing (as TeX output does) keep the
// words apart in the text; kerning and moves back do not.
TEST(PdfInterpreter, TjWordGapsSeparateWords)
{
    struct Case
    {
        QByteArray content;
        QString text;
    };
    // The gap is the net extra distance between two glyphs, in thousandths of the size: 99 gives
    // no space and 100 does. Moves in a row add up, so -60 -60 counts as 120, and an empty string
    // between two moves does not split them into two spaces. A space already in the text is not
    // doubled, and a gap before the first or after the last glyph adds nothing. With 5 Tc at size
    // 10 the spacing is worth 500, so a move of 500 cancels it and 250 leaves a gap of 250.
    const Case cases[] = {
        {"BT /F1 10 Tf [(A) -1000 (B)] TJ ET", QStringLiteral("A B")},
        {"BT /F1 10 Tf [(A) -333 (B) -100 (C)] TJ ET", QStringLiteral("A B C")},
        {"BT /F1 10 Tf [(A) -99 (B)] TJ ET", QStringLiteral("AB")},
        {"BT /F1 10 Tf [(A) 500 (B)] TJ ET", QStringLiteral("AB")},
        {"BT /F1 10 Tf [(A ) -500 (B)] TJ ET", QStringLiteral("A B")},
        {"BT /F1 10 Tf [(A) -500 ( B)] TJ ET", QStringLiteral("A B")},
        {"BT /F1 10 Tf [-500 (A) -500] TJ ET", QStringLiteral("A")},
        {"BT /F1 10 Tf [(A) -300 () -300 (B)] TJ ET", QStringLiteral("A B")},
        {"BT /F1 10 Tf [(A) -60 -60 (B)] TJ ET", QStringLiteral("A B")},
        // Letter spacing that the moves take back inside words: the rest is the gap.
        {"BT /F1 10 Tf 5 Tc [(A) 500 (B) 250 (C)] TJ ET", QStringLiteral("AB C")},
        {"BT /F1 10 Tf 10 Tc [(7R) 1000 (e)] TJ ET", QStringLiteral("7 Re")},
        {"BT /F1 10 Tf 3 Tc (AB) Tj ET", QStringLiteral("A B")},
        {"BT /F1 10 Tf 0.5 Tc (AB) Tj ET", QStringLiteral("AB")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.content.constData());
        const QList<PdfTextRun> runs = run(c.content).all<PdfTextRun>();
        // One run per case is required, since the text is joined from the first run alone.
        ASSERT_EQ(runs.size(), 1);
        QString text;
        for (const PdfPlacedGlyph &glyph : runs[0].glyphs)
            text += glyph.text;
        EXPECT_EQ(text, c.text);
    }
}

TEST(PdfInterpreter, GlyphBoundsSpanTheCell)
{
    const QList<PdfTextRun> runs =
        run("BT /F1 10 Tf 1 0 0 1 100 200 Tm 3 Ts 0 0 1 rg (A) Tj ET").all<PdfTextRun>();
    ASSERT_EQ(runs.size(), 1);
    // The baseline is at 200 plus the rise of 3. The cell reaches 0.2 of the size below it and 0.8
    // above, so at size 10 it goes from 203 - 2 = 201 to 203 + 8 = 211. Its width is the advance,
    // 6.67.
    const PdfRect b = runs[0].glyphs[0].bounds;
    EXPECT_NEAR(b.x0, 100, 1e-9);
    EXPECT_NEAR(b.x1, 106.67, 1e-9);
    EXPECT_NEAR(b.y0, 201, 1e-9);
    EXPECT_NEAR(b.y1, 211, 1e-9);
    EXPECT_EQ(runs[0].color, (PdfDeviceColor{0, 0, 1}));
    // An index of -1 marks a run without an outline cache.
    EXPECT_EQ(runs[0].glyphCacheIndex, -1);
    // Invisible text is text like any other.
    EXPECT_EQ(run("BT 3 Tr /F1 10 Tf (A) Tj ET").all<PdfTextRun>().size(), 1);
}

TEST(PdfInterpreter, RenderModeCachesOutlinesPerFont)
{
    loadFallbackFonts(QStringLiteral(QUORVANE_SUBSTITUTE_FACES_DIR));
    const PdfDocument document = PdfDocument::open(
        contentfixture::pdf({{"BT /F1 10 Tf (AB) Tj (A) Tj /F2 10 Tf <0041> Tj ET"}}));
    // The third argument turns on the collecting of glyph outlines, which the shared helpers leave
    // off.
    PdfPageInterpreter interpreter(document.xref(), nullptr, true);
    const PdfDisplayList list = interpreter.interpretPage(document.pages().first(), 0);
    // Helvetica draws with its substitute face; the Type0 font has no program.
    ASSERT_EQ(list.glyphCaches.size(), 1);
    EXPECT_EQ(list.glyphCaches[0].unitsPerEm, 2048);
    // A is shown twice but stored once, so the two runs need only the outlines of A and B.
    EXPECT_EQ(list.glyphCaches[0].outlines.size(), 2);
    QList<int> indexes;
    for (const PdfDisplayItem &item : list.items)
        indexes.append(std::get<PdfTextRun>(item).glyphCacheIndex);
    // Both Helvetica runs point to cache 0, and the composite font's run has none.
    EXPECT_EQ(indexes, (QList<int>{0, 0, -1}));
    const PdfTextRun &first = std::get<PdfTextRun>(list.items[0]);
    // value() gives a default, empty outline for an unknown id, so this one check fails both for a
    // missing glyph and for an empty one.
    EXPECT_FALSE(list.glyphCaches[0].outlines.value(first.glyphs[0].glyphId).isEmpty());
}

TEST(PdfInterpreter, ClipsStayBalanced)
{
    struct Case
    {
        QByteArray content;
        QList<int> kinds; // variant indexes: 1 paint, 2 push, 3 pop
    };
    // A clip still open when the page ends is popped there, and Q pops the clips set since its q.
    // With W* f the paint comes before the push, because a clip takes effect only after the
    // operator that ends its path. Surplus Q operators are ignored, and W without a path pushes
    // nothing.
    const Case cases[] = {
        {"0 0 10 10 re W n", {2, 3}},
        {"q 0 0 10 10 re W n Q 0 0 5 5 re f", {2, 3, 1}},
        {"q 0 0 10 10 re W* f q 1 1 2 2 re W n Q Q", {1, 2, 2, 3, 3}},
        {"Q Q 0 0 10 10 re W n", {2, 3}},
        {"W n", {}},
    };
    for (const Case &c : cases) {
        const Interpreted result = run(c.content);
        QList<int> kinds;
        for (const PdfDisplayItem &item : result.list.items)
            kinds.append(int(item.index()));
        EXPECT_EQ(kinds, c.kinds) << c.content.constData();
    }
    const QList<PdfClipPush> evenOdd = run("0 0 10 10 re W* n").all<PdfClipPush>();
    ASSERT_EQ(evenOdd.size(), 1);
    EXPECT_TRUE(evenOdd[0].evenOdd);
}

TEST(PdfInterpreter, PaintRules)
{
    struct Case
    {
        QByteArray content;
        int paints;
        bool fill, stroke, evenOdd;
    };
    // A rectangle of zero size is still painted. Painting uses up the path, so the second f in a
    // row finds nothing to paint. Closing an empty path with h does not create one, and n drops
    // the path without a paint.
    const Case cases[] = {
        {"0 0 0 0 re f", 1, true, false, false},
        {"0 0 10 10 re f f", 1, true, false, false},
        {"0 0 10 10 re f*", 1, true, false, true},
        {"0 0 m 5 5 l B*", 1, true, true, true},
        {"0 0 m 5 5 l b", 1, true, true, false},
        {"0 0 m 5 5 l s", 1, false, true, false},
        {"0 0 m 5 5 l n", 0, false, false, false},
        {"h f", 0, false, false, false},
        // A line after a paint starts at the last current point.
        {"0 0 m 5 5 l S 9 9 l S", 2, false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.content.constData());
        const QList<PdfPathPaint> paints = run(c.content).all<PdfPathPaint>();
        ASSERT_EQ(paints.size(), c.paints);
        // With no paints expected there is no paints[0] to look at.
        if (c.paints == 0)
            continue;
        EXPECT_EQ(paints[0].fillColor.has_value(), c.fill);
        EXPECT_EQ(paints[0].strokeColor.has_value(), c.stroke);
        EXPECT_EQ(paints[0].evenOdd, c.evenOdd);
    }
    const QList<PdfPathPaint> restarted = run("0 0 m 5 5 l S 9 9 l S").all<PdfPathPaint>();
    ASSERT_EQ(restarted.size(), 2);
    // S clears the path but keeps the current point, so the new path opens at 5 5, where the first
    // line ended, and not at 0 0.
    EXPECT_EQ(restarted[1].path.ops()[0].coords[0], 5);
    const QList<PdfPathPaint> closed = run("0 0 m 5 0 l 5 5 l h S").all<PdfPathPaint>();
    EXPECT_EQ(closed[0].path.ops().last().kind, PdfPathOpKind::close);
}

TEST(PdfInterpreter, ColoursByOperandCountAndAlpha)
{
    struct Case
    {
        QByteArray colour;
        PdfDeviceColor fill;
    };
    // Operands are counted to pick the colour model: one is gray, three are RGB and four are CMYK.
    // Other counts, such as two or five, leave the red that was set before. A pattern name is not
    // counted, so /P1 alone changes nothing, while 0.4 /P1 reads as gray 0.4. For CMYK, 0.5 of
    // cyan takes half of the red away and gives 0.5, 1, 1.
    const Case cases[] = {
        {"0.2 g", {0.2, 0.2, 0.2}},
        {"0 0 0 1 k", {0, 0, 0}},
        {"0.5 0 0 0 k", {0.5, 1, 1}},
        {"0.1 0.2 0.3 rg", {0.1, 0.2, 0.3}},
        {"1 0 0 rg 0.5 0.5 scn", {1, 0, 0}},
        {"1 0 0 rg /P1 scn", {1, 0, 0}},
        {"1 0 0 rg 0.4 /P1 scn", {0.4, 0.4, 0.4}},
        {"0.1 0.2 0.3 sc", {0.1, 0.2, 0.3}},
        {"0 0 0 0 sc", {1, 1, 1}},
        {"1 0 0 rg 1 2 3 4 5 scn", {1, 0, 0}},
    };
    for (const Case &c : cases) {
        const QList<PdfPathPaint> paints = run(c.colour + " 0 0 1 1 re f").all<PdfPathPaint>();
        ASSERT_EQ(paints.size(), 1);
        EXPECT_EQ(*paints[0].fillColor, c.fill) << c.colour.constData();
    }
    const QList<PdfPathPaint> stroked = run("0.5 G /A gs 0 0 m 1 1 l B").all<PdfPathPaint>();
    ASSERT_EQ(stroked.size(), 1);
    EXPECT_EQ(*stroked[0].strokeColor, (PdfDeviceColor{0.5, 0.5, 0.5}));
    // One graphics state entry sets two separate alphas, so a B paint has to carry both and must
    // not share one between fill and stroke.
    EXPECT_EQ(stroked[0].fillAlpha, 0.5);
    EXPECT_EQ(stroked[0].strokeAlpha, 0.25);
}

// The colour reaches the display list as RGB: a tint goes through the space's function into the
// alternate space, and that result is converted. The expected values follow this path.
TEST(PdfInterpreter, ColourSpacesGiveTheirColoursThroughAlternatesAndPalettes)
{
    // The spaces are a form's resources; functions 13 to 15 are streams.
    const QByteArray spaces =
        "/ColorSpace << "
        "/Red [/Separation /Spot /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] "
        "/C1 [0 1 1 0] /N 1 >>] "
        "/Blue [/Separation /Spot /DeviceRGB 13 0 R] "
        "/Sampled [/Separation /Spot /DeviceGray 14 0 R] "
        "/Stitched [/Separation /Spot /DeviceGray << /FunctionType 3 /Domain [0 1] >>] "
        "/Inks [/DeviceN [/A /B] /DeviceGray 15 0 R] "
        "/Palette [/Indexed /DeviceRGB 1 <FF000000FF00>] "
        "/Icc [/ICCBased 16 0 R] >>";
    // Function 13 turns a tint t into 0, 0, t, which is a shade of blue. Function 14 holds two
    // samples, full and zero, so it falls linearly from 1 to 0; its data needs an explicit length
    // because it contains a zero byte. Function 15 gives 1 - (a + b). Stream 16 has one component,
    // and so its values read as gray.
    const QList<std::pair<qint64, std::pair<QByteArray, QByteArray>>> functions = {
        {13,
         {"/FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1]",
          "{ dup 0 mul exch dup 0 mul exch 1 mul }"}},
        {14,
         {"/FunctionType 0 /Domain [0 1] /Range [0 1] /Size [2] /BitsPerSample 8",
          QByteArray("\xFF\x00", 2)}},
        {15, {"/FunctionType 4 /Domain [0 1 0 1] /Range [0 1]", "{ add 1 exch sub }"}},
        {16, {"/N 1", ""}},
    };
    struct Case
    {
        QByteArray colour;
        PdfDeviceColor fill;
    };
    // /Red at 0.5 gives CMYK 0, 0.5, 0.5, 0, which is 1, 0.5, 0.5 in RGB. /Sampled at 0.25 lies a
    // quarter of the way from 1 to 0, so 0.75. /Inks adds 0.2 and 0.3 and leaves 1 - 0.5. Palette
    // index 7 is clamped to the last entry, 1. /DeviceCMYK starts as black. An rg after cs
    // replaces the chosen space, and an unknown space name falls back to counting operands.
    const Case cases[] = {
        {"/Red cs 1 scn", {1, 0, 0}},
        {"/Red cs 0.5 scn", {1, 0.5, 0.5}},
        {"/Red cs", {1, 0, 0}}, // the initial tint is full ink
        {"/Blue cs 0.5 scn", {0, 0, 0.5}},
        {"/Sampled cs 1 scn", {0, 0, 0}},
        {"/Sampled cs 0.25 scn", {0.75, 0.75, 0.75}},
        {"/Stitched cs 1 scn", {0, 0, 0}}, // unread transform: ink on white
        {"/Stitched cs 0.25 scn", {0.75, 0.75, 0.75}},
        {"/Inks cs 0.2 0.3 scn", {0.5, 0.5, 0.5}},
        {"/Palette cs 1 sc", {0, 1, 0}},
        {"/Palette cs 7 sc", {0, 1, 0}},
        {"/Icc cs 0.3 sc", {0.3, 0.3, 0.3}},
        {"/DeviceCMYK cs", {0, 0, 0}},
        {"/DeviceCMYK cs 0 0 0 0 sc", {1, 1, 1}},
        {"1 0 0 rg /Pattern cs /P1 scn", {1, 0, 0}},
        {"/Red cs 0 1 0 rg", {0, 1, 0}},
        {"/Unknown cs 0.1 0.2 0.3 sc", {0.1, 0.2, 0.3}},
    };
    for (const Case &c : cases) {
        // Each case appends its own form as object 10 to a fresh copy, so the shared function
        // streams stay the same for the next case.
        QList<std::pair<qint64, std::pair<QByteArray, QByteArray>>> streams = functions;
        streams.append({10,
                        {"/Subtype /Form /BBox [0 0 1 1] /Resources << " + spaces + " >>",
                         c.colour + " 0 0 1 1 re f"}});
        const QList<PdfPathPaint> paints = run("/X Do", {}, streams).all<PdfPathPaint>();
        ASSERT_EQ(paints.size(), 1) << c.colour.constData();
        const PdfDeviceColor got = *paints[0].fillColor;
        // The channels are compared one by one with a tolerance, because these values come out of
        // arithmetic and not straight from the operands.
        EXPECT_NEAR(got.r, c.fill.r, 1e-9) << c.colour.constData();
        EXPECT_NEAR(got.g, c.fill.g, 1e-9) << c.colour.constData();
        EXPECT_NEAR(got.b, c.fill.b, 1e-9) << c.colour.constData();
    }
    // The stroke colour has a space of its own.
    QList<std::pair<qint64, std::pair<QByteArray, QByteArray>>> streams = functions;
    streams.append({10,
                    {"/Subtype /Form /BBox [0 0 1 1] /Resources << " + spaces + " >>",
                     "/Red CS 1 SCN 0.5 g 0 0 m 1 1 l B"}});
    const QList<PdfPathPaint> stroked = run("/X Do", {}, streams).all<PdfPathPaint>();
    ASSERT_EQ(stroked.size(), 1);
    // The g after SCN changes the fill alone; the stroke keeps the tint of /Red.
    EXPECT_EQ(*stroked[0].strokeColor, (PdfDeviceColor{1, 0, 0}));
    EXPECT_EQ(*stroked[0].fillColor, (PdfDeviceColor{0.5, 0.5, 0.5}));
}

TEST(PdfInterpreter, LineWidthsFollowTheMatrix)
{
    struct Case
    {
        QByteArray content;
        double width;
    };
    // The width is scaled like lengths on the page: 3 * 2 = 6. A matrix that maps everything to
    // one point would make it 0, so the unscaled 3 is kept. A paint that only fills reports 1 and
    // ignores both w and the matrix.
    const Case cases[] = {
        {"2 0 0 2 0 0 cm 3 w 0 0 m 1 1 l S", 6},
        {"3 w 0 0 m 1 1 l S", 3},
        {"0 0 0 0 0 0 cm 3 w 0 0 m 1 1 l S", 3},
        {"2 0 0 2 0 0 cm 3 w 0 0 1 1 re f", 1},
    };
    for (const Case &c : cases) {
        const QList<PdfPathPaint> paints = run(c.content).all<PdfPathPaint>();
        ASSERT_EQ(paints.size(), 1);
        EXPECT_DOUBLE_EQ(paints[0].lineWidth, c.width) << c.content.constData();
    }
}

TEST(PdfInterpreter, FormsNestTwelveDeepAndBudgetsEndRunaways)
{
    // A form drawing itself: the page and twelve levels, then it stops.
    const Interpreted self =
        run("/X Do", {},
            {{10, {"/Subtype /Form /BBox [0 0 1 1] /Resources 4 0 R", "0 0 1 1 re f /X Do"}}});
    // Each level paints one rectangle before it draws the next, so the count of paints equals the
    // depth reached. The form's /Resources must name object 4, the fixture's own resources, or /X
    // would not be found inside the form.
    EXPECT_EQ(self.all<PdfPathPaint>().size(), 12);

    // A form's matrix applies under the current one, and the state comes back after it.
    const Interpreted moved = run(
        "/X Do 0 0 m 1 1 l S", {},
        {{10,
          {"/Subtype /Form /BBox [0 0 1 1] /Matrix [2 0 0 2 10 10]", "1 0 0 rg 1 1 m 2 2 l S"}}});
    const QList<PdfPathPaint> paints = moved.all<PdfPathPaint>();
    ASSERT_EQ(paints.size(), 2);
    // The form's point 1 becomes 2 * 1 + 10 = 12. The path drawn after the form starts at 0, which
    // shows that its matrix was taken back.
    EXPECT_EQ(paints[0].path.ops()[0].coords[0], 12);
    EXPECT_EQ(paints[1].path.ops()[0].coords[0], 0);

    // Four copies per level would run 4^12 times; the budget ends the page.
    const QByteArray replicating =
        contentfixture::pdf({{"/X Do"}}, {},
                            {{10,
                              {"/Subtype /Form /BBox [0 0 1 1] /Resources 4 0 R",
                               "0 0 1 1 re f /X Do /X Do /X Do /X Do"}}});
    // The depth limit alone does not bound the work here, since it still allows the fourfold
    // growth at each level. The exception ends the page as a whole, and no partial list is
    // returned.
    EXPECT_THROW(interpret(replicating, 1'000'000), PdfWorkBudgetException);
}

TEST(PdfInterpreter, ImageXObjectFields)
{
    const Interpreted result =
        run("q 100 0 0 50 10 20 cm /Im Do Q 0.3 g /M Do", {},
            {{11,
              {"/Subtype /Image /Width 4 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
               "/Filter /DCTDecode /Decode [1 0 1 0 1 0]",
               "JPEGDATA"}},
             {12, {"/Subtype /Image /W 3 /H 1.9 /ImageMask true", "\x80"}}});
    const QList<PdfImageItem> images = result.all<PdfImageItem>();
    ASSERT_EQ(images.size(), 2);
    // The JPEG data is passed on still encoded, with the filter's name beside it for whoever draws
    // the image.
    EXPECT_EQ(images[0].data, QByteArray("JPEGDATA"));
    EXPECT_EQ(images[0].imageFilter, QByteArray("DCTDecode"));
    EXPECT_EQ(images[0].width, 4);
    EXPECT_EQ(images[0].height, 2);
    EXPECT_EQ(images[0].colorSpace, PdfImageColorSpace::deviceRGB);
    EXPECT_EQ(images[0].bitsPerComponent, 8);
    EXPECT_EQ(images[0].decode, (QList<double>{1, 0, 1, 0, 1, 0}));
    // The cm operator maps the unit square to 100 by 50 at 10, 20, and the image carries that
    // matrix.
    EXPECT_EQ(images[0].matrix.a, 100);
    EXPECT_EQ(images[0].matrix.f, 20);
    EXPECT_FALSE(images[0].isMask);
    EXPECT_TRUE(images[1].isMask);
    // The mask's dictionary gives neither depth nor colour space, so it gets 1 bit and gray. The
    // short keys /W and /H are accepted here too, 1.9 is cut to 1, and the current fill colour is
    // recorded as the colour to paint through the mask.
    EXPECT_EQ(images[1].bitsPerComponent, 1);
    EXPECT_EQ(images[1].height, 1);
    EXPECT_EQ(images[1].colorSpace, PdfImageColorSpace::deviceGray);
    EXPECT_EQ(images[1].fillColor, (PdfDeviceColor{0.3, 0.3, 0.3}));
}

TEST(PdfInterpreter, ImageColourSpaces)
{
    struct Case
    {
        QByteArray object;
        PdfImageColorSpace kind;
        std::optional<QByteArray> palette;
    };
    using K = PdfImageColorSpace;
    // A palette comes back as three RGB bytes for each of its hival + 1 entries, whatever the base
    // space. A lookup that is too short is filled with zeros, and surplus is absent from the
    // result. Gray 10 80 becomes 101010 808080. The CMYK entry 00 FF 00 00 becomes FF 00 FF, and
    // 80 00 00 00 becomes 7F FF FF, as 255 - 128 = 127. ICC profiles are judged by /N alone: 4 is
    // CMYK, 2 is unknown. A lookup that is neither string nor stream makes the space unknown.
    const Case cases[] = {
        {"/DeviceGray", K::deviceGray, {}},
        {"/G", K::deviceGray, {}},
        {"/CalRGB", K::deviceRGB, {}},
        {"/CMYK", K::deviceCMYK, {}},
        {"/Cs1", K::unknown, {}},
        {"[/ICCBased 30 0 R]", K::deviceCMYK, {}},
        {"[/ICCBased 31 0 R]", K::unknown, {}},
        {"[/ICCBased 99 0 R]", K::unknown, {}},
        {"[/CalGray << >>]", K::deviceGray, {}},
        {"[/Lab << >>]", K::deviceRGB, {}},
        {"[/Separation /Spot /DeviceCMYK 32 0 R]", K::unknown, {}},
        {"[/DeviceRGB]", K::unknown, {}},
        {"[]", K::unknown, {}},
        {"[/Indexed /DeviceRGB 1 <FF000000FF00>]", K::indexed, QByteArray::fromHex("FF000000FF00")},
        {"[/Indexed /DeviceRGB 1 <FF000000>]", K::indexed, QByteArray::fromHex("FF0000000000")},
        {"[/I /DeviceGray 1 <1080>]", K::indexed, QByteArray::fromHex("101010808080")},
        {"[/Indexed /DeviceCMYK 1 <000000FF00FF0000>]", K::indexed,
         QByteArray::fromHex("000000FF00FF")},
        {"[/Indexed [/ICCBased 30 0 R] 0 <80000000>]", K::indexed, QByteArray::fromHex("7F FF FF")},
        {"[/Indexed /DeviceRGB 0 33 0 R]", K::indexed, QByteArray::fromHex("010203")},
        {"[/Indexed /DeviceRGB 1 5]", K::unknown, {}},
        {"[/Indexed /DeviceRGB 1]", K::unknown, {}},
    };
    const QByteArray bytes = contentfixture::pdf({{""}}, {},
                                                 {{30, {"/N 4", ""}},
                                                  {31, {"/N 2", ""}},
                                                  {32, {"/FunctionType 4", "{}"}},
                                                  {33, {"", "\x01\x02\x03"}}});
    loadFallbackFonts(QStringLiteral(QUORVANE_SUBSTITUTE_FACES_DIR));
    const PdfDocument document = PdfDocument::open(bytes);
    // One interpreter serves all cases and no page is run; the document is needed only to resolve
    // references to objects 30 to 33.
    PdfPageInterpreter interpreter(document.xref());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.object.constData());
        const auto [kind, palette] = interpreter.imageColorSpace(parse(c.object));
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(palette, c.palette);
    }
    // A hival beyond 255 is clamped to a full palette.
    const auto [kind, palette] =
        interpreter.imageColorSpace(parse("[/Indexed /DeviceGray 300 <01>]"));
    EXPECT_EQ(kind, PdfImageColorSpace::indexed);
    // A hival of 300 is cut to 255, which makes 256 entries of 3 bytes, or 768. The single gray
    // byte 01 fills the first entry and the others are black.
    EXPECT_EQ(palette->size(), 768);
    EXPECT_EQ(palette->left(6), QByteArray::fromHex("010101000000"));
}

TEST(PdfInterpreter, InlineImages)
{
    struct Case
    {
        QByteArray content;
        QByteArray data;
        std::optional<QByteArray> filter;
        PdfImageColorSpace kind;
    };
    // The data ends at an EI that has white space before it and white space or a delimiter after
    // it, so EIx belongs to the data and EI/X does not. The white space before EI is left out.
    // Short names are expanded, /DCT to DCTDecode. Filters before the image filter are decoded:
    // 6A70 gives jp and the JPEG step stays. With /AHx alone nothing is left to decode, so the
    // filter is empty.
    const Case cases[] = {
        {"BI /W 2 /H 1 /BPC 8 /CS /G ID \x01\x02 EI",
         "\x01\x02",
         {},
         PdfImageColorSpace::deviceGray},
        {"BI /W 2 /H 1 /CS /RGB ID ab EIx EI Q", "ab EIx", {}, PdfImageColorSpace::deviceRGB},
        {"BI /W 2 /H 1 /F /DCT ID jpeg\nEI", "jpeg", QByteArray("DCTDecode"),
         PdfImageColorSpace::unknown},
        {"BI /W 2 /H 1 /F [/AHx /DCT] ID 6A70>\nEI", "jp", QByteArray("DCTDecode"),
         PdfImageColorSpace::unknown},
        {"BI /W 2 /H 1 /F /AHx /CS /Cs1 ID 4142>\nEI", "AB", {}, PdfImageColorSpace::unknown},
        {"BI /W 2 /H 1 /IM true ID \x80 EI/X Do", "\x80", {}, PdfImageColorSpace::deviceGray},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.content.constData());
        const QList<PdfImageItem> images = run(c.content).all<PdfImageItem>();
        ASSERT_EQ(images.size(), 1);
        EXPECT_EQ(images[0].data, c.data);
        EXPECT_EQ(images[0].imageFilter, c.filter);
        EXPECT_EQ(images[0].colorSpace, c.kind);
        EXPECT_EQ(images[0].width, 2);
    }
    // After EI the content goes on; without EI it ends there.
    const Interpreted after = run("BI /W 1 /H 1 ID x EI 0 0 1 1 re f");
    EXPECT_EQ(after.all<PdfPathPaint>().size(), 1);
    // In xEI no white space comes before EI, so the search runs to the end of the content. The
    // second rectangle is lost with the image, and the first paint stays.
    const Interpreted cut = run("0 0 1 1 re f BI /W 1 /H 1 ID xEI 0 0 1 1 re f");
    EXPECT_EQ(cut.all<PdfImageItem>().size(), 0);
    EXPECT_EQ(cut.all<PdfPathPaint>().size(), 1);
}

TEST(PdfInterpreter, MalformedContentIsTolerated)
{
    // Unknown operators, stray brackets, missing operands, dictionaries as operands.
    const Interpreted result =
        run("] >> foo 1 2 bar m 5 l /Tag << /MCID 0 /A [1 [2] << /B 3 >>] >> BDC S EMC");
    const QList<PdfPathPaint> paints = result.all<PdfPathPaint>();
    ASSERT_EQ(paints.size(), 1);
    // The unknown operator bar uses up 1 and 2, so m has no operands. The l has only one, and the
    // missing y reads as 0, which puts the end of the line at 5 0.
    EXPECT_EQ(paints[0].path.ops()[1].coords[0], 5);
    EXPECT_EQ(paints[0].path.ops()[1].coords[1], 0);
    // Operands nested deeper than the object parser allows fail the page.
    EXPECT_THROW(run(QByteArray(5000, '[') + " 1 w"), PdfException);
    // A long run of operands before an operator costs no more than reading it,
    // and what follows is read as usual.
    QByteArray numbers;
    // The n must drop all these numbers. As cm takes its first six operands, leftover nines would
    // move the point to 9 * 10 + 9 * 10 + 9 = 189 instead of 15.
    for (int i = 0; i < 400000; ++i)
        numbers += "9 ";
    const QList<PdfPathPaint> after =
        run(numbers + "n 1 0 0 1 5 7 cm 10 10 m 20 20 l S").all<PdfPathPaint>();
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(after[0].path.ops()[0].coords[0], 15);
    EXPECT_EQ(after[0].path.ops()[0].coords[1], 17);
}

} // namespace
