#pragma once

#include "pdf/pdf_font_program.h"

#include <QHash>
#include <QVector>
#include <optional>

namespace quorvane {

struct CffPrivateDict
{
    QVector<PdfByteRange> subrs;
    double defaultWidthX = 0;
    double nominalWidthX = 0;
};

struct Type2Nesting;

// A Compact Font Format program, bare or the "CFF " table of an OpenType file.
// Immutable after parsing; all ranges point into the shared program bytes.
class CffFont : public PdfFontProgram
{
public:
    int unitsPerEm() const override { return m_unitsPerEm; }
    PdfPath glyphOutline(int glyphId) const override;
    // For accented glyphs: the outline of a component inside a running request.
    PdfPath glyphOutline(int glyphId, Type2Nesting &nesting) const;

    bool isCidKeyed() const { return m_isCidKeyed; }
    int glyphCount() const { return int(m_charStrings.size()); }
    const QByteArray &bytes() const { return m_bytes; }
    const QVector<PdfByteRange> &charStrings() const { return m_charStrings; }
    const QVector<PdfByteRange> &globalSubrs() const { return m_globalSubrs; }
    const QVector<PdfByteRange> &strings() const { return m_strings; }
    const QVector<int> &charset() const { return m_charset; }
    const std::optional<CffPrivateDict> &privateDict() const { return m_privateDict; }
    const QVector<int> &fdSelect() const { return m_fdSelect; }
    const QVector<CffPrivateDict> &fontPrivateDicts() const { return m_fontPrivateDicts; }
    const QHash<int, int> &cidToGlyphId() const { return m_cidToGlyphId; }
    // The glyph of each code by the program's own Encoding table (0: none);
    // empty when the program uses the standard or expert encoding.
    const QVector<int> &encoding() const { return m_encoding; }

    std::optional<int> glyphIdForCid(int cid) const;
    std::optional<int> glyphIdForName(const QByteArray &name) const;
    // The charset's name of a glyph; none for CID-keyed programs.
    std::optional<QByteArray> glyphName(int glyphId) const;
    const CffPrivateDict &privateDictFor(int glyphId) const;

private:
    friend CffFont parseCffFont(const QByteArray &bytes, PdfByteRange program);

    QByteArray m_bytes;
    int m_unitsPerEm = 1000;
    bool m_isCidKeyed = false;
    QVector<PdfByteRange> m_charStrings;
    QVector<PdfByteRange> m_globalSubrs;
    QVector<PdfByteRange> m_strings;
    QVector<int> m_charset;
    std::optional<CffPrivateDict> m_privateDict;
    QVector<int> m_fdSelect;
    QVector<CffPrivateDict> m_fontPrivateDicts;
    QHash<int, int> m_cidToGlyphId;
    QVector<int> m_encoding;
};

// Raises PdfFormatException or PdfUnsupportedFontException for a malformed or
// unsupported program, PdfDataError(outOfRange) for one cut short.
CffFont parseCffFont(const QByteArray &bytes);
// The program held in range of bytes (an OpenType file's "CFF " table), without
// copying it out.
CffFont parseCffFont(const QByteArray &bytes, PdfByteRange program);

// The "CFF " table of an OpenType file.
std::optional<PdfByteRange> findCffTableRange(const QByteArray &bytes);
std::optional<QByteArray> findCffTable(const QByteArray &bytes);

// A CFF DICT: operator (one-byte 0-21, two-byte 1200 + second byte) to operands.
using CffDict = QHash<int, QVector<double>>;
CffDict parseCffDict(const PdfFontBytes &bytes);

} // namespace quorvane
