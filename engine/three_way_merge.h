#pragma once

#include "diff_model.h"
#include "merge_row.h"

#include <QList>
#include <QStringList>

namespace quorvane {

// Request of the merge worker. The options travel with the request for the screens'
// sake; the merge itself always compares with the fixed options below.
struct MergeInput
{
    QStringList baseLines;
    QStringList leftLines;
    QStringList rightLines;
    DiffOptions options;
};

struct MergeResult
{
    QList<MergeRow> rows;

    friend bool operator==(const MergeResult &, const MergeResult &) = default;
};

// The options of both base diffs: the defaults with move detection off.
DiffOptions threeWayDiffOptions();

// Diffs base against each side and zips the two results into one row per base line or
// inserted line. Pure; run it in a worker.
MergeResult threeWayMerge(const QStringList &base, const QStringList &left,
                          const QStringList &right);
MergeResult threeWayMerge(const MergeInput &input);

// Zips the rows of the base-to-left and base-to-right diffs (the base is each diff's
// left side) and numbers the change chunks.
QList<MergeRow> zipMergeRows(const QList<DiffRow> &toLeft, const QList<DiffRow> &toRight);

} // namespace quorvane
