#pragma once

#include "pdf/pdf_geometry.h"
#include "pdf/pdf_path.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>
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

// The glyphs of one text operator, kept compactly: a page may show millions.
// The glyphs share their matrices' linear part (one operator's glyphs do) and
// one text buffer; each keeps its origin, its box and where its text starts.
// Reading a glyph gives it back whole.
class PdfGlyphRun
{
public:
    class Iterator
    {
    public:
        Iterator(const PdfGlyphRun *run, qsizetype index)
            : m_run(run)
            , m_index(index)
        {
        }
        PdfPlacedGlyph operator*() const { return m_run->at(m_index); }
        Iterator &operator++()
        {
            ++m_index;
            return *this;
        }
        bool operator!=(const Iterator &other) const { return m_index != other.m_index; }

    private:
        const PdfGlyphRun *m_run;
        qsizetype m_index;
    };

    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    // Every glyph but the first must have the first one's linear part.
    void append(const PdfPlacedGlyph &glyph);
    PdfPlacedGlyph at(qsizetype i) const;
    PdfPlacedGlyph operator[](qsizetype i) const { return at(i); }
    PdfPlacedGlyph first() const { return at(0); }
    PdfPlacedGlyph last() const { return at(size() - 1); }
    int glyphId(qsizetype i) const { return m_entries[i].glyphId; }
    void setGlyphId(qsizetype i, int glyphId) { m_entries[i].glyphId = glyphId; }
    PdfMatrix matrix(qsizetype i) const;
    PdfRect bounds(qsizetype i) const;
    QStringView text(qsizetype i) const;
    // Ends the text of the glyph before the last with a space (a word space that
    // has no glyph of its own).
    void insertSpaceBeforeLast();
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, size()}; }

    // What one glyph takes, its text aside.
    static constexpr qint64 bytesPerGlyph();

private:
    struct Entry
    {
        double e = 0, f = 0;
        PdfRect box;
        int glyphId = 0;
        int textStart = 0;
    };
    double m_a = 1, m_b = 0, m_c = 0, m_d = 1;
    QVector<Entry> m_entries;
    QString m_text;
};

constexpr qint64 PdfGlyphRun::bytesPerGlyph()
{
    return qint64(sizeof(Entry));
}

// The glyphs of one text-showing operator.
struct PdfTextRun
{
    QString fontName;
    PdfGlyphRun glyphs;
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
