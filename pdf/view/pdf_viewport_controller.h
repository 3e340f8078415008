#pragma once

#include "pdf/view/pdf_page_layout.h"

#include <QObject>
#include <QPointF>
#include <optional>

namespace quorvane {

// Pan and zoom of one rendered pane. A content point c (page points of the
// column) shows at c * scale + offset in the pane. Emits changed() whenever the
// scale or the offset change; the compare screen owns one per pane.
class PdfViewportController : public QObject
{
    Q_OBJECT
public:
    static constexpr double kMinScale = 0.1;
    static constexpr double kMaxScale = 8.0;

    explicit PdfViewportController(QObject *parent = nullptr);

    // The column the pane lays out; no notification.
    void setLayout(const PdfPageLayout &layout);
    const QList<double> &pageTops() const { return m_layout.pageTops; }
    double contentWidth() const { return m_layout.contentWidth; }
    double contentHeight() const { return m_layout.contentHeight; }

    double viewportWidth() const { return m_viewportWidth; }
    double viewportHeight() const { return m_viewportHeight; }
    bool hasViewportSize() const { return m_hasViewportSize; }
    double scale() const { return m_scale; }
    double fitScale() const { return m_fitScale; }
    bool fitMode() const { return m_fitMode; }
    QPointF offset() const { return m_offset; }

    // Leaves fit mode; the focal point defaults to the viewport's centre.
    void zoomBy(double newScale, std::optional<QPointF> focal = std::nullopt);
    // Keeps the content point under the focal point where it is.
    void zoomAt(QPointF focal, double newScale);
    void fitWidth();
    QPointF clampOffset(QPointF offset) const;
    void setOffset(QPointF offset);
    void panBy(QPointF delta);
    void scrollToContentY(double y);
    // Puts the page's top 8 points below the pane's top; out of range: nothing.
    void goToPage(int pageIndex);
    double contentTopY() const;
    QPointF toContent(QPointF point) const;
    // Stores the size; no notification.
    void setViewportSize(double width, double height);
    // In fit mode this also zooms to the new scale.
    void setFitScale(double fitScale);
    void reclamp() { setOffset(m_offset); }

signals:
    void changed();

private:
    PdfPageLayout m_layout;
    double m_viewportWidth = 0;
    double m_viewportHeight = 0;
    bool m_hasViewportSize = false;
    double m_scale = 1.0;
    double m_fitScale = 1.0;
    bool m_fitMode = true;
    QPointF m_offset;
};

} // namespace quorvane
