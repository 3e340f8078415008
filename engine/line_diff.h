#pragma once

#include "engine/diff_model.h"

#include <QList>
#include <QStringList>
#include <functional>
#include <optional>

namespace quorvane {

// Above this many lines in total a whole-file diff pairs lines by position.
inline constexpr int positionalDiffThreshold = 50000;

// The one entry of every line comparison: rows in display order for the lines
// of both sides as read (each text split at its line feeds).
QList<DiffRow> computeLineDiff(const QStringList &left, const QStringList &right,
                               const DiffOptions &options = defaultDiffOptions());

// The anchors that are inside both texts and increase strictly on both sides,
// in left-line order.
QList<AnchorPair> keepOrderedAnchors(const QList<AnchorPair> &anchors, int leftCount,
                                     int rightCount);

// Rows of [leftStart, leftEnd) x [rightStart, rightEnd) (0-based), numbered as
// lines of the whole lists; not paired, no moves.
QList<DiffRow> diffSegment(const QStringList &left, const QStringList &right,
                           const DiffOptions &options, int leftStart, int leftEnd, int rightStart,
                           int rightEnd);

// The rows of one stretch between anchors, [leftStart, leftEnd) x [rightStart,
// rightEnd) (0-based), numbered as lines of the whole lists.
using StretchDiff =
    std::function<QList<DiffRow>(int leftStart, int leftEnd, int rightStart, int rightEnd)>;

// The anchored comparison: each stretch between the honoured anchors through
// `stretch`, each anchor's own row, then pairing and moves over the whole list.
// None when no anchor is honoured.
std::optional<QList<DiffRow>> diffAroundAnchors(const QStringList &left, const QStringList &right,
                                                const DiffOptions &options,
                                                const StretchDiff &stretch);

QList<DiffRow> diffWholeFile(const QStringList &left, const QStringList &right,
                             const DiffOptions &options);

// Line i against line i, same when the comparison keys are equal.
QList<DiffRow> positionalDiff(const QStringList &left, const QStringList &right,
                              const DiffOptions &options);

// Each removed row directly followed by an added row becomes one modified row.
QList<DiffRow> pairAdjacentChanges(const QList<DiffRow> &rows);

} // namespace quorvane
