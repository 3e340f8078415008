#pragma once

#include "pdf/render/pdf_page_renderer.h"
#include "pdf/view/pdf_page_layout.h"
#include "pdf/view/pdf_text_selection.h"
#include "pdf/view/pdf_view_mode.h"

#include <QHash>
#include <QImage>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

namespace quorvane {

class PdfException;
class PdfViewportController;

// Called for every reader failure a pane meets (opening its file, rendering a page).
using PdfPaneFailedCallback = std::function<void(const PdfException &error)>;

// One rendered pane: the pages of one PDF file as a column, rendered lazily
// near the view, with the changed text boxed. Pans, zooms and selects through
// the viewport controller it is given (owned by the caller).
class PdfPageView : public QWidget
{
    Q_OBJECT
public:
    explicit PdfPageView(PdfViewportController *viewport, QWidget *parent = nullptr);
    ~PdfPageView() override;

    // The file and the page sizes of the comparison result (a missing entry is
    // drawn 595 x 842). Another path reopens; the same path only lays out again.
    void setSource(const QString &path, const QList<QSizeF> &pageSizes, int pageCount);
    void setHighlights(const QHash<int, QList<QRectF>> &highlightsByPage);
    void setViewMode(PdfViewMode mode);
    void setViewportController(PdfViewportController *viewport);
    void setOnPaneFailed(PdfPaneFailedCallback callback) { m_onPaneFailed = std::move(callback); }

    QString path() const { return m_path; }
    PdfViewportController *viewport() const { return m_viewport; }
    const PdfPageLayout &layout() const { return m_layout; }
    PdfViewMode viewMode() const { return m_viewMode; }
    bool hasDocument() const { return m_document.has_value(); }
    std::optional<QString> loadError() const { return m_loadError; }
    const QMap<int, PdfRenderedPage> &renderedPages() const { return m_renderedPages; }
    const QSet<int> &pendingPages() const { return m_pendingPages; }
    const QMap<int, QString> &failedPages() const { return m_failedPages; }
    QString selectedText() const;
    void clearSelection();

signals:
    // The file opened (or failed to: loadError() tells).
    void documentLoaded();
    // A page's render finished, successfully or not.
    void pageFinished(int pageIndex);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void layoutPages();
    void openDocument();
    void applyViewportSize();
    void renderVisiblePages();
    void onViewportChanged();
    void applyOpened(int generation, const std::optional<PdfRenderDocument> &document,
                     const QString &error);
    void applyRendered(int generation, int pageIndex, const PdfRenderResult &result);
    void reportFailure(const std::exception_ptr &error);
    void startSelectDrag(QPointF position);
    void updateSelectionRects();
    double pixelsPerPoint() const;
    // Switches the cache to a scale; the old rasters stand in, scaled, until the
    // zoom has settled.
    void useRasterScale(double pixelsPerPoint);
    const QImage *rasterFor(int pageIndex, double pixelsPerPoint);

    QPointer<PdfViewportController> m_viewport;
    QMetaObject::Connection m_viewportConnection;
    QString m_path;
    QList<QSizeF> m_pageSizes;
    int m_pageCount = 0;
    PdfPageLayout m_layout;
    QHash<int, QList<QRectF>> m_highlights;
    PdfViewMode m_viewMode = PdfViewMode::pan;
    PdfPaneFailedCallback m_onPaneFailed;

    std::optional<PdfRenderDocument> m_document;
    std::optional<QString> m_loadError;
    // Bumped with every new path: answers for an older one are dropped.
    int m_generation = 0;
    QMap<int, PdfRenderedPage> m_renderedPages;
    QSet<int> m_pendingPages;
    QMap<int, QString> m_failedPages;
    QSize m_appliedSize{-1, -1};

    // Each rendered page drawn at the current scale, so that scrolling only copies.
    QHash<int, QImage> m_rasters;
    double m_rasterScale = 0;
    QHash<int, QImage> m_staleRasters;
    QTimer *m_zoomSettle;

    QList<PdfSelectionEntry> m_entries;
    int m_entriesBuiltFrom = -1;
    std::optional<int> m_selectionStart;
    std::optional<int> m_selectionEnd;
    QHash<int, QList<QRectF>> m_selectionRects;

    bool m_pressed = false;
    bool m_dragging = false;
    QPointF m_pressPosition;
    QPointF m_lastPosition;
};

} // namespace quorvane
