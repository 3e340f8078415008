#pragma once

#include "pdf/pdf_path.h"

#include <QByteArray>
#include <QString>

namespace quorvane {

// A glyph outline program embedded in a PDF or shipped as a substitute face.
// Outlines are in font units, y up, origin at the glyph origin.
class PdfFontProgram
{
public:
    virtual ~PdfFontProgram() = default;
    virtual int unitsPerEm() const = 0;
    // An empty path when the program has no outline for the id.
    virtual PdfPath glyphOutline(int glyphId) const = 0;
};

// A view into a font program's bytes: the program keeps the bytes (shared), the
// ranges only point into them.
struct PdfByteRange
{
    qsizetype offset = 0;
    qsizetype length = 0;
    bool operator==(const PdfByteRange &) const = default;
};

// Bounds-checked big-endian reads at absolute positions of a font program. A read
// outside the bytes raises PdfDataError(outOfRange), never a PdfException: a font
// cut short fails the page that draws with it instead of passing as bad data.
class PdfFontBytes
{
public:
    explicit PdfFontBytes(const QByteArray &bytes)
        : m_data(reinterpret_cast<const unsigned char *>(bytes.constData()))
        , m_size(bytes.size())
    {
    }
    PdfFontBytes(const QByteArray &bytes, PdfByteRange range)
        : PdfFontBytes(PdfFontBytes(bytes), range)
    {
    }

    // The part of this view at range (relative to this view); checked.
    PdfFontBytes(const PdfFontBytes &whole, PdfByteRange range)
        : m_data((whole.require(range.offset, range.length), whole.m_data + range.offset))
        , m_size(range.length)
    {
    }

    qsizetype size() const { return m_size; }
    bool contains(qsizetype at, qsizetype count) const
    {
        return at >= 0 && count >= 0 && at <= m_size && count <= m_size - at;
    }
    void require(qsizetype at, qsizetype count) const
    {
        if (!contains(at, count))
            outOfRange(at, count);
    }
    unsigned u8(qsizetype at) const
    {
        require(at, 1);
        return m_data[at];
    }
    unsigned u16(qsizetype at) const
    {
        require(at, 2);
        return unsigned(m_data[at]) << 8 | m_data[at + 1];
    }
    int i16(qsizetype at) const { return int(int16_t(uint16_t(u16(at)))); }
    quint32 u24(qsizetype at) const
    {
        require(at, 3);
        return quint32(m_data[at]) << 16 | quint32(m_data[at + 1]) << 8 | m_data[at + 2];
    }
    quint32 u32(qsizetype at) const
    {
        require(at, 4);
        return quint32(m_data[at]) << 24 | quint32(m_data[at + 1]) << 16 |
               quint32(m_data[at + 2]) << 8 | m_data[at + 3];
    }
    qint32 i32(qsizetype at) const { return qint32(u32(at)); }
    // An offSize-wide unsigned value (1 to 4 bytes).
    quint32 uN(qsizetype at, int width) const
    {
        switch (width) {
        case 1:
            return u8(at);
        case 2:
            return u16(at);
        case 3:
            return u24(at);
        default:
            return u32(at);
        }
    }
    bool tagAt(qsizetype at, const char tag[4]) const
    {
        require(at, 4);
        return m_data[at] == uchar(tag[0]) && m_data[at + 1] == uchar(tag[1]) &&
               m_data[at + 2] == uchar(tag[2]) && m_data[at + 3] == uchar(tag[3]);
    }

    [[noreturn]] static void outOfRange(qsizetype at, qsizetype count);

private:
    const unsigned char *m_data;
    qsizetype m_size;
};

// The work one outline request may do. Subroutines and composites are depth
// limited, but a glyph calling the same subroutine many times per level, or a
// composite of composites, still multiplies its work at every level; at the
// budget the outline stops with what it has drawn so far. The largest glyphs of
// real fonts have a few thousand points, far below each limit.
struct PdfGlyphBudget
{
    static constexpr qint64 kOperators = 1000000;
    static constexpr int kComponents = 10000;
    static constexpr qsizetype kPathElements = 100000;
    qint64 operatorsLeft = kOperators;
    int componentsLeft = kComponents;
};

} // namespace quorvane
