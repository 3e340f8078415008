#pragma once

#include "engine/diff_model.h"

#include <QHash>
#include <memory>
#include <optional>
#include <vector>

namespace quorvane {

// A run of at least seven unchanged rows: three context rows on each side stay
// visible when it is collapsed, the middle is replaced by one fold item.
struct FoldRegion
{
    int start = 0; // first row, inclusive
    int end = 0;   // one past the last row
    bool collapsed = false;

    int hiddenCount() const { return end - start - 6; }
    friend bool operator==(const FoldRegion &, const FoldRegion &) = default;
};

constexpr int foldContextRows = 3;
constexpr int minimumFoldRows = 7;
constexpr int foldItemHeight = 24;
// A region keeps its collapsed flag across an edit when it moved at most this far.
constexpr int foldCarryDistance = 5;

struct DisplayItem
{
    enum class Kind { row, fold };
    Kind kind = Kind::row;
    int row = -1;    // row items
    int region = -1; // fold items: index into the fold regions

    bool isFold() const { return kind == Kind::fold; }
    friend bool operator==(const DisplayItem &, const DisplayItem &) = default;
};

std::vector<FoldRegion> buildFoldRegions(const QList<DiffRow> &rows,
                                         const std::vector<FoldRegion> &previous, bool keepView);
std::vector<DisplayItem> buildDisplayItems(const QList<DiffRow> &rows,
                                           const std::vector<FoldRegion> &regions);
// Row index -> region index for the foldable middle rows of every region.
QHash<int, int> buildRegionRowMap(const std::vector<FoldRegion> &regions);
bool allRegionsCollapsed(const std::vector<FoldRegion> &regions);

int rowHeightFor(double fontSize);

// A block header placed over the panes: its header row, its top in the
// viewport, and whether it is pinned at the top edge.
struct PlacedBlockHeader
{
    int row = -1;
    double top = 0;
    bool pinned = false;

    friend bool operator==(const PlacedBlockHeader &, const PlacedBlockHeader &) = default;
};

constexpr int blockHeaderHeight = 18;

// The labels of the blocks (header row, y of the block's first row item) that
// show at vertical offset o in a viewport of height h: the block under the top
// edge stays pinned at 0 until the next label pushes it out.
std::vector<PlacedBlockHeader> placeBlockHeaders(const std::vector<std::pair<int, int>> &headers,
                                                 double offset, double height);

// Item geometry of one display list at one row height: prefix sums so that
// positions and hit tests cost a binary search, never a walk of the list.
class DisplayGeometry
{
public:
    void rebuild(const std::vector<DisplayItem> &items, int rowHeight);

    int itemCount() const { return int(m_tops.size()) - 1; }
    int itemTop(int index) const { return m_tops[size_t(index)]; }
    int itemHeight(int index) const { return m_tops[size_t(index) + 1] - m_tops[size_t(index)]; }
    int totalHeight() const { return m_tops.back(); }
    // The item covering y (clamped into the list), -1 for an empty list.
    int itemAt(int y) const;
    // Display index of a row's item, -1 when the row is hidden or a header.
    int itemOfRow(int row) const { return m_itemOfRow.value(row, -1); }

private:
    std::vector<int> m_tops{0};
    QHash<int, int> m_itemOfRow;
};

} // namespace quorvane
