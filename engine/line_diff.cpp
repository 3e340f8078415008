/*
 * Turns two lists of lines into display rows. Usable anchors split the texts into stretches that
 * are diffed separately; without them the whole texts are diffed at once. Either way lines are
 * interned to ids, an algorithm makes an edit script from the ids, and the script is turned into
 * rows holding the original texts. Large whole-file comparisons run under a work budget and fall
 * back to comparing by position when it runs out. Indexes in scripts and ranges count from 0, line
 * numbers in rows and anchors from 1.
 */
#include "engine/line_diff.h"

#include "engine/line_normalization.h"
#include "engine/moved_blocks.h"
#include "engine/sequence_diff.h"
#include "engine/structural_stitching.h"

#include <algorithm>

namespace quorvane {

namespace {

// Builds a row with text on both sides; callers also use it for modified rows.
DiffRow sameRow(int leftLine, const QString &leftText, int rightLine, const QString &rightText,
                DiffStatus status)
{
    DiffRow row;
    row.leftLine = leftLine;
    row.rightLine = rightLine;
    row.leftText = leftText;
    row.rightText = rightText;
    row.status = status;
    return row;
}

// With pairChanges, an added row that directly follows a removed row of this
// script merges into it as pairAdjacentChanges would, without a second list.
// Rows are filled in place: a row built first would be copied again.
void appendScriptRows(const EditScript &script, const QStringList &left, const QStringList &right,
                      int leftOffset, int rightOffset, QList<DiffRow> &out,
                      bool pairChanges = false)
{
    // Rows already in the list belong to an earlier script and must not be merged into.
    const int first = out.size();
    out.reserve(out.size() + static_cast<int>(script.size()));
    const DiffRow blank;
    for (const EditOp &op : script) {
        // A merged row becomes modified, so it takes no second added line. Removed, removed,
        // added, added thus gives removed, modified, added.
        const bool merges = pairChanges && op.type == EditOp::added && out.size() > first &&
                            out.last().status == DiffStatus::removed;
        if (!merges)
            out.append(blank);
        DiffRow &row = out.last();
        if (op.type != EditOp::added) {
            row.leftLine = leftOffset + op.leftIndex + 1;
            row.leftText = left[op.leftIndex];
        }
        if (op.type != EditOp::removed) {
            row.rightLine = rightOffset + op.rightIndex + 1;
            row.rightText = right[op.rightIndex];
        }
        row.status = merges                     ? DiffStatus::modified
                     : op.type == EditOp::same  ? DiffStatus::same
                     : op.type == EditOp::added ? DiffStatus::added
                                                : DiffStatus::removed;
    }
}

} // namespace

// Interns both slices through one fresh map and runs the chosen algorithm; the
// structural algorithm is the text comparison's business, here it is Myers.
EditScript lineEditScript(const QStringList &left, const QStringList &right,
                          const DiffOptions &options)
{
    LineIdMap map;
    // Sized for the longer side: most lines of the other side match its keys,
    // and a small table is one that stays in the cache.
    map.reserve(std::max(left.size(), right.size()));
    // Both sides go through the same map, since ids from separate maps could not be compared with
    // each other.
    const LineIds a = internLines(left, options, map);
    const LineIds b = internLines(right, options, map);
    return diffLineIds(a, b, options.algorithm);
}

QList<AnchorPair> keepOrderedAnchors(const QList<AnchorPair> &anchors, int leftCount,
                                     int rightCount)
{
    QList<AnchorPair> inside;
    for (const AnchorPair &a : anchors) {
        if (a.leftLine >= 1 && a.leftLine <= leftCount && a.rightLine >= 1 &&
            a.rightLine <= rightCount)
            inside.append(a);
    }
    // Stable: of anchors sharing a left line, the one set first wins.
    std::stable_sort(inside.begin(), inside.end(), [](const AnchorPair &x, const AnchorPair &y) {
        return x.leftLine < y.leftLine;
    });
    QList<AnchorPair> kept;
    int lastLeft = 0;
    int lastRight = 0;
    for (const AnchorPair &a : inside) {
        if (a.leftLine > lastLeft && a.rightLine > lastRight) {
            kept.append(a);
            lastLeft = a.leftLine;
            lastRight = a.rightLine;
        }
    }
    return kept;
}

// Diffs the half-open ranges from start to end, counted from 0, and gives rows numbered as in the
// full texts. Removed and added rows stay separate here.
QList<DiffRow> diffSegment(const QStringList &left, const QStringList &right,
                           const DiffOptions &options, int leftStart, int leftEnd, int rightStart,
                           int rightEnd)
{
    const QStringList a = left.mid(leftStart, leftEnd - leftStart);
    const QStringList b = right.mid(rightStart, rightEnd - rightStart);
    if (a.isEmpty() && b.isEmpty())
        return {};
    QList<DiffRow> out;
    appendScriptRows(lineEditScript(a, b, options), a, b, leftStart, rightStart, out);
    return out;
}

// Pairs line i with line i and never realigns. Left a, b against right x, a, b gives two modified
// rows and one added row, provided the options do not make those lines equal.
QList<DiffRow> positionalDiff(const QStringList &left, const QStringList &right,
                              const DiffOptions &options)
{
    const IgnorePatternList noPatterns;
    const IgnorePatternList &patterns =
        options.ignorePatterns.isEmpty() ? noPatterns : ignorePatternsFor(options.ignorePatterns);
    const int count = std::max(left.size(), right.size());
    QList<DiffRow> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        if (i < left.size() && i < right.size()) {
            const bool equal = normalizeLineForCompare(left[i], options, patterns) ==
                               normalizeLineForCompare(right[i], options, patterns);
            out.append(sameRow(i + 1, left[i], i + 1, right[i],
                               equal ? DiffStatus::same : DiffStatus::modified));
        } else if (i < left.size()) {
            out.append(oneSidedRow(Side::left, i + 1, left[i]));
        } else {
            out.append(oneSidedRow(Side::right, i + 1, right[i]));
        }
    }
    return out;
}

LineDiffResult diffWholeFileResult(const QStringList &left, const QStringList &right,
                                   const DiffOptions &options)
{
    // Widened before adding, so that the sum of two int sizes cannot overflow.
    if (static_cast<long long>(left.size()) + right.size() > positionalDiffThreshold) {
        // Bounded: no moved blocks, and the algorithm under a budget; only
        // texts it cannot align in time go by position.
        LineIdMap map;
        map.reserve(std::max(left.size(), right.size()));
        const LineIds a = internLines(left, options, map);
        const LineIds b = internLines(right, options, map);
        const std::optional<EditScript> script = wholeFileScript(a, b, options.algorithm);
        // The true flag is set only here and marks rows that were compared by position instead of
        // aligned.
        if (!script)
            return {positionalDiff(left, right, options), true};
        QList<DiffRow> rows;
        appendScriptRows(*script, left, right, 0, 0, rows, true);
        return {rows, false};
    }
    QList<DiffRow> rows;
    appendScriptRows(lineEditScript(left, right, options), left, right, 0, 0, rows, true);
    // Pairing has already happened while the rows were appended, so moves are looked for in rows
    // that may be modified.
    return {options.detectMoves ? detectMovedBlocks(rows, options) : rows, false};
}

EditScript diffLineIds(const LineIds &left, const LineIds &right, DiffAlgorithm algorithm,
                       DiffWorkBudget *budget)
{
    const int n = static_cast<int>(left.size());
    const int m = static_cast<int>(right.size());
    switch (algorithm) {
    case DiffAlgorithm::patience:
        return patienceDiff(left, right, 0, n, 0, m, budget);
    case DiffAlgorithm::histogram:
        return histogramDiff(left, right, 0, n, 0, m, budget);
    case DiffAlgorithm::myers:
    case DiffAlgorithm::semantic:
        break;
    }
    return myersDiff(left, right, budget);
}

// Gives no script only above the threshold, where the budget applies; smaller inputs always get
// one.
std::optional<EditScript> wholeFileScript(const LineIds &left, const LineIds &right,
                                          DiffAlgorithm algorithm)
{
    const long long total = static_cast<long long>(left.size()) + right.size();
    if (total <= positionalDiffThreshold)
        return diffLineIds(left, right, algorithm);
    // The allowance grows in proportion to the number of lines on both sides together.
    DiffWorkBudget budget(workBudgetPerLine * total);
    EditScript script = diffLineIds(left, right, algorithm, &budget);
    // Once the budget has run out the script is dropped, even though the algorithm did return one.
    if (budget.exhausted())
        return std::nullopt;
    return script;
}

QList<DiffRow> pairAdjacentChanges(const QList<DiffRow> &rows)
{
    QList<DiffRow> out;
    out.reserve(rows.size());
    for (int j = 0; j < rows.size(); ++j) {
        if (rows[j].status == DiffStatus::removed && j + 1 < rows.size() &&
            rows[j + 1].status == DiffStatus::added) {
            out.append(sameRow(rows[j].leftLine.value_or(0), rows[j].leftText.value_or(QString()),
                               rows[j + 1].rightLine.value_or(0),
                               rows[j + 1].rightText.value_or(QString()), DiffStatus::modified));
            // The added row has been used up by the merge, so it is skipped.
            ++j;
        } else {
            out.append(rows[j]);
        }
    }
    return out;
}

// Returns none when there are no anchors or none survives the filter, which tells the caller to
// diff the texts another way. The stretch function supplies the rows between anchors, so callers
// can choose how those are compared.
std::optional<QList<DiffRow>> diffAroundAnchors(const QStringList &left, const QStringList &right,
                                                const DiffOptions &options,
                                                const StretchDiff &stretch)
{
    if (options.anchors.isEmpty())
        return std::nullopt;
    const QList<AnchorPair> anchors =
        keepOrderedAnchors(options.anchors, left.size(), right.size());
    if (anchors.isEmpty())
        return std::nullopt;

    QList<DiffRow> rows;
    int previousLeft = 0;
    int previousRight = 0;
    for (const AnchorPair &anchor : anchors) {
        rows += stretch(previousLeft, anchor.leftLine - 1, previousRight, anchor.rightLine - 1);
        // Anchored lines are judged on their raw texts, whatever the options.
        const QString &l = left[anchor.leftLine - 1];
        const QString &r = right[anchor.rightLine - 1];
        rows.append(sameRow(anchor.leftLine, l, anchor.rightLine, r,
                            l == r ? DiffStatus::same : DiffStatus::modified));
        // An anchor's line number, read as an index from 0, is the line just after it, so the next
        // stretch starts there without adding 1.
        previousLeft = anchor.leftLine;
        previousRight = anchor.rightLine;
    }
    // The tail after the last anchor, needed to bring in the remaining lines of both sides.
    rows += stretch(previousLeft, left.size(), previousRight, right.size());
    return pairedWithMovesAroundStructure(rows, options);
}

QList<DiffRow> computeLineDiff(const QStringList &left, const QStringList &right,
                               const DiffOptions &options)
{
    return computeLineDiffResult(left, right, options).rows;
}

LineDiffResult computeLineDiffResult(const QStringList &left, const QStringList &right,
                                     const DiffOptions &options)
{
    // Anchors come first; only when none is usable does the whole-file path run, and only that
    // path can report a comparison by position.
    std::optional<QList<DiffRow>> anchored =
        diffAroundAnchors(left, right, options, [&](int ls, int le, int rs, int re) {
            return diffSegment(left, right, options, ls, le, rs, re);
        });
    if (anchored)
        return {*std::move(anchored), false};
    return diffWholeFileResult(left, right, options);
}

} // namespace quorvane
