#include "pdf/pdf_cff_font.h"
#include "pdf/pdf_exception.h"
#include "pdf/pdf_type2_charstring.h"
#include "tests/pdf/pdf_font_fixtures.h"
#include "tests/pdf/pdf_test_support.h"

#include <cmath>

using namespace quorvane;
using namespace fontfixture;

namespace {

QString pathText(const PdfPath &path)
{
    QStringList ops;
    for (const PdfPathOp &op : path.ops())
        ops.append(op.toString());
    return ops.join(QLatin1Char(' '));
}

// Operands then operator: numbers are pushed with the shortest encoding.
QByteArray program(std::initializer_list<QByteArray> parts)
{
    QByteArray out;
    for (const QByteArray &p : parts)
        out += p;
    return out;
}

const QByteArray rmoveto = op(21), hmoveto = op(22), vmoveto = op(4), rlineto = op(5),
                 hlineto = op(6), vlineto = op(7), rrcurveto = op(8), endchar = op(14),
                 hstem = op(1), hintmask = op(19), callsubr = op(10), callgsubr = op(29),
                 ret = op(11), vhcurveto = op(30), hhcurveto = op(27), rcurveline = op(24),
                 rlinecurve = op(25), hflex = op(1234), flex = op(1235), hflex1 = op(1236),
                 flex1 = op(1237);

struct Case
{
    const char *name;
    QByteArray charstring;
    const char *expected;
};

} // namespace

TEST(Type2CharString, DrawsTheOperatorsOfTheFormat)
{
    const Case cases[] = {
        {"move and line without width",
         program({cs(100), cs(200), rmoveto, cs(50), cs(0), rlineto, endchar}),
         "moveTo(100, 200) lineTo(150, 200) close"},
        {"width operand before rmoveto", program({cs(500), cs(100), cs(200), rmoveto, endchar}),
         "moveTo(100, 200) close"},
        {"width operand before hmoveto and vmoveto",
         program({cs(9), cs(10), hmoveto, cs(5), vmoveto}),
         "moveTo(10, 0) close moveTo(10, 5) close"},
        {"alternating lines",
         program({cs(0), cs(0), rmoveto, cs(10), cs(20), cs(30), hlineto, cs(1), cs(2), vlineto}),
         "moveTo(0, 0) lineTo(10, 0) lineTo(10, 20) lineTo(40, 20) lineTo(40, 21) lineTo(42, 21) "
         "close"},
        {"drawing before any move starts at the origin", program({cs(5), cs(6), rlineto}),
         "lineTo(5, 6)"},
        {"a second move closes the contour",
         program({cs(1), cs(1), rmoveto, cs(2), cs(0), rlineto, cs(5), cs(5), rmoveto}),
         "moveTo(1, 1) lineTo(3, 1) close moveTo(8, 6) close"},
        {"missing move operands read 0", program({rmoveto, cs(7), rmoveto}),
         "moveTo(0, 0) close moveTo(7, 0) close"},
        {"rcurveline ends with a line",
         program({cs(0), cs(0), cs(0), cs(40), cs(0), cs(0), cs(10), cs(20), rcurveline}),
         "quadTo(0, 3.125, 0, 6.25) quadTo(0, 13.125, 0, 20) quadTo(0, 26.875, 0, 33.75) "
         "quadTo(0, 36.875, 0, 40) lineTo(10, 60)"},
        {"rlinecurve starts with lines",
         program({cs(10), cs(0), cs(0), cs(0), cs(0), cs(0), cs(0), cs(0), rlinecurve}),
         "lineTo(10, 0) quadTo(10, 0, 10, 0) quadTo(10, 0, 10, 0) quadTo(10, 0, 10, 0) quadTo(10, "
         "0, 10, 0)"},
        {"unknown operators empty the stack", program({cs(3), cs(4), op(2), cs(1), cs(1), rlineto}),
         "lineTo(1, 1)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pathText(Type2CharStringInterpreter::outline(c.charstring)), c.expected)
            << c.name;
}

TEST(Type2CharString, CubicsBecomeFourQuadratics)
{
    // A straight cubic: each piece's control point is the midpoint of its ends.
    const PdfPath straight = Type2CharStringInterpreter::outline(
        program({cs(0), cs(0), rmoveto, cs(10), cs(0), cs(20), cs(0), cs(10), cs(0), rrcurveto}));
    ASSERT_EQ(straight.ops().size(), 6);
    for (int k = 1; k <= 4; ++k) {
        const PdfPathOp &q = straight.ops()[k];
        const double startX = k == 1 ? 0 : straight.ops()[k - 1].coords[2];
        EXPECT_EQ(q.kind, PdfPathOpKind::quadTo);
        EXPECT_DOUBLE_EQ(q.coords[0], (startX + q.coords[2]) / 2);
        EXPECT_DOUBLE_EQ(q.coords[1], 0);
    }
    EXPECT_EQ(straight.ops()[4].coords[2], 40);

    // A quarter circle of radius 1000: each control point lies on the tangents at
    // both ends of its piece, and the pieces stay on the circle.
    const double k = 552; // 1000 * 0.552, the usual circle constant
    const PdfPath arc = Type2CharStringInterpreter::outline(
        program({cs(1000), cs(0), rmoveto, cs(0), cs(int(k)), cs(int(-1000 + k)), cs(int(1000 - k)),
                 cs(int(-k)), cs(0), rrcurveto}));
    ASSERT_EQ(arc.ops().size(), 6);
    double sx = 1000, sy = 0;
    for (int i = 1; i <= 4; ++i) {
        const PdfPathOp &q = arc.ops()[i];
        const double ex = q.coords[2], ey = q.coords[3], cx = q.coords[0], cy = q.coords[1];
        EXPECT_NEAR(std::hypot(ex, ey), 1000, 1.0);
        // The tangent of a circle at a point is perpendicular to its radius.
        EXPECT_NEAR((cx - sx) * sx + (cy - sy) * sy, 0, 0.05 * 1000 * 1000) << i;
        EXPECT_NEAR(std::hypot((sx + 2 * cx + ex) / 4, (sy + 2 * cy + ey) / 4), 1000, 1.0) << i;
        sx = ex;
        sy = ey;
    }
    EXPECT_DOUBLE_EQ(sx, 0);
    EXPECT_DOUBLE_EQ(sy, 1000);
}

TEST(Type2CharString, CurveOperatorsPlaceTheirPoints)
{
    const auto end = [](const QByteArray &charstring) {
        const PdfPath path = Type2CharStringInterpreter::outline(charstring);
        const PdfPathOp &last = path.ops().last().kind == PdfPathOpKind::close
                                    ? path.ops()[path.ops().size() - 2]
                                    : path.ops().last();
        return QStringLiteral("%1 %2 (%3 ops)")
            .arg(last.coords[2])
            .arg(last.coords[3])
            .arg(path.ops().size());
    };
    const Case cases[] = {
        {"vhcurveto with a fifth value",
         program({cs(10), cs(20), cs(30), cs(40), cs(5), vhcurveto}), "60 45 (4 ops)"},
        {"vhcurveto alternates",
         program({cs(10), cs(20), cs(30), cs(40), cs(1), cs(2), cs(3), cs(4), vhcurveto}),
         "63 47 (8 ops)"},
        {"hhcurveto with dy1", program({cs(7), cs(10), cs(20), cs(30), cs(40), hhcurveto}),
         "70 37 (4 ops)"},
        {"hflex", program({cs(10), cs(20), cs(30), cs(40), cs(50), cs(60), cs(70), hflex}),
         "250 0 (8 ops)"},
        {"flex ignores the depth",
         program({cs(1), cs(1), cs(1), cs(1), cs(1), cs(1), cs(1), cs(-1), cs(1), cs(-1), cs(1),
                  cs(-1), cs(50), flex}),
         "6 0 (8 ops)"},
        {"hflex1",
         program({cs(10), cs(5), cs(10), cs(5), cs(10), cs(10), cs(10), cs(-5), cs(10), hflex1}),
         "60 0 (8 ops)"},
        // x deltas sum to 100, y deltas to -100: the tie ends at the starting x.
        {"flex1 ties go vertical",
         program({cs(20), cs(-20), cs(20), cs(-20), cs(20), cs(-20), cs(20), cs(-20), cs(20),
                  cs(-20), cs(7), flex1}),
         "0 -93 (8 ops)"},
        {"flex1 horizontal",
         program({cs(20), cs(-2), cs(20), cs(-2), cs(20), cs(-2), cs(20), cs(2), cs(20), cs(2),
                  cs(7), flex1}),
         "107 0 (8 ops)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(end(c.charstring), c.expected) << c.name;
    // Too few values: nothing drawn.
    EXPECT_TRUE(Type2CharStringInterpreter::outline(program({cs(1), cs(2), flex1})).isEmpty());
    EXPECT_TRUE(Type2CharStringInterpreter::outline(program({cs(1), cs(2), hflex})).isEmpty());
}

TEST(Type2CharString, HintMasksSkipOneByteForEveryEightStems)
{
    // 3 stem pairs, then 2 implicit pairs before hintmask: one mask byte. The byte
    // 0x15 (rmoveto) would move if it were read as code.
    const QByteArray oneByte =
        program({cs(1), cs(2), cs(3), cs(4), cs(5), cs(6), hstem, cs(1), cs(2), cs(3), cs(4),
                 hintmask, bytes({0x15}), cs(5), cs(5), rmoveto});
    EXPECT_EQ(pathText(Type2CharStringInterpreter::outline(oneByte)), "moveTo(5, 5) close");
    // 6 + 3 stems: two mask bytes.
    QByteArray stems;
    for (int i = 0; i < 12; ++i)
        stems += cs(i);
    const QByteArray twoBytes = program({stems, hstem, cs(1), cs(2), cs(3), cs(4), cs(5), cs(6),
                                         hintmask, bytes({0x15, 0x15}), cs(5), cs(5), rmoveto});
    EXPECT_EQ(pathText(Type2CharStringInterpreter::outline(twoBytes)), "moveTo(5, 5) close");
    // An odd count before the first stem carries the width and counts no stem.
    const QByteArray withWidth =
        program({cs(300), cs(1), cs(2), hstem, hintmask, bytes({0x15}), cs(5), cs(5), rmoveto});
    EXPECT_EQ(pathText(Type2CharStringInterpreter::outline(withWidth)), "moveTo(5, 5) close");
}

TEST(Type2CharString, OperandEncodings)
{
    // 16.16 fixed point: 1.5 and -1.
    EXPECT_EQ(pathText(Type2CharStringInterpreter::outline(
                  program({bytes({255, 0x00, 0x01, 0x80, 0x00}),
                           bytes({255, 0xFF, 0xFF, 0x00, 0x00}), rlineto}))),
              "lineTo(1.5, -1)");
    EXPECT_EQ(pathText(Type2CharStringInterpreter::outline(
                  program({bytes({247, 0}), bytes({251, 0}), bytes({28, 0x80, 0x00}),
                           bytes({250, 255}), rlineto}))),
              "lineTo(108, -108) lineTo(-32660, 1023)");
}

TEST(Type2CharString, TruncatedOperandsAreOutOfRange)
{
    for (const QByteArray &cut : {bytes({28, 1}), bytes({255, 0, 0}), bytes({247}), bytes({12})}) {
        try {
            Type2CharStringInterpreter::outline(cut);
            ADD_FAILURE() << "no error for " << cut.toHex().toStdString();
        } catch (const PdfDataError &error) {
            EXPECT_EQ(error.kind(), PdfDataErrorKind::outOfRange);
        }
    }
    // Running out of bytes otherwise just ends the glyph.
    EXPECT_EQ(
        pathText(Type2CharStringInterpreter::outline(program({cs(1), cs(2), rmoveto, cs(3)}))),
        "moveTo(1, 2) close");
}

TEST(Type2CharString, SubroutinesUseTheBiasOfTheirListAndNestTenDeep)
{
    EXPECT_EQ(Type2CharStringInterpreter::subrBias(1239), 107);
    EXPECT_EQ(Type2CharStringInterpreter::subrBias(1240), 1131);
    EXPECT_EQ(Type2CharStringInterpreter::subrBias(33899), 1131);
    EXPECT_EQ(Type2CharStringInterpreter::subrBias(33900), 32768);

    // With 1240 local subrs, number -1131 is the first; it draws a line.
    QList<QByteArray> locals;
    for (int i = 0; i < 1240; ++i)
        locals.append(ret);
    locals[0] = program({cs(4), cs(4), rlineto, ret});
    EXPECT_EQ(
        pathText(Type2CharStringInterpreter::outline(program({cs(-1131), callsubr}), {}, locals)),
        "lineTo(4, 4)");
    locals.removeLast(); // 1239: bias 107, so -1131 is out of range and dropped
    EXPECT_EQ(pathText(Type2CharStringInterpreter::outline(
                  program({cs(-1131), callsubr, cs(1), cs(1), rlineto}), {}, locals)),
              "lineTo(1, 1)");

    // A chain of global subrs each calling the next: the call made at depth 10
    // (by subr 9) is ignored and its operand -97 stays, so the glyph's rlineto
    // draws with it.
    QList<QByteArray> chain;
    for (int i = 0; i < 12; ++i)
        chain.append(program({cs(i + 1 - 107), callgsubr, ret}));
    chain[11] = program({cs(99), cs(99), rlineto, ret});
    EXPECT_EQ(pathText(Type2CharStringInterpreter::outline(
                  program({cs(0 - 107), callgsubr, cs(7), rlineto}), chain)),
              "lineTo(-97, 7)");

    // endchar inside a subroutine ends the glyph.
    EXPECT_EQ(pathText(Type2CharStringInterpreter::outline(
                  program({cs(-107), callgsubr, cs(1), cs(1), rlineto}),
                  {program({cs(2), cs(2), rmoveto, endchar})})),
              "moveTo(2, 2) close");
}

TEST(Type2CharString, WorkPerGlyphIsBounded)
{
    // Each subr calls the next one ten times, and the last one, reached at the
    // deepest level allowed, draws a line: 10^9 lines without a budget.
    QList<QByteArray> locals;
    for (int level = 0; level < 10; ++level) {
        QByteArray body;
        for (int i = 0; i < 10; ++i)
            body += program({cs(level + 1 - 107), callsubr});
        locals.append(body + ret);
    }
    locals[9] = program({cs(1), cs(0), rlineto, ret});
    const PdfPath path = Type2CharStringInterpreter::outline(
        program({cs(0), cs(0), rmoveto, cs(-107), callsubr}), {}, locals);
    // It ends with what it drew: the move, many lines and the closing.
    EXPECT_GT(path.ops().size(), 1000);
    EXPECT_LT(path.ops().size(), PdfGlyphBudget::kOperators);
    EXPECT_EQ(path.ops().last().kind, PdfPathOpKind::close);
}

namespace {

// A name-keyed font whose glyphs are named through the standard strings:
// .notdef, A (34), acute (125), Aacute (171, built from A and acute), and
// Agrave (174), which composes itself from A and Aacute.
CffFont accentFont()
{
    CffSpec spec;
    const QByteArray square =
        program({cs(0), cs(0), rmoveto, cs(10), cs(0), rlineto, cs(0), cs(10), rlineto, endchar});
    const QByteArray mark = program({cs(1), cs(1), rmoveto, cs(2), cs(0), rlineto, endchar});
    spec.charStrings = {endchar, square, mark,
                        program({cs(100), cs(200), cs(65), cs(194), endchar}),
                        program({cs(0), cs(50), cs(65), cs(193), endchar})};
    spec.charset = bytes({0, 0, 34, 0, 125, 0, 171, 0, 174});
    return parseCffFont(cffProgram(spec));
}

} // namespace

TEST(Type2CharString, AccentedGlyphsAppendBaseAndMovedAccent)
{
    const CffFont font = accentFont();
    EXPECT_EQ(
        pathText(font.glyphOutline(3)),
        "moveTo(0, 0) lineTo(10, 0) lineTo(10, 10) close moveTo(101, 201) lineTo(103, 201) close");
    // A code without a standard name (128) adds nothing.
    const QByteArray noName = program({cs(0), cs(0), cs(65), bytes({248, 20}), endchar});
    Type2Nesting nesting;
    const QByteArray bytes = font.bytes();
    EXPECT_TRUE(Type2CharStringInterpreter::outline(noName + bytes, {0, noName.size()}, &font, {},
                                                    {}, 0, 0, nesting)
                    .isEmpty());
}

TEST(Type2CharString, AccentNestingStaysShallowAndSelfReferenceAddsNothing)
{
    CffSpec spec;
    const QByteArray square = program({cs(0), cs(0), rmoveto, cs(10), cs(0), rlineto, endchar});
    const auto accented = [](int dy, int accentCode) {
        // 139 + v encodes -107..107; codes above 107 need the two-byte form.
        return program({cs(0), cs(dy), cs(65), bytes({247, accentCode - 108}), endchar});
    };
    // A square; Aacute = A + grave; grave = A + circumflex; circumflex = A +
    // tilde; tilde a square; acute = A + acute (itself).
    spec.charStrings = {endchar,
                        square,
                        accented(100, 193),
                        accented(100, 195),
                        accented(100, 196),
                        square,
                        accented(100, 194)};
    spec.charset = bytes({0, 0, 34, 0, 171, 0, 124, 0, 126, 0, 127, 0, 125});
    const CffFont font = parseCffFont(cffProgram(spec));
    // The self-reference adds nothing; A is drawn.
    EXPECT_EQ(pathText(font.glyphOutline(6)), "moveTo(0, 0) lineTo(10, 0) close");
    // Aacute: A, then grave one level down (A and circumflex), whose circumflex
    // would compose a third level: that one adds nothing.
    EXPECT_EQ(pathText(font.glyphOutline(2)),
              "moveTo(0, 0) lineTo(10, 0) close moveTo(0, 100) lineTo(10, 100) close");
    // Drawn on its own, circumflex composes normally.
    EXPECT_EQ(pathText(font.glyphOutline(4)),
              "moveTo(0, 0) lineTo(10, 0) close moveTo(0, 100) lineTo(10, 100) close");
}

TEST(Type2CharString, GlyphIdsOutsideTheFontAreEmpty)
{
    const CffFont font = accentFont();
    EXPECT_TRUE(font.glyphOutline(-1).isEmpty());
    EXPECT_TRUE(font.glyphOutline(font.glyphCount()).isEmpty());
}
