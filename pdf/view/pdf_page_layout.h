#pragma once

#include <QList>
#include <QSizeF>

namespace quorvane {

// A page whose size the comparison does not know is drawn A4-sized.
inline constexpr double kPdfDefaultPageWidth = 595;
inline constexpr double kPdfDefaultPageHeight = 842;
// Above the first page and below every page.
inline constexpr double kPdfPageGap = 8;

// The pages as one column in page points: page i's top lies at pageTops[i]; each
// page is centred in contentWidth.
struct PdfPageLayout
{
    QList<double> pageTops;
    double contentWidth = 0;
    double contentHeight = 0;
    bool operator==(const PdfPageLayout &) const = default;
};

// The listed size, or the default size for pages the list does not reach.
QSizeF pdfPageSizeAt(const QList<QSizeF> &sizes, int pageIndex);

PdfPageLayout layoutPages(const QList<QSizeF> &sizes, int pageCount);

// The pages to have rendered for a view whose top lies at content y -offsetY / scale:
// the visible band and one pane height above and below it, in page order.
QList<int> pagesNearView(const PdfPageLayout &layout, const QList<QSizeF> &sizes, int pageCount,
                         double offsetY, double scale, double viewportHeight);

} // namespace quorvane
