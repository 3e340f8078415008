#pragma once

#include "pdf/pdf_font_program.h"

#include <QList>
#include <QVarLengthArray>
#include <QVector>

namespace quorvane {

class CffFont;

// What one outline request shares with the accented components it draws: the
// work budget and the glyphs being composed, so that an accent chain stays
// shallow and a glyph composed from itself adds nothing.
struct Type2Nesting
{
    static constexpr int kMaxAccentDepth = 2;
    PdfGlyphBudget budget;
    QVarLengthArray<int, 4> composing;
};

// Turns one Type 2 charstring into an outline in font units. Hints are skipped;
// every cubic becomes four quadratic pieces (more where four would stray over
// half a unit), so the path holds only moveTo, lineTo, quadTo and close.
class Type2CharStringInterpreter
{
public:
    static constexpr int kMaxSubrDepth = 10;

    // charstring and the subroutine ranges point into bytes. font (may be null)
    // supplies the base and accent glyphs of accented characters.
    static PdfPath outline(const QByteArray &bytes, PdfByteRange charstring, const CffFont *font,
                           const QVector<PdfByteRange> &globalSubrs,
                           const QVector<PdfByteRange> &localSubrs, double defaultWidthX,
                           double nominalWidthX, Type2Nesting &nesting, int glyphId = -1);
    // A charstring with its subroutines as separate byte arrays, without a font.
    static PdfPath outline(const QByteArray &charstring, const QList<QByteArray> &globalSubrs = {},
                           const QList<QByteArray> &localSubrs = {}, double defaultWidthX = 0,
                           double nominalWidthX = 0);

    // The bias added to a subroutine number for a list of count subroutines.
    static int subrBias(qsizetype count);
};

} // namespace quorvane
