#pragma once

#include "pdf/pdf_encoding.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

namespace quorvane {

// The built-in widths of a standard font (thousandths of text space): a width per
// glyph name, or one width for every glyph (the Courier family).
class PdfStandardFontMetrics
{
public:
    static PdfStandardFontMetrics fixed(double width);
    static PdfStandardFontMetrics table(const QHash<QByteArray, double> *widths);

    bool isFixed() const { return !m_widths; }
    // The width of the glyph; an accented letter missing from the table takes its
    // base letter's width. None when the table knows neither.
    std::optional<double> widthOf(const std::optional<QByteArray> &name) const;

private:
    PdfStandardFontMetrics() = default;
    const QHash<QByteArray, double> *m_widths = nullptr; // shared, lives for the process
    double m_fixedWidth = 0;
};

// The base font name without surrounding blanks and without a subset tag (six
// capital letters and "+").
QString normalizeBaseFontName(const QString &name);

// The metrics of Helvetica, Times, Courier, Symbol and ZapfDingbats under their
// own and their common TrueType names; none for every other name.
std::optional<PdfStandardFontMetrics> standardFontMetrics(const QString &baseFont);

// The encoding Symbol and ZapfDingbats carry themselves, which a font dictionary
// naming no encoding means; none for every other name.
std::optional<PdfEncoding> standardBuiltInEncoding(const QString &baseFont);

enum class SubstituteFamily { sans, serif, mono };
QString toString(SubstituteFamily family);

// Font descriptor flags the substitute choice reads.
namespace PdfFontFlags {
constexpr qint64 fixedPitch = 1;
constexpr qint64 serif = 2;
constexpr qint64 italic = 64;
constexpr qint64 forceBold = 0x40000;
} // namespace PdfFontFlags

struct SubstituteStyle
{
    SubstituteFamily family = SubstituteFamily::sans;
    bool bold = false;
    bool italic = false;
    // Faces are keyed family * 4 + bold * 2 + italic: 0 (sans regular) to 11.
    int faceKey() const { return int(family) * 4 + (bold ? 2 : 0) + (italic ? 1 : 0); }
    int regularFaceKey() const { return int(family) * 4; }
    bool operator==(const SubstituteStyle &) const = default;
};

// The face a simple font without an embedded program is drawn with, from its base
// font name and its descriptor's Flags (0 when there is none).
SubstituteStyle substituteStyleFor(const QString &baseFont, qint64 flags);

// The asset file name of a substitute face, such as "LiberationSans-BoldItalic.ttf".
QString substituteFaceFileName(int faceKey);

} // namespace quorvane
