// The font programs against FreeType's unhinted outlines in font units, over
// real fonts: the Liberation TrueType faces, the URW OpenType-CFF faces and the
// programs embedded in the PDF corpus (see corpus.md), including the CID-keyed
// CFF and TrueType subsets that cairo writes. FreeType is a reference for these
// tests only.

#include "pdf/pdf_cff_font.h"
#include "pdf/pdf_document.h"
#include "pdf/pdf_exception.h"
#include "pdf/pdf_truetype_font.h"
#include "pdf/pdf_xref.h"
#include "tests/pdf/pdf_test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

using namespace quorvane;

namespace {

// Coordinates are in font units and held as doubles, so that exact midpoints and fractions of 1/64
// unit survive until they are compared.
struct Pt
{
    double x = 0, y = 0;
};

// One drawn piece of a contour: a line, a quadratic or a cubic, by its points
// after the start (the end last).
struct Segment
{
    // The degree is also the number of points in use in p: 1 for a line, 2 for a quadratic, 3 for
    // a cubic. end() relies on it being at least 1.
    int degree = 1;
    Pt p[3];
    Pt end() const { return p[degree - 1]; }
};

// Segments form a chain: the first begins at start, each later one where its predecessor ends. No
// segment stores its own starting point, so code that evaluates a curve has to carry it along.
struct Contour
{
    Pt start;
    std::vector<Segment> segments;
};

using Outline = std::vector<Contour>;

// The tolerance holds for each axis separately, not for the distance: with 0.5, (0, 0) and (0.5,
// 0.5) still count as the same point. The tiny default serves to recognise zero-length lines;
// comparisons with FreeType pass 0.5.
bool samePoint(Pt a, Pt b, double tolerance = 1e-6)
{
    return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance;
}

// Our path as contours, without zero-length lines and without contours that
// draw nothing (a move followed by another move).
Outline outlineOf(const PdfPath &path)
{
    Outline out;
    Pt current;
    for (const PdfPathOp &op : path.ops()) {
        // The coordinates lie flat as x, y pairs, so point 1 of an op is read from coords[2] and
        // coords[3].
        const auto point = [&op](int i) {
            return Pt{op.coords[size_t(2 * i)], op.coords[size_t(2 * i + 1)]};
        };
        switch (op.kind) {
        case PdfPathOpKind::moveTo:
            out.push_back({point(0), {}});
            current = point(0);
            break;
        case PdfPathOpKind::close:
            // Closing draws the line back to the start that FreeType spells out.
            if (!out.empty() && !samePoint(current, out.back().start)) {
                out.back().segments.push_back({1, {out.back().start}});
                // Moving the pen back as well means that a second close in a row finds it at the
                // start and adds no further line.
                current = out.back().start;
            }
            break;
        default: {
            // A drawing op with no move before it opens a contour at the origin, where current
            // begins. Without this, out.back() would be called on an empty list.
            if (out.empty())
                out.push_back({current, {}});
            Segment s;
            s.degree = op.pointCount();
            for (int i = 0; i < s.degree; ++i)
                s.p[i] = point(i);
            // FreeTypeCollector::add drops zero-length lines by the same test. The two must stay
            // alike, because the comparisons count segments. Curves are kept even when they end
            // where they began.
            if (!(s.degree == 1 && samePoint(s.p[0], current)))
                out.back().segments.push_back(s);
            current = s.end();
        }
        }
    }
    // This runs at the end rather than at each move, so it also removes contours whose lines all
    // had zero length.
    std::erase_if(out, [](const Contour &c) { return c.segments.empty(); });
    return out;
}

// The state that FreeType's callbacks share through their user pointer. It builds the same form as
// outlineOf. add() appends to the last contour, so a move has to come first; FreeType opens every
// contour with one.
struct FreeTypeCollector
{
    Outline outline;
    Pt current;
    double unit = 1; // FreeType coordinates per font unit
    Pt point(const FT_Vector *v) const { return {double(v->x) / unit, double(v->y) / unit}; }
    void add(Segment s)
    {
        if (!(s.degree == 1 && samePoint(s.p[0], current)))
            outline.back().segments.push_back(s);
        current = s.end();
    }
};

// In font units: unscaled (whole units), or with fractions kept when the face is
// sized to one pixel per font unit (1/64 unit).
Outline freeTypeOutline(FT_Face face, int glyph, bool fractional = false)
{
    FreeTypeCollector collector;
    collector.unit = fractional ? 64 : 1;
    // Without scaling, FreeType delivers whole font units and ignores the pixel size. In
    // fractional mode scaling stays on and coordinates arrive in 1/64 pixel, so a raw 32 becomes
    // 0.5 after the division by unit. That equals font units only if the caller has set the pixel
    // size to units_per_EM beforehand, as checkCff does.
    const FT_Int32 flags = FT_LOAD_NO_HINTING | (fractional ? 0 : FT_LOAD_NO_SCALE);
    // A failed load is recorded as a test failure here; the empty outline lets the caller carry on
    // with the next glyph.
    if (FT_Load_Glyph(face, FT_UInt(glyph), flags) != 0) {
        ADD_FAILURE() << "FreeType cannot load glyph " << glyph;
        return {};
    }
    // Zero-initialising leaves shift and delta at 0, so FreeType hands over coordinates unaltered.
    // Each callback returns 0, since any other value would stop the decomposition.
    FT_Outline_Funcs funcs{};
    funcs.move_to = [](const FT_Vector *to, void *user) {
        auto *c = static_cast<FreeTypeCollector *>(user);
        c->outline.push_back({c->point(to), {}});
        c->current = c->point(to);
        return 0;
    };
    funcs.line_to = [](const FT_Vector *to, void *user) {
        auto *c = static_cast<FreeTypeCollector *>(user);
        c->add({1, {c->point(to)}});
        return 0;
    };
    funcs.conic_to = [](const FT_Vector *control, const FT_Vector *to, void *user) {
        auto *c = static_cast<FreeTypeCollector *>(user);
        c->add({2, {c->point(control), c->point(to)}});
        return 0;
    };
    funcs.cubic_to = [](const FT_Vector *c1, const FT_Vector *c2, const FT_Vector *to, void *user) {
        auto *c = static_cast<FreeTypeCollector *>(user);
        c->add({3, {c->point(c1), c->point(c2), c->point(to)}});
        return 0;
    };
    FT_Outline_Decompose(&face->glyph->outline, &funcs, &collector);
    std::erase_if(collector.outline, [](const Contour &c) { return c.segments.empty(); });
    return collector.outline;
}

// FreeType computes the implied on-curve point between two control points in
// whole font units; ours is the exact midpoint, so points agree within half a unit.
bool sameSegment(const Segment &a, const Segment &b)
{
    if (a.degree != b.degree)
        return false;
    // The starting point is not compared. It is the end of the preceding segment, which gets its
    // own check.
    for (int i = 0; i < a.degree; ++i) {
        if (!samePoint(a.p[i], b.p[i], 0.5))
            return false;
    }
    return true;
}

// TrueType: the same segments, allowing each contour to start elsewhere.
QString compareQuadratic(const Outline &ours, const Outline &theirs)
{
    if (ours.size() != theirs.size())
        return QStringLiteral("%1 contours, FreeType %2").arg(ours.size()).arg(theirs.size());
    for (size_t c = 0; c < ours.size(); ++c) {
        const auto &a = ours[c].segments;
        const auto &b = theirs[c].segments;
        if (a.size() != b.size())
            return QStringLiteral("contour %1: %2 segments, FreeType %3")
                .arg(c)
                .arg(a.size())
                .arg(b.size());
        bool matched = false;
        // Tries each rotation of our contour until one fits. With three segments and a shift of 1,
        // our segments 1, 2, 0 are held against FreeType's 0, 1, 2. Both sides have lost their
        // empty contours by now, so there is at least one rotation to try.
        for (size_t shift = 0; shift < a.size() && !matched; ++shift) {
            matched = true;
            for (size_t i = 0; i < a.size() && matched; ++i)
                matched = sameSegment(a[(i + shift) % a.size()], b[i]);
        }
        if (!matched) {
            QString text = QStringLiteral("contour %1 differs:").arg(c);
            // Our segments go on the first line and FreeType's on the second, each as its degree
            // followed by its points.
            for (const auto *list : {&a, &b}) {
                text += QStringLiteral("\n ");
                for (const Segment &s : *list) {
                    text += QStringLiteral(" %1(").arg(s.degree);
                    for (int i = 0; i < s.degree; ++i)
                        text += QStringLiteral("%1,%2 ").arg(s.p[i].x).arg(s.p[i].y);
                    text += QLatin1Char(')');
                }
            }
            return text;
        }
    }
    return {};
}

// The start p0 comes separately because a Segment does not hold it. The weights sum to 1; at t =
// 0.5 they are 1/8, 3/8, 3/8 and 1/8.
Pt cubicAt(Pt p0, const Segment &s, double t)
{
    const double u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    return {a * p0.x + b * s.p[0].x + c * s.p[1].x + d * s.p[2].x,
            a * p0.y + b * s.p[0].y + c * s.p[1].y + d * s.p[2].y};
}

// At t = 0.5 the weights are 1/4, 1/2 and 1/4: from (0, 0) with control (2, 4) and end (4, 0) the
// point is (2, 2).
Pt quadAt(Pt p0, const Segment &s, double t)
{
    const double u = 1 - t;
    return {u * u * p0.x + 2 * u * t * s.p[0].x + t * t * s.p[1].x,
            u * u * p0.y + 2 * u * t * s.p[0].y + t * t * s.p[1].y};
}

// The distance from p to the cubic over [from, to]: a coarse scan, then a
// narrowing search around the nearest sample.
double distanceToCubic(Pt p, Pt p0, const Segment &cubic, double from, double to,
                       double *nearestT = nullptr)
{
    const auto distanceAt = [&](double t) {
        const Pt q = cubicAt(p0, cubic, t);
        return std::hypot(q.x - p.x, q.y - p.y);
    };
    // Seventeen samples, both ends included, pick the stretch to refine. The scan guards against
    // settling in a far local minimum, which the search below could not leave by itself.
    const int steps = 16;
    double bestT = from;
    for (int i = 0; i <= steps; ++i) {
        const double t = from + (to - from) * i / steps;
        if (distanceAt(t) < distanceAt(bestT))
            bestT = t;
    }
    double step = (to - from) / steps;
    for (int round = 0; round < 30; ++round) {
        // Both candidates are computed before the loop body runs, so they flank the same centre
        // even when the first one has already moved bestT. Those outside [from, to] are refused,
        // which keeps the result within the window.
        for (const double t : {bestT - step, bestT + step}) {
            if (t >= from && t <= to && distanceAt(t) < distanceAt(bestT))
                bestT = t;
        }
        // Thirty halvings shrink the step by a factor of about a billion, far finer than the half
        // unit the callers test for.
        step /= 2;
    }
    if (nearestT)
        *nearestT = bestT;
    return distanceAt(bestT);
}

// How far our quadratic pieces stray from FreeType's cubics.
struct Deviation
{
    double worst = 0;
    int pieces = 0;
    int beyondHalfUnit = 0;
};

// CFF: lines and on-curve points equal (FreeType keeps whole font units), each
// FreeType cubic drawn by four quadratics or more (where four stray) within
// tolerance of it.
QString compareCubic(const Outline &ours, const Outline &theirs, Deviation *deviation)
{
    if (ours.size() != theirs.size())
        return QStringLiteral("%1 contours, FreeType %2").arg(ours.size()).arg(theirs.size());
    // FreeType draws an accented glyph's accent before its base; the contours are
    // paired by their starting points.
    std::vector<bool> used(theirs.size(), false);
    for (size_t c = 0; c < ours.size(); ++c) {
        size_t match = 0;
        // A contour of FreeType's is paired once at most, so two of ours with the same starting
        // point take two different partners instead of both matching the first.
        while (match < theirs.size() &&
               (used[match] || !samePoint(ours[c].start, theirs[match].start, 0.5)))
            ++match;
        if (match == theirs.size())
            return QStringLiteral("contour %1 starts where FreeType has none").arg(c);
        used[match] = true;
        const auto &a = ours[c].segments;
        const auto &b = theirs[match].segments;
        // i runs through our segments while j runs through FreeType's: a line uses up one of ours,
        // a cubic a whole run of quadratics. i therefore carries on from one j to the next.
        size_t i = 0;
        // The two starting points are kept apart because they may differ by up to half a unit.
        // Each curve is evaluated from its own start, so that this difference does not bend it.
        Pt from = theirs[match].start;
        Pt ourFrom = ours[c].start;
        for (size_t j = 0; j < b.size(); ++j) {
            const Segment &s = b[j];
            if (s.degree == 1) {
                if (i >= a.size() || a[i].degree != 1 || !samePoint(a[i].end(), s.end(), 0.5))
                    return QStringLiteral("contour %1 segment %2: line differs").arg(c).arg(j);
                ourFrom = a[i].end();
                ++i;
            } else {
                // Four pieces at least, then until one ends where the cubic does.
                double reached = 0; // the cubic's parameter nearest the last piece end
                // Whatever is not a line is read as a cubic with three points, the only curve a
                // CFF outline has. k counts the pieces spent on it; the limit of 32 ends the
                // search when no piece arrives at the cubic's end.
                for (int k = 0;; ++k, ++i) {
                    if (i >= a.size() || k >= 32)
                        return QStringLiteral("contour %1 segment %2: too few pieces")
                            .arg(c)
                            .arg(j);
                    if (a[i].degree != 2)
                        return QStringLiteral("contour %1 segment %2: not a quadratic")
                            .arg(c)
                            .arg(j);
                    // Only the stretch near the last piece's end is searched, so a cubic that
                    // loops or doubles back cannot lend a piece a wrong part of itself. With
                    // reached at 0.25 the window is 0.15 to 0.6, enough for a quarter piece ending
                    // near 0.5.
                    const double lo = std::max(0.0, reached - 0.1);
                    const double hi = std::min(1.0, reached + 0.35);
                    for (const double t : {0.25, 0.5, 0.75}) {
                        const double d = distanceToCubic(quadAt(ourFrom, a[i], t), from, s, lo, hi);
                        deviation->worst = std::max(deviation->worst, d);
                        // Leaving at the first sample beyond the limit counts a piece once,
                        // however many of its samples stray. Its remaining samples then do not
                        // enter worst.
                        if (d > 0.5) {
                            ++deviation->beyondHalfUnit;
                            break;
                        }
                    }
                    ++deviation->pieces;
                    ourFrom = a[i].end();
                    // Called for its last argument alone: it moves reached to the parameter
                    // nearest this piece's end, from which the next window is derived.
                    distanceToCubic(ourFrom, from, s, lo, hi, &reached);
                    // On a tiny cubic an earlier piece may already end within half a unit of the
                    // end. Stopping there would leave the remaining pieces to be taken for the
                    // next segment, so the fourth piece is the first that may finish.
                    if (k >= 3 && samePoint(ourFrom, s.end(), 0.5)) {
                        // The break skips the loop's own increment, so i is moved past the
                        // finished piece here.
                        ++i;
                        break;
                    }
                }
                if (!samePoint(ourFrom, s.end(), 0.5))
                    return QStringLiteral("contour %1 segment %2: ends elsewhere").arg(c).arg(j);
            }
            from = s.end();
        }
        // Each segment of FreeType's has found its match by now; anything left over is something
        // that we draw and FreeType does not.
        if (i != a.size())
            return QStringLiteral("contour %1: %2 extra segments").arg(c).arg(a.size() - i);
    }
    return {};
}

// Owns a FreeType library and one face in it. FreeType reads a memory face from the caller's
// buffer without copying it, so m_bytes has to live as long as the face does. If the bytes cannot
// be opened, face() is null, and users have to check that first.
class FreeTypeFace
{
public:
    explicit FreeTypeFace(const QByteArray &bytes)
        : m_bytes(bytes)
    {
        FT_Init_FreeType(&m_library);
        if (FT_New_Memory_Face(m_library, reinterpret_cast<const FT_Byte *>(m_bytes.constData()),
                               FT_Long(m_bytes.size()), 0, &m_face) != 0)
            m_face = nullptr;
    }
    ~FreeTypeFace()
    {
        // The face goes before the library it belongs to, since FT_Done_FreeType also discards the
        // library's faces.
        if (m_face)
            FT_Done_Face(m_face);
        FT_Done_FreeType(m_library);
    }
    // A copy would hold the same handles and release them a second time.
    FreeTypeFace(const FreeTypeFace &) = delete;
    FreeTypeFace &operator=(const FreeTypeFace &) = delete;
    FT_Face face() const { return m_face; }

private:
    QByteArray m_bytes;
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

// Compares outlines first, then the character map. The ASSERT macros leave only this function, so
// the calling test goes on with its next font; the trace puts the label on each failure.
void checkTrueType(const QString &label, const QByteArray &bytes)
{
    SCOPED_TRACE(label.toStdString());
    const TrueTypeFont font = parseTrueTypeFont(bytes);
    FreeTypeFace reference(bytes);
    ASSERT_TRUE(reference.face());
    ASSERT_EQ(font.glyphCount(), reference.face()->num_glyphs);
    // Five differing glyphs are enough to show a broken face; the limit keeps one fault from
    // filling the log with thousands of entries.
    int failures = 0;
    for (int g = 0; g < font.glyphCount() && failures < 5; ++g) {
        const QString difference =
            compareQuadratic(outlineOf(font.glyphOutline(g)), freeTypeOutline(reference.face(), g));
        if (!difference.isEmpty()) {
            ADD_FAILURE() << "glyph " << g << ": " << difference.toStdString();
            ++failures;
        }
    }
    if (!font.cmap())
        return;
    // FreeType reads the same subtable once it is told which record to use: the
    // best of (3, 10), (3, 1), (0, any), (3, 0), the first among equals.
    const FT_Face face = reference.face();
    const auto rank = [](const FT_CharMap map) {
        if (map->platform_id == 3)
            return map->encoding_id == 10  ? 4
                   : map->encoding_id == 1 ? 3
                   : map->encoding_id == 0 ? 1
                                           : 0;
        return map->platform_id == 0 ? 2 : 0;
    };
    FT_CharMap best = nullptr;
    for (int i = 0; i < face->num_charmaps; ++i) {
        // Strictly greater keeps the first among equals. With no choice made yet the bar is 0, so
        // a map of rank 0 is never selected.
        if (rank(face->charmaps[i]) > (best ? rank(best) : 0))
            best = face->charmaps[i];
    }
    const bool selected = best && FT_Set_Charmap(face, best) == 0;
    ASSERT_TRUE(selected);
    FT_UInt glyph = 0;
    int mapped = 0;
    // FreeType signals the end of the map by glyph 0, which is why the loop watches glyph and not
    // code.
    for (FT_ULong code = FT_Get_First_Char(face, &glyph); glyph != 0;
         code = FT_Get_Next_Char(face, code, &glyph)) {
        ++mapped;
        EXPECT_EQ(font.glyphIdForCode(qint64(code)).value_or(0), int(glyph)) << "code " << code;
    }
    EXPECT_GT(mapped, 0);
    // The walk above meets only codes that FreeType maps. This sweep also finds codes that we map
    // and FreeType does not, up to 0xFFFF. An unmapped code counts as glyph 0 on both sides.
    for (qint64 code = 0; code <= 0xFFFF; ++code)
        EXPECT_EQ(font.glyphIdForCode(code).value_or(0),
                  int(FT_Get_Char_Index(face, FT_ULong(code))))
            << "code " << code;
}

// FreeType opens file while our parser takes program. They differ for an OpenType wrapper, whose
// CFF table is passed as program, and are the same bytes for a bare CFF program.
void checkCff(const QString &label, const QByteArray &file, const QByteArray &program,
              Deviation *deviation)
{
    SCOPED_TRACE(label.toStdString());
    const CffFont font = parseCffFont(program);
    FreeTypeFace reference(file);
    const FT_Face face = reference.face();
    ASSERT_TRUE(face);
    // FreeType takes the glyph index of a CID-keyed program as a CID.
    if (!font.isCidKeyed()) {
        ASSERT_EQ(font.glyphCount(), face->num_glyphs);
    }
    // Programs converted from Type 1 carry fractions that whole font units round
    // away; one pixel per font unit keeps them to 1/64 unit.
    ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, face->units_per_EM), 0);
    int failures = 0;
    for (int g = 0; g < font.glyphCount() && failures < 5; ++g) {
        const int index = font.isCidKeyed() ? font.charset()[g] : g;
        // When a CID occurs twice in the charset, FreeType can be asked for only one glyph by it.
        // The others are passed over rather than compared with the wrong outline.
        if (font.isCidKeyed() && font.glyphIdForCid(index) != g)
            continue;
        const QString difference = compareCubic(outlineOf(font.glyphOutline(g)),
                                                freeTypeOutline(face, index, true), deviation);
        if (!difference.isEmpty()) {
            ADD_FAILURE() << "glyph " << g << ": " << difference.toStdString();
            ++failures;
        }
    }
    if (font.isCidKeyed()) {
        // indexOf finds the first occurrence, so this requires a repeated CID to lead to its
        // lowest glyph index.
        for (int g = 0; g < font.glyphCount(); ++g)
            EXPECT_EQ(font.glyphIdForCid(font.charset()[g]),
                      font.charset().indexOf(font.charset()[g]));
        return;
    }
    for (int g = 0; g < font.glyphCount(); ++g) {
        char name[256] = {};
        ASSERT_EQ(FT_Get_Glyph_Name(face, FT_UInt(g), name, sizeof name), 0);
        const std::optional<int> found = font.glyphIdForName(QByteArray(name));
        ASSERT_TRUE(found) << name;
        // Glyphs may share a name, so the lookup need not return g itself. It has to return a
        // glyph of the same name that comes no later than g.
        EXPECT_EQ(font.charset()[*found], font.charset()[g]) << name;
        EXPECT_LE(*found, g) << name;
    }
}

// An unreadable file gives empty bytes, just as an empty file does; cairoVariant's callers take
// that as failure.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Asks dpkg which files the package installed. If the package or dpkg itself is absent the list is
// empty, which the callers catch by checking its size. Sorting fixes the order of the checks.
QStringList packageFiles(const QString &package, const QString &suffix)
{
    QProcess dpkg;
    dpkg.start(QStringLiteral("dpkg"), {QStringLiteral("-L"), package});
    dpkg.waitForFinished();
    QStringList out;
    for (const QString &line : QString::fromUtf8(dpkg.readAllStandardOutput()).split('\n')) {
        if (line.endsWith(suffix))
            out.append(line);
    }
    out.sort();
    return out;
}

} // namespace

TEST(PdfFontReference, LiberationTrueTypeFacesMatchFreeType)
{
    const QStringList files =
        packageFiles(QStringLiteral("fonts-liberation2"), QStringLiteral(".ttf"));
    // Without the exact count, a missing package would leave the loop with nothing to do and the
    // test would pass.
    ASSERT_EQ(files.size(), 12);
    for (const QString &path : files)
        checkTrueType(path, readAll(path));
}

TEST(PdfFontReference, UrwOpenTypeCffFacesMatchFreeType)
{
    const QStringList files =
        packageFiles(QStringLiteral("fonts-urw-base35"), QStringLiteral(".otf"));
    ASSERT_EQ(files.size(), 35);
    Deviation deviation;
    for (const QString &path : files) {
        const QByteArray bytes = readAll(path);
        const std::optional<QByteArray> table = findCffTable(bytes);
        ASSERT_TRUE(table) << path.toStdString();
        checkCff(path, bytes, *table, &deviation);
    }
    std::printf("URW faces: %d quadratic pieces, largest distance from FreeType's cubic %.3f "
                "units\n",
                deviation.pieces, deviation.worst);
    // Checked once after all faces, as the figures are summed over them.
    EXPECT_EQ(deviation.beyondHalfUnit, 0);
}

namespace {

struct EmbeddedProgram
{
    QString label;
    QByteArray key; // FontFile2 or FontFile3
    QByteArray bytes;
};

// Every font program that the file's font descriptors embed, decoded.
QList<EmbeddedProgram> embeddedPrograms(const QString &label, const QByteArray &pdf)
{
    QList<EmbeddedProgram> out;
    const std::shared_ptr<PdfXref> xref = PdfXref::load(pdf);
    // Sorted so that programs are checked and reported in object order on every run.
    QList<qint64> numbers = xref->entries().keys();
    std::sort(numbers.begin(), numbers.end());
    for (const qint64 number : numbers) {
        const PdfObjectPtr object = xref->getObject(number);
        // No Type entry is asked for: any dictionary with a FontFile2 or FontFile3 stream counts.
        // A program that two descriptors share is therefore listed twice.
        const PdfDictionary *descriptor = object->asDictionary();
        if (!descriptor)
            continue;
        for (const char *key : {"FontFile2", "FontFile3"}) {
            const PdfObjectPtr file = xref->resolve(descriptor->get(key));
            if (const PdfStream *stream = file->asStream())
                out.append({QStringLiteral("%1 object %2 %3").arg(label).arg(number).arg(key), key,
                            xref->decode(*stream).data});
        }
    }
    return out;
}

// The pdftocairo rewrite of a file, which carries its fonts as Type0 fonts with
// CFF (CID-keyed) or TrueType subsets.
QByteArray cairoVariant(const QByteArray &pdf)
{
    // The folder and both files vanish when this object goes out of scope; by then readAll has
    // taken the result into memory.
    QTemporaryDir folder(QDir::temp().filePath(QStringLiteral("quorvane_fonts_XXXXXX")));
    const QString in = folder.filePath(QStringLiteral("in.pdf"));
    const QString out = folder.filePath(QStringLiteral("out.pdf"));
    QFile file(in);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        return {};
    // Closing flushes the data, which the other process has to find complete on disk.
    file.close();
    QProcess cairo;
    cairo.start(QStringLiteral("pdftocairo"), {QStringLiteral("-pdf"), in, out});
    // Waits up to ten minutes. A tool that is missing, too slow or unsuccessful gives empty bytes,
    // which the test asserts against.
    if (!cairo.waitForFinished(600000) || cairo.exitCode() != 0)
        return {};
    return readAll(out);
}

void checkEmbedded(const QList<EmbeddedProgram> &programs, int *cff, int *cidKeyed, int *trueType,
                   Deviation *deviation)
{
    for (const EmbeddedProgram &program : programs) {
        if (program.key == "FontFile2") {
            ++*trueType;
            checkTrueType(program.label, program.bytes);
            continue;
        }
        // FontFile3 covers several formats, so the bytes decide: an OTTO signature marks an
        // OpenType wrapper whose CFF table must be taken out first, then TrueType outlines are
        // looked for, and the rest is read as bare CFF.
        if (program.bytes.startsWith("OTTO")) {
            const std::optional<QByteArray> table = findCffTable(program.bytes);
            ASSERT_TRUE(table) << program.label.toStdString();
            ++*cff;
            checkCff(program.label, program.bytes, *table, deviation);
        } else if (isTrueTypeWithGlyf(program.bytes)) {
            ++*trueType;
            checkTrueType(program.label, program.bytes);
        } else {
            // A bare program serves as both arguments of checkCff. CID-keyed programs are counted
            // in this branch only.
            ++*cff;
            *cidKeyed += parseCffFont(program.bytes).isCidKeyed() ? 1 : 0;
            checkCff(program.label, program.bytes, program.bytes, deviation);
        }
    }
}

} // namespace

TEST(PdfFontReference, CorpusProgramsMatchFreeType)
{
    const QString files[] = {
        QStringLiteral("/usr/share/doc/zlib1g-dev/crc-doc.1.0.pdf.gz"),
        QStringLiteral("/usr/share/doc/texlive-doc/fonts/pxfonts/pxfontsdoc.pdf"),
        QStringLiteral("/usr/share/doc/texlive-doc/fonts/txfonts/txfontsdoc.pdf"),
        QStringLiteral("/usr/share/doc/texlive-doc/fonts/txfonts/txfontsdocA4.pdf"),
    };
    int cff = 0, cidKeyed = 0, trueType = 0;
    Deviation deviation;
    for (const QString &path : files) {
        const QByteArray pdf = readPacked(path);
        ASSERT_FALSE(pdf.isEmpty()) << path.toStdString();
        checkEmbedded(embeddedPrograms(path, pdf), &cff, &cidKeyed, &trueType, &deviation);
        // Each document is checked twice, as it stands and as cairo rewrites it, since the rewrite
        // brings in other kinds of font program.
        const QByteArray cairo = cairoVariant(pdf);
        ASSERT_FALSE(cairo.isEmpty()) << "pdftocairo " << path.toStdString();
        checkEmbedded(embeddedPrograms(path + QStringLiteral(" (cairo)"), cairo), &cff, &cidKeyed,
                      &trueType, &deviation);
    }
    std::printf("corpus programs: %d CFF (%d CID-keyed), %d TrueType; %d quadratic pieces, %d "
                "beyond half a unit, largest distance %.3f units\n",
                cff, cidKeyed, trueType, deviation.pieces, deviation.beyondHalfUnit,
                deviation.worst);
    // These Type 1 conversions (the TeX math faces above all) have cubics that four
    // quadratics cannot follow: sharp turns, control points on end points. Those
    // pieces are split further, and every piece stays within half a unit.
    EXPECT_EQ(deviation.beyondHalfUnit, 0);
    // These guard against a silent pass: had no program of a kind been found, nothing about it
    // would have been compared.
    EXPECT_GT(cff, 0);
    EXPECT_GT(cidKeyed, 0);
    EXPECT_GT(trueType, 0);
}
