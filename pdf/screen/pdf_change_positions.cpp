/*
 * Turns the change blocks of a PDF comparison into the places navigation can step through and the
 * rectangles to draw over each page. Both public functions only read the result and walk its
 * blocks in order, taking page indexes and boxes from the text items.
 */
#include "pdf/screen/pdf_change_positions.h"

#include <algorithm>

namespace quorvane {

namespace {

constexpr int kMaxPageIndex = 999999;

int firstPage(const QList<PdfTextItem> &items)
{
    return items.isEmpty() ? -1 : items.first().pageIndex;
}

int clampedPage(int page)
{
    return page < 0 ? -1 : std::min(page, kMaxPageIndex);
}

void addHighlights(const QList<PdfTextItem> &items, const QList<bool> &flags,
                   PdfPageHighlights &out)
{
    for (int i = 0; i < items.size(); ++i) {
        // Items past the end of the flags count as changed.
        if (i < flags.size() && !flags[i])
            continue;
        const PdfTextBox &b = items[i].bounds;
        out[items[i].pageIndex].append(QRectF(QPointF(b.left, b.top), QPointF(b.right, b.bottom)));
    }
}

} // namespace

QList<PdfChangePosition> pdfChangePositions(const PdfCompareResult &result)
{
    QList<PdfChangePosition> out;
    for (const PdfChangeBlock &block : result.blocks) {
        const int left = firstPage(block.leftItems);
        const int right = firstPage(block.rightItems);
        // A side without items borrows the other's page: left starting on page 4 and right empty
        // gives 4 and 4.
        PdfChangePosition position{left >= 0 ? left : right, right >= 0 ? right : left};
        if (position.leftPage < 0 && position.rightPage < 0)
            continue;
        // Clamping comes before the duplicate test, so pages beyond the limit count as the same
        // one.
        position = {clampedPage(position.leftPage), clampedPage(position.rightPage)};
        if (!out.contains(position))
            out.append(position);
    }
    // Positions with equal left pages keep the order of their blocks; their right pages are not
    // sorted.
    std::stable_sort(out.begin(), out.end(),
                     [](const PdfChangePosition &a, const PdfChangePosition &b) {
                         return a.leftPage < b.leftPage;
                     });
    return out;
}

PdfHighlights pdfHighlights(const PdfCompareResult &result)
{
    PdfHighlights out;
    for (const PdfChangeBlock &block : result.blocks) {
        addHighlights(block.leftItems, block.leftHighlight, out.left);
        addHighlights(block.rightItems, block.rightHighlight, out.right);
    }
    return out;
}

} // namespace quorvane
