#pragma once

#include "pdf/pdf_font_program.h"
#include "pdf/pdf_geometry.h"

#include <QVector>
#include <memory>
#include <optional>

namespace quorvane {

class PdfDictionary;
class PdfXref;

// One character map subtable a font is read through (format 0, 4, 6 or 12).
class TrueTypeCmap
{
public:
    TrueTypeCmap(qsizetype subtable, int format)
        : m_subtable(subtable)
        , m_format(format)
    {
    }
    int format() const { return m_format; }
    qsizetype subtableOffset() const { return m_subtable; }
    std::optional<int> glyphIdFor(const QByteArray &bytes, qint64 code) const;

private:
    qsizetype m_subtable;
    int m_format;
};

// An sfnt program with glyf outlines. Immutable after parsing; keeps the bytes.
class TrueTypeFont : public PdfFontProgram
{
public:
    int unitsPerEm() const override { return m_unitsPerEm; }
    PdfPath glyphOutline(int glyphId) const override;
    // Through the Unicode subtable, else the symbol (3,0) one.
    std::optional<int> glyphIdForCode(qint64 code) const;
    // Through the Macintosh Roman (1,0) subtable.
    std::optional<int> glyphIdForMacCode(qint64 code) const;

    const QByteArray &bytes() const { return m_bytes; }
    const QVector<quint32> &glyphOffsets() const { return m_glyphOffsets; }
    int glyphCount() const { return int(m_glyphOffsets.size()) - 1; }
    qsizetype glyfOffset() const { return m_glyfOffset; }
    const std::optional<TrueTypeCmap> &cmap() const { return m_cmap; }
    const std::optional<TrueTypeCmap> &macCmap() const { return m_macCmap; }

private:
    friend TrueTypeFont parseTrueTypeFont(const QByteArray &bytes);
    struct Drawing;
    void drawGlyph(Drawing &drawing, int glyphId, const PdfMatrix &matrix, int depth) const;
    void drawSimpleGlyph(Drawing &drawing, qsizetype at, int contours,
                         const PdfMatrix &matrix) const;

    QByteArray m_bytes;
    int m_unitsPerEm = 1000;
    QVector<quint32> m_glyphOffsets;
    qsizetype m_glyfOffset = 0;
    std::optional<TrueTypeCmap> m_cmap;
    std::optional<TrueTypeCmap> m_macCmap;
};

constexpr int kTrueTypeMaxCompositeDepth = 8;

// Raises PdfFormatException or PdfUnsupportedFontException for a malformed or
// unsupported program, PdfDataError(outOfRange) for one cut short.
TrueTypeFont parseTrueTypeFont(const QByteArray &bytes);
bool isTrueTypeWithGlyf(const QByteArray &bytes);
// The FontFile2 (else FontFile3) program of a font descriptor when it is a
// TrueType file with glyf outlines; parse errors pass to the caller.
std::shared_ptr<const TrueTypeFont> loadTrueTypeProgram(const PdfDictionary &fontDescriptor,
                                                        PdfXref &xref);

} // namespace quorvane
