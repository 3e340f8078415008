/*
 * Turns diff rows into what a scrolling view shows: long unchanged runs become fold regions,
 * collapsed regions become single fold items, and the items get pixel positions. The region list
 * links the steps, since display items and the region row map refer to regions by index, so both
 * must be rebuilt when that list changes. Header rows get no item; their labels are placed over
 * the view by a separate step that works from the headers' y positions and the scroll offset.
 */
#include "views/text/diff_display_list.h"

#include <algorithm>
#include <cmath>

namespace quorvane {

static bool isFoldable(const DiffRow &row)
{
    // A header ends a run whatever its status, so no region contains a header row.
    return !row.isHeader && row.status == DiffStatus::same;
}

std::vector<FoldRegion> buildFoldRegions(const QList<DiffRow> &rows,
                                         const std::vector<FoldRegion> &previous, bool keepView)
{
    std::vector<FoldRegion> regions;
    const int count = int(rows.size());
    int i = 0;
    while (i < count) {
        if (!isFoldable(rows[size_t(i)])) {
            ++i;
            continue;
        }
        int end = i;
        while (end < count && isFoldable(rows[size_t(end)]))
            ++end;
        if (end - i >= minimumFoldRows)
            regions.push_back({i, end, false});
        i = end;
    }
    if (keepView) {
        for (FoldRegion &region : regions) {
            // The first old region within five rows wins: one that started at 40 passes its flag
            // to a region now starting at 43, while a region now starting at 46 opens expanded.
            auto near = std::find_if(previous.begin(), previous.end(), [&](const FoldRegion &old) {
                return std::abs(old.start - region.start) <= foldCarryDistance;
            });
            if (near != previous.end())
                region.collapsed = near->collapsed;
        }
    }
    return regions;
}

std::vector<DisplayItem> buildDisplayItems(const QList<DiffRow> &rows,
                                           const std::vector<FoldRegion> &regions)
{
    QHash<int, int> foldAt;
    for (int k = 0; k < int(regions.size()); ++k) {
        const FoldRegion &region = regions[size_t(k)];
        if (region.collapsed && region.hiddenCount() > 0)
            foldAt.insert(region.start + foldContextRows, k);
    }
    std::vector<DisplayItem> items;
    items.reserve(rows.size());
    const int count = int(rows.size());
    for (int i = 0; i < count;) {
        auto fold = foldAt.constFind(i);
        if (fold != foldAt.constEnd()) {
            items.push_back({DisplayItem::Kind::fold, -1, fold.value()});
            // Rows 10 to 19 collapsed show 10, 11 and 12, a fold item, then resume at 17, which
            // skips the four hidden rows.
            i = regions[size_t(fold.value())].end - foldContextRows;
            continue;
        }
        if (!rows[size_t(i)].isHeader)
            items.push_back({DisplayItem::Kind::row, i, -1});
        ++i;
    }
    return items;
}

QHash<int, int> buildRegionRowMap(const std::vector<FoldRegion> &regions)
{
    QHash<int, int> map;
    for (int k = 0; k < int(regions.size()); ++k) {
        const FoldRegion &region = regions[size_t(k)];
        for (int r = region.start + foldContextRows; r < region.end - foldContextRows; ++r)
            map.insert(r, k);
    }
    return map;
}

// An empty list counts as all collapsed.
bool allRegionsCollapsed(const std::vector<FoldRegion> &regions)
{
    return std::all_of(regions.begin(), regions.end(),
                       [](const FoldRegion &region) { return region.collapsed; });
}

std::vector<PlacedBlockHeader> placeBlockHeaders(const std::vector<std::pair<int, int>> &headers,
                                                 double offset, double height)
{
    std::vector<PlacedBlockHeader> out;
    const int count = int(headers.size());
    int j = 0;
    while (j < count && !(headers[size_t(j)].second > offset + 0.5))
        ++j;
    // j is the first label below the top edge, so j - 1 is the one to pin; this needs the headers
    // sorted by y.
    for (int k = std::max(j - 1, 0); k < count; ++k) {
        const double d = headers[size_t(k)].second - offset;
        if (d >= height)
            break;
        double top = d;
        if (j >= 1 && k == j - 1) {
            top = 0;
            if (k + 1 < count) {
                const double next = headers[size_t(k) + 1].second - offset;
                // With the next label 10 pixels down, the pinned one moves to 10 - 18 = -8 and
                // slides out of view.
                if (next < blockHeaderHeight)
                    top = next - blockHeaderHeight;
            }
        }
        if (top + blockHeaderHeight <= 0)
            continue;
        out.push_back({headers[size_t(k)].first, top, j >= 1 && k == j - 1 && top <= 0.5});
    }
    return out;
}

int rowHeightFor(double fontSize)
{
    return int(std::lround(fontSize + 7));
}

void DisplayGeometry::rebuild(const std::vector<DisplayItem> &items, int rowHeight)
{
    m_tops.assign(items.size() + 1, 0);
    m_itemOfRow.clear();
    m_itemOfRow.reserve(int(items.size()));
    int y = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        m_tops[i] = y;
        if (items[i].isFold()) {
            y += foldItemHeight;
        } else {
            y += rowHeight;
            m_itemOfRow.insert(items[i].row, int(i));
        }
    }
    m_tops[items.size()] = y;
}

int DisplayGeometry::itemAt(int y) const
{
    if (itemCount() <= 0)
        return -1;
    // The closing total is left out of the search, so a y past the end lands on the last item; a y
    // above the list gives -1, which the clamp turns into 0.
    auto it = std::upper_bound(m_tops.begin(), m_tops.end() - 1, y);
    int index = int(it - m_tops.begin()) - 1;
    return std::clamp(index, 0, itemCount() - 1);
}

} // namespace quorvane
