#include "pdf_standard_fonts.h"

#include "pdf/pdf_glyph_names.h"

namespace quorvane {

namespace {

struct NameWidth
{
    const char *name;
    int width;
};

#include "pdf_standard_widths.inc"

template <size_t N> QHash<QByteArray, double> widthTable(const NameWidth (&entries)[N])
{
    // The URW faces carry many glyphs the core fonts lack; only the Latin names
    // the core fonts have are kept, so other names fall back to the missing width
    // as they would with the core fonts.
    QHash<QByteArray, double> table;
    for (const NameWidth &entry : entries) {
        const QByteArray name(entry.name);
        if (!glyphNameToUnicode(name).isEmpty() || foldAccent(name))
            table.insert(name, entry.width);
    }
    return table;
}

enum class Widths { helvetica, helveticaBold, timesRoman, timesBold, timesItalic, timesBoldItalic };

const QHash<QByteArray, double> *widthsOf(Widths which)
{
    static const QHash<QByteArray, double> tables[] = {
        widthTable(kHelveticaWidths),   widthTable(kHelveticaBoldWidths),
        widthTable(kTimesRomanWidths),  widthTable(kTimesBoldWidths),
        widthTable(kTimesItalicWidths), widthTable(kTimesBoldItalicWidths),
    };
    return &tables[int(which)];
}

struct BaseFontRow
{
    const char *names[9];
    std::optional<Widths> widths; // none: the fixed width of the Courier family
};

const BaseFontRow kBaseFonts[] = {
    {{"Helvetica", "Helvetica-Oblique", "Arial", "Arial-Italic", "ArialMT", "Arial-ItalicMT"},
     Widths::helvetica},
    {{"Helvetica-Bold", "Helvetica-BoldOblique", "Arial-Bold", "Arial-BoldItalic", "Arial-BoldMT",
      "Arial-BoldItalicMT"},
     Widths::helveticaBold},
    {{"Times-Roman", "TimesNewRoman", "TimesNewRomanPSMT"}, Widths::timesRoman},
    {{"Times-Bold", "TimesNewRoman-Bold", "TimesNewRomanPS-BoldMT"}, Widths::timesBold},
    {{"Times-Italic", "TimesNewRoman-Italic", "TimesNewRomanPS-ItalicMT"}, Widths::timesItalic},
    {{"Times-BoldItalic", "TimesNewRoman-BoldItalic", "TimesNewRomanPS-BoldItalicMT"},
     Widths::timesBoldItalic},
    {{"Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique", "CourierNew",
      "CourierNewPSMT", "CourierNewPS-BoldMT", "CourierNewPS-ItalicMT",
      "CourierNewPS-BoldItalicMT"},
     std::nullopt},
};

constexpr double kCourierWidth = 600;

} // namespace

PdfStandardFontMetrics PdfStandardFontMetrics::fixed(double width)
{
    PdfStandardFontMetrics metrics;
    metrics.m_fixedWidth = width;
    return metrics;
}

PdfStandardFontMetrics PdfStandardFontMetrics::table(const QHash<QByteArray, double> *widths)
{
    PdfStandardFontMetrics metrics;
    metrics.m_widths = widths;
    return metrics;
}

std::optional<double> PdfStandardFontMetrics::widthOf(const std::optional<QByteArray> &name) const
{
    if (!m_widths)
        return m_fixedWidth;
    if (!name)
        return std::nullopt;
    if (auto it = m_widths->constFind(*name); it != m_widths->constEnd())
        return it.value();
    if (const std::optional<QByteArray> base = foldAccent(*name)) {
        if (auto it = m_widths->constFind(*base); it != m_widths->constEnd())
            return it.value();
    }
    return std::nullopt;
}

QString normalizeBaseFontName(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.size() < 8 || trimmed[6] != QLatin1Char('+'))
        return trimmed;
    for (int i = 0; i < 6; ++i) {
        const char16_t c = trimmed[i].unicode();
        if (c < u'A' || c > u'Z')
            return trimmed;
    }
    return trimmed.mid(7);
}

std::optional<PdfStandardFontMetrics> standardFontMetrics(const QString &baseFont)
{
    const QString name = normalizeBaseFontName(baseFont);
    for (const BaseFontRow &row : kBaseFonts) {
        for (const char *candidate : row.names) {
            if (candidate && name == QLatin1String(candidate)) {
                return row.widths ? PdfStandardFontMetrics::table(widthsOf(*row.widths))
                                  : PdfStandardFontMetrics::fixed(kCourierWidth);
            }
        }
    }
    return std::nullopt;
}

QString toString(SubstituteFamily family)
{
    switch (family) {
    case SubstituteFamily::sans:
        return QStringLiteral("SubstituteFamily.sans");
    case SubstituteFamily::serif:
        return QStringLiteral("SubstituteFamily.serif");
    case SubstituteFamily::mono:
        return QStringLiteral("SubstituteFamily.mono");
    }
    return {};
}

SubstituteStyle substituteStyleFor(const QString &baseFont, qint64 flags)
{
    const QString name = normalizeBaseFontName(baseFont).toLower();
    const auto has = [&name](const char *word) { return name.contains(QLatin1String(word)); };
    SubstituteStyle style;
    if (has("courier") || has("mono") || (flags & PdfFontFlags::fixedPitch))
        style.family = SubstituteFamily::mono;
    else if (!has("times") && !has("serif") && !(flags & PdfFontFlags::serif))
        style.family = SubstituteFamily::sans;
    else
        style.family = SubstituteFamily::serif;
    style.bold = has("bold") || (flags & PdfFontFlags::forceBold);
    style.italic = has("italic") || has("oblique") || (flags & PdfFontFlags::italic);
    return style;
}

QString substituteFaceFileName(int faceKey)
{
    static const char *const families[] = {"LiberationSans", "LiberationSerif", "LiberationMono"};
    static const char *const styles[] = {"Regular", "Italic", "Bold", "BoldItalic"};
    if (faceKey < 0 || faceKey >= 12)
        return {};
    return QLatin1String(families[faceKey / 4]) + QLatin1Char('-') +
           QLatin1String(styles[faceKey % 4]) + QStringLiteral(".ttf");
}

} // namespace quorvane
