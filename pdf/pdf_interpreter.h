#pragma once

#include "pdf/pdf_display_list.h"
#include "pdf/pdf_exception.h"
#include "pdf/pdf_object.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QVector>
#include <memory>
#include <vector>

namespace quorvane {

class PdfColorSpace;
class PdfFont;
class PdfFontCache;
class PdfLexer;
class PdfXref;
struct PdfPage;

// One operand of a content operator. Integers are read as doubles.
struct PdfOperand
{
    enum class Kind { number, name, string, array, dictionary, boolean, null };
    Kind kind = Kind::null;
    double number = 0;
    bool boolean = false;
    QByteArray bytes;                 // a name's text or a string's bytes
    std::vector<PdfOperand> elements; // array elements, or dictionary values
    std::vector<QByteArray> keys;     // dictionary keys, one per value

    const PdfOperand *value(const QByteArray &key) const;
};

struct PdfGraphicsState
{
    PdfMatrix ctm;
    std::shared_ptr<const PdfFont> font;
    QString fontName;
    double fontSize = 0;
    double charSpacing = 0;
    double wordSpacing = 0;
    double horizontalScale = 1;
    double leading = 0;
    double rise = 0;
    int renderMode = 0;
    double lineWidth = 1;
    PdfDeviceColor fillColor;
    PdfDeviceColor strokeColor;
    // Set by cs/CS; none: the operands are read by their count.
    std::shared_ptr<const PdfColorSpace> fillSpace;
    std::shared_ptr<const PdfColorSpace> strokeSpace;
    double fillAlpha = 1;
    double strokeAlpha = 1;
};

// Operators run and glyphs placed on one page, forms included. A form that
// draws itself several times per level would otherwise run exponentially often.
inline constexpr qint64 kPdfPageWorkBudget = 20'000'000;
// Work charged for each form drawn, beyond its operators: setting a form up costs
// far more than one operator, and forms that draw each other multiply.
inline constexpr qint64 kPdfFormWork = 256;
// Bytes one page's display list, glyph outlines and decoded forms may take. Real
// pages stay below a few megabytes.
inline constexpr qint64 kPdfPageMemoryBound = qint64(256) << 20;

// The page ran past its work budget; fails the page like bad data.
class PdfWorkBudgetException : public PdfException
{
public:
    PdfWorkBudgetException()
        : PdfException("PdfWorkBudgetException", PdfErrorKind::format,
                       QStringLiteral("The page needs more work than its budget allows."))
    {
    }
};

// The page needs more memory than its bound; fails the page like bad data.
class PdfPageMemoryException : public PdfException
{
public:
    PdfPageMemoryException()
        : PdfException("PdfPageMemoryException", PdfErrorKind::format,
                       QStringLiteral("The page needs more memory than its bound allows."))
    {
    }
};

// Runs one page's content (and the forms it draws) into a display list. The
// same interpreter serves extraction and rendering; render mode also fills the
// glyph outline caches.
class PdfPageInterpreter
{
public:
    struct Shared
    {
        std::shared_ptr<PdfFontCache> fontCache;
        QHash<const PdfFont *, int> fontIndex;
        // Keeps every indexed font alive, so that no other font takes its address.
        QList<std::shared_ptr<const PdfFont>> indexedFonts;
        QList<PdfGlyphCache> glyphCaches;
        bool renderMode = false;
        qint64 workLeft = kPdfPageWorkBudget;
        qint64 memoryLeft = kPdfPageMemoryBound;
        // Colour spaces read, by the resources (none for device names) and the
        // name; the value keeps the resources alive, so that no other takes
        // their address.
        QHash<std::pair<const PdfDictionary *, QByteArray>,
              std::pair<std::shared_ptr<const PdfDictionary>, std::shared_ptr<const PdfColorSpace>>>
            colorSpaces;
        // Decoded form contents: a form drawn many times is decoded once.
        QHash<const PdfStream *, QByteArray> formContents;
    };

    explicit PdfPageInterpreter(std::shared_ptr<PdfXref> xref,
                                std::shared_ptr<PdfFontCache> fontCache = nullptr,
                                bool renderMode = false, qint64 workBudget = kPdfPageWorkBudget);

    // Raises what the layers below raise, PdfWorkBudgetException and
    // PdfPageMemoryException.
    PdfDisplayList interpretPage(const PdfPage &page, int pageIndex);

    // The colour space kind of an image, with the RGB palette of indexed ones.
    std::pair<PdfImageColorSpace, std::optional<QByteArray>>
    imageColorSpace(const PdfObjectPtr &object, int depth = 0);

private:
    PdfPageInterpreter(std::shared_ptr<PdfXref> xref, std::shared_ptr<Shared> shared, int depth);

    void runContent(const QByteArray &content, std::shared_ptr<const PdfDictionary> resources);
    void dispatchOperator(const QByteArray &op, const QVector<PdfOperand> &operands);
    PdfOperand readOperand(PdfLexer &lexer, const struct PdfToken &token, int depth);
    PdfOperand readArray(PdfLexer &lexer, int depth);
    PdfOperand readDictionary(PdfLexer &lexer, int depth);

    void spendWork(qint64 units);
    void spendMemory(qint64 bytes);
    void appendItem(PdfDisplayItem item, qint64 bytes);
    void moveTo(double x, double y);
    void lineTo(double x, double y);
    void curveTo(double x1, double y1, double x2, double y2, double x3, double y3);
    void rectangle(double x, double y, double w, double h);
    void closeSubpath();
    void startIfNeeded();
    void paint(bool fill, bool stroke, bool evenOdd);
    void applyExtGState(const QByteArray &name);
    std::shared_ptr<const PdfColorSpace> colorSpaceNamed(const QByteArray &name);
    void setColor(bool stroke, const QVector<PdfOperand> &operands);
    void showString(const QByteArray &bytes, PdfGlyphRun &glyphs);
    void emitRun(PdfGlyphRun glyphs);
    void moveTextLine(double tx, double ty);
    int glyphCacheFor(const std::shared_ptr<const PdfFont> &font);
    void drawXObject(const QByteArray &name);
    void drawForm(const PdfStream &stream);
    void drawImageXObject(const PdfStream &stream);
    void readInlineImage(PdfLexer &lexer);
    void closeOpenClips();

    std::shared_ptr<PdfXref> m_xref;
    std::shared_ptr<Shared> m_shared;
    int m_depth = 0;
    PdfGraphicsState m_state;
    QVector<PdfGraphicsState> m_stateStack;
    QList<int> m_clipDepthStack;
    int m_openClips = 0;
    QVector<PdfDisplayItem> m_items;
    // Where items go: this interpreter's list, or the page's for a form.
    QVector<PdfDisplayItem> *m_out = &m_items;
    PdfMatrix m_textMatrix;
    PdfMatrix m_textLineMatrix;
    // Text space from the last glyph placed to the next one, beyond its advance.
    double m_glyphGap = 0;
    PdfPath m_path;
    bool m_pathStarted = false;
    double m_currentX = 0, m_currentY = 0, m_subpathX = 0, m_subpathY = 0;
    bool m_clipPending = false;
    bool m_clipEvenOdd = false;
    std::shared_ptr<const PdfDictionary> m_resources;
};

// Forms nest at most this deep below the page.
inline constexpr int kPdfMaxFormDepth = 12;

} // namespace quorvane
