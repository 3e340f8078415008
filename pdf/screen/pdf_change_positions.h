#pragma once

#include "pdf/pdf_text_compare.h"

#include <QHash>
#include <QList>
#include <QRectF>

namespace quorvane {

// Where one change begins on each side: 0-based page indexes, -1 for none.
struct PdfChangePosition
{
    int leftPage = -1;
    int rightPage = -1;
    bool operator==(const PdfChangePosition &) const = default;
};

// Rectangles to box per page, in page points with the origin at the page's
// top-left corner, y down.
using PdfPageHighlights = QHash<int, QList<QRectF>>;

struct PdfHighlights
{
    PdfPageHighlights left;
    PdfPageHighlights right;
};

// One position per distinct pair of starting pages, sorted by the left page. A
// block with text on one side only starts at that text's page on both sides.
QList<PdfChangePosition> pdfChangePositions(const PdfCompareResult &result);

// The items every block marks as changed, whatever the block's status.
PdfHighlights pdfHighlights(const PdfCompareResult &result);

} // namespace quorvane
