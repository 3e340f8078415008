#pragma once

#include "pdf/pdf_text_compare.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <optional>

namespace quorvane {

class PdfViewportController;

// Two content positions, one per pane, that show corresponding text.
struct PdfScrollAnchor
{
    double leftY = 0;
    double rightY = 0;
    bool operator==(const PdfScrollAnchor &) const = default;
};

enum class PdfScrollDirection { leftToRight, rightToLeft };

// Page height plus gap assumed for pages whose sizes the result does not list.
inline constexpr double kPdfEstimatedPageStride = 850;

// The tops of one side's pages as the pane lays them out.
QList<double> pdfSidePageTops(const QList<QSizeF> &pageSizes, int pageCount);
// The height of one side's column (the scrollbar's content height too).
double estimatedContentHeight(const QList<QSizeF> &pageSizes, int pageCount);

// Matching points from the pages where two-sided changes begin, in leftY order,
// from (0, 0) to the two total heights.
QList<PdfScrollAnchor> buildScrollAnchors(const PdfCompareResult &result);

// Interpolates y between the anchors around it; fewer than two anchors: y.
double mapScrollPosition(const QList<PdfScrollAnchor> &anchors, double y,
                         PdfScrollDirection direction);

// The 1-based page at content y; none for a side without pages.
std::optional<int> pageNumberAt(const QList<QSizeF> &pageSizes, int pageCount, double y);

struct PdfThumbMetrics
{
    double top = 0;
    double length = 0;
    bool operator==(const PdfThumbMetrics &) const = default;
};

inline constexpr double kPdfMinThumbLength = 24;

// The scrollbar thumb on a track of the given length; none until the pane knows
// its size, for an empty column, or on a track shorter than the shortest thumb.
std::optional<PdfThumbMetrics> thumbMetrics(const PdfViewportController &viewport,
                                            double contentHeight, double trackLength);

// Keeps the right pane at the content that corresponds to the left pane's top
// and back. The guard stops the moved pane's own notification from moving the
// first pane again.
class PdfScrollSync : public QObject
{
    Q_OBJECT
public:
    PdfScrollSync(PdfViewportController *left, PdfViewportController *right,
                  QObject *parent = nullptr);

    void setAnchors(const QList<PdfScrollAnchor> &anchors) { m_anchors = anchors; }
    const QList<PdfScrollAnchor> &anchors() const { return m_anchors; }
    bool isSyncing() const { return m_guard; }

    void syncScroll(PdfScrollDirection from);

private:
    QPointer<PdfViewportController> m_left;
    QPointer<PdfViewportController> m_right;
    QList<PdfScrollAnchor> m_anchors;
    bool m_guard = false;
};

} // namespace quorvane
