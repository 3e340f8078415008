#pragma once

#include "views/text/diff_connector_cell.h"
#include "views/text/diff_view_model.h"
#include "views/text/moved_block_link_painter.h"

#include <QAbstractScrollArea>
#include <optional>

class QScrollBar;
class QTimer;

namespace quorvane {

class DiffView;
class HoverFade;

// The three scrolling columns painted on one viewport. Only the items that
// intersect the viewport are visited; their laid-out lines come from the
// view's cache. Each pane has its own vertical offset: the left one (which the
// connector column always follows) and the right one, the area's own scroll bar
// on the right edge. While the panes are locked the two follow each other;
// while unlocked the left offset shows its own bar on the left edge.
class DiffViewBody : public QAbstractScrollArea
{
    Q_OBJECT
public:
    static constexpr int connectorWidth = 60;

    explicit DiffViewBody(DiffView *view);

    int leftPaneWidth() const;
    int rightPaneLeft() const;
    int rightPaneWidth() const;
    int verticalOffset(Side side) const;
    QScrollBar *scrollBar(Side side) const;
    void updateRanges();
    // Shows or hides the left pane's own bar after the lock changed.
    void syncScrollChanged();

    // Where a viewport point lands.
    struct Hit
    {
        enum class Column { left, connector, right } column = Column::left;
        int item = -1;
        int row = -1; // -1 on a fold item
        double xInColumn = 0;
        double yInItem = 0;
    };
    std::optional<Hit> hitAt(const QPoint &pos) const;
    // Centre of a row's item in viewport coordinates for the column.
    std::optional<QPoint> pointOfRow(int row, Hit::Column column, int x = 80) const;
    int columnLeft(Hit::Column column) const;
    int columnOffset(Hit::Column column) const;

    std::optional<int> hoveredPaneRow() const { return m_hoveredPaneRow; }
    std::optional<int> hoveredConnectorRow() const { return m_hoveredConnectorRow; }
    // The connector cell of a row as the body paints it, in the cell's own
    // coordinates (0, 0 at its top left).
    ConnectorCellInput connectorInput(int row) const;
    ConnectorCellLayout connectorLayout(int row) const;
    // The control under the pointer in the hovered connector cell.
    std::optional<int> hoveredConnectorItem() const { return m_hoveredConnectorItem; }
    // How far the hover look of a connector control has faded in (0..1).
    qreal connectorHoverLevel(int row, int item) const;
    // The region whose fold label the pointer is over.
    std::optional<int> hoveredFoldLabel() const { return m_hoveredFoldLabel; }
    MovedBlockLinkPainter *movedBlockLinks() const { return m_links; }
    MovedBlockLinkInput movedBlockLinkInput() const;
    // Where the block label at top goes: right-aligned as wide as it asks, but never over
    // the code of the rows it lies on; none when not even its status fits beside the code.
    std::optional<QRectF> blockHeaderRect(const DiffRow &header, double top, bool pinned) const;
    // The labels of the last paint, as (header row, box).
    const QList<QPair<int, QRectF>> &paintedBlockHeaders() const { return m_paintedHeaders; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void paintPaneRow(QPainter &painter, int row, Side side, const QRect &rect);
    void paintRowError(QPainter &painter, const QRect &rect, const QString &error);
    void paintColumn(QPainter &painter, Hit::Column column);
    void paintFoldItem(QPainter &painter, int region, const QRect &rect, bool label);
    void paintConnectorCell(QPainter &painter, int row, const QRect &rect);
    void paintBlockHeader(QPainter &painter, int row, double top, bool pinned);
    // The right end of the right pane's code on the items between two viewport heights.
    double codeRightEnd(double top, double bottom) const;
    void connectorClick(int row, const QPointF &inCell);
    void updateHover(const std::optional<Hit> &hit);
    void fadeToControl(std::optional<int> row, std::optional<int> item);
    void follow(QScrollBar *source, QScrollBar *target);
    void placeLeftBar();
    void placeLinks();

    DiffView *m_view;
    QScrollBar *m_leftBar;
    bool m_syncGuard = false;
    std::optional<int> m_hoveredPaneRow;
    std::optional<int> m_hoveredConnectorRow;
    std::optional<int> m_hoveredConnectorItem;
    std::optional<int> m_hoveredFoldLabel;
    QTimer *m_tipTimer = nullptr;
    // The control the pointer is over fades in while the one it left fades out.
    struct ControlFade
    {
        int row;
        int item;
        HoverFade *fade;
    };
    std::optional<ControlFade> m_fadeIn;
    std::optional<ControlFade> m_fadeOut;
    MovedBlockLinkPainter *m_links = nullptr;
    QList<QPair<int, QRectF>> m_paintedHeaders;
    // The pane row a primary press went down on, until its release.
    struct Press
    {
        int row;
        Side side;
        QPoint at;
        bool moved = false;
    };
    std::optional<Press> m_press;
};

} // namespace quorvane
