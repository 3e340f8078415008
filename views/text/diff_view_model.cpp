/*
 * Turns a list of diff rows into what the view needs: change runs, fold regions, display items
 * with their geometry, and editable line buffers for each side. New rows enter through setRows,
 * which derives everything, or through patchRow, which accepts one replaced row when the rest can
 * stand. Every fold change ends in rebuildDisplay, so items, geometry and block headers stay in
 * step. The copy methods change no state: they return the full new text of the target side,
 * reading the buffers where built and the rows otherwise.
 */
#include "views/text/diff_view_model.h"

#include "engine/change_runs.h"

#include <QSet>
#include <algorithm>
#include <cmath>

namespace quorvane {

void DiffViewModel::setRows(DiffRowList rows, double fontSize, bool keepView, bool keepBuffers)
{
    // A null list becomes an empty one, so the other methods can dereference m_rows without a
    // check.
    m_rows = rows ? std::move(rows) : makeRowList({});
    const QList<DiffRow> &list = *m_rows;

    m_stats = {};
    m_runOfRow.assign(list.size(), -1);
    m_changeRunStarts.clear();
    m_runEnds.clear();
    m_hasHeaderRows = std::any_of(list.begin(), list.end(), [](auto &r) { return r.isHeader; });

    int leftChars = 0;
    int rightChars = 0;
    for (const DiffRow &row : list) {
        if (row.leftText)
            leftChars = std::max(leftChars, int(row.leftText->size()));
        if (row.rightText)
            rightChars = std::max(rightChars, int(row.rightText->size()));
    }
    // Widths are estimated from the character count, not measured: 100 characters at font size 10
    // give 100 * 6 + 66 = 666.
    const double charWidth = fontSize * 0.6;
    m_leftContentWidth = double(leftChars) * charWidth + 66;
    m_rightContentWidth = double(rightChars) * charWidth + 66;

    // By status, in the order of DiffStatus.
    int *const counts[] = {&m_stats.same, &m_stats.added, &m_stats.removed, &m_stats.modified,
                           &m_stats.moved};
    for (const DiffRow &row : list) {
        if (!row.isHeader)
            ++*counts[int(row.status)];
    }
    // Run ends are exclusive. Changes in rows 3 to 5 give start 3 and end 6: rows 3, 4 and 5 map
    // to 3, and m_runEnds maps 3 to 6.
    for (const ChangeRun &run : findChangeRuns(list, HeaderRows::splitRuns)) {
        for (int j = run.start; j < run.end; ++j)
            m_runOfRow[size_t(j)] = run.start;
        m_changeRunStarts.push_back(run.start);
        m_runEnds.insert(run.start, run.end);
    }

    // The old regions are still in m_regions while the new ones are built, which is how collapsed
    // flags can carry over.
    m_regions = buildFoldRegions(list, m_regions, keepView);
    if (keepView && keepBuffers && m_buffersBuilt) {
        // The line counts did not change: the counts at build stand.
    } else if (keepView) {
        // Rebuilt from the new rows so that the counts at build match them.
        m_buffersBuilt = false;
        ensureBuffers();
    } else {
        // Without keepView any edits held in the buffers are discarded with the old list.
        dropBuffers();
    }
    rebuildDisplay();
}

bool DiffViewModel::patchRow(DiffRowList rows, int index, double fontSize)
{
    // The list may be the one held already, its row replaced in place: what
    // the row was is told by the runs, which only non-same rows belong to.
    const bool fits = rows && index >= 0 && index < rows->size() &&
                      size_t(rows->size()) == m_runOfRow.size() && !m_hasHeaderRows;
    // A header row is in no run either and would look like a same row here, so lists with header
    // rows are refused above.
    const bool wasSame = fits && m_runOfRow[size_t(index)] < 0;
    if (!fits || wasSame != ((*rows)[size_t(index)].status == DiffStatus::same))
        return false;
    m_rows = std::move(rows);
    const DiffRow &patched = row(index);
    const double charWidth = fontSize * 0.6;
    // The widths only grow here. Shortening the longest line leaves them as they are until the
    // next setRows.
    if (patched.leftText)
        m_leftContentWidth =
            std::max(m_leftContentWidth, double(patched.leftText->size()) * charWidth + 66);
    if (patched.rightText)
        m_rightContentWidth =
            std::max(m_rightContentWidth, double(patched.rightText->size()) * charWidth + 66);
    return true;
}

void DiffViewModel::setRowHeight(int rowHeight)
{
    if (rowHeight == m_rowHeight)
        return;
    m_rowHeight = rowHeight;
    // Items and folds do not depend on the height, only positions do. The geometry goes first
    // because the block headers read their y from it.
    m_geometry.rebuild(m_items, m_rowHeight);
    rebuildBlockHeaders();
}

// The first pass finds the first header row of each block, the second the first displayed row of
// each block. The header is paired with the top of that displayed row. A block with no displayed
// row or no header row gets no entry.
void DiffViewModel::rebuildBlockHeaders()
{
    m_blockHeaders.clear();
    if (!m_hasHeaderRows)
        return;
    QHash<int, int> headerOfBlock;
    for (int i = 0; i < rowCount(); ++i) {
        const DiffRow &r = row(i);
        if (r.isHeader && r.blockId && !headerOfBlock.contains(*r.blockId))
            headerOfBlock.insert(*r.blockId, i);
    }
    QSet<int> seen;
    for (int i = 0; i < int(m_items.size()); ++i) {
        const DisplayItem &item = m_items[size_t(i)];
        if (item.isFold())
            continue;
        const std::optional<int> block = row(item.row).blockId;
        if (!block || seen.contains(*block))
            continue;
        // Marked before the header lookup, so the later rows of the block are skipped whether or
        // not a header exists.
        seen.insert(*block);
        auto header = headerOfBlock.constFind(*block);
        if (header != headerOfBlock.constEnd())
            m_blockHeaders.emplace_back(header.value(), m_geometry.itemTop(i));
    }
}

std::optional<int> DiffViewModel::runOfRow(int row) const
{
    if (row < 0 || row >= int(m_runOfRow.size()) || m_runOfRow[size_t(row)] < 0)
        return std::nullopt;
    return m_runOfRow[size_t(row)];
}

int DiffViewModel::runEnd(int runStart) const
{
    // An unknown start answers itself, which callers see as an empty run.
    return m_runEnds.value(runStart, runStart);
}

std::optional<int> DiffViewModel::regionOfRow(int row) const
{
    auto it = m_regionOfRow.constFind(row);
    if (it == m_regionOfRow.constEnd())
        return std::nullopt;
    return it.value();
}

// The order matters: items come from the rows and regions, the geometry from the items, and the
// block headers from both.
void DiffViewModel::rebuildDisplay()
{
    m_allCollapsed = allRegionsCollapsed(m_regions);
    m_items = buildDisplayItems(*m_rows, m_regions);
    m_regionOfRow = buildRegionRowMap(m_regions);
    m_geometry.rebuild(m_items, m_rowHeight);
    rebuildBlockHeaders();
}

void DiffViewModel::toggleAllFolds()
{
    // One state is applied to all regions instead of flipping each, so they end up alike even from
    // a mixed state.
    const bool collapse = !m_allCollapsed;
    for (FoldRegion &region : m_regions)
        region.collapsed = collapse;
    rebuildDisplay();
}

void DiffViewModel::setRegionCollapsed(int region, bool collapsed)
{
    if (region < 0 || region >= int(m_regions.size()))
        return;
    m_regions[size_t(region)].collapsed = collapsed;
    rebuildDisplay();
}

int DiffViewModel::rowUnderPointer(int row, double y) const
{
    if (y >= 0 && y < m_rowHeight)
        return row;
    const int item = m_geometry.itemOfRow(row);
    // The start row has no item of its own, so there is no position to measure from.
    if (item < 0)
        return row;
    // Walking the items on from the row's own item ends on the item that covers y.
    const double at = m_geometry.itemTop(item) + y;
    if (at < 0) {
        for (const DisplayItem &first : m_items)
            if (!first.isFold())
                return first.row;
        return row;
    }
    if (at >= m_geometry.totalHeight()) {
        for (auto last = m_items.rbegin(); last != m_items.rend(); ++last)
            if (!last->isFold())
                return last->row;
        return row;
    }
    const DisplayItem &found = m_items[size_t(m_geometry.itemAt(int(std::floor(at))))];
    return found.isFold() ? row : found.row;
}

bool DiffViewModel::expandRegionsHiding(int row)
{
    bool changed = false;
    for (FoldRegion &region : m_regions) {
        // A collapsed region still shows foldContextRows rows at each end, so only the middle
        // counts as hidden. With a context of 3, a region from 10 to 40 hides rows 13 to 36.
        if (region.collapsed && region.start + foldContextRows <= row &&
            row < region.end - foldContextRows) {
            region.collapsed = false;
            changed = true;
        }
    }
    if (changed)
        rebuildDisplay();
    return changed;
}

// Appends lines in row order so that a row's line number minus one is its index. Once built, a
// further call does nothing, which keeps edits made in the buffers.
void DiffViewModel::ensureBuffers()
{
    if (m_buffersBuilt)
        return;
    m_leftLines.clear();
    m_rightLines.clear();
    for (const DiffRow &row : *m_rows) {
        if (row.isHeader)
            continue;
        // A moved row may have text on one side only, so each side is added only if present.
        if (row.status == DiffStatus::moved) {
            if (row.leftText)
                m_leftLines.append(*row.leftText);
            if (row.rightText)
                m_rightLines.append(*row.rightText);
            continue;
        }
        // A missing text still takes an empty line, otherwise the indexes of all later rows would
        // shift.
        if (row.status != DiffStatus::added)
            m_leftLines.append(row.leftText.value_or(QString()));
        if (row.status != DiffStatus::removed)
            m_rightLines.append(row.rightText.value_or(QString()));
    }
    // Kept apart from the list sizes, which change when an edit inserts or removes lines.
    m_leftCountAtBuild = int(m_leftLines.size());
    m_rightCountAtBuild = int(m_rightLines.size());
    m_buffersBuilt = true;
}

void DiffViewModel::dropBuffers()
{
    m_buffersBuilt = false;
    m_leftLines.clear();
    m_rightLines.clear();
}

std::optional<int> DiffViewModel::bufferIndex(int row, Side side) const
{
    const std::optional<int> line = lineOf(this->row(row), side);
    if (!line)
        return std::nullopt;
    // Line numbers start at 1, buffer indexes at 0.
    return *line - 1;
}

std::optional<QString> DiffViewModel::currentText(int row, Side side) const
{
    const DiffRow &r = this->row(row);
    // Tested before the buffer, so a row with no text on this side never picks up a buffer line.
    if (!textOf(r, side))
        return std::nullopt;
    if (m_buffersBuilt) {
        if (const std::optional<int> index = bufferIndex(row, side)) {
            const QStringList &lines = buffer(side);
            if (*index >= 0 && *index < lines.size())
                return lines[*index];
        }
    }
    return textOf(r, side);
}

QString DiffViewModel::lineOfRow(int row, Side side) const
{
    const std::optional<int> index = bufferIndex(row, side);
    const QStringList &lines = buffer(side);
    // Unlike currentText there is no fallback to the row's text: before ensureBuffers this is
    // always the empty text.
    if (!index || *index < 0 || *index >= lines.size())
        return QString();
    return lines[*index];
}

// What row contributes to the target of a copy from source (copyRowLines).
std::optional<QString> DiffViewModel::rowContribution(Side source, int index) const
{
    const DiffRow &r = row(index);
    const Side target = otherSide(source);
    const DiffStatus sourceOnly = source == Side::left ? DiffStatus::removed : DiffStatus::added;
    // A same row keeps the target's wording, even where the two texts differ.
    if (r.status == DiffStatus::same)
        return currentText(index, target);
    // Copying from the left, a removed row brings its left text over, while an added row falls
    // through and its right line disappears.
    if (r.status == DiffStatus::modified || r.status == DiffStatus::moved || r.status == sourceOnly)
        return currentText(index, source);
    return std::nullopt; // the target's own line goes
}

// The target side's lines after the rows begin..end - 1 are taken from source: as a copy
// contributes them, or as the source shows them.
QStringList DiffViewModel::targetLinesTaking(Side source, int begin, int end,
                                             bool asContribution) const
{
    QStringList out;
    const Side target = otherSide(source);
    for (int k = 0; k < rowCount(); ++k) {
        if (row(k).isHeader)
            continue;
        const bool taken = k >= begin && k < end;
        // Rows outside the range keep the target's text. Inside it the two modes part on same
        // rows: a contribution keeps the target's text, the other mode takes the source's.
        const std::optional<QString> text =
            !taken ? currentText(k, target)
                   : (asContribution ? rowContribution(source, k) : currentText(k, source));
        if (text)
            out.append(*text);
    }
    return out;
}

QStringList DiffViewModel::copyRowLines(Side source, int row) const
{
    return targetLinesTaking(source, row, row + 1, true);
}

QStringList DiffViewModel::copyBlockLines(Side source, int firstRow) const
{
    // Exactly the run the row belongs to: a header row ends it like a same row.
    const std::optional<int> run = runOfRow(firstRow);
    // A row outside every run gives start equal to end, so nothing is taken and the target comes
    // back unchanged.
    const int start = run ? *run : firstRow;
    const int end = run ? runEnd(*run) : firstRow;
    return targetLinesTaking(source, start, end, true);
}

QStringList DiffViewModel::copySelectionLines(Side source, int firstRow, int lastRow) const
{
    // lastRow is inclusive: a selection of rows 4 to 6 becomes the range 4 to 7.
    return targetLinesTaking(source, firstRow, lastRow + 1, false);
}

} // namespace quorvane
