/*
 * Works out, in unscaled page points, where each page lies in the column and which pages are near
 * the view. Both steps take heights from pdfPageSizeAt, so pagesNearView needs the same sizes that
 * layoutPages was given.
 */
#include "pdf/view/pdf_page_layout.h"

#include <algorithm>

namespace quorvane {

QSizeF pdfPageSizeAt(const QList<QSizeF> &sizes, int pageIndex)
{
    if (pageIndex >= 0 && pageIndex < sizes.size())
        return sizes[pageIndex];
    return {kPdfDefaultPageWidth, kPdfDefaultPageHeight};
}

PdfPageLayout layoutPages(const QList<QSizeF> &sizes, int pageCount)
{
    PdfPageLayout layout;
    // Two default pages get tops 8 and 858 and a content height of 1708; no pages give 8.
    double y = kPdfPageGap;
    for (int i = 0; i < pageCount; ++i) {
        layout.pageTops.append(y);
        y += pdfPageSizeAt(sizes, i).height() + kPdfPageGap;
    }
    layout.contentHeight = y;
    for (const QSizeF &size : sizes)
        layout.contentWidth = std::max(layout.contentWidth, size.width());
    if (layout.contentWidth <= 0)
        layout.contentWidth = kPdfDefaultPageWidth;
    return layout;
}

QList<int> pagesNearView(const PdfPageLayout &layout, const QList<QSizeF> &sizes, int pageCount,
                         double offsetY, double scale, double viewportHeight)
{
    QList<int> pages;
    if (viewportHeight <= 0 || scale <= 0)
        return pages;
    // Offset -1000, scale 2 and height 800 give top 500 and band 400, so pages touching 100 to
    // 1300 are listed.
    const double top = -offsetY / scale;
    const double band = viewportHeight / scale;
    const int count = std::min<int>(pageCount, layout.pageTops.size());
    for (int i = 0; i < count; ++i) {
        const double pageTop = layout.pageTops[i];
        const double bottom = pageTop + pdfPageSizeAt(sizes, i).height();
        if (bottom >= top - band && pageTop <= top + 2 * band)
            pages.append(i);
    }
    return pages;
}

} // namespace quorvane
