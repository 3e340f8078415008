#pragma once

#include "pdf/pdf_cmap.h"
#include "pdf/pdf_encoding.h"
#include "pdf/pdf_object.h"
#include "pdf/pdf_standard_fonts.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <utility>

namespace quorvane {

class CffFont;
class PdfFontProgram;
class PdfXref;
class TrueTypeFont;

// What one shown character code becomes.
struct PdfGlyph
{
    double width = 0; // thousandths of a text-space unit
    quint64 code = 0; // one byte for simple fonts; the code's bytes big-endian for Type0
    int glyphId = 0;  // in the outline program; 0 when none was found
    QString text;     // may be empty or hold several characters (ligatures)
    bool operator==(const PdfGlyph &) const = default;
};

// The embedded outline program of a font: TrueType or CFF, or none.
struct PdfEmbeddedProgram
{
    std::shared_ptr<const TrueTypeFont> trueType;
    std::shared_ptr<const CffFont> cff;
    const PdfFontProgram *program() const;
    explicit operator bool() const { return trueType || cff; }
};

// A loaded font; immutable, shared by every text run that uses it.
class PdfFont
{
public:
    virtual ~PdfFont() = default;
    virtual bool isSimple() const = 0;
    virtual QList<PdfGlyph> decodeGlyphs(const QByteArray &bytes) const = 0;
    // The program renderers draw glyph ids with; none when there is nothing.
    virtual const PdfFontProgram *outlineProgram() const = 0;
    const std::optional<PdfToUnicodeMap> &toUnicode() const { return m_toUnicode; }

protected:
    std::optional<PdfToUnicodeMap> m_toUnicode;
};

// Type1, TrueType and MMType1 fonts: one-byte codes.
class PdfSimpleFont : public PdfFont
{
public:
    bool isSimple() const override { return true; }
    QList<PdfGlyph> decodeGlyphs(const QByteArray &bytes) const override;
    const PdfFontProgram *outlineProgram() const override;

    double widthOf(int code) const;
    int glyphIdOf(int code, const std::optional<QByteArray> &name, const QString &text) const;

    const PdfEncoding &encoding() const { return m_encoding; }
    int firstChar() const { return m_firstChar; }
    int lastChar() const { return m_lastChar; }
    const std::optional<QList<double>> &widths() const { return m_widths; }
    double missingWidth() const { return m_missingWidth; }
    const std::optional<PdfStandardFontMetrics> &standardMetrics() const
    {
        return m_standardMetrics;
    }
    const std::shared_ptr<const TrueTypeFont> &substituteFont() const { return m_substitute; }
    const PdfEmbeddedProgram &program() const { return m_program; }

private:
    friend std::shared_ptr<const PdfSimpleFont> loadSimpleFont(const PdfDictionary &, PdfXref &,
                                                               const QString &);

    PdfEncoding m_encoding;
    qint64 m_firstChar = 0;
    qint64 m_lastChar = 0;
    std::optional<QList<double>> m_widths;
    double m_missingWidth = 0;
    std::optional<PdfStandardFontMetrics> m_standardMetrics;
    std::shared_ptr<const TrueTypeFont> m_substitute;
    PdfEmbeddedProgram m_program;
};

// The widths and glyph map of a Type0 font's descendant CID font.
struct PdfCidFontMetrics
{
    double defaultWidth = 1000;
    std::optional<QByteArray> cidToGid; // none: identity
    QHash<qint64, double> widths;
    struct Range
    {
        qint64 first = 0;
        qint64 last = 0;
        double width = 0;
    };
    QList<Range> widthRanges;

    double widthOf(qint64 cid) const;
    int glyphIdOf(qint64 cid) const;
};

// Parses a CID font's W array into single widths and ranges.
void readCidWidths(const PdfObjectPtr &w, PdfXref &xref, PdfCidFontMetrics &metrics);

// Composite fonts with one descendant CID font.
class PdfType0Font : public PdfFont
{
public:
    bool isSimple() const override { return false; }
    QList<PdfGlyph> decodeGlyphs(const QByteArray &bytes) const override;
    const PdfFontProgram *outlineProgram() const override { return m_program.program(); }

    const PdfCMap &cmap() const { return m_cmap; }
    const PdfCidFontMetrics &cidMetrics() const { return m_metrics; }
    const PdfEmbeddedProgram &program() const { return m_program; }

private:
    friend std::shared_ptr<const PdfType0Font> loadType0Font(const PdfDictionary &, PdfXref &);

    PdfCMap m_cmap;
    PdfCidFontMetrics m_metrics;
    PdfEmbeddedProgram m_program;
};

// Raise PdfException kinds for fonts the reader cannot use (Type3, predefined
// CMaps, unknown subtypes, broken Type0 structure).
std::shared_ptr<const PdfFont> loadPdfFont(const PdfDictionary &font, PdfXref &xref);
std::shared_ptr<const PdfSimpleFont> loadSimpleFont(const PdfDictionary &font, PdfXref &xref,
                                                    const QString &baseFontName);
std::shared_ptr<const PdfType0Font> loadType0Font(const PdfDictionary &font, PdfXref &xref);

// The embedded program of a font descriptor: TrueType with glyf outlines first,
// then CFF (bare or inside an OpenType file). PdfException kinds pass to the caller.
PdfEmbeddedProgram loadEmbeddedProgram(const PdfDictionary &fontDescriptor, PdfXref &xref);

// Fonts by the reference they were loaded through; a font that failed stays none.
// One cache serves all pages of a document's extraction.
class PdfFontCache
{
public:
    // The font the resources name, or none when it is missing or cannot be used.
    // Errors other than PdfException kinds pass to the caller.
    std::shared_ptr<const PdfFont> fontForResource(const PdfDictionary &resources,
                                                   const QByteArray &name, PdfXref &xref);
    qsizetype size() const { return m_fonts.size(); }

private:
    QHash<std::pair<qint64, qint64>, std::shared_ptr<const PdfFont>> m_fonts;
};

} // namespace quorvane
