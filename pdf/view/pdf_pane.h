#pragma once

#include "pdf/view/pdf_page_view.h"

#include <QWidget>

namespace quorvane {

class PdfPageBar;
class PdfPaneScrollbar;

// One side of the rendered comparison: the page view with its scrollbar over
// its right edge, and the page bar below. Keeps the bar's page number at the
// page under the pane's top.
class PdfPane : public QWidget
{
    Q_OBJECT
public:
    explicit PdfPane(PdfViewportController *viewport, QWidget *parent = nullptr);

    void setSource(const QString &path, const QList<QSizeF> &pageSizes, int pageCount);
    void setHighlights(const QHash<int, QList<QRectF>> &highlightsByPage);
    void setViewMode(PdfViewMode mode);
    void setOnPaneFailed(PdfPaneFailedCallback callback);
    void setViewportController(PdfViewportController *viewport);

    PdfPageView *pageView() const { return m_view; }
    PdfPageBar *pageBar() const { return m_bar; }
    PdfPaneScrollbar *scrollbar() const { return m_scrollbar; }
    int pageNumber() const { return m_pageNumber; }

signals:
    void pageNumberChanged(int pageNumber);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updatePageNumber();

    QPointer<PdfViewportController> m_viewport;
    QMetaObject::Connection m_connection;
    PdfPageView *m_view;
    PdfPaneScrollbar *m_scrollbar;
    PdfPageBar *m_bar;
    QList<QSizeF> m_pageSizes;
    int m_pageCount = 0;
    int m_pageNumber = 1;
};

} // namespace quorvane
