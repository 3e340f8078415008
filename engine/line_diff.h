#pragma once

#include "engine/diff_model.h"
#include "engine/sequence_diff.h"

#include <QList>
#include <QStringList>
#include <functional>
#include <optional>

namespace quorvane {

// Above this many lines in total a whole-file diff runs under a work budget
// (workBudgetPerLine per line) without moved blocks, and pairs lines by
// position when that budget runs out.
inline constexpr int positionalDiffThreshold = 50000;
// Lets Myers go up to an edit distance of about sqrt(2000 x lines): some 10,000
// at the threshold, 28,000 for 400,000 lines; that is well under a second.
inline constexpr long long workBudgetPerLine = 1000;

// A line diff's rows and how they were made.
struct LineDiffResult
{
    QList<DiffRow> rows;
    // The texts were too different to align within the work budget: their
    // lines are paired by position.
    bool pairedByPosition = false;
};

// The one entry of every line comparison: rows in display order for the lines
// of both sides as read (each text split at its line feeds).
QList<DiffRow> computeLineDiff(const QStringList &left, const QStringList &right,
                               const DiffOptions &options = defaultDiffOptions());
// computeLineDiff with the note whether the lines were paired by position.
LineDiffResult computeLineDiffResult(const QStringList &left, const QStringList &right,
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

// The edit script computeLineDiff makes its rows from, for two lists of at most
// positionalDiffThreshold lines together, without anchors: the lines under the
// options, diffed by the options' algorithm.
EditScript lineEditScript(const QStringList &left, const QStringList &right,
                          const DiffOptions &options);

LineDiffResult diffWholeFileResult(const QStringList &left, const QStringList &right,
                                   const DiffOptions &options);

// The script of a whole-file diff of two id lists: above the threshold under
// the work budget, and none when that runs out.
std::optional<EditScript> wholeFileScript(const LineIds &left, const LineIds &right,
                                          DiffAlgorithm algorithm);

// Line i against line i, same when the comparison keys are equal.
QList<DiffRow> positionalDiff(const QStringList &left, const QStringList &right,
                              const DiffOptions &options);

// Each removed row directly followed by an added row becomes one modified row.
QList<DiffRow> pairAdjacentChanges(const QList<DiffRow> &rows);

} // namespace quorvane
