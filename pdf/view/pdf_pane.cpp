/*
 * Joins a page view, its scrollbar and a page bar into one pane and keeps all three on the same
 * viewport controller. Sources, highlights and modes are passed on to the parts. Changes in the
 * controller, the source or the view's size lead to updatePageNumber, which updates the bar and
 * emits a signal when the page at the top is another one.
 */
#include "pdf/view/pdf_pane.h"

#include "pdf/view/pdf_pane_controls.h"
#include "pdf/view/pdf_scroll_sync.h"
#include "pdf/view/pdf_viewport_controller.h"

#include <QEvent>
#include <QVBoxLayout>

namespace quorvane {

PdfPane::PdfPane(PdfViewportController *viewport, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_view = new PdfPageView(viewport, this);
    // A child of the view and not part of the column, so it lies over the pages; eventFilter
    // places it.
    m_scrollbar = new PdfPaneScrollbar(viewport, m_view);
    m_bar = new PdfPageBar(viewport, this);
    column->addWidget(m_view, 1);
    column->addWidget(m_bar);
    m_view->installEventFilter(this);
    setViewportController(viewport);
}

void PdfPane::setViewportController(PdfViewportController *viewport)
{
    disconnect(m_connection);
    m_viewport = viewport;
    m_view->setViewportController(viewport);
    m_scrollbar->setViewportController(viewport);
    m_bar->setViewportController(viewport);
    if (viewport)
        m_connection =
            connect(viewport, &PdfViewportController::changed, this, &PdfPane::updatePageNumber);
    updatePageNumber();
}

void PdfPane::setSource(const QString &path, const QList<QSizeF> &pageSizes, int pageCount)
{
    m_pageSizes = pageSizes;
    m_pageCount = pageCount;
    // The view goes first, as it hands the new layout to the controller that updatePageNumber
    // reads below.
    m_view->setSource(path, pageSizes, pageCount);
    m_scrollbar->setPages(pageSizes, pageCount);
    m_bar->setPageCount(pageCount);
    updatePageNumber();
}

void PdfPane::setHighlights(const QHash<int, QList<QRectF>> &highlightsByPage)
{
    m_view->setHighlights(highlightsByPage);
}

void PdfPane::setViewMode(PdfViewMode mode)
{
    m_view->setViewMode(mode);
}

void PdfPane::setOnPaneFailed(PdfPaneFailedCallback callback)
{
    m_view->setOnPaneFailed(std::move(callback));
}

void PdfPane::updatePageNumber()
{
    // Without a viewport size the top position means nothing, so the last number stands.
    if (!m_viewport || !m_viewport->hasViewportSize())
        return;
    const std::optional<int> n = pageNumberAt(m_pageSizes, m_pageCount, m_viewport->contentTopY());
    // Most scrolling stays on one page, so an unchanged number emits nothing.
    if (!n || *n == m_pageNumber)
        return;
    m_pageNumber = *n;
    m_bar->setCurrentPageNumber(*n);
    emit pageNumberChanged(*n);
}

bool PdfPane::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && event->type() == QEvent::Resize) {
        // Keeps the scrollbar at the right edge over the full height: in a view 500 wide, a bar 8
        // wide starts at 492.
        m_scrollbar->setGeometry(m_view->width() - m_scrollbar->width(), 0, m_scrollbar->width(),
                                 m_view->height());
        m_scrollbar->raise();
        // The first size makes the number valid.
        updatePageNumber();
    }
    // The event is not consumed, so the view still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

} // namespace quorvane
