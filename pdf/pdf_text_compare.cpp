#include "pdf/pdf_text_compare.h"

#include "engine/line_diff.h"
#include "engine/line_diff_job.h"

#include <QException>
#include <QFutureInterface>
#include <QThreadPool>
#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>

namespace quorvane {

namespace {

constexpr double kSameLineTop = 10; // tops further apart start a new line
constexpr double kSameLineGap = 25; // a gap wider than this starts a new line
constexpr double kMinimumColumnGap = 15;
constexpr int kMinimumColumnLines = 3;
constexpr double kHeaderFooterBand = 0.07;

// Carries a worker's exception, as thrown, to whoever reads the future.
class PdfWorkerError : public QException
{
public:
    explicit PdfWorkerError(std::exception_ptr error)
        : m_error(std::move(error))
    {
    }
    void raise() const override { std::rethrow_exception(m_error); }
    PdfWorkerError *clone() const override { return new PdfWorkerError(*this); }

private:
    std::exception_ptr m_error;
};

template <typename T, typename Work> QFuture<T> runWithProgress(Work work, PdfProgress onProgress)
{
    auto promise = std::make_shared<QFutureInterface<T>>();
    promise->setProgressRange(0, 100);
    promise->reportStarted();
    QFuture<T> future = promise->future();
    QThreadPool::globalInstance()->start([promise, work = std::move(work), onProgress]() mutable {
        const PdfProgress report = [&](double fraction) {
            promise->setProgressValue(int(std::lround(fraction * 100)));
            if (onProgress)
                onProgress(fraction);
        };
        try {
            promise->reportResult(work(report));
        } catch (...) {
            promise->reportException(PdfWorkerError(std::current_exception()));
        }
        promise->reportFinished();
    });
    return future;
}

QList<bool> allTrue(int count)
{
    QList<bool> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i)
        out.append(true);
    return out;
}

QString trimmed(const QString &text)
{
    return text.trimmed();
}

} // namespace

QList<PdfTextLine> buildPdfTextLines(const QList<QList<PdfTextItem>> &pages,
                                     const QList<QSizeF> &pageSizes, bool ignoreHeadersFooters)
{
    QList<PdfTextLine> out;
    for (int i = 0; i < pages.size(); ++i) {
        if (pages[i].isEmpty())
            continue;
        const double width = i < pageSizes.size() ? pageSizes[i].width() : 595;
        QList<PdfTextItem> items = pages[i];
        std::stable_sort(items.begin(), items.end(),
                         [](const PdfTextItem &a, const PdfTextItem &b) {
                             if (a.bounds.top != b.bounds.top)
                                 return a.bounds.top < b.bounds.top;
                             return a.bounds.left < b.bounds.left;
                         });
        QList<PdfTextLine> lines;
        double rightmost = 0;
        for (const PdfTextItem &item : std::as_const(items)) {
            const bool newLine =
                lines.isEmpty() ||
                item.bounds.top > lines.last().items.first().bounds.top + kSameLineTop ||
                item.bounds.left > rightmost + kSameLineGap;
            if (newLine) {
                lines.append(PdfTextLine{i, {item}, item.text});
                rightmost = std::max(0.0, item.bounds.right);
            } else {
                PdfTextLine &line = lines.last();
                line.items.append(item);
                line.text += QLatin1Char(' ') + item.text;
                rightmost = std::max(rightmost, item.bounds.right);
            }
        }

        // Columns: the widest gap between line starts in the middle of the page.
        QList<double> starts;
        for (const PdfTextLine &line : std::as_const(lines))
            starts.append(line.items.first().bounds.left);
        std::sort(starts.begin(), starts.end());
        starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
        double bestGap = 0;
        double split = 0;
        for (int k = 1; k < starts.size(); ++k) {
            const double gap = starts[k] - starts[k - 1];
            if (gap > bestGap && starts[k] > 0.3 * width && starts[k] < 0.75 * width) {
                split = (starts[k - 1] + starts[k]) / 2;
                bestGap = gap;
            }
        }
        if (split > 0 && bestGap >= kMinimumColumnGap) {
            QList<PdfTextLine> left, right;
            for (const PdfTextLine &line : std::as_const(lines))
                (line.items.first().bounds.left < split ? left : right).append(line);
            auto byTop = [](const PdfTextLine &a, const PdfTextLine &b) {
                return a.items.first().bounds.top < b.items.first().bounds.top;
            };
            std::stable_sort(left.begin(), left.end(), byTop);
            std::stable_sort(right.begin(), right.end(), byTop);
            if (left.size() >= kMinimumColumnLines && right.size() >= kMinimumColumnLines)
                lines = left + right;
        }
        out += lines;
    }
    if (ignoreHeadersFooters) {
        QList<PdfTextLine> body;
        for (const PdfTextLine &line : std::as_const(out)) {
            if (isBodyLine(line, pageSizes))
                body.append(line);
        }
        return body;
    }
    return out;
}

bool isBodyLine(const PdfTextLine &line, const QList<QSizeF> &pageSizes)
{
    const double height = line.pageIndex >= 0 && line.pageIndex < pageSizes.size()
                              ? pageSizes[line.pageIndex].height()
                              : 842;
    double bottom = 0;
    for (const PdfTextItem &item : line.items)
        bottom = std::max(bottom, item.bounds.bottom);
    return line.items.first().bounds.top >= kHeaderFooterBand * height &&
           bottom <= (1 - kHeaderFooterBand) * height;
}

void markUnchangedItems(const QList<PdfTextItem> &leftItems, const QList<PdfTextItem> &rightItems,
                        QList<bool> &leftHighlight, QList<bool> &rightHighlight)
{
    QStringList left, right;
    for (const PdfTextItem &item : leftItems)
        left.append(trimmed(item.text));
    for (const PdfTextItem &item : rightItems)
        right.append(trimmed(item.text));
    for (const DiffRow &row : computeLineDiff(left, right)) {
        if (row.status != DiffStatus::same)
            continue;
        if (row.leftLine && *row.leftLine >= 1 && *row.leftLine <= leftHighlight.size())
            leftHighlight[*row.leftLine - 1] = false;
        if (row.rightLine && *row.rightLine >= 1 && *row.rightLine <= rightHighlight.size())
            rightHighlight[*row.rightLine - 1] = false;
    }
}

QList<PdfChangeBlock> pdfChangeBlocks(const QList<DiffRow> &rows,
                                      const QList<PdfTextLine> &leftLines,
                                      const QList<PdfTextLine> &rightLines)
{
    QList<PdfChangeBlock> blocks;
    auto finish = [&](PdfChangeBlock &block) {
        block.status = !block.leftItems.isEmpty() && !block.rightItems.isEmpty()
                           ? DiffStatus::modified
                       : !block.leftItems.isEmpty() ? DiffStatus::removed
                                                    : DiffStatus::added;
        block.leftHighlight = allTrue(block.leftItems.size());
        block.rightHighlight = allTrue(block.rightItems.size());
        if (block.status == DiffStatus::modified)
            markUnchangedItems(block.leftItems, block.rightItems, block.leftHighlight,
                               block.rightHighlight);
        blocks.append(std::move(block));
    };
    std::optional<PdfChangeBlock> open;
    for (const DiffRow &row : rows) {
        if (row.status == DiffStatus::same) {
            if (open) {
                finish(*open);
                open.reset();
            }
            continue;
        }
        if (!open)
            open.emplace();
        if (row.leftLine && *row.leftLine >= 1 && *row.leftLine <= leftLines.size())
            open->leftItems += leftLines[*row.leftLine - 1].items;
        if (row.rightLine && *row.rightLine >= 1 && *row.rightLine <= rightLines.size())
            open->rightItems += rightLines[*row.rightLine - 1].items;
    }
    if (open)
        finish(*open);
    return blocks;
}

PdfCompareResult comparePdfTextsNow(const PdfExtraction &left, const PdfExtraction &right,
                                    const DiffOptions &options, const PdfProgress &onProgress)
{
    auto sideOf = [&](const PdfExtraction &extraction) {
        PdfSideLines side;
        side.lines =
            buildPdfTextLines(extraction.pages, extraction.pageSizes, options.ignoreHeadersFooters);
        side.pageSizes = extraction.pageSizes;
        side.pageCount = extraction.pageCount;
        side.status = extraction.status;
        return side;
    };
    const PdfSideLines leftSide = sideOf(left);
    const PdfSideLines rightSide = sideOf(right);
    LineDiffJob job;
    job.options = options;
    for (const PdfTextLine &line : leftSide.lines)
        job.leftLines.append(line.text);
    for (const PdfTextLine &line : rightSide.lines)
        job.rightLines.append(line.text);
    if (onProgress)
        onProgress(0.65);
    PdfCompareResult out;
    out.rows = computeLineDiffJob(job);
    if (onProgress)
        onProgress(0.9);
    out.blocks = pdfChangeBlocks(out.rows, leftSide.lines, rightSide.lines);
    for (const PdfChangeBlock &block : std::as_const(out.blocks)) {
        if (block.status == DiffStatus::modified)
            ++out.modifiedCount;
        else if (block.status == DiffStatus::added)
            ++out.addedCount;
        else
            ++out.removedCount;
    }
    out.leftPageCount = left.pageCount;
    out.rightPageCount = right.pageCount;
    out.leftGarbled = left.status == PdfExtractionStatus::garbledText;
    out.rightGarbled = right.status == PdfExtractionStatus::garbledText;
    out.leftPageSizes = left.pageSizes;
    out.rightPageSizes = right.pageSizes;
    out.leftOutline = left.outline;
    out.rightOutline = right.outline;
    return out;
}

QFuture<PdfExtractionPair> extractBothPdfs(const QString &leftPath, const QString &rightPath,
                                           PdfProgress onProgress)
{
    return runWithProgress<PdfExtractionPair>(
        [leftPath, rightPath](const PdfProgress &report) {
            const NativePdfExtractionStrategy strategy;
            report(0.1);
            PdfExtraction left = strategy.extract(leftPath);
            report(0.35);
            PdfExtraction right = strategy.extract(rightPath);
            return PdfExtractionPair(std::move(left), std::move(right));
        },
        std::move(onProgress));
}

QFuture<PdfCompareResult> comparePdfTexts(PdfExtraction left, PdfExtraction right,
                                          DiffOptions options, PdfProgress onProgress)
{
    return runWithProgress<PdfCompareResult>(
        [left = std::move(left), right = std::move(right), options = std::move(options)](
            const PdfProgress &report) { return comparePdfTextsNow(left, right, options, report); },
        std::move(onProgress));
}

} // namespace quorvane
