#pragma once

#include "pdf/pdf_outline.h"

#include <QList>
#include <QSet>
#include <QWidget>
#include <functional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace quorvane {

class PdfBookmarksPanel;

// One visible line of the outline.
struct PdfBookmarkRowRef
{
    const PdfOutlineItem *item = nullptr;
    int depth = 0;
    bool operator==(const PdfBookmarkRowRef &) const = default;
};

// A line of the panel: the chevron of an item with children, then its title.
class PdfBookmarkRow : public QWidget
{
    Q_OBJECT
public:
    PdfBookmarkRow(PdfBookmarksPanel *panel, PdfBookmarkRowRef ref, QWidget *parent);

    const PdfBookmarkRowRef &ref() const { return m_ref; }
    // The chevron's square in the row's coordinates.
    QRect chevronRect() const;
    bool hovered() const { return m_hovered; }
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    int titleLeft() const;
    QString elidedTitle(int width) const;

    PdfBookmarksPanel *m_panel;
    PdfBookmarkRowRef m_ref;
    bool m_hovered = false;
};

// The outline of one document beside its pane. Top-level entries start open,
// deeper ones closed; what the user opens or closes lasts while the panel does.
class PdfBookmarksPanel : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 240;

    PdfBookmarksPanel(QList<PdfOutlineItem> outline, std::function<void(int)> onPageSelected,
                      QWidget *parent = nullptr);

    bool isExpanded(const PdfOutlineItem *item, int depth) const;
    void toggle(const PdfOutlineItem *item, int depth);
    QList<PdfBookmarkRowRef> flatten() const;

    const QList<PdfOutlineItem> &outline() const { return m_outline; }
    QList<PdfBookmarkRow *> rows() const { return m_rows; }
    // The row showing the first item with this title, or null.
    PdfBookmarkRow *rowTitled(const QString &title) const;
    QLabel *emptyLabel() const { return m_empty; }
    QScrollArea *scrollArea() const { return m_scroll; }

    void selectPage(int pageIndex);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuildRows();
    void applyColors();

    const QList<PdfOutlineItem> m_outline;
    std::function<void(int)> m_onPageSelected;
    QSet<const PdfOutlineItem *> m_collapsed;
    QSet<const PdfOutlineItem *> m_expanded;
    QLabel *m_header;
    QLabel *m_empty = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QList<PdfBookmarkRow *> m_rows;
};

} // namespace quorvane
