#include "three_way_merge.h"

#include "line_diff.h"

namespace quorvane {

namespace {

bool isChange(const DiffRow &row)
{
    return row.status != DiffStatus::same;
}

ThreeWayStatus combinedState(const DiffRow &a, const DiffRow &b)
{
    const bool aChanged = isChange(a);
    const bool bChanged = isChange(b);
    if (!aChanged && !bChanged)
        return ThreeWayStatus::unchanged;
    if (aChanged && !bChanged)
        return ThreeWayStatus::leftChanged;
    if (!aChanged)
        return ThreeWayStatus::rightChanged;
    // Two absent texts are equal: a line both sides deleted agrees.
    return a.rightText == b.rightText ? ThreeWayStatus::bothSame : ThreeWayStatus::conflict;
}

MergeRow combinedRow(const DiffRow &a, const DiffRow &b)
{
    MergeRow row;
    row.baseLine = a.leftLine;
    row.leftLine = a.rightLine;
    row.rightLine = b.rightLine;
    row.baseText = a.leftText ? a.leftText : b.leftText;
    row.leftText = a.rightText;
    row.rightText = b.rightText;
    row.state = combinedState(a, b);
    return row;
}

// A row of the base against one side (its diff's right side) alone.
MergeRow oneSidedMergeRow(const DiffRow &d, Side side)
{
    MergeRow row;
    row.baseLine = d.leftLine;
    row.baseText = d.leftText;
    (side == Side::left ? row.leftLine : row.rightLine) = d.rightLine;
    (side == Side::left ? row.leftText : row.rightText) = d.rightText;
    const ThreeWayStatus changed =
        side == Side::left ? ThreeWayStatus::leftChanged : ThreeWayStatus::rightChanged;
    row.state = isChange(d) ? changed : ThreeWayStatus::unchanged;
    return row;
}

void numberChunks(QList<MergeRow> &rows)
{
    int counter = 0;
    bool previousChanged = false;
    for (MergeRow &row : rows) {
        if (row.state == ThreeWayStatus::unchanged) {
            if (previousChanged)
                ++counter;
            row.chunk.reset();
            previousChanged = false;
        } else {
            row.chunk = counter;
            previousChanged = true;
        }
    }
}

} // namespace

DiffOptions threeWayDiffOptions()
{
    return defaultDiffOptions().copyWith({.detectMoves = false});
}

QList<MergeRow> zipMergeRows(const QList<DiffRow> &toLeft, const QList<DiffRow> &toRight)
{
    QList<MergeRow> rows;
    rows.reserve(std::max(toLeft.size(), toRight.size()));
    int i = 0;
    int k = 0;
    while (i < toLeft.size() || k < toRight.size()) {
        const DiffRow *a = i < toLeft.size() ? &toLeft[i] : nullptr;
        const DiffRow *b = k < toRight.size() ? &toRight[k] : nullptr;
        const std::optional<int> aBase = a ? a->leftLine : std::nullopt;
        const std::optional<int> bBase = b ? b->leftLine : std::nullopt;

        const bool sameBaseLine = aBase && bBase && *aBase == *bBase;
        const bool bothInsert = a && b && !aBase && !bBase && isChange(*a) && isChange(*b);
        if (a && b && (sameBaseLine || bothInsert)) {
            rows.append(combinedRow(*a, *b));
            ++i;
            ++k;
        } else if (a && (!b || !aBase || (bBase && *aBase <= *bBase))) {
            rows.append(oneSidedMergeRow(*a, Side::left));
            ++i;
        } else {
            rows.append(oneSidedMergeRow(*b, Side::right));
            ++k;
        }
    }
    numberChunks(rows);
    return rows;
}

MergeResult threeWayMerge(const QStringList &base, const QStringList &left,
                          const QStringList &right)
{
    const DiffOptions options = threeWayDiffOptions();
    const QList<DiffRow> toLeft = computeLineDiff(base, left, options);
    const QList<DiffRow> toRight = computeLineDiff(base, right, options);
    return MergeResult{zipMergeRows(toLeft, toRight)};
}

MergeResult threeWayMerge(const MergeInput &input)
{
    return threeWayMerge(input.baseLines, input.leftLines, input.rightLines);
}

} // namespace quorvane
