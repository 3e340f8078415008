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

// One row per base line or inserted line: rows of the same base line combine, lines
// inserted at one point by both sides pair up, each side's rows keep their order.
QList<MergeRow> pairRowsByBaseLine(const QList<DiffRow> &toLeft, const QList<DiffRow> &toRight)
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
    return rows;
}

bool changesLeft(const MergeRow &row)
{
    return row.state == ThreeWayStatus::leftChanged || row.state == ThreeWayStatus::bothSame ||
           row.state == ThreeWayStatus::conflict;
}

bool changesRight(const MergeRow &row)
{
    return row.state == ThreeWayStatus::rightChanged || row.state == ThreeWayStatus::bothSame ||
           row.state == ThreeWayStatus::conflict;
}

// Rows [first, end); found as a maximal run of changed rows, with no unchanged base line
// inside it.
struct ChangedRun
{
    qsizetype first = 0;
    qsizetype end = 0;
};

std::optional<ChangedRun> nextChangedRun(const QList<MergeRow> &rows, qsizetype from)
{
    while (from < rows.size() && rows[from].state == ThreeWayStatus::unchanged)
        ++from;
    if (from == rows.size())
        return std::nullopt;
    qsizetype end = from;
    while (end < rows.size() && rows[end].state != ThreeWayStatus::unchanged)
        ++end;
    return ChangedRun{from, end};
}

bool bothSidesChange(const QList<MergeRow> &rows, const ChangedRun &run)
{
    bool left = false;
    bool right = false;
    for (qsizetype j = run.first; j < run.end; ++j) {
        left = left || changesLeft(rows[j]);
        right = right || changesRight(rows[j]);
    }
    return left && right;
}

// The lines one side (or the base) has in the rows, in order.
QStringList runTexts(const QList<MergeRow> &rows, const ChangedRun &run,
                     std::optional<QString> MergeRow::*text)
{
    QStringList out;
    for (qsizetype j = run.first; j < run.end; ++j) {
        if (rows[j].*text)
            out.append(*(rows[j].*text));
    }
    return out;
}

// The line number the rows follow (0 at the start of the text).
int lineBefore(const QList<MergeRow> &rows, const ChangedRun &run,
               std::optional<int> MergeRow::*line)
{
    for (qsizetype j = run.first - 1; j >= 0; --j) {
        if (rows[j].*line)
            return *(rows[j].*line);
    }
    return 0;
}

QList<DiffRow> shortestRunDiff(const QStringList &base, const QStringList &side, int baseOffset,
                               int sideOffset)
{
    const DiffOptions options = threeWayDiffOptions().copyWith({.algorithm = DiffAlgorithm::myers});
    QList<DiffRow> rows = computeLineDiff(base, side, options);
    for (DiffRow &row : rows) {
        if (row.leftLine)
            *row.leftLine += baseOffset;
        if (row.rightLine)
            *row.rightLine += sideOffset;
    }
    return rows;
}

// Unchanged lines a realigned stretch reaches past its changes on either side: enough
// for a change that a diff placed a few lines off to slide back.
constexpr int realignContext = 3;

// The run with the changed runs near it (at most realignContext unchanged rows apart)
// and that many unchanged rows around, from `floor` on.
ChangedRun widened(const QList<MergeRow> &rows, const ChangedRun &run, qsizetype floor)
{
    ChangedRun out = run;
    int seen = 0;
    for (qsizetype j = run.first - 1; j >= floor; --j) {
        seen = rows[j].state == ThreeWayStatus::unchanged ? seen + 1 : 0;
        if (seen > realignContext)
            break;
        out.first = j;
    }
    seen = 0;
    for (qsizetype j = run.end; j < rows.size(); ++j) {
        seen = rows[j].state == ThreeWayStatus::unchanged ? seen + 1 : 0;
        if (seen > realignContext)
            break;
        out.end = j + 1;
    }
    return out;
}

// Where the two sides change lines close to each other, a base diff may have placed a
// side's change a line or two off (any diff that is not the shortest can): up against
// the other side's, or on the wrong side of it. The stretch around them is diffed again
// with shortest edit scripts, which place each change where it was made and often part
// the two at base lines both sides kept.
QList<MergeRow> realignNearbyChanges(const QList<MergeRow> &rows)
{
    QList<MergeRow> out;
    out.reserve(rows.size());
    qsizetype copied = 0;
    qsizetype from = 0;
    while (const std::optional<ChangedRun> run = nextChangedRun(rows, from)) {
        from = run->end;
        const ChangedRun stretch = widened(rows, *run, copied);
        if (!bothSidesChange(rows, stretch))
            continue;
        out += rows.mid(copied, stretch.first - copied);
        copied = from = stretch.end;
        const QStringList base = runTexts(rows, stretch, &MergeRow::baseText);
        const int baseBefore = lineBefore(rows, stretch, &MergeRow::baseLine);
        out += pairRowsByBaseLine(
            shortestRunDiff(base, runTexts(rows, stretch, &MergeRow::leftText), baseBefore,
                            lineBefore(rows, stretch, &MergeRow::leftLine)),
            shortestRunDiff(base, runTexts(rows, stretch, &MergeRow::rightText), baseBefore,
                            lineBefore(rows, stretch, &MergeRow::rightLine)));
    }
    out += rows.mid(copied);
    return out;
}

// Changes of both sides with no unchanged base line between them are one change of
// each side: the same change agrees, any other pair conflicts. Settling such rows one
// by one could place one side's lines on the wrong side of the other's.
void settleTouchingChanges(QList<MergeRow> &rows)
{
    qsizetype from = 0;
    while (const std::optional<ChangedRun> run = nextChangedRun(rows, from)) {
        from = run->end;
        if (!bothSidesChange(rows, *run))
            continue;
        const bool same =
            runTexts(rows, *run, &MergeRow::leftText) == runTexts(rows, *run, &MergeRow::rightText);
        for (qsizetype j = run->first; j < run->end; ++j) {
            MergeRow &row = rows[j];
            if (same)
                row.state = ThreeWayStatus::bothSame;
            else if (row.state != ThreeWayStatus::bothSame)
                row.state = ThreeWayStatus::conflict;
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
    QList<MergeRow> rows = realignNearbyChanges(pairRowsByBaseLine(toLeft, toRight));
    settleTouchingChanges(rows);
    numberChunks(rows);
    return rows;
}

namespace {

QList<MergeRow> zippedBaseDiffs(const QStringList &base, const QStringList &left,
                                const QStringList &right)
{
    const DiffOptions options = threeWayDiffOptions();
    return zipMergeRows(computeLineDiff(base, left, options),
                        computeLineDiff(base, right, options));
}

} // namespace

MergeResult threeWayMerge(const QStringList &base, const QStringList &left,
                          const QStringList &right)
{
    // The empty line after a final line break is the end of the text, not a line
    // between changes: left in, it would part an edit of the last line (or text
    // added at the end by one side) from text the other side added at the end.
    const auto endsInBreak = [](const QStringList &lines) {
        return lines.size() > 1 && lines.last().isEmpty();
    };
    if (endsInBreak(base) && endsInBreak(left) && endsInBreak(right)) {
        MergeResult result =
            threeWayMerge(base.mid(0, base.size() - 1), left.mid(0, left.size() - 1),
                          right.mid(0, right.size() - 1));
        MergeRow end;
        end.baseLine = int(base.size());
        end.leftLine = int(left.size());
        end.rightLine = int(right.size());
        end.baseText = end.leftText = end.rightText = QString();
        result.rows.append(end);
        return result;
    }
    return MergeResult{zippedBaseDiffs(base, left, right)};
}

MergeResult threeWayMerge(const MergeInput &input)
{
    return threeWayMerge(input.baseLines, input.leftLines, input.rightLines);
}

} // namespace quorvane
