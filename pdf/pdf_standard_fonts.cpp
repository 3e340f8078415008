/*
 * Turns a PDF base font name into glyph widths, a built-in encoding or the file name of a face to
 * draw with instead. Widths and encodings go through one lookup: the name is normalized, matched
 * against kBaseFonts, and the row found selects a shared table or the fixed Courier width. The
 * tables are built on first use and then shared, so metrics objects only point at them. Substitute
 * faces skip that lookup and are chosen from words in the name and the descriptor flags.
 */
#include "pdf_standard_fonts.h"

#include "pdf/pdf_glyph_names.h"

#include <QSet>

namespace quorvane {

namespace {

struct NameWidth
{
    const char *name;
    int width;
};

struct CodeName
{
    int code;
    const char *name;
};

#include "pdf_standard_widths.inc"

// Builds one face's lookup table; if a name occurs twice, the later entry wins. Accented names
// that foldAccent knows are kept along with the core names.
template <size_t N>
QHash<QByteArray, double> widthTable(const NameWidth (&entries)[N], bool everyName = false)
{
    // The URW faces carry many glyphs the core fonts lack; only the Latin names
    // the core fonts have are kept (those of the base encodings, and minus), so
    // other names fall back to the missing width as they would with the core
    // fonts. The symbol faces keep all of theirs.
    static const QSet<QByteArray> coreNames = [] {
        QSet<QByteArray> names{"minus"};
        for (const char *encoding : {"StandardEncoding", "WinAnsiEncoding", "MacRomanEncoding"}) {
            for (const auto &name : pdfBaseEncoding(encoding).names) {
                if (name)
                    names.insert(*name);
            }
        }
        return names;
    }();
    QHash<QByteArray, double> table;
    for (const NameWidth &entry : entries) {
        const QByteArray name(entry.name);
        if (everyName || coreNames.contains(name) || foldAccent(name))
            table.insert(name, entry.width);
    }
    return table;
}

// The order is that of the tables array in widthsOf, which is indexed by these values.
enum class Widths {
    helvetica,
    helveticaBold,
    timesRoman,
    timesBold,
    timesItalic,
    timesBoldItalic,
    symbol,
    dingbats
};

// The first call builds all eight tables. The pointer returned stays valid afterwards because the
// array is static, which PdfStandardFontMetrics relies on as it keeps only the pointer.
const QHash<QByteArray, double> *widthsOf(Widths which)
{
    static const QHash<QByteArray, double> tables[] = {
        widthTable(kHelveticaWidths),    widthTable(kHelveticaBoldWidths),
        widthTable(kTimesRomanWidths),   widthTable(kTimesBoldWidths),
        widthTable(kTimesItalicWidths),  widthTable(kTimesBoldItalicWidths),
        widthTable(kSymbolWidths, true), widthTable(kDingbatsWidths, true),
    };
    return &tables[int(which)];
}

struct BaseFontRow
{
    // Rows with fewer names leave null pointers at the end, which baseFontRow skips. The Courier
    // row fills all nine places, so a tenth name needs a larger array.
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
    {{"Symbol", "SymbolMT"}, Widths::symbol},
    {{"ZapfDingbats", "ZapfDingbatsITC", "Dingbats"}, Widths::dingbats},
};

// The code is the index into names, so entries outside 0 to 255 are skipped; of two entries with
// one code, the later wins.
template <size_t N> PdfEncoding encodingTable(const CodeName (&entries)[N])
{
    PdfEncoding encoding;
    for (const CodeName &entry : entries) {
        if (entry.code >= 0 && entry.code < 256)
            encoding.names[size_t(entry.code)] = QByteArray(entry.name);
    }
    return encoding;
}

constexpr double kCourierWidth = 600;

} // namespace

namespace {

// The match is exact and case-sensitive once the subset tag is gone: "ABCDEF+Arial" becomes
// "Arial" and finds the Helvetica row. Null means the name is not a standard font, unlike a row
// without widths, which is Courier.
const BaseFontRow *baseFontRow(const QString &baseFont)
{
    const QString name = normalizeBaseFontName(baseFont);
    for (const BaseFontRow &row : kBaseFonts) {
        for (const char *candidate : row.names) {
            if (candidate && name == QLatin1String(candidate))
                return &row;
        }
    }
    return nullptr;
}

} // namespace

PdfStandardFontMetrics PdfStandardFontMetrics::fixed(double width)
{
    PdfStandardFontMetrics metrics;
    metrics.m_fixedWidth = width;
    return metrics;
}

// The table is not owned and must not be null: a null pointer would make the metrics count as
// fixed, with width 0.
PdfStandardFontMetrics PdfStandardFontMetrics::table(const QHash<QByteArray, double> *widths)
{
    PdfStandardFontMetrics metrics;
    metrics.m_widths = widths;
    return metrics;
}

std::optional<double> PdfStandardFontMetrics::widthOf(const std::optional<QByteArray> &name) const
{
    // Comes before the name check, so a fixed font gives its width even for a glyph without a
    // name.
    if (!m_widths)
        return m_fixedWidth;
    if (!name)
        return std::nullopt;
    // The exact name goes first, so an accented letter with its own entry keeps that width instead
    // of its base letter's.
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
    // Eight characters are six letters, the plus and at least one more, so "ABCDEF+" alone is kept
    // whole. The size test also keeps index 6 in range.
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
    const BaseFontRow *row = baseFontRow(baseFont);
    if (!row)
        return std::nullopt;
    // A row without widths is still a known font, so it gets the fixed width and not an empty
    // result.
    return row->widths ? PdfStandardFontMetrics::table(widthsOf(*row->widths))
                       : PdfStandardFontMetrics::fixed(kCourierWidth);
}

std::optional<PdfEncoding> standardBuiltInEncoding(const QString &baseFont)
{
    static const PdfEncoding symbol = encodingTable(kSymbolEncoding);
    static const PdfEncoding dingbats = encodingTable(kDingbatsEncoding);
    const BaseFontRow *row = baseFontRow(baseFont);
    if (!row || !row->widths)
        return std::nullopt;
    if (*row->widths == Widths::symbol)
        return symbol;
    if (*row->widths == Widths::dingbats)
        return dingbats;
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

// A word in the name or a flag is enough for each trait. Mono is tested first, so a fixed-pitch
// font with the serif flag is still mono. "Courier-BoldOblique" with flags 0 gives mono, bold and
// italic, which is face key 2 * 4 + 2 + 1 = 11.
SubstituteStyle substituteStyleFor(const QString &baseFont, qint64 flags)
{
    const QString name = normalizeBaseFontName(baseFont).toLower();
    // The name is already in lower case, so the words passed here must be too.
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
    // Both arrays follow the layout of SubstituteStyle::faceKey(): the family is key / 4 and the
    // style key % 4. Key 7 gives family 1 and style 3, "LiberationSerif-BoldItalic.ttf".
    static const char *const families[] = {"LiberationSans", "LiberationSerif", "LiberationMono"};
    static const char *const styles[] = {"Regular", "Italic", "Bold", "BoldItalic"};
    // Keeps both indexes within their arrays; a key outside 0 to 11 gives an empty name.
    if (faceKey < 0 || faceKey >= 12)
        return {};
    return QLatin1String(families[faceKey / 4]) + QLatin1Char('-') +
           QLatin1String(styles[faceKey % 4]) + QStringLiteral(".ttf");
}

} // namespace quorvane
