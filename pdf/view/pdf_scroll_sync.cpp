/*
 * Turns a comparison result into pairs of matching heights and uses them to scroll two panes
 * together. Page sizes become page tops and column heights, those become anchors, and one pane's
 * top is mapped through the anchors to a height in the other pane. PdfScrollSync listens to
 * changed() of both controllers, so zooming leads here as well as panning. Tops and column heights
 * have to follow the same gap rule, because the anchor list mixes values from both.
 */
#include "pdf/view/pdf_scroll_sync.h"

#include "pdf/view/pdf_page_layout.h"
#include "pdf/view/pdf_viewport_controller.h"

#include <QSet>
#include <algorithm>
#include <cmath>

namespace quorvane {

QList<double> pdfSidePageTops(const QList<QSizeF> &pageSizes, int pageCount)
{
    QList<double> tops;
    if (pageSizes.isEmpty()) {
        // Without listed sizes the pages are spaced evenly: with a gap of 8, three pages start at
        // 8, 858 and 1708.
        for (int j = 0; j < pageCount; ++j)
            tops.append(j * kPdfEstimatedPageStride + kPdfPageGap);
        return tops;
    }
    double top = kPdfPageGap;
    for (const QSizeF &size : pageSizes) {
        tops.append(top);
        top += size.height() + kPdfPageGap;
    }
    return tops;
}

double estimatedContentHeight(const QList<QSizeF> &pageSizes, int pageCount)
{
    // The gap above the first page is counted even without pages, so an empty column yields one
    // gap and not 0.
    if (pageSizes.isEmpty())
        return pageCount * kPdfEstimatedPageStride + kPdfPageGap;
    double height = kPdfPageGap;
    for (const QSizeF &size : pageSizes)
        height += size.height() + kPdfPageGap;
    return height;
}

QList<PdfScrollAnchor> buildScrollAnchors(const PdfCompareResult &result)
{
    const QList<double> leftTops = pdfSidePageTops(result.leftPageSizes, result.leftPageCount);
    const QList<double> rightTops = pdfSidePageTops(result.rightPageSizes, result.rightPageCount);
    QList<PdfScrollAnchor> anchors;
    QSet<std::pair<int, int>> seen;
    for (const PdfChangeBlock &block : result.blocks) {
        if (block.leftItems.isEmpty() || block.rightItems.isEmpty() || leftTops.isEmpty() ||
            rightTops.isEmpty())
            continue;
        // The list of tops can be shorter than the page index a block carries, so the index is
        // clamped before it is used below.
        const int e = std::clamp(block.leftItems.first().pageIndex, 0, int(leftTops.size()) - 1);
        const int g = std::clamp(block.rightItems.first().pageIndex, 0, int(rightTops.size()) - 1);
        if (seen.contains({e, g}))
            continue;
        seen.insert({e, g});
        anchors.append({leftTops[e], rightTops[g]});
    }
    // A lone anchor makes mapScrollPosition return y unchanged, so without matches both panes go
    // to the same content height.
    if (anchors.isEmpty())
        return {PdfScrollAnchor{}};
    std::stable_sort(
        anchors.begin(), anchors.end(),
        [](const PdfScrollAnchor &a, const PdfScrollAnchor &b) { return a.leftY < b.leftY; });
    if (anchors.first().leftY > 0 || anchors.first().rightY > 0)
        anchors.prepend(PdfScrollAnchor{});
    const double leftTotal = estimatedContentHeight(result.leftPageSizes, result.leftPageCount);
    const double rightTotal = estimatedContentHeight(result.rightPageSizes, result.rightPageCount);
    // Ending at both totals ties the column ends together and gives positions beyond the last
    // matched page a segment to interpolate in.
    if (!(anchors.last().leftY >= leftTotal && anchors.last().rightY >= rightTotal))
        anchors.append({leftTotal, rightTotal});
    return anchors;
}

double mapScrollPosition(const QList<PdfScrollAnchor> &anchors, double y,
                         PdfScrollDirection direction)
{
    if (anchors.size() < 2)
        return y;
    const bool fromLeft = direction == PdfScrollDirection::leftToRight;
    const auto key = [&](int i) { return fromLeft ? anchors[i].leftY : anchors[i].rightY; };
    const auto value = [&](int i) { return fromLeft ? anchors[i].rightY : anchors[i].leftY; };
    const int last = int(anchors.size()) - 1;
    if (y <= key(0))
        return value(0);
    if (y >= key(last))
        return value(last);
    // Looks for the segment whose upper key is the first one above y. The early returns leave y
    // below key(last), so hi can start at last - 1 and lo + 1 stays a valid index.
    int lo = 0, hi = last - 1;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (y < key(mid + 1))
            hi = mid;
        else
            lo = mid + 1;
    }
    const double lowKey = key(lo), highKey = key(lo + 1);
    if (highKey == lowKey)
        return value(lo);
    // With anchors (0, 0), (858, 1708) and (2558, 3408), a left y of 1708 lies halfway through the
    // second segment and maps to 1708 + 0.5 * 1700 = 2558.
    return value(lo) + (y - lowKey) / (highKey - lowKey) * (value(lo + 1) - value(lo));
}

std::optional<int> pageNumberAt(const QList<QSizeF> &pageSizes, int pageCount, double y)
{
    if (pageCount < 1)
        return std::nullopt;
    if (pageSizes.isEmpty())
        return std::clamp(int(std::floor(y / kPdfEstimatedPageStride)) + 1, 1, pageCount);
    double top = kPdfPageGap;
    for (int j = 0; j < pageSizes.size(); ++j) {
        // Only the page's bottom is tested, so a y in the gap above a page already counts as that
        // page, and a negative y as page 1.
        if (y < top + pageSizes[j].height())
            return j + 1;
        top += pageSizes[j].height() + kPdfPageGap;
    }
    return std::clamp(int(pageSizes.size()), 1, pageCount);
}

std::optional<PdfThumbMetrics> thumbMetrics(const PdfViewportController &viewport,
                                            double contentHeight, double trackLength)
{
    if (!viewport.hasViewportSize() || contentHeight <= 0 || trackLength < kPdfMinThumbLength ||
        viewport.scale() <= 0)
        return std::nullopt;
    // Dividing by the scale gives the visible height in content units: a 600 high viewport at
    // scale 0.5 shows 1200 of 2400, so a track of 600 gets a thumb of 300. A content top of 600
    // then puts the thumb at 150.
    const double length =
        std::clamp(viewport.viewportHeight() / viewport.scale() / contentHeight * trackLength,
                   kPdfMinThumbLength, trackLength);
    const double fraction = std::clamp(viewport.contentTopY() / contentHeight, 0.0, 1.0);
    const double top = std::clamp(fraction * trackLength, 0.0, trackLength - length);
    return PdfThumbMetrics{top, length};
}

PdfScrollSync::PdfScrollSync(PdfViewportController *left, PdfViewportController *right,
                             QObject *parent)
    : QObject(parent)
    , m_left(left)
    , m_right(right)
{
    connect(left, &PdfViewportController::changed, this,
            [this] { syncScroll(PdfScrollDirection::leftToRight); });
    connect(right, &PdfViewportController::changed, this,
            [this] { syncScroll(PdfScrollDirection::rightToLeft); });
}

void PdfScrollSync::syncScroll(PdfScrollDirection from)
{
    if (m_guard || !m_left || !m_right)
        return;
    if (!m_left->hasViewportSize() || !m_right->hasViewportSize())
        return;
    const bool fromLeft = from == PdfScrollDirection::leftToRight;
    PdfViewportController *source = fromLeft ? m_left.data() : m_right.data();
    PdfViewportController *target = fromLeft ? m_right.data() : m_left.data();
    const double y = mapScrollPosition(m_anchors, source->contentTopY(), from);
    if (!std::isfinite(y))
        return;
    m_guard = true;
    // Clearing the flag in a destructor resets it even if the scroll throws. It has to stay set
    // during scrollToContentY, whose changed() re-enters this method before the call returns.
    struct Release
    {
        bool &guard;
        ~Release() { guard = false; }
    } release{m_guard};
    target->scrollToContentY(y);
}

} // namespace quorvane
