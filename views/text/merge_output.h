#pragma once

#include "engine/merge_row.h"
#include "engine/three_way_merge.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

namespace quorvane {

// Where a line of the merged output comes from.
enum class LineSource { left, right, unchanged };

// The kind of a run of output lines.
enum class BlockType { unchanged, left, right, conflict };

// The tint of an output line; the screen maps it onto the palette's violet
// (left) and emerald (right) backgrounds.
enum class MergeTint { none, left, right };

struct MergeLineItem
{
    QString text;
    MergeTint tint = MergeTint::none;
    LineSource source = LineSource::unchanged;
    std::optional<int> chunk;

    friend bool operator==(const MergeLineItem &, const MergeLineItem &) = default;
};

// Stands for every unresolved conflict row of its chunk.
struct ConflictPlaceholder
{
    int chunk = 0;

    friend bool operator==(const ConflictPlaceholder &, const ConflictPlaceholder &) = default;
};

using MergeOutputItem = std::variant<MergeLineItem, ConflictPlaceholder>;

struct MergeOutputBlock
{
    BlockType type = BlockType::unchanged;
    std::optional<int> chunk;
    QList<MergeOutputItem> items;

    friend bool operator==(const MergeOutputBlock &, const MergeOutputBlock &) = default;
};

// Settles every row only one side changed, or both alike; conflicts and
// unchanged rows are copied as they are.
QList<MergeRow> autoResolveMergeRows(const MergeResult &result);

// Distinct chunks that still hold an unresolved conflict row.
int countUnresolvedConflicts(const QList<MergeRow> &rows);

// The lines a mode puts in place of one row.
QStringList acceptedLines(const MergeRow &row, AcceptMode mode);

// The merged text, with marker blocks for each unresolved conflict row.
QStringList mergeOutputLines(const QList<MergeRow> &rows);

// Rows with every row of the chunk resolved by the mode, or with its
// resolved lines removed.
QList<MergeRow> resolveChunk(const QList<MergeRow> &rows, int chunk, AcceptMode mode);
QList<MergeRow> clearChunk(const QList<MergeRow> &rows, int chunk);

QList<MergeTint> resolvedLineColours(const MergeRow &row);
QList<LineSource> resolvedLineSources(const MergeRow &row);

QList<MergeOutputItem> buildMergeOutputItems(const QList<MergeRow> &rows);
QList<MergeOutputBlock> groupMergeOutputItems(const QList<MergeOutputItem> &items);

// The entries a choice menu offers.
enum class MergeChoice { left, right, bothLR, bothRL, clear };
enum class MergeCell { left, base, right };
QList<MergeChoice> cellMenuEntries(MergeCell cell, const MergeRow &row);
QList<MergeChoice> outputBlockMenuEntries();
QString mergeChoiceLabel(MergeChoice choice);
std::optional<AcceptMode> mergeChoiceMode(MergeChoice choice);

} // namespace quorvane
