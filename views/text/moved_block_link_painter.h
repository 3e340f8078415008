#pragma once

#include "views/text/diff_display_list.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QSizeF>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QPainter;

namespace quorvane {

// What the connector layer paints from: the rows and display items of the
// view, in the connector column's own scroll position.
struct MovedBlockLinkInput
{
    const QList<DiffRow> *rows = nullptr;
    const std::vector<DisplayItem> *items = nullptr;
    double scrollOffset = 0;
    int rowHeight = 20;
    QColor movedStrong;
    // The row under the pointer in the connector column, else the selected row.
    std::optional<int> focusedRow;
};

// Row index -> centre y in content coordinates; rows hidden in a fold hold -1.
using RowCentres = std::vector<double>;
RowCentres rowCentreMap(const std::vector<DisplayItem> &items, int rowCount, int rowHeight);

struct BlockBar
{
    int blockId = 0;
    double top = 0;
    double bottom = 0;
};
// The visible span of every structural block, clamped to a column of height h.
std::vector<BlockBar> blockBars(const MovedBlockLinkInput &in, const RowCentres &centres,
                                double height);

// The two ends of the focused row's move, in column coordinates.
struct MoveLink
{
    double leftY = 0;
    double rightY = 0;
};
std::optional<MoveLink> moveLink(const MovedBlockLinkInput &in, const RowCentres &centres,
                                 double height);

void paintMovedBlockLinks(QPainter &painter, const MovedBlockLinkInput &in, const QSizeF &size);

// The layer over the connector column. It lets the pointer through to the
// cells below and repaints only when what it shows changed.
class MovedBlockLinkPainter : public QWidget
{
    Q_OBJECT
public:
    explicit MovedBlockLinkPainter(QWidget *parent, std::function<MovedBlockLinkInput()> input);

    // Repaints when the offset, the row height or the focus differ from the
    // last paint. New rows or display items repaint the whole viewport below,
    // and with it this layer.
    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Key
    {
        double offset = 0;
        int rowHeight = 0;
        std::optional<int> focused;
        friend bool operator==(const Key &, const Key &) = default;
    };
    static Key keyOf(const MovedBlockLinkInput &in);

    std::function<MovedBlockLinkInput()> m_input;
    std::optional<Key> m_painted;
};

} // namespace quorvane
