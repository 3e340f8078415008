#include "pdf/pdf_text_compare.h"

#include "engine/line_diff.h"
#include "engine/line_diff_job.h"
#include "engine/line_normalization.h"

#include <QException>
#include <QFutureInterface>
#include <QThreadPool>
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <memory>
#include <unicode/ubidi.h>

namespace quorvane {

namespace {

// Baselines closer than this share of the smaller em are one line.
constexpr double kSameBaselineShare = 0.5;
constexpr double kSameLineGap = 25; // a gap wider than this starts a new line
// A gap of more than this share of the font's space is a space.
constexpr double kSpaceShare = 0.5;
constexpr double kDefaultSpaceEms = 0.25;
// Of the left lines beside a right column, at most this share may reach into it.
constexpr double kColumnCrossingShare = 0.1;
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
        // A cancelled future ends its work at the next page and gives no result.
        const PdfCancelCheck cancelled = [&] { return promise->isCanceled(); };
        try {
            promise->reportResult(work(report, cancelled));
        } catch (const PdfExtractionCancelled &) {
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

DiffRow sameRow(int leftIndex, const QString &leftText, int rightIndex, const QString &rightText)
{
    DiffRow row;
    row.leftLine = leftIndex + 1;
    row.rightLine = rightIndex + 1;
    row.leftText = leftText;
    row.rightText = rightText;
    return row;
}

void shiftLine(std::optional<int> &line, int by)
{
    if (line)
        *line += by;
}

// The comparison keys of one side's lines and where its pages begin and end.
struct SideKeys
{
    QStringList keys;
    QList<bool> startsPage;
    QList<bool> endsPage;
};

SideKeys sideKeys(const QList<PdfTextLine> &lines, const DiffOptions &options,
                  const IgnorePatternList &patterns)
{
    SideKeys out;
    const int n = int(lines.size());
    for (int i = 0; i < n; ++i) {
        out.keys.append(normalizeLineForCompare(lines[i].text, options, patterns));
        out.startsPage.append(i == 0 || lines[i - 1].pageIndex != lines[i].pageIndex);
        out.endsPage.append(i == n - 1 || lines[i + 1].pageIndex != lines[i].pageIndex);
    }
    return out;
}

// A run of only removed or only added rows between two same rows can often sit
// a few lines earlier or later with the same texts (the first line of a removed
// page equals the first line of the next). Of those places, the run takes the
// one that covers whole pages, so its items are those of the pages that went.
void placeOneSidedRuns(QList<DiffRow> &rows, const QList<PdfTextLine> &leftLines,
                       const QList<PdfTextLine> &rightLines, const SideKeys &left,
                       const SideKeys &right)
{
    for (int r0 = 0; r0 < rows.size();) {
        const DiffStatus status = rows[r0].status;
        if (status != DiffStatus::removed && status != DiffStatus::added) {
            ++r0;
            continue;
        }
        int r1 = r0;
        while (r1 < rows.size() && rows[r1].status == status)
            ++r1;
        const Side side = status == DiffStatus::removed ? Side::left : Side::right;
        const SideKeys &keys = side == Side::left ? left : right;
        const QList<PdfTextLine> &lines = side == Side::left ? leftLines : rightLines;
        const int first = *lineOf(rows[r0], side) - 1;
        const int count = r1 - r0;
        // How far the run can move: over same rows whose line equals the run's
        // line at the other end.
        int up = 0;
        while (r0 - up - 1 >= 0 && rows[r0 - up - 1].status == DiffStatus::same &&
               *lineOf(rows[r0 - up - 1], side) - 1 == first - up - 1 &&
               keys.keys[first - up - 1] == keys.keys[first + count - 1 - up])
            ++up;
        int down = 0;
        while (r1 + down < rows.size() && rows[r1 + down].status == DiffStatus::same &&
               *lineOf(rows[r1 + down], side) - 1 == first + count + down &&
               keys.keys[first + count + down] == keys.keys[first + down])
            ++down;
        auto score = [&](int shift) {
            return int(keys.startsPage[first + shift]) +
                   int(keys.endsPage[first + shift + count - 1]);
        };
        int best = 0;
        for (int shift = -up; shift <= down; ++shift) {
            if (score(shift) > score(best) ||
                (score(shift) == score(best) && std::abs(shift) < std::abs(best)))
                best = shift;
        }
        if (best != 0) {
            // The rows from the first to the last one touched, rewritten: the
            // same rows keep their partners in order, the run moves by best.
            const int from = r0 + std::min(best, 0);
            const int to = r1 + std::max(best, 0);
            QList<int> partners; // the other side's lines of the same rows
            for (int r = from; r < to; ++r) {
                if (rows[r].status == DiffStatus::same)
                    partners.append(*lineOf(rows[r], otherSide(side)) - 1);
            }
            const int runStart = first + best;
            const int lineStart = first + std::min(best, 0);
            int p = 0;
            for (int r = from, line = lineStart; r < to; ++r, ++line) {
                const bool inRun = line >= runStart && line < runStart + count;
                DiffRow row;
                if (inRun) {
                    row = oneSidedRow(side, line + 1, lines[line].text);
                } else {
                    const int partner = partners[p++];
                    const QList<PdfTextLine> &otherLines =
                        side == Side::left ? rightLines : leftLines;
                    row = side == Side::left
                              ? sameRow(line, lines[line].text, partner, otherLines[partner].text)
                              : sameRow(partner, otherLines[partner].text, line, lines[line].text);
                }
                rows[r] = row;
            }
        }
        r0 = r1 + std::max(best, 0);
    }
}

// A text item seen in the frame of its own direction: turned so that its text
// runs left to right with y down, as the reader reads it.
struct FramedItem
{
    const PdfTextItem *item = nullptr;
    PdfTextBox box;
    double baseline = 0;
    double em = 0;
};

PdfTextBox turnedBack(const PdfTextBox &box, int quarterTurns)
{
    // A quarter turn counter-clockwise (y down) per turn takes the text upright.
    auto turn = [&](double x, double y) -> std::pair<double, double> {
        switch (quarterTurns) {
        case 1:
            return {y, -x};
        case 2:
            return {-x, -y};
        case 3:
            return {-y, x};
        default:
            return {x, y};
        }
    };
    const auto [x0, y0] = turn(box.left, box.top);
    const auto [x1, y1] = turn(box.right, box.bottom);
    return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

FramedItem framed(const PdfTextItem &item)
{
    FramedItem out;
    out.item = &item;
    out.box = turnedBack(item.bounds, item.quarterTurns);
    const double height = out.box.bottom - out.box.top;
    out.em = item.emSize > 0 ? item.emSize : height;
    // Character boxes reach a fifth of an em below the baseline.
    out.baseline = out.box.bottom - 0.2 * height;
    return out;
}

// Whether a space stands between two neighbours of one line: their gap against
// the font's space (a quarter em where the font does not say).
bool spaceBetween(const FramedItem &before, const FramedItem &after)
{
    if (before.item->text.back().isSpace() || after.item->text.front().isSpace())
        return false;
    const double space =
        before.item->spaceWidth > 0 ? before.item->spaceWidth : kDefaultSpaceEms * before.em;
    return after.box.left - before.box.right > kSpaceShare * space;
}

// +1 for a strong right-to-left character, -1 for a strong left-to-right one.
int strongDirection(QStringView text, qsizetype &i)
{
    char32_t c = text[i].unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        c = QChar::surrogateToUcs4(text[i].unicode(), text[i + 1].unicode());
        ++i;
    }
    const QChar::Direction direction = QChar::direction(c);
    return direction == QChar::DirR || direction == QChar::DirAL ? 1
           : direction == QChar::DirL                            ? -1
                                                                 : 0;
}

// Strong right-to-left minus strong left-to-right characters of the text.
int rightToLeftLead(QStringView text)
{
    int lead = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        lead += strongDirection(text, i);
    return lead;
}

bool hasRightToLeft(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (strongDirection(text, i) > 0)
            return true;
    }
    return false;
}

// The item's text in the order its glyphs stand, left to right. Most producers
// place a right-to-left run's glyphs that way; some place them in reading order,
// each to the left of the one before, and those are turned round here, glyph by
// glyph (the code units of one glyph share its box), so that a line reads as it
// stands before it is put in reading order.
QString standingText(const FramedItem &framed)
{
    const PdfTextItem &item = *framed.item;
    const QVector<PdfTextBox> &boxes = item.charBoxes;
    if (boxes.size() != item.text.size() || boxes.size() < 2 || !hasRightToLeft(item.text))
        return item.text;
    const double first = turnedBack(boxes.first(), item.quarterTurns).left;
    const double last = turnedBack(boxes.last(), item.quarterTurns).left;
    if (last >= first)
        return item.text;
    QString out;
    out.reserve(item.text.size());
    for (qsizetype end = item.text.size(); end > 0;) {
        qsizetype start = end - 1;
        while (start > 0 && boxes[start - 1] == boxes[end - 1])
            --start;
        out += QStringView(item.text).mid(start, end - start);
        end = start;
    }
    return out;
}

// A line's text as it stands on the page, left to right, in reading order: the
// inverse of the bidirectional layout a producer did, in a paragraph of the
// page's main direction. Mirrored glyphs (brackets) come back as written.
QString readingOrder(const QString &standing, bool rightToLeftPage)
{
    if (!hasRightToLeft(standing))
        return standing;
    UErrorCode error = U_ZERO_ERROR;
    const std::unique_ptr<UBiDi, decltype(&ubidi_close)> bidi(ubidi_open(), ubidi_close);
    if (!bidi)
        return standing;
    ubidi_setReorderingMode(bidi.get(), UBIDI_REORDER_INVERSE_NUMBERS_AS_L);
    ubidi_setPara(bidi.get(), reinterpret_cast<const UChar *>(standing.utf16()),
                  int32_t(standing.size()), rightToLeftPage ? UBIDI_RTL : UBIDI_LTR, nullptr,
                  &error);
    QString out(standing.size(), Qt::Uninitialized);
    const int32_t length = ubidi_writeReordered(bidi.get(), reinterpret_cast<UChar *>(out.data()),
                                                int32_t(out.size()), UBIDI_DO_MIRRORING, &error);
    if (U_FAILURE(error))
        return standing;
    out.truncate(length);
    return out;
}

struct FramedLine
{
    QList<FramedItem> items; // left to right
    PdfTextBox box;
    qsizetype band = 0; // the first item's index in the page's baseline order
};

// Whether the lines split at x into two columns: enough lines on each side,
// standing side by side, the left ones ending before the right column begins.
bool isColumnSplit(const QList<FramedLine> &lines, double split)
{
    double rightStart = std::numeric_limits<double>::max();
    double rightTop = std::numeric_limits<double>::max(), rightBottom = -rightTop;
    int rightCount = 0;
    for (const FramedLine &line : lines) {
        if (line.box.left < split)
            continue;
        ++rightCount;
        rightStart = std::min(rightStart, line.box.left);
        rightTop = std::min(rightTop, line.box.top);
        rightBottom = std::max(rightBottom, line.box.bottom);
    }
    int beside = 0, crossing = 0;
    for (const FramedLine &line : lines) {
        if (line.box.left >= split || line.box.bottom < rightTop || line.box.top > rightBottom)
            continue;
        ++beside;
        crossing += line.box.right > rightStart ? 1 : 0;
    }
    return rightCount >= kMinimumColumnLines && beside >= kMinimumColumnLines &&
           crossing <= kColumnCrossingShare * beside;
}

// The lines of one page and direction in reading order: items grouped by
// baseline and ordered left to right, a line split where a gap is a column's,
// and side-by-side columns read one after the other.
QList<PdfTextLine> readingOrderLines(int pageIndex, QList<FramedItem> items, double width)
{
    std::stable_sort(items.begin(), items.end(), [](const FramedItem &a, const FramedItem &b) {
        return a.baseline < b.baseline;
    });
    QList<FramedLine> lines;
    for (qsizetype k = 0; k < items.size();) {
        // One baseline: items within half the smaller em of the first one's.
        qsizetype end = k + 1;
        while (end < items.size() && items[end].baseline - items[k].baseline <=
                                         kSameBaselineShare * std::min(items[k].em, items[end].em))
            ++end;
        QList<FramedItem> band = items.mid(k, end - k);
        std::stable_sort(band.begin(), band.end(), [](const FramedItem &a, const FramedItem &b) {
            return a.box.left < b.box.left;
        });
        for (const FramedItem &item : std::as_const(band)) {
            if (lines.isEmpty() || lines.last().band != k ||
                item.box.left > lines.last().box.right + kSameLineGap) {
                lines.append(FramedLine{{item}, item.box, k});
                continue;
            }
            FramedLine &line = lines.last();
            line.items.append(item);
            line.box.left = std::min(line.box.left, item.box.left);
            line.box.top = std::min(line.box.top, item.box.top);
            line.box.right = std::max(line.box.right, item.box.right);
            line.box.bottom = std::max(line.box.bottom, item.box.bottom);
        }
        k = end;
    }

    // Columns: the widest gap between line starts in the middle of the page,
    // taken only where lines on both sides of it stand side by side and the
    // left ones end before the right ones begin (a centred title is no column).
    QList<double> starts;
    for (const FramedLine &line : std::as_const(lines))
        starts.append(line.box.left);
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    double bestGap = 0;
    double split = 0;
    const double origin = starts.isEmpty() ? 0 : std::min(0.0, starts.first());
    for (int k = 1; k < starts.size(); ++k) {
        const double gap = starts[k] - starts[k - 1];
        const double at = starts[k] - origin;
        if (gap > bestGap && at > 0.3 * width && at < 0.75 * width) {
            split = (starts[k - 1] + starts[k]) / 2;
            bestGap = gap;
        }
    }
    if (bestGap >= kMinimumColumnGap && isColumnSplit(lines, split)) {
        QList<FramedLine> left, right;
        for (const FramedLine &line : std::as_const(lines))
            (line.box.left < split ? left : right).append(line);
        lines = left + right;
    }

    // The page's main direction decides the paragraph a mixed line is read in.
    int rightToLeft = 0;
    for (const FramedItem &item : std::as_const(items))
        rightToLeft += rightToLeftLead(item.item->text);
    QList<PdfTextLine> out;
    for (const FramedLine &line : std::as_const(lines)) {
        PdfTextLine textLine{pageIndex, {}, {}};
        QString standing;
        for (qsizetype k = 0; k < line.items.size(); ++k) {
            if (k > 0 && spaceBetween(line.items[k - 1], line.items[k]))
                standing += QLatin1Char(' ');
            standing += standingText(line.items[k]);
            textLine.items.append(*line.items[k].item);
        }
        textLine.text = readingOrder(standing, rightToLeft > 0);
        out.append(std::move(textLine));
    }
    return out;
}

} // namespace

LineDiffResult diffPdfLines(const QList<PdfTextLine> &leftLines,
                            const QList<PdfTextLine> &rightLines, const DiffOptions &options)
{
    LineDiffJob job;
    job.options = options;
    for (const PdfTextLine &line : leftLines)
        job.leftLines.append(line.text);
    for (const PdfTextLine &line : rightLines)
        job.rightLines.append(line.text);
    // Anchors and the structural matcher number lines of the whole lists.
    if (!options.anchors.isEmpty() || options.algorithm == DiffAlgorithm::semantic)
        return computeLineDiffJob(job);
    const IgnorePatternList noPatterns;
    const IgnorePatternList &patterns =
        options.ignorePatterns.isEmpty() ? noPatterns : ignorePatternsFor(options.ignorePatterns);
    const SideKeys left = sideKeys(leftLines, options, patterns);
    const SideKeys right = sideKeys(rightLines, options, patterns);
    const int leftCount = int(leftLines.size());
    const int rightCount = int(rightLines.size());
    const int shorter = std::min(leftCount, rightCount);
    int prefix = 0;
    while (prefix < shorter && left.keys[prefix] == right.keys[prefix])
        ++prefix;
    int suffix = 0;
    while (suffix < shorter - prefix &&
           left.keys[leftCount - 1 - suffix] == right.keys[rightCount - 1 - suffix])
        ++suffix;

    LineDiffJob middle;
    middle.options = options;
    middle.leftLines = job.leftLines.mid(prefix, leftCount - prefix - suffix);
    middle.rightLines = job.rightLines.mid(prefix, rightCount - prefix - suffix);
    LineDiffResult middleResult = computeLineDiffJob(middle);
    LineDiffResult out;
    out.pairedByPosition = middleResult.pairedByPosition;
    QList<DiffRow> &rows = out.rows;
    rows.reserve(std::max(leftCount, rightCount));
    for (int i = 0; i < prefix; ++i)
        rows.append(sameRow(i, job.leftLines[i], i, job.rightLines[i]));
    for (DiffRow row : std::as_const(middleResult.rows)) {
        shiftLine(row.leftLine, prefix);
        shiftLine(row.rightLine, prefix);
        shiftLine(row.partnerLeftLine, prefix);
        shiftLine(row.partnerRightLine, prefix);
        rows.append(std::move(row));
    }
    for (int k = suffix; k > 0; --k)
        rows.append(sameRow(leftCount - k, job.leftLines[leftCount - k], rightCount - k,
                            job.rightLines[rightCount - k]));
    placeOneSidedRuns(rows, leftLines, rightLines, left, right);
    return out;
}

QList<PdfTextLine> buildPdfTextLines(const QList<QList<PdfTextItem>> &pages,
                                     const QList<QSizeF> &pageSizes, bool ignoreHeadersFooters)
{
    QList<PdfTextLine> out;
    for (int i = 0; i < pages.size(); ++i) {
        if (pages[i].isEmpty())
            continue;
        const QSizeF size = i < pageSizes.size() ? pageSizes[i] : QSizeF(595, 842);
        // Each direction of text is read in its own frame, upright text first.
        for (int turns = 0; turns < 4; ++turns) {
            QList<FramedItem> items;
            for (const PdfTextItem &item : pages[i]) {
                if (item.quarterTurns == turns)
                    items.append(framed(item));
            }
            if (!items.isEmpty())
                out += readingOrderLines(i, items, turns % 2 ? size.height() : size.width());
        }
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
    if (onProgress)
        onProgress(0.65);
    PdfCompareResult out;
    LineDiffResult compared = diffPdfLines(leftSide.lines, rightSide.lines, options);
    out.rows = std::move(compared.rows);
    out.pairedByPosition = compared.pairedByPosition;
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
        [leftPath, rightPath](const PdfProgress &report, const PdfCancelCheck &cancelled) {
            const NativePdfExtractionStrategy strategy;
            report(0.1);
            PdfExtraction left = strategy.extract(leftPath, cancelled);
            report(0.35);
            PdfExtraction right = strategy.extract(rightPath, cancelled);
            return PdfExtractionPair(std::move(left), std::move(right));
        },
        std::move(onProgress));
}

QFuture<PdfCompareResult> comparePdfTexts(PdfExtraction left, PdfExtraction right,
                                          DiffOptions options, PdfProgress onProgress)
{
    return runWithProgress<PdfCompareResult>(
        [left = std::move(left), right = std::move(right),
         options = std::move(options)](const PdfProgress &report, const PdfCancelCheck &) {
            return comparePdfTextsNow(left, right, options, report);
        },
        std::move(onProgress));
}

} // namespace quorvane
