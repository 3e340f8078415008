// Moved blocks: a run of removed rows and a run of added rows holding the same
// lines (by comparison key) are one block that moved. Equal blocks pair first;
// then, for a bounded number of runs and block sizes, blocks that are similar
// enough by edit distance.

#include "engine/moved_blocks.h"

#include "engine/line_normalization.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace quorvane {

namespace {

// Above this many run combinations only equal blocks are paired.
constexpr long long maxSimilarPairs = 200'000;
// Longer blocks never enter the (quadratic) similarity test.
constexpr int maxSimilarLength = 3000;
// A similar block must score above this: for 110 units a distance of 17 (about 0.845) passes and
// 18 (about 0.836) does not.
constexpr double minSimilarity = 0.84;

// A stretch of neighbouring rows with one status. Its positions stay valid in the output list
// because marking replaces rows in place. The text holds the joined keys; units is filled only for
// runs still unpaired and short enough for the similarity test.
struct Run
{
    int first = 0; // row positions [first, end)
    int end = 0;
    QString text;
    bool used = false;
    movedBlocksDetail::UnitCounts units{};
};

std::vector<Run> collectRuns(const QList<DiffRow> &rows, DiffStatus status)
{
    std::vector<Run> runs;
    for (int i = 0; i < rows.size();) {
        if (rows[i].status != status) {
            ++i;
            continue;
        }
        int end = i;
        while (end < rows.size() && rows[end].status == status)
            ++end;
        runs.push_back({i, end, QString(), false});
        i = end;
    }
    return runs;
}

// Joins the comparison keys, not the raw texts, so blocks that differ only in what the options
// ignore come out equal. A run of one empty line can give an empty text.
QString blockText(const QList<DiffRow> &rows, const Run &run, const DiffOptions &options,
                  const IgnorePatternList &patterns)
{
    QString text;
    for (int i = run.first; i < run.end; ++i) {
        if (i > run.first)
            text += QLatin1Char('\n');
        const DiffRow &row = rows[i];
        const QString raw = row.leftText ? *row.leftText : row.rightText.value_or(QString());
        text += normalizeLineForCompare(raw, options, patterns);
    }
    return text;
}

// Gives both runs the next id and rewrites their rows as moved, the removed run on the left side
// and the added run on the right. Setting used keeps either from being paired again. Similar
// blocks may differ in row count, so rows are not matched one to one.
void markMovedPair(QList<DiffRow> &rows, Run &removedRun, Run &addedRun, int &nextMoveId)
{
    const int id = nextMoveId++;
    for (auto [run, side] :
         {std::pair<Run *, Side>{&removedRun, Side::left}, {&addedRun, Side::right}}) {
        for (int i = run->first; i < run->end; ++i) {
            DiffRow row =
                oneSidedRow(side, lineOf(rows[i], side), textOf(rows[i], side), DiffStatus::moved);
            row.moveId = id;
            rows[i] = row;
        }
        run->used = true;
    }
}

} // namespace

namespace movedBlocksDetail {

// Counts units by value modulo unitBins. Sharing a bin can only hide a difference, which keeps
// editDistanceBound a true lower bound.
UnitCounts unitCountsOf(const QString &text)
{
    UnitCounts counts{};
    for (const QChar c : text)
        ++counts[c.unicode() % unitBins];
    return counts;
}

// A lower bound on the edit distance: an insertion or deletion changes one count by one, a
// substitution at most two counts. If c and d fall in different bins, "abc" against "abd" differs
// by 2 in total, giving 1; the +1 rounds an odd total up.
int editDistanceBound(const UnitCounts &s, const UnitCounts &t)
{
    int difference = 0;
    for (std::size_t k = 0; k < s.size(); ++k)
        difference += std::abs(s[k] - t[k]);
    return (difference + 1) / 2;
}

// The exact distance when it is at most limit, else limit + 1. Two rows of the table are enough,
// and running the shorter text across keeps them short.
int boundedEditDistance(const QString &s, const QString &t, int limit)
{
    const QString &longer = s.size() >= t.size() ? s : t;
    const QString &shorter = s.size() >= t.size() ? t : s;
    const int n = longer.size();
    const int m = shorter.size();
    // Every extra unit costs at least one edit, so the lengths alone can decide.
    if (n - m > limit)
        return limit + 1;
    const int inf = limit + 1;
    std::vector<int> prev(static_cast<std::size_t>(m) + 1);
    std::vector<int> cur(static_cast<std::size_t>(m) + 1, inf);
    for (int j = 0; j <= m; ++j)
        prev[static_cast<std::size_t>(j)] = std::min(j, inf);
    const QChar *a = longer.constData();
    const QChar *b = shorter.constData();
    for (int i = 1; i <= n; ++i) {
        // Only cells within `limit` of the diagonal can stay within the limit.
        const int lo = std::max(1, i - limit);
        const int hi = std::min(m, i + limit);
        // After the swap, cur still holds an older row, so the cells beside the band are set by
        // hand: column 0 costs i edits, any other is out of reach.
        cur[static_cast<std::size_t>(lo - 1)] = lo - 1 == 0 ? std::min(i, inf) : inf;
        int rowMin = cur[static_cast<std::size_t>(lo - 1)];
        for (int j = lo; j <= hi; ++j) {
            const auto uj = static_cast<std::size_t>(j);
            const int substitution = prev[uj - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            const int value = std::min({prev[uj] + 1, cur[uj - 1] + 1, substitution, inf});
            cur[uj] = value;
            rowMin = std::min(rowMin, value);
        }
        // The next row's band reaches one column further: with limit 2, row 3 ends at column 5 and
        // row 4 reads column 6 of it.
        if (hi + 1 <= m)
            cur[static_cast<std::size_t>(hi + 1)] = inf;
        // Later rows never fall below this minimum, so the distance is already known to exceed the
        // limit.
        if (rowMin > limit)
            return inf;
        std::swap(prev, cur);
    }
    return prev[static_cast<std::size_t>(m)];
}

} // namespace movedBlocksDetail

// One minus the edit distance over the longer length, worked out in full without a limit: "kitten"
// and "sitting" are 3 edits apart at length 7, giving about 0.57. The time grows with the product
// of the lengths.
double blockSimilarity(const QString &s, const QString &t)
{
    if (s == t)
        return 1.0;
    if (s.isEmpty() || t.isEmpty())
        return 0.0;
    const QString &longer = s.size() >= t.size() ? s : t;
    const QString &shorter = s.size() >= t.size() ? t : s;
    const int m = shorter.size();
    std::vector<int> prev(static_cast<std::size_t>(m) + 1);
    std::vector<int> cur(static_cast<std::size_t>(m) + 1);
    for (int j = 0; j <= m; ++j)
        prev[static_cast<std::size_t>(j)] = j;
    for (int i = 1; i <= longer.size(); ++i) {
        cur[0] = i;
        for (int j = 1; j <= m; ++j) {
            const auto uj = static_cast<std::size_t>(j);
            const int cost = longer[i - 1] == shorter[j - 1] ? 0 : 1;
            cur[uj] = std::min({prev[uj] + 1, cur[uj - 1] + 1, prev[uj - 1] + cost});
        }
        std::swap(prev, cur);
    }
    return 1.0 - static_cast<double>(prev[static_cast<std::size_t>(m)]) / longer.size();
}

// Pairs whole runs, never parts of one, and returns as many rows in the same order; only paired
// rows change.
QList<DiffRow> detectMovedBlocks(const QList<DiffRow> &rows, const DiffOptions &options)
{
    std::vector<Run> removedRuns = collectRuns(rows, DiffStatus::removed);
    std::vector<Run> addedRuns = collectRuns(rows, DiffStatus::added);
    if (removedRuns.empty() || addedRuns.empty())
        return rows;

    const IgnorePatternList noPatterns;
    const IgnorePatternList &patterns =
        options.ignorePatterns.isEmpty() ? noPatterns : ignorePatternsFor(options.ignorePatterns);
    for (Run &run : removedRuns)
        run.text = blockText(rows, run, options, patterns);
    for (Run &run : addedRuns)
        run.text = blockText(rows, run, options, patterns);

    QList<DiffRow> out = rows;
    int nextMoveId = 1;

    // Keeps only the first of several equal removed runs. A further equal added run finds it used,
    // but can still match another one in the similarity pass.
    QHash<QString, std::size_t> firstRemovedByText;
    for (std::size_t r = 0; r < removedRuns.size(); ++r) {
        if (!firstRemovedByText.contains(removedRuns[r].text))
            firstRemovedByText.insert(removedRuns[r].text, r);
    }
    for (Run &added : addedRuns) {
        const auto it = firstRemovedByText.constFind(added.text);
        if (it != firstRemovedByText.constEnd() && !removedRuns[it.value()].used)
            markMovedPair(out, removedRuns[it.value()], added, nextMoveId);
    }

    if (static_cast<long long>(addedRuns.size()) * static_cast<long long>(removedRuns.size()) >
        maxSimilarPairs)
        return out;

    for (std::vector<Run> *runs : {&removedRuns, &addedRuns}) {
        for (Run &run : *runs) {
            if (!run.used && run.text.size() <= maxSimilarLength)
                run.units = movedBlocksDetail::unitCountsOf(run.text);
        }
    }
    const double maxLengthRatio = 1.0 - minSimilarity;
    for (Run &added : addedRuns) {
        if (added.used || added.text.size() > maxSimilarLength)
            continue;
        double best = minSimilarity;
        Run *candidate = nullptr;
        for (Run &removed : removedRuns) {
            if (removed.used || removed.text.size() > maxSimilarLength)
                continue;
            const int longer = std::max(added.text.size(), removed.text.size());
            // Two empty texts would divide by zero below.
            if (longer == 0)
                continue;
            const int difference = std::abs(added.text.size() - removed.text.size());
            // The length difference is itself a lower bound on the distance: 83 units against 100
            // reach 0.83 at best.
            if (static_cast<double>(difference) / longer > maxLengthRatio)
                continue;
            // Only a distance that could beat `best` needs computing exactly;
            // the +1 keeps the cut-off clear of rounding.
            const int limit = static_cast<int>(std::floor((1.0 - best) * longer)) + 1;
            if (movedBlocksDetail::editDistanceBound(removed.units, added.units) > limit)
                continue;
            const int distance =
                removed.text == added.text
                    ? 0
                    : movedBlocksDetail::boundedEditDistance(removed.text, added.text, limit);
            if (distance > limit)
                continue;
            const double similarity = 1.0 - static_cast<double>(distance) / longer;
            // Strictly greater, so of equally good runs the first in row order wins; raising best
            // also tightens the limit for the runs after it.
            if (similarity > best) {
                best = similarity;
                candidate = &removed;
            }
        }
        if (candidate)
            markMovedPair(out, *candidate, added, nextMoveId);
    }
    return out;
}

} // namespace quorvane
