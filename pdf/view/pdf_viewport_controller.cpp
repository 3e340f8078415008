/*
 * Keeps a pane's scale and offset within limits and reports real changes through changed(). Pans,
 * scrolls and page jumps run through setOffset, and zooms through zoomAt; both clamp with the
 * current layout and viewport size. setLayout and setViewportSize only store their values, so
 * reclamp() or another move has to follow before the offset fits them.
 */
#include "pdf/view/pdf_viewport_controller.h"

#include <algorithm>

namespace quorvane {

namespace {

double clampAxis(double o, double viewport, double content)
{
    // Content of 800 in a viewport of 500 may shift from -300 to 0, which leaves no empty margin.
    // Content of 300 is centred at 100, whatever offset was asked for.
    if (content > viewport)
        return std::clamp(o, viewport - content, 0.0);
    return (viewport - content) / 2;
}

} // namespace

PdfViewportController::PdfViewportController(QObject *parent)
    : QObject(parent)
{
}

void PdfViewportController::setLayout(const PdfPageLayout &layout)
{
    m_layout = layout;
}

void PdfViewportController::zoomBy(double newScale, std::optional<QPointF> focal)
{
    m_fitMode = false;
    zoomAt(focal.value_or(QPointF(m_viewportWidth / 2, m_viewportHeight / 2)), newScale);
}

void PdfViewportController::zoomAt(QPointF focal, double newScale)
{
    const double s = std::clamp(newScale, kMinScale, kMaxScale);
    // The content point must be taken before m_scale changes, and clampOffset must run after,
    // since both read m_scale. Zooming from 1 to 2 at focal 100 with offset 0 asks for 100 - 100 *
    // 2 = -100.
    const QPointF p = toContent(focal);
    const double oldScale = m_scale;
    m_scale = s;
    const QPointF o = clampOffset(focal - p * s);
    if (s == oldScale && o == m_offset)
        return;
    m_offset = o;
    emit changed();
}

void PdfViewportController::fitWidth()
{
    m_fitMode = true;
    zoomAt(QPointF(0, 0), m_fitScale);
}

QPointF PdfViewportController::clampOffset(QPointF o) const
{
    return {clampAxis(o.x(), m_viewportWidth, m_layout.contentWidth * m_scale),
            clampAxis(o.y(), m_viewportHeight, m_layout.contentHeight * m_scale)};
}

void PdfViewportController::setOffset(QPointF o)
{
    const QPointF clamped = clampOffset(o);
    if (clamped == m_offset)
        return;
    m_offset = clamped;
    emit changed();
}

void PdfViewportController::panBy(QPointF delta)
{
    setOffset(m_offset + delta);
}

void PdfViewportController::scrollToContentY(double y)
{
    setOffset(QPointF(m_offset.x(), -y * m_scale));
}

void PdfViewportController::goToPage(int pageIndex)
{
    if (pageIndex >= 0 && pageIndex < m_layout.pageTops.size())
        scrollToContentY(m_layout.pageTops[pageIndex] - kPdfPageGap);
}

double PdfViewportController::contentTopY() const
{
    return m_scale > 0 ? -m_offset.y() / m_scale : 0;
}

QPointF PdfViewportController::toContent(QPointF point) const
{
    return m_scale > 0 ? (point - m_offset) / m_scale : QPointF(0, 0);
}

void PdfViewportController::setViewportSize(double width, double height)
{
    m_viewportWidth = width;
    m_viewportHeight = height;
    m_hasViewportSize = true;
}

void PdfViewportController::setFitScale(double fitScale)
{
    m_fitScale = fitScale;
    if (m_fitMode)
        zoomAt(QPointF(0, 0), fitScale);
}

} // namespace quorvane
