#pragma once

#include "engine/diff_model.h"

#include <QList>
#include <QString>
#include <array>

namespace quorvane {

// Marks runs of removed rows and runs of added rows that hold the same (or a
// very similar) block as one move: both become `moved` with a shared move id.
QList<DiffRow> detectMovedBlocks(const QList<DiffRow> &rows, const DiffOptions &options);

// 1 - Levenshtein distance / longer length, over UTF-16 code units.
double blockSimilarity(const QString &s, const QString &t);

namespace movedBlocksDetail {
// Code units counted into bins by their low bits. Half the sum of two texts'
// bin differences is a lower bound of their edit distance (a substitution
// changes at most two bins by one, an insertion or deletion one): most pairs
// of blocks that did not move fail it, and then need no distance at all.
inline constexpr int unitBins = 64;
using UnitCounts = std::array<int, unitBins>;
UnitCounts unitCountsOf(const QString &text);
int editDistanceBound(const UnitCounts &s, const UnitCounts &t);
// The Levenshtein distance when it is at most `limit`, else some value above it.
int boundedEditDistance(const QString &s, const QString &t, int limit);
} // namespace movedBlocksDetail

} // namespace quorvane
