#include "structural_stitching.h"

#include "line_diff.h"
#include "moved_blocks.h"

#include <QHash>

namespace quorvane {

namespace {

bool isStructural(const DiffRow &row)
{
    return row.blockId.has_value() || row.isHeader;
}

// Numbers from the matcher restart in every stretch, and plain moves start at 1 too.
QList<DiffRow> renumbered(QList<DiffRow> rows, const std::vector<int> &groupOf)
{
    QHash<QPair<int, int>, int> blockIds;
    QHash<QPair<int, int>, int> moveIds;
    for (int i = 0; i < rows.size(); ++i) {
        DiffRow &row = rows[i];
        if (row.blockId) {
            const QPair<int, int> key{groupOf[i], *row.blockId};
            if (!blockIds.contains(key))
                blockIds.insert(key, static_cast<int>(blockIds.size()) + 1);
            row.blockId = blockIds.value(key);
        }
        if (row.moveId) {
            const QPair<int, int> key{groupOf[i], *row.moveId};
            if (!moveIds.contains(key))
                moveIds.insert(key, static_cast<int>(moveIds.size()) + 1);
            row.moveId = moveIds.value(key);
        }
    }
    return rows;
}

} // namespace

QList<DiffRow> pairedWithMovesAroundStructure(const QList<DiffRow> &rows,
                                              const DiffOptions &options)
{
    if (std::none_of(rows.begin(), rows.end(), isStructural)) {
        const QList<DiffRow> paired = pairAdjacentChanges(rows);
        return options.detectMoves ? detectMovedBlocks(paired, options) : paired;
    }

    // Pair each plain run on its own; keep structural runs whole.
    QList<DiffRow> out;
    std::vector<int> groupOf; // 0 for plain rows, k for the k-th structural stretch
    int stretch = 0;
    for (int i = 0; i < rows.size();) {
        int j = i;
        const bool structural = isStructural(rows[i]);
        while (j < rows.size() && isStructural(rows[j]) == structural)
            ++j;
        const QList<DiffRow> run = rows.mid(i, j - i);
        const QList<DiffRow> done = structural ? run : pairAdjacentChanges(run);
        if (structural)
            ++stretch;
        out.append(done);
        groupOf.insert(groupOf.end(), done.size(), structural ? stretch : 0);
        i = j;
    }

    if (options.detectMoves) {
        // The plain rows search for moves together; a same row stands in for each
        // structural stretch so that runs on either side of it stay apart.
        QList<DiffRow> plain;
        std::vector<int> where; // index into out, or -1 for a stand-in
        for (int i = 0; i < out.size(); ++i) {
            if (groupOf[i] == 0) {
                plain.append(out[i]);
                where.push_back(i);
            } else if (i == 0 || groupOf[i - 1] != groupOf[i]) {
                plain.append(DiffRow{});
                where.push_back(-1);
            }
        }
        const QList<DiffRow> moved = detectMovedBlocks(plain, options);
        if (moved.size() == plain.size())
            for (int k = 0; k < moved.size(); ++k)
                if (where[k] >= 0)
                    out[where[k]] = moved[k];
    }
    return renumbered(out, groupOf);
}

} // namespace quorvane
