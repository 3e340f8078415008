#pragma once

#include "pdf/pdf_geometry.h"
#include "pdf/pdf_path.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVector>
#include <optional>
#include <variant>

namespace quorvane {

// One shown glyph, placed on the page (device space, y up).
struct PdfPlacedGlyph
{
    int glyphId = 0;
    PdfRect bounds;
    // The text rendering matrix: an outline scaled by 1/unitsPerEm and then by
    // this lands on the page.
    PdfMatrix matrix;
    QString text;
};

// The glyphs of one text-showing operator.
struct PdfTextRun
{
    QString fontName;
    QVector<PdfPlacedGlyph> glyphs;
    PdfDeviceColor color;
    int glyphCacheIndex = -1; // -1: no outlines (extraction, or no program)
    double alpha = 1;
    // The font's space in text space ems (its width of code 32 where that is a
    // space); 0 when the font does not say.
    double spaceEms = 0;
    QString toString() const;
};

struct PdfPathPaint
{
    PdfPath path;
    std::optional<PdfDeviceColor> fillColor;
    std::optional<PdfDeviceColor> strokeColor;
    bool evenOdd = false;
    double fillAlpha = 1;
    double strokeAlpha = 1;
    double lineWidth = 1; // device units
};

struct PdfClipPush
{
    PdfPath path;
    bool evenOdd = false;
};

struct PdfClipPop
{
};

enum class PdfImageColorSpace { deviceGray, deviceRGB, deviceCMYK, indexed, unknown };

struct PdfImageItem
{
    QByteArray data;
    std::optional<QByteArray> imageFilter;
    int width = 0;
    int height = 0;
    PdfMatrix matrix; // maps the unit square of the image onto the page
    bool isMask = false;
    int bitsPerComponent = 8;
    PdfImageColorSpace colorSpace = PdfImageColorSpace::unknown;
    std::optional<QByteArray> palette; // three bytes per entry, indexed images only
    std::optional<QList<double>> decode;
    PdfDeviceColor fillColor;
    double fillAlpha = 1;
};

using PdfDisplayItem =
    std::variant<PdfTextRun, PdfPathPaint, PdfClipPush, PdfClipPop, PdfImageItem>;

// Glyph outlines of one font object, in font units (y up); render mode only.
struct PdfGlyphCache
{
    int unitsPerEm = 1000;
    QHash<int, PdfPath> outlines;
};

// Everything one page draws, in painting order.
struct PdfDisplayList
{
    int pageIndex = 0;
    double width = 0;
    double height = 0;
    QVector<PdfDisplayItem> items;
    QList<PdfGlyphCache> glyphCaches;
};

} // namespace quorvane
