#pragma once

#include "engine/diff_model.h"

#include <QList>
#include <QString>

namespace quorvane {

// Marks runs of removed rows and runs of added rows that hold the same (or a
// very similar) block as one move: both become `moved` with a shared move id.
QList<DiffRow> detectMovedBlocks(const QList<DiffRow> &rows, const DiffOptions &options);

// 1 - Levenshtein distance / longer length, over UTF-16 code units.
double blockSimilarity(const QString &s, const QString &t);

namespace movedBlocksDetail {
// The Levenshtein distance when it is at most `limit`, else some value above it.
int boundedEditDistance(const QString &s, const QString &t, int limit);
} // namespace movedBlocksDetail

} // namespace quorvane
