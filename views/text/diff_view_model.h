#pragma once

#include "views/text/diff_display_list.h"

#include <QHash>
#include <QStringList>
#include <optional>
#include <vector>

namespace quorvane {

struct DiffStats
{
    int added = 0;
    int removed = 0;
    int modified = 0;
    int moved = 0;
    int same = 0;

    int total() const { return added + removed + modified + moved + same; }
    friend bool operator==(const DiffStats &, const DiffStats &) = default;
};

// Everything the diff view derives from its rows, kept apart from the widget so
// that folding, counting and the copy rules can be checked without painting.
class DiffViewModel
{
public:
    // A new list: counts, runs, widths and folds are rebuilt. keepView carries
    // the collapsed flags over (the rows came back after an edit of this view).
    // keepBuffers (with keepView): the rows came from this view's own edit of
    // one line, so the buffers already hold them.
    void setRows(DiffRowList rows, double fontSize, bool keepView, bool keepBuffers = false);
    // The list after an edit replaced the one row at index (possibly in place),
    // keeping the line counts. True when nothing else derived from the rows
    // changed (the row stayed same or stayed a change), so the buffers, runs
    // and folds stand; false when the caller must set the rows anew.
    bool patchRow(DiffRowList rows, int index, double fontSize);
    void setRowHeight(int rowHeight);

    const DiffRowList &rowList() const { return m_rows; }
    const QList<DiffRow> &rows() const { return *m_rows; }
    int rowCount() const { return int(m_rows->size()); }
    const DiffRow &row(int index) const { return (*m_rows)[size_t(index)]; }

    const DiffStats &stats() const { return m_stats; }
    bool hasHeaderRows() const { return m_hasHeaderRows; }
    double leftContentWidth() const { return m_leftContentWidth; }
    double rightContentWidth() const { return m_rightContentWidth; }
    double contentWidth(Side side) const
    {
        return side == Side::left ? m_leftContentWidth : m_rightContentWidth;
    }

    // Change runs, each named by its first row.
    const std::vector<int> &changeRunStarts() const { return m_changeRunStarts; }
    std::optional<int> runOfRow(int row) const;
    // The end (exclusive) of the run that starts at runStart.
    int runEnd(int runStart) const;

    // Folds and the display list.
    const std::vector<FoldRegion> &foldRegions() const { return m_regions; }
    const std::vector<DisplayItem> &displayItems() const { return m_items; }
    const DisplayGeometry &geometry() const { return m_geometry; }
    bool allFoldsCollapsed() const { return m_allCollapsed; }
    // (header row, y) of every structural block in display order.
    const std::vector<std::pair<int, int>> &blockHeaders() const { return m_blockHeaders; }
    std::optional<int> regionOfRow(int row) const;
    void toggleAllFolds();
    void setRegionCollapsed(int region, bool collapsed);
    // Expands every collapsed region hiding the row; true when one changed.
    bool expandRegionsHiding(int row);
    // The row a drag that started on row is over, y measured from the top of
    // that row's item: a fold item keeps the start row, and past either end of
    // the list the first or the last row item answers.
    int rowUnderPointer(int row, double y) const;

    // Line buffers: the sides' texts as the view edits them.
    bool hasBuffers() const { return m_buffersBuilt; }
    void ensureBuffers();
    void dropBuffers();
    QStringList &buffer(Side side) { return side == Side::left ? m_leftLines : m_rightLines; }
    const QStringList &buffer(Side side) const
    {
        return side == Side::left ? m_leftLines : m_rightLines;
    }
    int bufferCountAtBuild(Side side) const
    {
        return side == Side::left ? m_leftCountAtBuild : m_rightCountAtBuild;
    }

    static std::optional<int> lineOf(const DiffRow &row, Side side)
    {
        return side == Side::left ? row.leftLine : row.rightLine;
    }
    static const std::optional<QString> &textOf(const DiffRow &row, Side side)
    {
        return side == Side::left ? row.leftText : row.rightText;
    }
    // The row's current text on a side: the buffer's line when it holds it,
    // else the row's own text; none for a row without a line there.
    std::optional<QString> currentText(int row, Side side) const;
    // lineOfRow of the editing rules: the buffer's line or the empty text.
    QString lineOfRow(int row, Side side) const;
    // Index into the side's buffer for the row, none without a line.
    std::optional<int> bufferIndex(int row, Side side) const;

    // New text of the target side when copying from source.
    QStringList copyRowLines(Side source, int row) const;
    QStringList copyBlockLines(Side source, int firstRow) const;
    QStringList copySelectionLines(Side source, int firstRow, int lastRow) const;

private:
    void rebuildDisplay();
    void rebuildBlockHeaders();
    std::optional<QString> rowContribution(Side source, int row) const;
    QStringList targetLinesTaking(Side source, int begin, int end, bool asContribution) const;

    DiffRowList m_rows = makeRowList({});
    DiffStats m_stats;
    bool m_hasHeaderRows = false;
    double m_leftContentWidth = 66;
    double m_rightContentWidth = 66;
    std::vector<int> m_runOfRow; // -1 outside every run
    std::vector<int> m_changeRunStarts;
    QHash<int, int> m_runEnds;

    std::vector<FoldRegion> m_regions;
    std::vector<DisplayItem> m_items;
    QHash<int, int> m_regionOfRow;
    DisplayGeometry m_geometry;
    std::vector<std::pair<int, int>> m_blockHeaders;
    int m_rowHeight = 20;
    bool m_allCollapsed = true;

    bool m_buffersBuilt = false;
    QStringList m_leftLines;
    QStringList m_rightLines;
    int m_leftCountAtBuild = 0;
    int m_rightCountAtBuild = 0;
};

} // namespace quorvane
