/*
 * Turns a PDF's bytes into trimmed text items with one box per character, page by page, plus page
 * sizes, outline and a verdict on whether the text is readable. Each page is interpreted into a
 * display list, and each text run in it passes through accent composition, trimming and measuring
 * before it becomes an item. Faults are graded: an unreadable path throws, a document that will
 * not open gives a default result, and a broken page is recorded while the rest go on. The garbled
 * check runs last because it samples the collected items.
 */
#include "pdf/pdf_text_extraction.h"

#include "engine/quorvane_error.h"
#include "pdf/pdf_document.h"
#include "pdf/pdf_exception.h"
#include "pdf/pdf_fallback_fonts.h"
#include "pdf/pdf_font.h"
#include "pdf/pdf_interpreter.h"

#include <QFile>
#include <cmath>
#include <cstdio>
#include <new>

namespace quorvane {

namespace {

// Wider than QChar::isSpace: U+FEFF counts too, so a stray byte order mark at either end of a run
// is trimmed.
bool isTrimmedSpace(char16_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

constexpr int kGarbledSampleSize = 400;

// The combining form of a spacing accent, or 0.
char16_t combiningAccent(const QString &text)
{
    if (text.size() != 1)
        return 0;
    // ASCII ^ and ~ are absent and stay ordinary characters, whereas the ASCII backtick is taken
    // as a grave accent.
    switch (text[0].unicode()) {
    case 0x0060:
        return 0x0300;
    case 0x00B4:
        return 0x0301;
    case 0x02C6:
        return 0x0302;
    case 0x02DC:
        return 0x0303;
    case 0x00AF:
        return 0x0304;
    case 0x02D8:
        return 0x0306;
    case 0x02D9:
        return 0x0307;
    case 0x00A8:
        return 0x0308;
    case 0x02DA:
        return 0x030A;
    case 0x02DD:
        return 0x030B;
    case 0x02C7:
        return 0x030C;
    case 0x00B8:
        return 0x0327;
    case 0x02DB:
        return 0x0328;
    default:
        return 0;
    }
}

struct PlacedText
{
    QString text;
    PdfTextBox box;
};

// Whether the accent sits over (or under) the letter: they share most of the
// accent's width.
bool accentSitsOn(const PdfTextBox &accent, const PdfTextBox &letter)
{
    // Negative when the two lie apart. An accent at 10..14 and a letter at 11..18 share 3, more
    // than half of 4, so they match. Only horizontal extents count, and an accent of zero width
    // never matches.
    const double overlap =
        std::min(accent.right, letter.right) - std::max(accent.left, letter.left);
    return overlap > 0.5 * (accent.right - accent.left);
}

// TeX and other producers build accented letters from a spacing accent drawn
// over the letter; a reader sees one letter, so the two become one.
void composeAccents(QList<PlacedText> &glyphs)
{
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        const char16_t mark = combiningAccent(glyphs[i].text);
        if (!mark)
            continue;
        // The following glyph is tried first, then the preceding one, so either drawing order
        // works.
        for (const qsizetype letter : {i + 1, i - 1}) {
            if (letter < 0 || letter >= glyphs.size() || glyphs[letter].text.isEmpty() ||
                glyphs[letter].text.back().isSpace() || combiningAccent(glyphs[letter].text) ||
                !accentSitsOn(glyphs[i].box, glyphs[letter].box))
                continue;
            // The mark must follow its base letter for NFC to merge them: e + U+0301 becomes one
            // character. Pairs with no precomposed form stay two characters. The letter keeps its
            // own box.
            glyphs[letter].text =
                (glyphs[letter].text + QChar(mark)).normalized(QString::NormalizationForm_C);
            glyphs.removeAt(i);
            // Removal shifts later glyphs down by one; stepping back keeps the loop from skipping
            // one. The break is needed too, as the candidate indices are now stale.
            --i;
            break;
        }
    }
}

} // namespace

std::optional<PdfTextItem> textItemFromRun(const PdfTextRun &run, int pageIndex, double pageHeight)
{
    QList<PlacedText> glyphs;
    for (qsizetype i = 0; i < run.glyphs.size(); ++i) {
        const QStringView glyphText = run.glyphs.text(i);
        if (glyphText.isEmpty())
            continue;
        const PdfRect b = run.glyphs.bounds(i);
        // PDF y grows upwards, item boxes grow downwards: on a page 800 high, y 700..712 becomes
        // top 88, bottom 100.
        glyphs.append({glyphText.toString(), {b.x0, pageHeight - b.y1, b.x1, pageHeight - b.y0}});
    }
    composeAccents(glyphs);
    QString text;
    QVector<PdfTextBox> boxes;
    for (const PlacedText &glyph : std::as_const(glyphs)) {
        text += glyph.text;
        // One box per UTF-16 unit, so a ligature glyph mapped to "fi" adds its box twice. Text and
        // boxes must stay the same length, because the trim below cuts both with the same indices.
        for (qsizetype i = 0; i < glyph.text.size(); ++i)
            boxes.append(glyph.box);
    }
    int start = 0;
    int end = text.size();
    while (start < end && isTrimmedSpace(text[start].unicode()))
        ++start;
    while (end > start && isTrimmedSpace(text[end - 1].unicode()))
        --end;
    // Covers empty and all-blank runs. Past this point there is at least one glyph and one box,
    // which matrix(0) and first() rely on.
    if (start == end)
        return std::nullopt;
    PdfTextItem item;
    item.pageIndex = pageIndex;
    // The direction of the first glyph's baseline on the displayed page (y down).
    const PdfMatrix m = run.glyphs.matrix(0);
    const double dx = m.a, dy = -m.b;
    item.emSize = std::hypot(dx, dy);
    item.spaceWidth = run.spaceEms * item.emSize;
    if (item.emSize > 0) {
        const double turns = std::atan2(dy, dx) / (M_PI / 2);
        // Rounds to the nearest quarter turn and wraps into 0..3, clockwise on the page. Text
        // running upwards gives -1, then (-1 + 4) % 4 = 3; -2 and 2 both end as 2.
        item.quarterTurns = int(std::lround(turns) % 4 + 4) % 4;
    }
    item.text = text.mid(start, end - start);
    item.charBoxes = boxes.mid(start, end - start);
    item.bounds = item.charBoxes.first();
    for (const PdfTextBox &box : std::as_const(item.charBoxes)) {
        item.bounds.left = std::min(item.bounds.left, box.left);
        item.bounds.top = std::min(item.bounds.top, box.top);
        item.bounds.right = std::max(item.bounds.right, box.right);
        item.bounds.bottom = std::max(item.bounds.bottom, box.bottom);
    }
    return item;
}

// The share of control and private-use characters among the first non-blank ones, in page order.
// Text beyond the sample has no influence, and a document without text scores 0.
double pdfGarbledRatio(const QList<QList<PdfTextItem>> &pages)
{
    int examined = 0;
    int bad = 0;
    for (const QList<PdfTextItem> &items : pages) {
        for (const PdfTextItem &item : items) {
            for (const QChar ch : item.text) {
                const char16_t c = ch.unicode();
                if (c == 0x09 || c == 0x0A || c == 0x0D || c == 0x20)
                    continue;
                ++examined;
                if (c <= 0x1F || (c >= 0xE000 && c <= 0xF8FF))
                    ++bad;
                if (examined == kGarbledSampleSize)
                    return double(bad) / examined;
            }
        }
    }
    return examined == 0 ? 0.0 : double(bad) / examined;
}

PdfExtraction NativePdfExtractionStrategy::extract(const QString &path,
                                                   const PdfCancelCheck &cancelled) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw QuorvaneError(QStringLiteral("PdfReadError"), QStringLiteral("unreadable"),
                            QStringLiteral("Cannot read \"%1\": %2").arg(path, file.errorString()));
    return extractBytes(file.readAll(), cancelled);
}

PdfExtraction NativePdfExtractionStrategy::extractBytes(const QByteArray &bytes,
                                                        const PdfCancelCheck &cancelled) const
{
    // Optional so that the document can be built inside the try block and still be used after it.
    std::optional<PdfDocument> document;
    try {
        document.emplace(PdfDocument::open(bytes));
    } catch (const PdfException &error) {
        std::fprintf(stderr, "NativePdfExtractionStrategy: failed to open PDF: %s\n",
                     qPrintable(error.message()));
        return {};
    } catch (const PdfDataError &error) {
        // A broken object stream read while opening is bad data as well.
        std::fprintf(stderr, "NativePdfExtractionStrategy: failed to open PDF: %s\n",
                     qPrintable(error.message()));
        return {};
    }
    PdfExtraction out;
    out.outline = readPdfOutline(*document);
    loadFallbackFonts();
    // Shared by the interpreters of all pages, each of which lives for one page only.
    const auto fontCache = std::make_shared<PdfFontCache>();
    const QList<PdfPage> &pages = document->pages();
    for (int i = 0; i < pages.size(); ++i) {
        // Sits outside the page's try block, so the handlers there cannot turn a cancellation into
        // a failed page.
        if (cancelled && cancelled())
            throw PdfExtractionCancelled();
        const PdfPage &page = pages[i];
        QList<PdfTextItem> items;
        // Stands in when interpretation fails before the display list supplies its own size; abs
        // allows for corners given in either order.
        QSizeF size(std::abs(page.mediaBox.x1 - page.mediaBox.x0),
                    std::abs(page.mediaBox.y1 - page.mediaBox.y0));
        try {
            PdfPageInterpreter interpreter(document->xref(), fontCache);
            const PdfDisplayList list = interpreter.interpretPage(page, i);
            size = QSizeF(list.width, list.height);
            for (const PdfDisplayItem &displayItem : list.items) {
                if (const auto *run = std::get_if<PdfTextRun>(&displayItem)) {
                    if (auto item = textItemFromRun(*run, i, list.height))
                        items.append(std::move(*item));
                }
            }
        } catch (const std::bad_alloc &) {
            // Must precede the std::exception handler, which would also match it: running out of
            // memory ends the whole extraction instead of failing one page.
            throw;
        } catch (const std::exception &) {
            // Any fault of the reader on this page (bad data, a font program cut
            // short, a broken object stream, the work budget) fails only the page.
            items.clear();
            out.failedPages.append(i);
        }
        // Failed pages are appended too, without items, so an index into pages or pageSizes
        // remains the page number.
        out.pages.append(std::move(items));
        out.pageSizes.append(size);
    }
    out.pageCount = int(pages.size());
    // The limit itself still passes: 20 bad characters in 400 are ok, 21 are garbled. Short texts
    // tip sooner, as 1 in 10 is already 0.1.
    out.status = pdfGarbledRatio(out.pages) > 0.05 ? PdfExtractionStatus::garbledText
                                                   : PdfExtractionStatus::ok;
    return out;
}

} // namespace quorvane
