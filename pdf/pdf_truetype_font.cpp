// An sfnt program is a directory of tagged tables. Parsing reads the directory,
// head, maxp, loca and the choice of character map; glyph data in glyf is read
// only when an outline is asked for.

#include "pdf/pdf_truetype_font.h"

#include "pdf/pdf_document.h"
#include "pdf/pdf_exception.h"
#include "pdf/pdf_filters.h"
#include "pdf/pdf_xref.h"

#include <QHash>
#include <tuple>
#include <vector>

namespace quorvane {

namespace {

// Turns the bytes of an sfnt font program into character lookups and glyph outlines.
// loadTrueTypeProgram finds the embedded stream, isTrueTypeWithGlyf screens it, and
// parseTrueTypeFont records offsets and up to two character maps in a TrueTypeFont that keeps the
// bytes. Later calls map codes through TrueTypeCmap and draw through glyphOutline, where drawGlyph
// recurses through composite glyphs and drawSimpleGlyph appends the contours. One Drawing travels
// through that recursion, so its budget covers the whole glyph and not each component.
struct TableEntry
{
    qsizetype offset = 0;
    qsizetype length = 0;
};

// A higher rank wins and 0 means the subtable is no candidate. A font with both (0,3) and (3,1)
// ranks them 2 and 3, so it is read through (3,1).
int cmapRank(unsigned platform, unsigned encoding)
{
    if (platform == 3 && encoding == 10)
        return 4;
    if (platform == 3 && encoding == 1)
        return 3;
    if (platform == 0)
        return 2;
    if (platform == 3 && encoding == 0)
        return 1;
    return 0;
}

std::optional<TrueTypeCmap> cmapAt(const PdfFontBytes &file, qsizetype subtable)
{
    // A negative offset is how chooseCmaps passes on that it found no matching record.
    if (subtable < 0 || !file.contains(subtable, 2))
        return std::nullopt;
    const int format = int(file.u16(subtable));
    if (format != 0 && format != 4 && format != 6 && format != 12)
        return std::nullopt;
    return TrueTypeCmap(subtable, format);
}

// The Unicode (else the symbol) subtable, and the Macintosh Roman one, which
// many producers' fonts carry alone.
std::pair<std::optional<TrueTypeCmap>, std::optional<TrueTypeCmap>>
chooseCmaps(const PdfFontBytes &file, qsizetype table)
{
    const unsigned subtables = file.u16(table + 2);
    int bestRank = 0;
    qsizetype best = -1;
    qsizetype mac = -1;
    for (unsigned i = 0; i < subtables; ++i) {
        const qsizetype record = table + 4 + qsizetype(i) * 8;
        const unsigned platform = file.u16(record), encoding = file.u16(record + 2);
        const int rank = cmapRank(platform, encoding);
        // The strict comparison keeps the first of several records with the same rank.
        if (rank > bestRank) {
            bestRank = rank;
            // Record offsets count from the start of the cmap table, not of the file.
            best = table + file.u32(record + 4);
        }
        if (platform == 1 && encoding == 0 && mac < 0)
            mac = table + file.u32(record + 4);
    }
    return {cmapAt(file, best), cmapAt(file, mac)};
}

} // namespace

std::optional<int> TrueTypeCmap::glyphIdFor(const QByteArray &bytes, qint64 code) const
{
    const PdfFontBytes file(bytes);
    const qsizetype table = m_subtable;
    if (m_format == 0) {
        if (code < 0 || code > 255)
            return std::nullopt;
        // The 256 one-byte entries follow a six-byte header, so the code is the index.
        const int glyph = int(file.u8(table + 6 + code));
        // Glyph 0 is the missing-glyph shape, so an entry of 0 is reported as no mapping.
        return glyph == 0 ? std::nullopt : std::optional<int>(glyph);
    }
    if (m_format == 4) {
        if (code < 0 || code > 65535)
            return std::nullopt;
        // The segment count is stored doubled, which makes it the byte length of each of the four
        // parallel arrays. Two padding bytes follow the end codes. With 3 segments the value is 6
        // and the arrays start at 14, 22, 28 and 34 from the subtable.
        const qsizetype segX2 = file.u16(table + 6);
        const qsizetype segments = segX2 / 2;
        const qsizetype ends = table + 14, starts = table + 16 + segX2;
        const qsizetype deltas = table + 16 + 2 * segX2, rangeOffsets = table + 16 + 3 * segX2;
        for (qsizetype s = 0; s < segments; ++s) {
            // Segments are sorted by end code, so the first one ending at or after the code is the
            // only one that can hold it. If that one starts later, the code lies in a gap and the
            // search is over.
            if (file.u16(ends + 2 * s) < code)
                continue;
            const unsigned start = file.u16(starts + 2 * s);
            if (code < start)
                return std::nullopt;
            const unsigned delta = file.u16(deltas + 2 * s);
            const qsizetype rangeOffset = file.u16(rangeOffsets + 2 * s);
            // The sum wraps at 65536, which is how a delta expresses a step down: code 65 with
            // delta 65500 gives 65565, kept as glyph 29.
            if (rangeOffset == 0)
                return int((code + delta) & 0xFFFF);
            // A range offset counts from the position of its own entry in the array, hence the
            // start at rangeOffsets + 2 * s.
            const qsizetype address = rangeOffsets + 2 * s + rangeOffset + 2 * (code - start);
            if (!file.contains(address, 2))
                return std::nullopt;
            const unsigned glyph = file.u16(address);
            // Zero has to be tested before the delta is added, or a missing entry would turn into
            // a real glyph number.
            if (glyph == 0)
                return std::nullopt;
            return int((glyph + delta) & 0xFFFF);
        }
        return std::nullopt;
    }
    if (m_format == 6) {
        const qint64 first = file.u16(table + 6);
        // The table covers one unbroken run of codes: first 32 with a count of 95 serves 32 to
        // 126.
        if (code < first || code >= first + qint64(file.u16(table + 8)))
            return std::nullopt;
        const int glyph = int(file.u16(table + 10 + 2 * (code - first)));
        return glyph == 0 ? std::nullopt : std::optional<int>(glyph);
    }
    // Format 12: groups in order of their first code.
    const quint32 groups = file.u32(table + 12);
    for (quint32 g = 0; g < groups; ++g) {
        const qsizetype group = table + 16 + qsizetype(g) * 12;
        const quint32 first = file.u32(group);
        // The comparison is made in 64 bits, so a negative code is below the first group and ends
        // the search there.
        if (first > code)
            return std::nullopt;
        if (code <= file.u32(group + 4)) {
            // The glyph advances with the code: a group from code 100 with start glyph 50 maps 103
            // to 53. The 64-bit sum cannot wrap before it is compared with INT_MAX.
            const qint64 glyph = qint64(file.u32(group + 8)) + code - first;
            return glyph > INT_MAX ? std::nullopt : std::optional<int>(int(glyph));
        }
    }
    return std::nullopt;
}

// Looks only at the signature and the directory tags. A directory that is cut short gives false
// instead of raising, so this can be asked of bytes that are no font at all.
bool isTrueTypeWithGlyf(const QByteArray &bytes)
{
    const PdfFontBytes file(bytes);
    if (file.size() < 12 || file.tagAt(0, "ttcf") || file.tagAt(0, "OTTO"))
        return false;
    const unsigned tables = file.u16(4);
    for (unsigned i = 0; i < tables; ++i) {
        const qsizetype record = 12 + qsizetype(i) * 16;
        if (!file.contains(record, 4))
            return false;
        if (file.tagAt(record, "glyf"))
            return true;
    }
    return false;
}

TrueTypeFont parseTrueTypeFont(const QByteArray &bytes)
{
    const PdfFontBytes file(bytes);
    if (file.size() < 12)
        throw PdfFormatException(QStringLiteral("TrueType: font too short."));
    // These two signatures are tested before the general version check so that they raise the
    // unsupported-font exception and not the malformed one.
    if (file.tagAt(0, "OTTO"))
        throw PdfUnsupportedFontException(QStringLiteral(
            "OpenType/CFF (OTTO) outlines are not supported by the TrueType parser."));
    if (file.tagAt(0, "ttcf"))
        throw PdfUnsupportedFontException(
            QStringLiteral("TrueType collections (ttcf) are not supported."));
    if (file.u32(0) != 0x00010000 && !file.tagAt(0, "true") && !file.tagAt(0, "typ1"))
        throw PdfFormatException(QStringLiteral("TrueType: unrecognised sfnt version."));

    QHash<QByteArray, TableEntry> tables;
    const unsigned count = file.u16(4);
    for (unsigned i = 0; i < count; ++i) {
        const qsizetype record = 12 + qsizetype(i) * 16;
        file.require(record, 16);
        // When a tag occurs twice the later record replaces the earlier one.
        tables.insert(bytes.mid(record, 4), {file.u32(record + 8), file.u32(record + 12)});
    }
    // A program without one of these tables is refused. cmap is not in the list: a font without it
    // still parses and can be drawn by glyph number.
    for (const char *tag : {"head", "maxp", "hhea", "hmtx", "glyf", "loca"}) {
        if (!tables.contains(QByteArray(tag)))
            throw PdfFormatException(
                QStringLiteral("TrueType: missing /%1 table.").arg(QLatin1String(tag)));
    }
    TrueTypeFont font;
    font.m_bytes = bytes;
    const qsizetype head = tables.value("head").offset;
    const int unitsPerEm = int(file.u16(head + 18));
    // Zero would be useless as a divisor when outlines are scaled, so 1000 stands in for it.
    font.m_unitsPerEm = unitsPerEm == 0 ? 1000 : unitsPerEm;
    const bool longOffsets = file.i16(head + 50) == 1;
    const unsigned glyphs = file.u16(tables.value("maxp").offset + 4);
    const qsizetype loca = tables.value("loca").offset;
    // loca has one entry more than there are glyphs, because a glyph's length is the difference
    // between its entry and the next. Ten glyphs need 11 entries: 44 bytes in the long form, 22 in
    // the short.
    file.require(loca, qsizetype(glyphs + 1) * (longOffsets ? 4 : 2));
    font.m_glyphOffsets.reserve(glyphs + 1);
    // Short entries hold half the offset, so a stored 150 means byte 300 of glyf.
    for (unsigned g = 0; g <= glyphs; ++g)
        font.m_glyphOffsets.append(longOffsets ? file.u32(loca + 4 * qsizetype(g))
                                               : file.u16(loca + 2 * qsizetype(g)) * 2);
    font.m_glyfOffset = tables.value("glyf").offset;
    if (tables.contains("cmap"))
        std::tie(font.m_cmap, font.m_macCmap) = chooseCmaps(file, tables.value("cmap").offset);
    return font;
}

// An empty result means either that the font has no such subtable or that the subtable does not
// map the code; the caller cannot tell which.
std::optional<int> TrueTypeFont::glyphIdForCode(qint64 code) const
{
    if (!m_cmap)
        return std::nullopt;
    return m_cmap->glyphIdFor(m_bytes, code);
}

std::optional<int> TrueTypeFont::glyphIdForMacCode(qint64 code) const
{
    if (!m_macCmap)
        return std::nullopt;
    return m_macCmap->glyphIdFor(m_bytes, code);
}

// The state shared by a glyph and all its nested components. Once exhausted is set, drawing stops
// at every level and the path keeps what was drawn so far.
struct TrueTypeFont::Drawing
{
    PdfPath path;
    PdfGlyphBudget budget;
    bool exhausted = false;
};

PdfPath TrueTypeFont::glyphOutline(int glyphId) const
{
    Drawing drawing;
    drawGlyph(drawing, glyphId, PdfMatrix::identity(), 0);
    return std::move(drawing.path);
}

// Appends one glyph under the given matrix, calling itself for the parts of a composite. The depth
// limit and the component budget also end a composite that refers back to itself.
void TrueTypeFont::drawGlyph(Drawing &drawing, int glyphId, const PdfMatrix &matrix,
                             int depth) const
{
    // Equal neighbouring offsets mark a glyph without an outline, such as a space. It returns
    // before the budget is charged, so blank components cost nothing.
    if (drawing.exhausted || depth > kTrueTypeMaxCompositeDepth || glyphId < 0 ||
        glyphId + 1 >= m_glyphOffsets.size() ||
        m_glyphOffsets[glyphId] >= m_glyphOffsets[glyphId + 1])
        return;
    if (--drawing.budget.componentsLeft < 0) {
        drawing.exhausted = true;
        return;
    }
    const PdfFontBytes file(m_bytes);
    // The glyph header is ten bytes: the contour count and four bounding-box values, which are not
    // read. A positive count means a simple glyph, a negative one a composite.
    const qsizetype start = m_glyfOffset + m_glyphOffsets[glyphId];
    const int contours = file.i16(start);
    if (contours > 0) {
        drawSimpleGlyph(drawing, start + 10, contours, matrix);
        return;
    }
    if (contours == 0)
        return;
    enum : unsigned {
        kArgsAreWords = 0x0001,
        kArgsAreXy = 0x0002,
        kScale = 0x0008,
        kMoreComponents = 0x0020,
        kXyScale = 0x0040,
        kTwoByTwo = 0x0080,
    };
    // Fixed point with 14 fraction bits: 16384 stands for 1.0 and 8192 for 0.5.
    const auto f2dot14 = [&file](qsizetype at) { return file.i16(at) / 16384.0; };
    qsizetype at = start + 10;
    unsigned flags;
    do {
        flags = file.u16(at);
        const int component = int(file.u16(at + 2));
        at += 4;
        double arg1, arg2;
        if (flags & kArgsAreWords) {
            arg1 = file.i16(at);
            arg2 = file.i16(at + 2);
            at += 4;
        } else {
            // Byte arguments are signed, so 0xFE has to become -2 and not 254.
            arg1 = qint8(file.u8(at));
            arg2 = qint8(file.u8(at + 1));
            at += 2;
        }
        PdfMatrix k;
        if (flags & kScale) {
            k.a = k.d = f2dot14(at);
            at += 2;
        } else if (flags & kXyScale) {
            k.a = f2dot14(at);
            k.d = f2dot14(at + 2);
            at += 4;
        } else if (flags & kTwoByTwo) {
            k.a = f2dot14(at);
            k.b = f2dot14(at + 2);
            k.c = f2dot14(at + 4);
            k.d = f2dot14(at + 6);
            at += 8;
        }
        if (flags & kArgsAreXy) {
            k.e = arg1;
            k.f = arg2;
        }
        drawGlyph(drawing, component, k * matrix, depth + 1);
    } while ((flags & kMoreComponents) && !drawing.exhausted);
}

// Reads the glyph data in the order it is stored: contour ends, instructions, flags, all x deltas,
// all y deltas. No part records where the next begins, so at must advance by exactly what each one
// uses.
void TrueTypeFont::drawSimpleGlyph(Drawing &drawing, qsizetype at, int contours,
                                   const PdfMatrix &matrix) const
{
    const PdfFontBytes file(m_bytes);
    file.require(at, qsizetype(contours) * 2);
    // The last contour's end index is the highest point number, so one more is the point count.
    // The caller passes at least one contour, which keeps the index valid.
    const qsizetype points = qsizetype(file.u16(at + 2 * qsizetype(contours - 1))) + 1;
    const qsizetype endPoints = at;
    at += 2 * qsizetype(contours);
    // Steps over the instructions: their two-byte length and then that many bytes.
    at += 2 + qsizetype(file.u16(at));

    std::vector<unsigned char> flags(static_cast<size_t>(points));
    for (qsizetype p = 0; p < points;) {
        const unsigned flag = file.u8(at++);
        flags[size_t(p++)] = uchar(flag);
        if (flag & 0x08) {
            // A repeat byte counts the extra copies: flag 0x09 followed by 3 describes four
            // points. The test on p keeps a long repeat from writing past the array.
            for (unsigned repeat = file.u8(at++); repeat > 0 && p < points; --repeat)
                flags[size_t(p++)] = uchar(flag);
        }
    }
    // Coordinates are mapped once; contours visit points up to three times.
    std::vector<double> xs(static_cast<size_t>(points)), ys(static_cast<size_t>(points));
    for (int axis = 0; axis < 2; ++axis) {
        const unsigned shortBit = axis == 0 ? 0x02 : 0x04;
        const unsigned sameBit = axis == 0 ? 0x10 : 0x20;
        std::vector<double> &out = axis == 0 ? xs : ys;
        qint32 value = 0;
        for (qsizetype p = 0; p < points; ++p) {
            const unsigned flag = flags[size_t(p)];
            // A short delta is an unsigned byte whose sign comes from sameBit. Without shortBit, a
            // set sameBit means the coordinate is unchanged and no bytes are stored; otherwise a
            // signed word follows.
            if (flag & shortBit) {
                const qint32 delta = qint32(file.u8(at++));
                value += (flag & sameBit) ? delta : -delta;
            } else if (!(flag & sameBit)) {
                value += file.i16(at);
                at += 2;
            }
            out[size_t(p)] = value;
        }
    }
    for (size_t p = 0; p < size_t(points); ++p) {
        const double x = xs[p], y = ys[p];
        xs[p] = matrix.a * x + matrix.c * y + matrix.e;
        ys[p] = matrix.b * x + matrix.d * y + matrix.f;
    }
    const auto mapped = [&](qsizetype p) { return std::pair{xs[size_t(p)], ys[size_t(p)]}; };
    PdfPath &path = drawing.path;
    qsizetype first = 0;
    for (int c = 0; c < contours; ++c) {
        const qsizetype last = file.u16(endPoints + 2 * qsizetype(c));
        const qsizetype from = first;
        // Advanced before the check below, so a skipped contour still sets where the next one
        // starts.
        first = last + 1;
        // A contour running backwards, or past the points the glyph has, is skipped.
        if (last < from || last >= points)
            continue;
        const qsizetype m = last - from + 1;
        // Drawn points are the work of a glyph: a composite can repeat a big
        // glyph, and contour ends that go back and forth draw points again.
        drawing.budget.operatorsLeft -= m;
        // A contour of m points gives at most m segments; the extra 2 are its moveTo and close.
        if (drawing.budget.operatorsLeft < 0 ||
            path.ops().size() + m + 2 > PdfGlyphBudget::kPathElements) {
            drawing.exhausted = true;
            return;
        }
        const auto onCurve = [&](qsizetype i) { return flags[size_t(from + i)] & 0x01; };
        const auto point = [&](qsizetype i) { return mapped(from + i); };
        qsizetype current = 0;
        std::pair<double, double> startPoint;
        qsizetype k = 0;
        // The contour has to start at a point on the curve. If it has none, it starts halfway
        // between the last and first control points, and current is set so that point 0 comes
        // next.
        while (k < m && !onCurve(k))
            ++k;
        if (k < m) {
            current = k;
            startPoint = point(k);
        } else {
            const auto a = point(m - 1), b = point(0);
            startPoint = {(a.first + b.first) / 2, (a.second + b.second) / 2};
            current = m - 1;
        }
        path.moveTo(startPoint.first, startPoint.second);
        for (qsizetype consumed = 0; consumed < m;) {
            const qsizetype next = (current + 1) % m;
            const auto pn = point(next);
            if (onCurve(next)) {
                path.lineTo(pn.first, pn.second);
                consumed += 1;
                current = next;
                continue;
            }
            const qsizetype after = (current + 2) % m;
            const auto pa = point(after);
            if (onCurve(after)) {
                path.quadTo(pn.first, pn.second, pa.first, pa.second);
                consumed += 2;
                current = after;
            } else {
                // Two control points in a row imply a curve point halfway between them: (0,10) and
                // (10,20) meet at (5,15). Only one point is consumed, as the second is the control
                // point of the next piece.
                path.quadTo(pn.first, pn.second, (pn.first + pa.first) / 2,
                            (pn.second + pa.second) / 2);
                consumed += 1;
                current = next;
            }
        }
        path.close();
    }
}

std::shared_ptr<const TrueTypeFont> loadTrueTypeProgram(const PdfDictionary &fontDescriptor,
                                                        PdfXref &xref)
{
    const PdfStream *stream = nullptr;
    // Declared outside the loop because stream points into the object it holds, and that object
    // must live until the stream is decoded.
    PdfObjectPtr holder;
    for (const char *key : {"FontFile2", "FontFile3"}) {
        holder = xref.resolve(fontDescriptor.get(key));
        stream = holder ? holder->asStream() : nullptr;
        if (stream)
            break;
    }
    if (!stream)
        return nullptr;
    const QByteArray bytes = xref.decode(*stream).data;
    if (!isTrueTypeWithGlyf(bytes))
        return nullptr;
    return std::make_shared<const TrueTypeFont>(parseTrueTypeFont(bytes));
}

} // namespace quorvane
