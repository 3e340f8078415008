/*
 * Turns font dictionaries into objects that decode a string's bytes into glyphs with width, code,
 * glyph id and text. PdfFontCache looks a font up by resource name and has loadPdfFont choose by
 * subtype between simple fonts, with one byte per code, and Type0 fonts, whose CMap splits the
 * bytes and maps codes to CIDs. Loading gathers widths, encoding, embedded program and Unicode map
 * once, and decoding only reads them. An embedded program with bad data leaves the font usable
 * without it, whereas a Type0 font lacking its encoding or descendant raises.
 */
#include "pdf_font.h"

#include "pdf/pdf_cff_font.h"
#include "pdf/pdf_exception.h"
#include "pdf/pdf_fallback_fonts.h"
#include "pdf/pdf_font_encoding.h"
#include "pdf/pdf_glyph_names.h"
#include "pdf/pdf_standard_fonts.h"
#include "pdf/pdf_truetype_font.h"
#include "pdf/pdf_xref.h"

namespace quorvane {

namespace {

qint64 intOr(const PdfObjectPtr &object, qint64 fallback)
{
    const PdfNumber *number = object->asNumber();
    return number ? number->intValue() : fallback;
}

double doubleOr(const PdfObjectPtr &object, double fallback)
{
    const PdfNumber *number = object->asNumber();
    return number ? number->doubleValue() : fallback;
}

QByteArray nameOr(const PdfObjectPtr &object)
{
    const PdfName *name = object->asName();
    return name ? name->name() : QByteArray();
}

// Goes through UCS-4 so that a surrogate pair counts as one character: D835 DC00 gives U+1D400.
// Empty text gives 0.
char32_t firstCodePoint(const QString &text)
{
    const auto points = text.toUcs4();
    return points.isEmpty() ? 0 : points.front();
}

// Folds "not found" and glyph 0 into one value that tests false, so a chain of lookups moves on to
// the next in both cases.
int nonZero(const std::optional<int> &id)
{
    return id.value_or(0);
}

// The Mac OS Roman code of a glyph name, the way into a font's (1,0) subtable.
std::optional<int> macRomanCodeOf(const QByteArray &name)
{
    // Built on first use and then only read. Where a name stands at several codes, the highest one
    // stays, as insert replaces the earlier entry.
    static const QHash<QByteArray, int> codes = [] {
        QHash<QByteArray, int> out;
        const PdfEncoding &mac = pdfBaseEncoding("MacRomanEncoding");
        for (int code = 0; code < 256; ++code) {
            if (const auto &glyph = mac.nameFor(code))
                out.insert(*glyph, code);
        }
        return out;
    }();
    if (const auto it = codes.constFind(name); it != codes.constEnd())
        return it.value();
    return std::nullopt;
}

// The program of a descriptor; bad data leaves the font without one.
PdfEmbeddedProgram programOrNone(const PdfObjectPtr &descriptor, PdfXref &xref)
{
    const PdfDictionary *dictionary = descriptor->asDictionary();
    if (!dictionary)
        return {};
    // Only PdfException is absorbed; other errors pass through to the caller.
    try {
        return loadEmbeddedProgram(*dictionary, xref);
    } catch (const PdfException &) {
        return {};
    }
}

} // namespace

const PdfFontProgram *PdfEmbeddedProgram::program() const
{
    if (trueType)
        return trueType.get();
    return cff.get();
}

// Tries a TrueType program first and reads FontFile3 only when there is none. The result may hold
// neither, and bad data raise a PdfException, which programOrNone turns into an empty program.
PdfEmbeddedProgram loadEmbeddedProgram(const PdfDictionary &fontDescriptor, PdfXref &xref)
{
    PdfEmbeddedProgram result;
    result.trueType = loadTrueTypeProgram(fontDescriptor, xref);
    if (result.trueType)
        return result;
    const PdfObjectPtr file3 = xref.resolve(fontDescriptor.get("FontFile3"));
    const PdfStream *stream = file3->asStream();
    if (!stream)
        return result;
    const QByteArray bytes = xref.decode(*stream).data;
    if (bytes.size() < 4)
        return result;
    // "OTTO" marks an OpenType wrapper, from which only the CFF table is parsed. Bare CFF data
    // instead begin with their major version, 1. Anything else leaves the result empty.
    if (bytes.startsWith("OTTO")) {
        if (const std::optional<PdfByteRange> table = findCffTableRange(bytes))
            result.cff = std::make_shared<const CffFont>(parseCffFont(bytes, *table));
    } else if (bytes.front() == 1) {
        result.cff = std::make_shared<const CffFont>(parseCffFont(bytes));
    }
    return result;
}

// Simple fonts -------------------------------------------------------------------

std::shared_ptr<const PdfSimpleFont> loadSimpleFont(const PdfDictionary &font, PdfXref &xref,
                                                    const QString &baseFontName)
{
    auto result = std::make_shared<PdfSimpleFont>();
    PdfSimpleFont &f = *result;
    f.m_firstChar = intOr(xref.resolve(font.get("FirstChar")), 0);
    f.m_lastChar = intOr(xref.resolve(font.get("LastChar")), 0);
    const PdfObjectPtr widthsObject = xref.resolve(font.get("Widths"));
    if (const PdfArray *widths = widthsObject->asArray()) {
        QList<double> list;
        list.reserve(widths->size());
        // An item that is not a number becomes 0 instead of being skipped, because a width is
        // found by its position.
        for (const PdfObjectPtr &item : widths->items())
            list.append(doubleOr(xref.resolve(item), 0.0));
        f.m_widths = std::move(list);
    }
    qint64 flags = 0;
    std::optional<PdfEncoding> builtIn;
    const PdfObjectPtr descriptor = xref.resolve(font.get("FontDescriptor"));
    if (const PdfDictionary *d = descriptor->asDictionary()) {
        f.m_missingWidth = doubleOr(xref.resolve(d->get("MissingWidth")), 0);
        flags = intOr(xref.resolve(d->get("Flags")), 0);
        // The program must be loaded before the next line, which passes it on to find the font's
        // built-in encoding.
        f.m_program = programOrNone(descriptor, xref);
        builtIn = builtInFontEncoding(*d, xref, f.m_program);
    }
    // Symbol and ZapfDingbats read through their own encoding, not the standard one.
    if (!builtIn)
        builtIn = standardBuiltInEncoding(baseFontName);
    f.m_encoding = buildPdfEncoding(font.get("Encoding"), xref, builtIn ? &*builtIn : nullptr);
    if (!f.m_widths)
        f.m_standardMetrics = standardFontMetrics(baseFontName);
    if (!f.m_program)
        f.m_substitute = substituteFontFor(baseFontName, flags);
    f.m_toUnicode = readToUnicodeMap(font, xref);
    return result;
}

// Widths come first, then the standard metrics, then the missing width. With FirstChar 32,
// LastChar 34 and widths [250 333 408], code 33 has index 1 and gives 333, while code 35 is out of
// range and gives the missing width.
double PdfSimpleFont::widthOf(int code) const
{
    if (m_widths) {
        const qint64 index = qint64(code) - m_firstChar;
        if (code >= m_firstChar && code <= m_lastChar && index < m_widths->size())
            return (*m_widths)[qsizetype(index)];
        return m_missingWidth;
    }
    // The standard metrics go by glyph name, so the code is first translated through the encoding.
    if (m_standardMetrics)
        return m_standardMetrics->widthOf(m_encoding.nameFor(code)).value_or(m_missingWidth);
    return m_missingWidth;
}

// Gives 0 when no glyph is found. The kind of program decides what is looked up: TrueType goes by
// text, then by code, then by Mac code; CFF goes by glyph name; a substitute goes by text.
int PdfSimpleFont::glyphIdOf(int code, const std::optional<QByteArray> &name,
                             const QString &text) const
{
    if (m_program.trueType) {
        const TrueTypeFont &program = *m_program.trueType;
        if (!text.isEmpty()) {
            if (const int id = nonZero(program.glyphIdForCode(firstCodePoint(text))))
                return id;
        }
        // Symbolic fonts map their codes into the private area at 0xF000.
        if (const int id = nonZero(program.glyphIdForCode(code + 0xF000)))
            return id;
        // By now code 0x41, for example, has been tried at 0xF041 and is looked up as plain 0x41.
        if (const int id = nonZero(program.glyphIdForCode(code)))
            return id;
        // A font with only the Macintosh subtable is reached through the Mac OS
        // Roman code of the glyph's name; codes without a name go as they are.
        const std::optional<int> mac = name ? macRomanCodeOf(*name) : std::optional<int>(code);
        return mac ? nonZero(program.glyphIdForMacCode(*mac)) : 0;
    }
    if (m_program.cff)
        return name ? nonZero(m_program.cff->glyphIdForName(*name)) : 0;
    // The file's codes mean nothing to a substitute face, so only the Unicode text can lead to its
    // glyph.
    if (m_substitute && !text.isEmpty())
        return nonZero(m_substitute->glyphIdForCode(firstCodePoint(text)));
    return 0;
}

// Gives one glyph per byte. Text from the ToUnicode map wins, and the glyph name supplies it when
// the map is absent or has none for the code.
QList<PdfGlyph> PdfSimpleFont::decodeGlyphs(const QByteArray &bytes) const
{
    QList<PdfGlyph> glyphs;
    glyphs.reserve(bytes.size());
    for (const char byte : bytes) {
        // char may be signed; without the cast byte 0xE9 could become -23 and miss the width
        // range.
        const int code = quint8(byte);
        const std::optional<QByteArray> &name = m_encoding.nameFor(code);
        QString text = m_toUnicode ? m_toUnicode->textFor(quint64(code)) : QString();
        if (text.isEmpty() && name)
            text = glyphNameToUnicode(*name);
        // Must come before the append, which moves text away.
        const int glyphId = glyphIdOf(code, name, text);
        glyphs.append({widthOf(code), quint64(code), glyphId, std::move(text)});
    }
    return glyphs;
}

// Follows the same preference as glyphIdOf, since a glyph id is valid only in the program it was
// looked up in. The pointer is owned by this font and must not outlive it.
const PdfFontProgram *PdfSimpleFont::outlineProgram() const
{
    if (const PdfFontProgram *program = m_program.program())
        return program;
    return m_substitute.get();
}

// Type0 fonts --------------------------------------------------------------------

void readCidWidths(const PdfObjectPtr &w, PdfXref &xref, PdfCidFontMetrics &metrics)
{
    const PdfObjectPtr object = xref.resolve(w);
    const PdfArray *array = object->asArray();
    if (!array)
        return;
    const qsizetype n = array->size();
    qsizetype i = 0;
    // The array mixes two forms: a start CID with a list of widths, and a first and last CID with
    // one width. [10 [500 600] 20 25 700] gives CID 10 width 500, CID 11 width 600 and CIDs 20 to
    // 25 width 700, with i going 0, 2, 5.
    while (i < n) {
        const PdfObjectPtr first = xref.resolve(array->at(i));
        const PdfNumber *start = first->asNumber();
        if (!start) {
            ++i;
            continue;
        }
        if (i + 1 >= n)
            return;
        const PdfObjectPtr next = xref.resolve(array->at(i + 1));
        if (const PdfArray *list = next->asArray()) {
            const qint64 c = start->intValue();
            for (qsizetype k = 0; k < list->size(); ++k) {
                const PdfObjectPtr width = xref.resolve(list->at(k));
                // A list item that is not a number is skipped but still counts in k, so the widths
                // after it keep their CIDs.
                if (const PdfNumber *number = width->asNumber())
                    metrics.widths.insert(c + k, number->doubleValue());
            }
            i += 2;
        } else if (const PdfNumber *last = next->asNumber(); last && i + 2 < n) {
            const PdfObjectPtr width = xref.resolve(array->at(i + 2));
            if (const PdfNumber *number = width->asNumber())
                metrics.widthRanges.append(
                    {start->intValue(), last->intValue(), number->doubleValue()});
            i += 3;
        } else {
            // Neither form fits, so only the start is passed over and the next item may begin a
            // new entry.
            ++i;
        }
    }
}

// A width listed for the single CID wins over ranges, and among overlapping ranges the first in
// file order wins.
double PdfCidFontMetrics::widthOf(qint64 cid) const
{
    if (auto it = widths.constFind(cid); it != widths.constEnd())
        return it.value();
    for (const Range &range : widthRanges) {
        if (range.first <= cid && cid <= range.last)
            return range.width;
    }
    return defaultWidth;
}

// Without a map the CID is itself the glyph id. A map holds two bytes per CID, high byte first:
// CID 3 reads bytes 6 and 7, and 01 2C gives glyph 300. A CID whose pair is not wholly inside the
// map gives 0.
int PdfCidFontMetrics::glyphIdOf(qint64 cid) const
{
    if (!cidToGid)
        return int(cid);
    if (cid < 0 || 2 * cid + 1 >= cidToGid->size())
        return 0;
    const auto *bytes = reinterpret_cast<const unsigned char *>(cidToGid->constData());
    return (bytes[2 * cid] << 8) | bytes[2 * cid + 1];
}

// Encoding and descendant are required and raise when missing or of the wrong type, while a broken
// embedded program is tolerated. Only the first descendant is used.
std::shared_ptr<const PdfType0Font> loadType0Font(const PdfDictionary &font, PdfXref &xref)
{
    auto result = std::make_shared<PdfType0Font>();
    PdfType0Font &f = *result;
    const PdfObjectPtr encoding = xref.resolve(font.get("Encoding"));
    if (const PdfName *name = encoding->asName()) {
        // Both identity names get the same CMap, so vertical text is split and mapped just like
        // horizontal text.
        if (name->name() != "Identity-H" && name->name() != "Identity-V")
            throw PdfUnsupportedFontException(QStringLiteral("Predefined CMap /") + name->text() +
                                              QStringLiteral(" is not supported."));
        f.m_cmap = PdfCMap::identity();
    } else if (const PdfStream *stream = encoding->asStream()) {
        f.m_cmap = PdfCMap::fromStream(xref.decode(*stream).data);
    } else {
        throw PdfFormatException(QStringLiteral("Type0 font missing /Encoding."));
    }
    const PdfObjectPtr descendants = xref.resolve(font.get("DescendantFonts"));
    const PdfArray *array = descendants->asArray();
    if (!array || array->size() == 0)
        throw PdfFormatException(QStringLiteral("Type0 font missing /DescendantFonts."));
    const PdfObjectPtr descendantObject = xref.resolve(array->at(0));
    const PdfDictionary *descendant = descendantObject->asDictionary();
    if (!descendant)
        throw PdfFormatException(QStringLiteral("Type0 descendant font is not a dictionary."));
    f.m_program = programOrNone(xref.resolve(descendant->get("FontDescriptor")), xref);
    f.m_metrics.defaultWidth = doubleOr(xref.resolve(descendant->get("DW")), 1000);
    readCidWidths(descendant->get("W"), xref, f.m_metrics);
    const PdfObjectPtr map = xref.resolve(descendant->get("CIDToGIDMap"));
    // A name such as /Identity is no stream and leaves the map unset, so CIDs serve directly as
    // glyph ids.
    if (const PdfStream *stream = map->asStream())
        f.m_metrics.cidToGid = xref.decode(*stream).data;
    // Read from the Type0 dictionary itself, not from the descendant that supplies the widths and
    // the program.
    f.m_toUnicode = readToUnicodeMap(font, xref);
    return result;
}

QList<PdfGlyph> PdfType0Font::decodeGlyphs(const QByteArray &bytes) const
{
    QList<PdfGlyph> glyphs;
    // The code leads to the text and the CID to width and glyph; the two may differ under an
    // embedded CMap.
    for (const auto &[length, code] : m_cmap.splitCodes(bytes)) {
        (void)length;
        const qint64 cid = m_cmap.cidFor(code);
        int glyphId = 0;
        // A CID-keyed CFF program finds glyphs by CID itself, so the CIDToGIDMap is not consulted.
        // The range test keeps the narrowing to int from changing the CID.
        if (m_program.cff && m_program.cff->isCidKeyed())
            glyphId =
                cid >= 0 && cid <= INT_MAX ? nonZero(m_program.cff->glyphIdForCid(int(cid))) : 0;
        else
            glyphId = m_metrics.glyphIdOf(cid);
        glyphs.append({m_metrics.widthOf(cid), code, glyphId,
                       m_toUnicode ? m_toUnicode->textFor(code) : QString()});
    }
    return glyphs;
}

// Loading by subtype and the cache ----------------------------------------------

std::shared_ptr<const PdfFont> loadPdfFont(const PdfDictionary &font, PdfXref &xref)
{
    // A missing or non-name Subtype becomes an empty name and ends in the last throw.
    const QByteArray subtype = nameOr(xref.resolve(font.get("Subtype")));
    const QString baseFont = QString::fromLatin1(nameOr(xref.resolve(font.get("BaseFont"))));
    if (subtype == "Type0")
        return loadType0Font(font, xref);
    if (subtype == "Type1" || subtype == "TrueType" || subtype == "MMType1")
        return loadSimpleFont(font, xref, baseFont);
    if (subtype == "Type3")
        throw PdfUnsupportedFontException(
            QStringLiteral("Type3 fonts are not supported for text extraction."));
    throw PdfUnsupportedFontException(QStringLiteral("Unsupported font subtype: /") +
                                      QString::fromLatin1(subtype));
}

// Gives a null pointer when the resource is missing, is no dictionary or cannot be loaded. The key
// holds only object number and generation, so one cache must serve a single document.
std::shared_ptr<const PdfFont> PdfFontCache::fontForResource(const PdfDictionary &resources,
                                                             const QByteArray &name, PdfXref &xref)
{
    const PdfObjectPtr fonts = xref.resolve(resources.get("Font"));
    const PdfDictionary *fontDictionary = fonts->asDictionary();
    if (!fontDictionary)
        return nullptr;
    const PdfObjectPtr entry = fontDictionary->get(name);
    // Tested on the unresolved entry, since its object number is what identifies a shared font. A
    // font written directly in the resources has no key and is loaded anew on each call.
    const PdfReference *reference = entry ? entry->asReference() : nullptr;
    std::pair<qint64, qint64> key;
    if (reference) {
        key = {reference->objectNumber(), reference->generation()};
        if (auto it = m_fonts.constFind(key); it != m_fonts.constEnd())
            return it.value();
    }
    std::shared_ptr<const PdfFont> font;
    const PdfObjectPtr resolved = xref.resolve(entry);
    if (const PdfDictionary *dictionary = resolved->asDictionary()) {
        try {
            font = loadPdfFont(*dictionary, xref);
        } catch (const PdfException &) {
            font = nullptr;
        }
    }
    // A failed load is stored as null too, and the lookup above counts that as a hit, so a broken
    // font is not parsed again for each use.
    if (reference)
        m_fonts.insert(key, font);
    return font;
}

} // namespace quorvane
