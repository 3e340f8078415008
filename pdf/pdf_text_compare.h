#pragma once

#include "engine/diff_model.h"
#include "engine/line_diff.h"
#include "pdf/pdf_text_extraction.h"

#include <QFuture>
#include <QList>
#include <QSizeF>
#include <QString>
#include <functional>
#include <utility>

namespace quorvane {

// One reading-order line of a page: its items, never empty.
struct PdfTextLine
{
    int pageIndex = 0;
    QList<PdfTextItem> items;
    // The items' texts, a space where the gap between two is one, right-to-left
    // runs in reading order.
    QString text;
};

struct PdfSideLines
{
    QList<PdfTextLine> lines;
    QList<QSizeF> pageSizes;
    int pageCount = 0;
    PdfExtractionStatus status = PdfExtractionStatus::ok;
};

// One run of consecutive changed rows, with the items of its lines.
struct PdfChangeBlock
{
    DiffStatus status = DiffStatus::modified; // modified, removed or added
    QList<PdfTextItem> leftItems;
    QList<PdfTextItem> rightItems;
    QList<bool> leftHighlight; // true: drawn as changed
    QList<bool> rightHighlight;
};

struct PdfCompareResult
{
    QList<PdfChangeBlock> blocks;
    int leftPageCount = 0;
    int rightPageCount = 0;
    int modifiedCount = 0;
    int addedCount = 0;
    int removedCount = 0;
    bool leftGarbled = false;
    bool rightGarbled = false;
    QList<QSizeF> leftPageSizes;
    QList<QSizeF> rightPageSizes;
    QList<DiffRow> rows;
    // The texts were too different to align: their lines are paired by position.
    bool pairedByPosition = false;
    QList<PdfOutlineItem> leftOutline;
    QList<PdfOutlineItem> rightOutline;
};

// Fraction 0..1; called on the worker's thread.
using PdfProgress = std::function<void(double)>;

// Lines in reading order, columns split; headers and footers dropped on request.
QList<PdfTextLine> buildPdfTextLines(const QList<QList<PdfTextItem>> &pages,
                                     const QList<QSizeF> &pageSizes, bool ignoreHeadersFooters);
// False for lines in the top 7 % of their page or reaching into the bottom 7 %.
bool isBodyLine(const PdfTextLine &line, const QList<QSizeF> &pageSizes);
QList<PdfChangeBlock> pdfChangeBlocks(const QList<DiffRow> &rows,
                                      const QList<PdfTextLine> &leftLines,
                                      const QList<PdfTextLine> &rightLines);
// The line diff of two documents' lines. The lines both documents begin and end
// with pair up first and only the rest goes through the line diff: otherwise a
// line repeated next to a removed page (a page number, a running head) may pair
// with the removed copy and leave its neighbour's copy marked instead.
// Runs of only removed or only added lines that could sit elsewhere with the
// same texts are placed over whole pages where they can.
// Documents too different to align are paired by position, which the result says.
LineDiffResult diffPdfLines(const QList<PdfTextLine> &leftLines,
                            const QList<PdfTextLine> &rightLines, const DiffOptions &options);
// Clears the highlight of items whose trimmed text a small diff finds unchanged.
void markUnchangedItems(const QList<PdfTextItem> &leftItems, const QList<PdfTextItem> &rightItems,
                        QList<bool> &leftHighlight, QList<bool> &rightHighlight);

// The comparison itself, on the caller's thread (the bodies of the futures below).
PdfCompareResult comparePdfTextsNow(const PdfExtraction &left, const PdfExtraction &right,
                                    const DiffOptions &options, const PdfProgress &onProgress = {});

using PdfExtractionPair = std::pair<PdfExtraction, PdfExtraction>;

// Background work: progress goes to the future (0..100) and to onProgress.
// Extracts the left file, then the right one (0.1, 0.35); cancelling the future
// ends the extraction before its next page, without a result.
QFuture<PdfExtractionPair> extractBothPdfs(const QString &leftPath, const QString &rightPath,
                                           PdfProgress onProgress = {});
// Groups, diffs and maps both sides (0.65, 0.9).
QFuture<PdfCompareResult> comparePdfTexts(PdfExtraction left, PdfExtraction right,
                                          DiffOptions options, PdfProgress onProgress = {});

} // namespace quorvane
