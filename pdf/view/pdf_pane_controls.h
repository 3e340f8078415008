#pragma once

#include "app/ui/plain_text_button.h"

#include <QList>
#include <QPointer>
#include <QSizeF>
#include <QWidget>
#include <functional>

class QLabel;

namespace quorvane {

class PdfViewportController;

// A 20 x 20 icon button in the accent colour with its text as tooltip; tinted
// while the pointer is over it.
class PdfHoverIconButton : public HoverButton
{
    Q_OBJECT
public:
    PdfHoverIconButton(char32_t icon, const QString &text, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {20, 20}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    char32_t m_icon;
};

// The bar below a pane: the page-number field, the page count and the zoom buttons.
class PdfPageBar : public QWidget
{
    Q_OBJECT
public:
    explicit PdfPageBar(PdfViewportController *viewport, QWidget *parent = nullptr);

    void setViewportController(PdfViewportController *viewport) { m_viewport = viewport; }
    void setPageCount(int pageCount);
    // Shown in the field unless the user is editing it.
    void setCurrentPageNumber(int pageNumber);
    int currentPageNumber() const { return m_currentPage; }

    BareLineEdit *pageField() const { return m_field; }
    PdfHoverIconButton *zoomOutButton() const { return m_zoomOut; }
    PdfHoverIconButton *fitWidthButton() const { return m_fitWidth; }
    PdfHoverIconButton *zoomInButton() const { return m_zoomIn; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void submitField();
    // The texts follow the theme.
    void applyColors();

    QPointer<PdfViewportController> m_viewport;
    BareLineEdit *m_field;
    QLabel *m_pageLabel;
    QLabel *m_countLabel;
    PdfHoverIconButton *m_zoomOut;
    PdfHoverIconButton *m_fitWidth;
    PdfHoverIconButton *m_zoomIn;
    int m_pageCount = 0;
    int m_currentPage = 1;
};

// A thin strip along a pane's right edge: a thumb for the visible part of the
// column; a tap jumps there, a drag scrolls.
class PdfPaneScrollbar : public QWidget
{
    Q_OBJECT
public:
    explicit PdfPaneScrollbar(PdfViewportController *viewport, QWidget *parent = nullptr);

    void setViewportController(PdfViewportController *viewport);
    // The pages the bar's content height is estimated from.
    void setPages(const QList<QSizeF> &pageSizes, int pageCount);
    double contentHeight() const { return m_contentHeight; }

    void jumpToFraction(double fraction);
    void onThumbDragStart(double pointerY);
    void onThumbDrag(double pointerY);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPointer<PdfViewportController> m_viewport;
    QMetaObject::Connection m_connection;
    double m_contentHeight = 0;
    bool m_pressed = false;
    bool m_dragging = false;
    double m_dragStartY = 0;
    double m_dragStartTop = 0;
};

} // namespace quorvane
