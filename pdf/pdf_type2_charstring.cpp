// A Type 2 charstring is a postfix program: operands pile up on a stack and each
// operator consumes them. Only the drawing side matters here: hints are counted
// (the hint masks that follow them have a length that depends on the count) but
// change nothing, and the arithmetic and storage operators are not executed.

#include "pdf/pdf_type2_charstring.h"

#include "pdf/pdf_cff_font.h"
#include "pdf/pdf_cff_standard_strings.h"

#include <climits>
#include <cmath>
#include <vector>

namespace quorvane {

namespace {

// Runs a Type 2 charstring and builds its outline, with every cubic turned into quadratic pieces.
// Each call of outline makes one Type2Run: run decodes the bytes and calls itself for subroutines
// over the same operand stack, while the operators draw through moveBy, lineTo and curveTo, which
// keep m_current at the end of the path. An accented endchar draws its two parts through the
// font's glyphOutline. Type2Nesting is passed along there, so the budget and the list of glyphs
// being composed span all nested runs. finish comes last, as it moves the path out.
struct Point
{
    double x = 0, y = 0;
};

Point operator+(Point a, Point b)
{
    return {a.x + b.x, a.y + b.y};
}

// Converting a double outside the int range is undefined in C++, so such values and NaN give
// INT_MIN as a marker. INT_MIN itself is refused too, which keeps the marker unambiguous. Other
// values are cut toward zero: 12.9 gives 12.
int truncated(double value)
{
    if (std::isnan(value) || value >= 2147483647.0 || value <= -2147483648.0)
        return INT_MIN;
    return int(value);
}

// The state of one charstring while it runs. The bytes, subroutine lists and nesting are held by
// reference and must outlive the object.
class Type2Run
{
public:
    Type2Run(const QByteArray &bytes, const CffFont *font, const QVector<PdfByteRange> &globalSubrs,
             const QVector<PdfByteRange> &localSubrs, double defaultWidthX, double nominalWidthX,
             Type2Nesting &nesting)
        : m_bytes(bytes)
        , m_font(font)
        , m_globalSubrs(globalSubrs)
        , m_localSubrs(localSubrs)
        , m_globalBias(Type2CharStringInterpreter::subrBias(globalSubrs.size()))
        , m_localBias(Type2CharStringInterpreter::subrBias(localSubrs.size()))
        , m_nominalWidthX(nominalWidthX)
        , m_width(defaultWidthX)
        , m_nesting(nesting)
    {
    }

    void run(PdfByteRange range, int depth);
    PdfPath finish()
    {
        // Charstrings have no operator for closing a contour, so the last one is closed here when
        // the bytes ended without an endchar.
        if (m_open) {
            m_path.close();
            m_open = false;
        }
        return std::move(m_path);
    }

private:
    qsizetype count() const { return qsizetype(m_stack.size()); }
    // A missing operand reads as 0, so an operator with too few operands never reads past the
    // stack.
    double arg(qsizetype i) const { return i < count() ? m_stack[size_t(i)] : 0.0; }
    void applyWidthRule(bool carriesWidth);
    void stemHints();
    void moveBy(double dx, double dy);
    void lineTo(Point p);
    void curveTo(Point p1, Point p2, Point p3);
    void callSubr(const QVector<PdfByteRange> &subrs, int bias, int depth);
    void endChar();
    void appendComponent(const char *name, double dx, double dy);
    void twoByteOperator(unsigned op);
    void alternatingCurves(bool startVertical);

    const QByteArray &m_bytes;
    const CffFont *m_font;
    const QVector<PdfByteRange> &m_globalSubrs;
    const QVector<PdfByteRange> &m_localSubrs;
    const int m_globalBias;
    const int m_localBias;
    const double m_nominalWidthX;
    double m_width;
    Type2Nesting &m_nesting;
    PdfPath m_path;
    std::vector<double> m_stack;
    // Operands are relative to the previous point while the path is absolute, so this point is
    // what links the two.
    Point m_current;
    bool m_open = false;
    // Counts stems, not operands; it decides how many mask bytes follow a hintmask.
    qsizetype m_stemCount = 0;
    // Set by the first operator that may carry a width, whether or not it did, so later operand
    // counts are not taken for one.
    bool m_widthSeen = false;
    // Ends the loops of all active run calls, so an endchar inside a subroutine also ends its
    // callers.
    bool m_done = false;
};

// A case that leaves the switch by break clears the operand stack, and one that uses continue
// keeps it. Bytes that end without endchar or return simply end the loop.
void Type2Run::run(PdfByteRange range, int depth)
{
    const PdfFontBytes code(m_bytes, range);
    qsizetype at = 0;
    while (at < code.size() && !m_done) {
        // Charged for each number as well as for each operator, and for subroutine bytes every
        // time they are run.
        if (--m_nesting.budget.operatorsLeft < 0 ||
            m_path.ops().size() >= PdfGlyphBudget::kPathElements) {
            // Out of budget: the outline keeps what it has, as if the bytes ended.
            m_done = true;
            break;
        }
        const unsigned b0 = code.u8(at++);
        if (b0 >= 32) {
            double value;
            if (b0 <= 246) {
                // One byte covers -107 to 107: byte 32 gives -107, 139 gives 0 and 246 gives 107.
                value = int(b0) - 139;
            } else if (b0 <= 250) {
                // Two bytes carry on from there: 247 and 0 give 108, 250 and 255 give 1131. The
                // next branch mirrors this for -108 to -1131.
                value = (int(b0) - 247) * 256 + int(code.u8(at++)) + 108;
            } else if (b0 <= 254) {
                value = -(int(b0) - 251) * 256 - int(code.u8(at++)) - 108;
            } else {
                // A 32-bit number with 16 fraction bits: 0x00018000 is 1.5.
                value = code.i32(at) / 65536.0;
                at += 4;
            }
            m_stack.push_back(value);
            continue;
        }
        switch (b0) {
        // The one number prefix below 32: a 16-bit integer follows, and the stack is kept like
        // after any other number.
        case 28:
            m_stack.push_back(code.i16(at));
            at += 2;
            continue;
        case 1:  // hstem
        case 3:  // vstem
        case 18: // hstemhm
        case 23: // vstemhm
            stemHints();
            break;
        case 19: // hintmask
        case 20: // cntrmask
            // Operands still waiting at a mask are a last list of stems, so they must be counted
            // before the mask is measured. The mask has one bit per stem, rounded up to whole
            // bytes: 7 stems take 1 byte, 9 take 2. Skipping the wrong number would make mask
            // bytes run as operators.
            stemHints();
            at += (m_stemCount + 7) / 8;
            break;
        case 21: // rmoveto
            // The move takes two operands, so a third can only be the width. It has to be removed
            // first, or arg(0) would be the width instead of dx.
            applyWidthRule(count() >= 3);
            moveBy(arg(0), arg(1));
            break;
        case 22: // hmoveto
            applyWidthRule(count() >= 2);
            moveBy(arg(0), 0);
            break;
        case 4: // vmoveto
            applyWidthRule(count() >= 2);
            moveBy(0, arg(0));
            break;
        case 5: // rlineto
            // An incomplete pair at the end is dropped.
            for (qsizetype i = 0; i + 2 <= count(); i += 2)
                lineTo(m_current + Point{arg(i), arg(i + 1)});
            break;
        case 6: // hlineto
        case 7: // vlineto
            for (qsizetype i = 0; i < count(); ++i) {
                // Directions alternate with each operand; the operator only decides which comes
                // first.
                const bool horizontal = (i % 2 == 0) == (b0 == 6);
                lineTo(horizontal ? Point{m_current.x + arg(i), m_current.y}
                                  : Point{m_current.x, m_current.y + arg(i)});
            }
            break;
        case 8: // rrcurveto
            for (qsizetype i = 0; i + 6 <= count(); i += 6) {
                const Point p1 = m_current + Point{arg(i), arg(i + 1)};
                const Point p2 = p1 + Point{arg(i + 2), arg(i + 3)};
                curveTo(p1, p2, p2 + Point{arg(i + 4), arg(i + 5)});
            }
            break;
        case 24: { // rcurveline
            qsizetype i = 0;
            // Curves take six operands each and leave two for the closing line: 14 operands give
            // two curves and a line.
            for (; count() - i >= 6 && count() - i > 2; i += 6) {
                const Point p1 = m_current + Point{arg(i), arg(i + 1)};
                const Point p2 = p1 + Point{arg(i + 2), arg(i + 3)};
                curveTo(p1, p2, p2 + Point{arg(i + 4), arg(i + 5)});
            }
            if (count() - i >= 2)
                lineTo(m_current + Point{arg(i), arg(i + 1)});
            break;
        }
        case 25: { // rlinecurve
            qsizetype i = 0;
            // Lines take pairs until six operands remain for the curve: 10 operands give two lines
            // and a curve.
            for (; count() - i > 6; i += 2)
                lineTo(m_current + Point{arg(i), arg(i + 1)});
            if (count() - i >= 6) {
                const Point p1 = m_current + Point{arg(i), arg(i + 1)};
                const Point p2 = p1 + Point{arg(i + 2), arg(i + 3)};
                curveTo(p1, p2, p2 + Point{arg(i + 4), arg(i + 5)});
            }
            break;
        }
        case 26:   // vvcurveto
        case 27: { // hhcurveto
            qsizetype i = 0;
            double across = 0;
            // An odd count means an extra operand in front, the sideways offset of the first
            // curve's start tangent. With 9 operands it is followed by two curves, and only the
            // first uses it, hence the reset to 0 below.
            if (count() % 2 == 1)
                across = arg(i++);
            for (; i + 4 <= count(); i += 4) {
                Point p1, p2, p3;
                if (b0 == 26) {
                    p1 = m_current + Point{across, arg(i)};
                    p2 = p1 + Point{arg(i + 1), arg(i + 2)};
                    p3 = p2 + Point{0, arg(i + 3)};
                } else {
                    p1 = m_current + Point{arg(i), across};
                    p2 = p1 + Point{arg(i + 1), arg(i + 2)};
                    p3 = p2 + Point{arg(i + 3), 0};
                }
                across = 0;
                curveTo(p1, p2, p3);
            }
            break;
        }
        case 30: // vhcurveto
        case 31: // hvcurveto
            alternatingCurves(b0 == 30);
            break;
        case 10: // callsubr
            // The stack is kept across the call, since a subroutine may use operands pushed by its
            // caller and leave others for it.
            callSubr(m_localSubrs, m_localBias, depth);
            continue;
        case 29: // callgsubr
            callSubr(m_globalSubrs, m_globalBias, depth);
            continue;
        case 11: // return
            return;
        case 14: // endchar
            endChar();
            return;
        case 12:
            twoByteOperator(code.u8(at++));
            break;
        default:
            break;
        }
        m_stack.clear();
    }
}

// The first hint, move or endchar operator may have the glyph width below its own operands. It is
// stored as a difference from the nominal width: 20 with a nominal 500 means 520. The caller
// decides from the operand count, and removing it puts the real operands back at index 0.
void Type2Run::applyWidthRule(bool carriesWidth)
{
    if (m_widthSeen)
        return;
    m_widthSeen = true;
    if (carriesWidth && !m_stack.empty()) {
        m_width = m_nominalWidthX + m_stack.front();
        m_stack.erase(m_stack.begin());
    }
}

void Type2Run::stemHints()
{
    // Stems come as pairs, so an odd count shows a width: 5 operands are a width and two stems.
    // The count on the next line is taken after the width is gone.
    applyWidthRule(count() % 2 == 1);
    m_stemCount += count() / 2;
}

// A move ends the contour before it, so an open one is closed first.
void Type2Run::moveBy(double dx, double dy)
{
    if (m_open)
        m_path.close();
    m_current = m_current + Point{dx, dy};
    m_path.moveTo(m_current.x, m_current.y);
    m_open = true;
}

void Type2Run::lineTo(Point p)
{
    m_path.lineTo(p.x, p.y);
    m_current = p;
}

// Four quadratic pieces per cubic, each piece's control point where the tangents
// at its two ends meet (the midpoint when they are parallel). A piece holding an
// inflection has tangents that meet behind one of its ends, and that point can
// lie far off the curve (dozens of units in real fonts); such a piece takes the
// quadratic through the cubic piece's own midpoint instead. A piece that still
// strays more than half a unit from the cubic (sharp turns, a control point on an
// end point) is split in two, at most three times, so outlines stay true to
// within half a unit while smooth curves keep their four pieces.
void Type2Run::curveTo(Point p1, Point p2, Point p3)
{
    // Both limits are in the charstring's own units and are compared as squares, which avoids
    // square roots.
    constexpr double kMidpointSlack = 0.25;
    constexpr double kMaxError = 0.5;
    constexpr int kMaxSplits = 3;
    const Point p0 = m_current;
    const auto at = [&](double t) {
        const double u = 1 - t;
        const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        return Point{a * p0.x + b * p1.x + c * p2.x + d * p3.x,
                     a * p0.y + b * p1.y + c * p2.y + d * p3.y};
    };
    // The derivative of the cubic. It is zero at an end whose control point coincides with the end
    // point; controlFor then finds a zero cross product and takes the plain midpoint.
    const auto tangent = [&](double t) {
        const double u = 1 - t;
        const double a = 3 * u * u, b = 6 * u * t, c = 3 * t * t;
        return Point{a * (p1.x - p0.x) + b * (p2.x - p1.x) + c * (p3.x - p2.x),
                     a * (p1.y - p0.y) + b * (p2.y - p1.y) + c * (p3.y - p2.y)};
    };
    const auto controlFor = [&](double t0, double t1, Point start, Point end) {
        const Point d0 = tangent(t0), d1 = tangent(t1);
        const double cross = d1.x * d0.y - d0.x * d1.y;
        Point control{(start.x + end.x) / 2, (start.y + end.y) / 2};
        if (std::abs(cross) >= 1e-9) {
            const double wx = end.x - start.x, wy = end.y - start.y;
            // Solves start + s * d0 = end + u * d1. The tangents meet between the ends, as a
            // control point needs, when s is positive (ahead of the start) and u is negative
            // (behind the end).
            const double s = (d1.x * wy - d1.y * wx) / cross;
            const double u = (wy * d0.x - wx * d0.y) / cross;
            const Point mid = at((t0 + t1) / 2);
            // A quadratic passes halfway through (start + 2 * control + end) / 4; solving for the
            // control point makes it pass through mid. With start 0, end 10 and mid 7 the control
            // is 9, and (0 + 18 + 10) / 4 is 7 again.
            control = {2 * mid.x - (start.x + end.x) / 2, 2 * mid.y - (start.y + end.y) / 2};
            if (s > 0 && u < 0) {
                const Point meet{start.x + s * d0.x, start.y + s * d0.y};
                const double mx = (start.x + 2 * meet.x + end.x) / 4 - mid.x;
                const double my = (start.y + 2 * meet.y + end.y) / 4 - mid.y;
                // The meeting point is taken only if its quadratic passes within a quarter unit of
                // the cubic's midpoint.
                if (mx * mx + my * my <= kMidpointSlack * kMidpointSlack)
                    control = meet;
            }
        }
        return control;
    };
    // Whether the quadratic strays from the cubic piece: the distance from points
    // of the quadratic to the nearest point of the piece, found by sampling and then
    // narrowing down (a curve drawn at an uneven pace is not a stray).
    const auto distanceToPiece = [&](Point q, double t0, double t1) {
        const auto distance2 = [&](double t) {
            const Point c = at(t);
            return (q.x - c.x) * (q.x - c.x) + (q.y - c.y) * (q.y - c.y);
        };
        constexpr int kSteps = 16;
        double best = t0;
        for (int i = 1; i <= kSteps; ++i) {
            const double t = t0 + (t1 - t0) * i / kSteps;
            if (distance2(t) < distance2(best))
                best = t;
        }
        // Starts one sample apart and halves the step, moving best whenever a neighbour inside the
        // piece is nearer.
        for (double step = (t1 - t0) / kSteps; step > 1e-6 * (t1 - t0); step /= 2) {
            for (const double t : {best - step, best + step}) {
                if (t >= t0 && t <= t1 && distance2(t) < distance2(best))
                    best = t;
            }
        }
        return distance2(best);
    };
    const auto strays = [&](double t0, double t1, Point start, Point control, Point end) {
        // The ends lie on the cubic already, so only points between them are tested.
        for (const double f : {0.25, 0.5, 0.75}) {
            const double g = 1 - f;
            const Point q{g * g * start.x + 2 * g * f * control.x + f * f * end.x,
                          g * g * start.y + 2 * g * f * control.y + f * f * end.y};
            // The point at the same parameter bounds the distance from above and is
            // cheap; only when it is too far is the nearest point looked for.
            const Point same = at(t0 + f * (t1 - t0));
            const double dx = q.x - same.x, dy = q.y - same.y;
            if (dx * dx + dy * dy > kMaxError * kMaxError &&
                distanceToPiece(q, t0, t1) > kMaxError * kMaxError)
                return true;
        }
        return false;
    };
    // A lambda cannot name itself, so it is handed in as self to recurse.
    const auto piece = [&](auto &&self, double t0, double t1, Point start, Point end,
                           int splits) -> void {
        const Point control = controlFor(t0, t1, start, end);
        // After three splits a piece is accepted as it is, which bounds a cubic at 4 * 8 = 32
        // quadratics.
        if (splits < kMaxSplits && strays(t0, t1, start, control, end)) {
            const double tm = (t0 + t1) / 2;
            const Point middle = at(tm);
            self(self, t0, tm, start, middle, splits + 1);
            self(self, tm, t1, middle, end, splits + 1);
            return;
        }
        m_path.quadTo(control.x, control.y, end.x, end.y);
    };
    Point start = p0;
    for (int k = 1; k <= 4; ++k) {
        const double t0 = (k - 1) / 4.0, t1 = k / 4.0;
        // The last piece ends on p3 itself, the same point m_current takes below.
        const Point end = k == 4 ? p3 : at(t1);
        piece(piece, t0, t1, start, end, 0);
        start = end;
    }
    m_current = p3;
}

// The subroutine number is popped before the call so that the subroutine sees only its operands.
// Numbers are stored less the bias: with bias 107, operand -107 selects entry 0. An index outside
// the list, or nesting beyond the depth limit, makes the call do nothing, and the charstring goes
// on.
void Type2Run::callSubr(const QVector<PdfByteRange> &subrs, int bias, int depth)
{
    if (m_stack.empty() || depth >= Type2CharStringInterpreter::kMaxSubrDepth)
        return;
    const int number = truncated(m_stack.back());
    m_stack.pop_back();
    if (number == INT_MIN)
        return;
    const qint64 index = qint64(number) + bias;
    if (index >= 0 && index < subrs.size())
        run(subrs[qsizetype(index)], depth + 1);
}

void Type2Run::endChar()
{
    // endchar takes either no operands or four, so a count of 1 or 5 includes a width.
    applyWidthRule(count() == 1 || count() == 5);
    // Four operands compose an accented character: the accent's x and y offset, then the codes of
    // base and accent in the standard encoding. Unless both codes have names, neither part is
    // drawn.
    if (count() == 4) {
        const char *base = standardEncodingName(truncated(arg(2)));
        const char *accent = standardEncodingName(truncated(arg(3)));
        if (base && accent) {
            appendComponent(base, 0, 0);
            appendComponent(accent, arg(0), arg(1));
        }
    }
    if (m_open) {
        m_path.close();
        m_open = false;
    }
    m_done = true;
}

// Draws another glyph of the same font and copies its outline in, shifted by dx and dy. Without a
// font, or when the name is not found, nothing is added.
void Type2Run::appendComponent(const char *name, double dx, double dy)
{
    if (!m_font || m_nesting.composing.size() > Type2Nesting::kMaxAccentDepth)
        return;
    const std::optional<int> glyph = m_font->glyphIdForName(QByteArray(name));
    // A glyph that is already being composed is left out, which stops one that names itself,
    // directly or through another, from recursing.
    if (!glyph || m_nesting.composing.contains(*glyph))
        return;
    if (--m_nesting.budget.componentsLeft < 0)
        return;
    // The glyph must be listed while its outline is drawn, because nested runs check this list,
    // and removed afterwards so that it can be used again elsewhere.
    m_nesting.composing.append(*glyph);
    const PdfPath component = m_font->glyphOutline(*glyph, m_nesting);
    m_nesting.composing.removeLast();
    if (m_path.ops().size() + component.ops().size() > PdfGlyphBudget::kPathElements) {
        // Leaves nothing for any run that shares the nesting: the next step there takes the count
        // below zero and ends it.
        m_nesting.budget.operatorsLeft = 0;
        return;
    }
    // Each op is a copy, so the shift leaves the component's path as it was. Coordinates are
    // stored as x, y pairs.
    for (PdfPathOp op : component.ops()) {
        for (int i = 0; i < op.pointCount(); ++i) {
            op.coords[size_t(2 * i)] += dx;
            op.coords[size_t(2 * i + 1)] += dy;
        }
        switch (op.kind) {
        case PdfPathOpKind::moveTo:
            m_path.moveTo(op.coords[0], op.coords[1]);
            break;
        case PdfPathOpKind::lineTo:
            m_path.lineTo(op.coords[0], op.coords[1]);
            break;
        case PdfPathOpKind::quadTo:
            m_path.quadTo(op.coords[0], op.coords[1], op.coords[2], op.coords[3]);
            break;
        case PdfPathOpKind::cubicTo:
            m_path.cubicTo(op.coords[0], op.coords[1], op.coords[2], op.coords[3], op.coords[4],
                           op.coords[5]);
            break;
        case PdfPathOpKind::close:
            m_path.close();
            break;
        }
    }
}

// Each curve starts along one axis and ends along the other, so four operands are enough and the
// next curve starts the other way round.
void Type2Run::alternatingCurves(bool vertical)
{
    for (qsizetype i = 0; count() - i >= 4; vertical = !vertical) {
        // Five operands left means the final curve has one more, which lets its end tangent leave
        // the axis. With 9 operands the first curve takes four and the second takes five.
        const bool last = count() - i == 5;
        const double a = arg(i), b = arg(i + 1), c = arg(i + 2), d = arg(i + 3);
        const double extra = last ? arg(i + 4) : 0;
        const Point p1 = vertical ? m_current + Point{0, a} : m_current + Point{a, 0};
        const Point p2 = p1 + Point{b, c};
        const Point p3 = vertical ? p2 + Point{d, extra} : p2 + Point{extra, d};
        curveTo(p1, p2, p3);
        if (last)
            break;
        i += 4;
    }
}

// The flex operators each draw two joined curves; with too few operands they draw nothing.
void Type2Run::twoByteOperator(unsigned op)
{
    const Point p0 = m_current;
    switch (op) {
    case 34: // hflex
        if (count() >= 7) {
            const Point p1{p0.x + arg(0), p0.y};
            const Point p2 = p1 + Point{arg(1), arg(2)};
            const Point p3 = p2 + Point{arg(3), 0};
            curveTo(p1, p2, p3);
            const Point p4 = p3 + Point{arg(4), 0};
            // Both ends of an hflex are at the starting height, so p5 takes y from p0; arg(2) is
            // the only vertical step.
            const Point p5{p4.x + arg(5), p0.y};
            curveTo(p4, p5, {p5.x + arg(6), p0.y});
        }
        break;
    case 35: // flex
        if (count() >= 12) {
            // Works from m_current and not p0, because the second curve begins where curveTo left
            // the first. A thirteenth operand, the flex depth, is not read.
            for (qsizetype i = 0; i < 12; i += 6) {
                const Point p1 = m_current + Point{arg(i), arg(i + 1)};
                const Point p2 = p1 + Point{arg(i + 2), arg(i + 3)};
                curveTo(p1, p2, p2 + Point{arg(i + 4), arg(i + 5)});
            }
        }
        break;
    case 36: // hflex1
        if (count() >= 9) {
            const Point p1 = p0 + Point{arg(0), arg(1)};
            const Point p2 = p1 + Point{arg(2), arg(3)};
            const Point p3 = p2 + Point{arg(4), 0};
            curveTo(p1, p2, p3);
            const Point p4 = p3 + Point{arg(5), 0};
            const Point p5 = p4 + Point{arg(6), arg(7)};
            // The end returns to the starting height, so only an x step is given for it.
            curveTo(p4, p5, {p5.x + arg(8), p0.y});
        }
        break;
    case 37: // flex1
        if (count() >= 11) {
            Point p[6] = {p0};
            double dx = 0, dy = 0;
            for (int i = 0; i < 5; ++i) {
                p[i + 1] = p[i] + Point{arg(2 * i), arg(2 * i + 1)};
                dx += arg(2 * i);
                dy += arg(2 * i + 1);
            }
            curveTo(p[1], p[2], p[3]);
            // The last operand moves along the axis on which the first five steps went further,
            // and the other coordinate returns to its starting value. Sums of 100 in x and 5 in y
            // put the end at p[5].x + arg(10) and p0.y. Equal sums count as vertical.
            const Point end = std::abs(dx) > std::abs(dy) ? Point{p[5].x + arg(10), p0.y}
                                                          : Point{p0.x, p[5].y + arg(10)};
            curveTo(p[4], p[5], end);
        }
        break;
    default:
        break;
    }
}

} // namespace

// The bias centres subroutine numbers around zero so that the short number forms reach more of
// them. A list of 1239 gets 107, one of 1240 gets 1131.
int Type2CharStringInterpreter::subrBias(qsizetype count)
{
    return count < 1240 ? 107 : count < 33900 ? 1131 : 32768;
}

PdfPath Type2CharStringInterpreter::outline(const QByteArray &bytes, PdfByteRange charstring,
                                            const CffFont *font,
                                            const QVector<PdfByteRange> &globalSubrs,
                                            const QVector<PdfByteRange> &localSubrs,
                                            double defaultWidthX, double nominalWidthX,
                                            Type2Nesting &nesting, int glyphId)
{
    // The outermost glyph is listed here so that its own accents cannot include it. For a
    // component the list is not empty, as appendComponent has added it already.
    const bool top = nesting.composing.isEmpty() && glyphId >= 0;
    if (top)
        nesting.composing.append(glyphId);
    Type2Run run(bytes, font, globalSubrs, localSubrs, defaultWidthX, nominalWidthX, nesting);
    run.run(charstring, 0);
    if (top)
        nesting.composing.removeLast();
    return run.finish();
}

// Type2Run addresses code as ranges of one byte array, so the separate pieces are joined first,
// the charstring at the front.
PdfPath Type2CharStringInterpreter::outline(const QByteArray &charstring,
                                            const QList<QByteArray> &globalSubrs,
                                            const QList<QByteArray> &localSubrs,
                                            double defaultWidthX, double nominalWidthX)
{
    QByteArray bytes = charstring;
    const auto place = [&bytes](const QList<QByteArray> &subrs) {
        QVector<PdfByteRange> ranges;
        for (const QByteArray &subr : subrs) {
            // The range is taken before the bytes are added, while the size is still the start of
            // the new piece. After a 10-byte charstring, subroutines of 4 and 6 bytes start at 10
            // and 14.
            ranges.append({bytes.size(), subr.size()});
            bytes += subr;
        }
        return ranges;
    };
    const QVector<PdfByteRange> global = place(globalSubrs);
    const QVector<PdfByteRange> local = place(localSubrs);
    Type2Nesting nesting;
    // The range covers only the charstring, so the subroutines behind it run only when called.
    return outline(bytes, {0, charstring.size()}, nullptr, global, local, defaultWidthX,
                   nominalWidthX, nesting);
}

} // namespace quorvane
