/*
 * Checks the line diff algorithms against fixed scripts and against slow, plain reference versions
 * run on random input. One reference does the Myers search; the other splits ranges at anchor
 * pairs picked by a chooser function and falls back to the first when there are none. Swapping the
 * chooser turns that second reference into patience, histogram or plain fallback. Comparisons are
 * for the exact script, so ties must be broken the same way on both sides. Later tests cover long
 * inputs and work budgets, where results are checked by size, single entries or the unbounded run.
 */
#include "engine/sequence_diff.h"

#include "engine_test_printers.h"

#include <QRandomGenerator>
#include <functional>
#include <gtest/gtest.h>
#include <map>

using namespace quorvane;

namespace {

EditOp same(int i, int j)
{
    return {i, j, EditOp::same};
}
EditOp added(int j)
{
    // An index of -1 marks the side that has no line in this operation.
    return {-1, j, EditOp::added};
}
EditOp removed(int i)
{
    return {i, -1, EditOp::removed};
}

// Straight reading of the search: a full copy of V per step.
EditScript referenceMyers(const LineIds &a, const LineIds &b)
{
    const int n = static_cast<int>(a.size());
    const int m = static_cast<int>(b.size());
    if (n == 0 && m == 0)
        return {};
    const int max = n + m;
    // Step d reads diagonals up to one beyond d on either side, so indexes run from -(max + 1) to
    // max + 1. With n = m = 1, max is 2 and the 7 slots hold diagonals -3 to 3, with diagonal 0 at
    // slot 3.
    std::vector<int> v(static_cast<std::size_t>(2 * max + 3), 0);
    auto V = [&](std::vector<int> &arr, int k) -> int & {
        return arr[static_cast<std::size_t>(k + max + 1)];
    };
    std::vector<std::vector<int>> trace;
    bool done = false;
    for (int d = 0; d <= max && !done; ++d) {
        // The copy is taken before step d writes, so trace[d] holds the reach after step d - 1.
        // The walk back depends on this to find where step d came from.
        trace.push_back(v);
        for (int k = -d; k <= d; k += 2) {
            // Comes down from diagonal k + 1 with x unchanged (an added line), or across from k -
            // 1 with x one higher (a removed line). The comparison is strict, so on a tie the
            // removal wins; this decides which of several equally short scripts results.
            int x =
                (k == -d || (k != d && V(v, k - 1) < V(v, k + 1))) ? V(v, k + 1) : V(v, k - 1) + 1;
            int y = x - k;
            // Equal lines cost nothing, so the path follows the diagonal as far as they go.
            while (x < n && y < m &&
                   a[static_cast<std::size_t>(x)] == b[static_cast<std::size_t>(y)]) {
                ++x;
                ++y;
            }
            V(v, k) = x;
            if (x >= n && y >= m) {
                done = true;
                break;
            }
        }
    }
    EditScript out;
    int x = n;
    int y = m;
    for (int d = static_cast<int>(trace.size()) - 1; d >= 0; --d) {
        auto &c = trace[static_cast<std::size_t>(d)];
        const int k = x - y;
        // Must repeat the choice of the forward search, ties included, or the walk back would
        // leave the path that was found.
        const int prevK = (k == -d || (k != d && V(c, k - 1) < V(c, k + 1))) ? k + 1 : k - 1;
        const int prevX = V(c, prevK);
        const int prevY = prevX - prevK;
        // Undoes the run of equal lines that followed the edit. At d = 0 the previous position is
        // x = 0, y = -1, so the loop runs back to the start of both lists.
        while (x > prevX && y > prevY) {
            out.push_back(same(x - 1, y - 1));
            --x;
            --y;
        }
        // Step 0 has no edit before its run of equal lines, so there is nothing more to emit.
        if (d > 0) {
            if (x > prevX)
                out.push_back(removed(--x));
            else
                out.push_back(added(--y));
        }
    }
    // Operations were gathered from the end of both lists to the start.
    std::reverse(out.begin(), out.end());
    return out;
}

using Chooser =
    std::function<std::vector<CandidatePair>(const LineIds &, const LineIds &, int, int, int, int)>;

// Plain recursion over ranges with map counts, as the algorithms read.
EditScript referenceAnchored(const LineIds &a, const LineIds &b, int ls, int le, int rs, int re,
                             const Chooser &choose)
{
    EditScript out;
    // With one side empty at most one of the two loops runs; with both empty the script is empty.
    if (ls == le || rs == re) {
        for (int i = ls; i < le; ++i)
            out.push_back(removed(i));
        for (int j = rs; j < re; ++j)
            out.push_back(added(j));
        return out;
    }
    const auto chain = longestIncreasingChain(choose(a, b, ls, le, rs, re));
    // Without anchors the range goes to the Myers reference as copied slices. Its indexes start at
    // 0 and are shifted back by ls and rs, while -1 stays -1: with ls = 1, left index 0 becomes 1.
    if (chain.empty()) {
        LineIds sa(a.begin() + ls, a.begin() + le), sb(b.begin() + rs, b.begin() + re);
        for (EditOp op : referenceMyers(sa, sb)) {
            out.push_back({op.leftIndex < 0 ? -1 : op.leftIndex + ls,
                           op.rightIndex < 0 ? -1 : op.rightIndex + rs, op.type});
        }
        return out;
    }
    // Each anchor closes the stretch before it, which is solved by a fresh call, and the next
    // stretch starts just after the anchor. The chooser counts again inside each stretch, so a
    // line repeated in the whole range can be unique there.
    for (const CandidatePair &p : chain) {
        const auto sub = referenceAnchored(a, b, ls, p.leftIndex, rs, p.rightIndex, choose);
        out.insert(out.end(), sub.begin(), sub.end());
        out.push_back(same(p.leftIndex, p.rightIndex));
        ls = p.leftIndex + 1;
        rs = p.rightIndex + 1;
    }
    // Solves what follows the last anchor. The chain was not empty, so this range is smaller than
    // the one received and the recursion ends.
    const auto tail = referenceAnchored(a, b, ls, le, rs, re, choose);
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

// Pairs the lines that occur exactly once on each side of the range. Candidates come out by rising
// left index, the order in which the chain search is given them throughout.
std::vector<CandidatePair> uniqueCandidates(const LineIds &a, const LineIds &b, int ls, int le,
                                            int rs, int re)
{
    std::map<int, int> lc, rc, first;
    for (int i = ls; i < le; ++i)
        ++lc[a[static_cast<std::size_t>(i)]];
    for (int j = re - 1; j >= rs; --j) {
        ++rc[b[static_cast<std::size_t>(j)]];
        first[b[static_cast<std::size_t>(j)]] = j;
    }
    std::vector<CandidatePair> c;
    for (int i = ls; i < le; ++i) {
        const int id = a[static_cast<std::size_t>(i)];
        if (lc[id] == 1 && rc[id] == 1)
            c.push_back({i, first[id]});
    }
    return c;
}

// Pairs the shared lines whose occurrences on both sides add up to the lowest total. If a line
// occurs once on the left and twice on the right, its total is 3, and a shared line with total 2
// would keep it out.
std::vector<CandidatePair> rarestCandidates(const LineIds &a, const LineIds &b, int ls, int le,
                                            int rs, int re)
{
    std::map<int, int> lc, rc;
    for (int i = ls; i < le; ++i)
        ++lc[a[static_cast<std::size_t>(i)]];
    for (int j = rs; j < re; ++j)
        ++rc[b[static_cast<std::size_t>(j)]];
    int lowest = -1;
    // The count check comes first because rc[id] would insert a missing id and make it look
    // shared. If no line is shared, lowest stays -1 and the result is empty.
    for (auto [id, n] : lc) {
        if (rc.count(id) && (lowest < 0 || n + rc[id] < lowest))
            lowest = n + rc[id];
    }
    // Equal lines through (i, j) within the range, at most 16 each way.
    const auto run = [&](int i, int j) {
        // Starts at 1 for the pair itself, so a run is at most 1 + 16 + 16 = 33.
        int n = 1;
        for (int k = 1; k <= 16 && i - k >= ls && j - k >= rs && a[i - k] == b[j - k]; ++k)
            ++n;
        for (int k = 1; k <= 16 && i + k < le && j + k < re && a[i + k] == b[j + k]; ++k)
            ++n;
        return n;
    };
    std::vector<CandidatePair> c;
    for (int i = ls; i < le; ++i) {
        const int id = a[static_cast<std::size_t>(i)];
        if (!rc.count(id) || lc[id] + rc[id] != lowest)
            continue;
        // Of a left line's right occurrences, those in its longest run.
        int longest = 0;
        for (int j = rs; j < re; ++j) {
            if (b[static_cast<std::size_t>(j)] == id)
                longest = std::max(longest, run(i, j));
        }
        // Right indexes go from high to low for one left line. A chain needs rising right indexes,
        // so it can never take two pairs with the same left line.
        for (int j = re - 1; j >= rs; --j) {
            if (b[static_cast<std::size_t>(j)] == id && run(i, j) == longest)
                c.push_back({i, j});
        }
    }
    return c;
}

// Both length 0 and maxLength can occur. Ids lie in base to base + alphabet - 1, so lists drawn
// with bases at least an alphabet apart share no id.
LineIds randomIds(QRandomGenerator &rng, int maxLength, int alphabet, int base = 0)
{
    LineIds ids(static_cast<std::size_t>(rng.bounded(maxLength + 1)));
    for (int &id : ids)
        id = base + static_cast<int>(rng.bounded(alphabet));
    return ids;
}

EditScript runAll(const LineIds &a, const LineIds &b, DiffAlgorithm algorithm,
                  DiffWorkBudget *budget = nullptr)
{
    return diffLineIds(a, b, algorithm, budget);
}

} // namespace

TEST(SequenceDiffTest, InternsThroughComparisonKeys)
{
    LineIdMap map;
    const DiffOptions o = DiffOptions().copyWith({.ignoreCase = true});
    // Ids are given in order of first appearance, and "A" reuses the id of "a" because case is
    // ignored. The second call continues with the same map: "b" finds id 1 and "c" gets the next
    // free one, 2.
    EXPECT_EQ(internLines({"a", "B", "A"}, o, map), LineIds({0, 1, 0}));
    EXPECT_EQ(internLines({"b", "c"}, o, map), LineIds({1, 2}));
    EXPECT_EQ(map.size(), 3);
}

// One table row. The name becomes part of the test's name, so it must be unique and hold only
// characters that GoogleTest accepts there.
struct ScriptCase
{
    const char *name;
    DiffAlgorithm algorithm;
    LineIds left;
    LineIds right;
    EditScript script;
};

class ScriptTest : public ::testing::TestWithParam<ScriptCase>
{
};

TEST_P(ScriptTest, GivesScript)
{
    const ScriptCase &c = GetParam();
    EXPECT_EQ(runAll(c.left, c.right, c.algorithm), c.script);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptTest,
    ::testing::Values(
        ScriptCase{"myersEmpty", DiffAlgorithm::myers, {}, {}, {}},
        ScriptCase{"patienceEmpty", DiffAlgorithm::patience, {}, {}, {}},
        ScriptCase{"histogramEmpty", DiffAlgorithm::histogram, {}, {}, {}},
        ScriptCase{"myersOnlyAdded", DiffAlgorithm::myers, {}, {0, 1}, {added(0), added(1)}},
        ScriptCase{
            "histogramOnlyRemoved", DiffAlgorithm::histogram, {0, 1}, {}, {removed(0), removed(1)}},
        ScriptCase{"patienceIdentical",
                   DiffAlgorithm::patience,
                   {0, 1, 0},
                   {0, 1, 0},
                   {same(0, 0), same(1, 1), same(2, 2)}},
        ScriptCase{"myersDisjointDeletesFirst",
                   DiffAlgorithm::myers,
                   {0, 1},
                   {2, 3},
                   {removed(0), removed(1), added(0), added(1)}},
        ScriptCase{"myersReplaceOne",
                   DiffAlgorithm::myers,
                   {0, 1, 2},
                   {0, 3, 2},
                   {same(0, 0), removed(1), added(1), same(2, 2)}},
        ScriptCase{"patienceFallsBackToMyers",
                   DiffAlgorithm::patience,
                   {0, 0},
                   {0, 0, 0},
                   {same(0, 0), same(1, 1), added(2)}},
        ScriptCase{"histogramKeepsLaterCandidate",
                   DiffAlgorithm::histogram,
                   {0, 1, 0},
                   {0},
                   {removed(0), removed(1), same(2, 0)}},
        // A block inserted in front of lines it repeats: the lines that stayed
        // pair with their own run, not with the inserted copy (three lines
        // added, nothing removed).
        ScriptCase{"histogramPrefersTheRunThatStayed",
                   DiffAlgorithm::histogram,
                   {0, 1, 2, 3, 4, 2, 5},
                   {0, 1, 3, 6, 4, 2, 3, 4, 2, 5},
                   {same(0, 0), same(1, 1), added(2), added(3), added(4), same(2, 5), same(3, 6),
                    same(4, 7), same(5, 8), same(6, 9)}},
        ScriptCase{"histogramUniqueInsideStretch",
                   DiffAlgorithm::histogram,
                   {5, 0, 1, 5, 2},
                   {5, 0, 3, 5, 2},
                   {same(0, 0), same(1, 1), removed(2), added(2), same(3, 3), same(4, 4)}}),
    [](const auto &p) { return std::string(p.param.name); });

TEST(SequenceDiffTest, LongestIncreasingChain)
{
    EXPECT_TRUE(longestIncreasingChain({}).empty());
    // Pairs come by rising left index, and the longest run of rising right indexes is wanted: of
    // 3, 1, 2, 0, 4 that is 1, 2, 4.
    const std::vector<CandidatePair> c{{0, 3}, {1, 1}, {2, 2}, {3, 0}, {4, 4}};
    EXPECT_EQ(longestIncreasingChain(c), (std::vector<CandidatePair>{{1, 1}, {2, 2}, {4, 4}}));
    // An equal right index replaces the earlier tail.
    const std::vector<CandidatePair> tie{{0, 0}, {2, 0}};
    EXPECT_EQ(longestIncreasingChain(tie), (std::vector<CandidatePair>{{2, 0}}));
}

TEST(SequenceDiffTest, MyersMatchesReferenceWithAndWithoutCheckpoints)
{
    // A fixed seed gives the same inputs on every run, so the round number printed on failure is
    // enough to find the case again.
    QRandomGenerator rng(7);
    for (int round = 0; round < 3000; ++round) {
        const int alphabet = 1 + static_cast<int>(rng.bounded(6));
        LineIds a = randomIds(rng, 40, alphabet);
        // Every tenth pair shares no line at all, or only a common tail.
        LineIds b = randomIds(rng, 40, alphabet, round % 10 < 2 ? alphabet : 0);
        if (round % 10 == 1) {
            // The base of 2 * alphabet keeps the tail's ids apart from both bodies, which use ids
            // below it.
            const LineIds tail = randomIds(rng, 3, 3, 2 * alphabet);
            a.insert(a.end(), tail.begin(), tail.end());
            b.insert(b.end(), tail.begin(), tail.end());
        }
        const EditScript expected = referenceMyers(a, b);
        ASSERT_EQ(myersDiff(a, b), expected) << round;
        // The trace budget may change how the search keeps its history, but never the script, even
        // at 0.
        ASSERT_EQ(sequenceDiffDetail::myersDiffWithTraceBudget(a, b, 0), expected) << round;
        ASSERT_EQ(sequenceDiffDetail::myersDiffWithTraceBudget(a, b, 30), expected) << round;
        // Ids far above the length, as a stretch of a long text has them.
        const auto spread = [](LineIds ids) {
            // The mapping is one to one, so the same lines stay equal and the expected script
            // still holds. Ids here are at most 14, which keeps the results positive, from 860,381
            // up.
            for (int &id : ids)
                id = 1'000'003 - id * 9973;
            return ids;
        };
        ASSERT_EQ(myersDiff(spread(a), spread(b)), expected) << round;
    }
}

TEST(SequenceDiffTest, CheckpointedMyersOnLongDissimilarInput)
{
    // Long enough for several checkpoint segments; one shared line keeps the
    // search from the no-common-line shortcut.
    QRandomGenerator rng(11);
    // A maximum length of 0 gives an empty list, which the loop below fills.
    LineIds a = randomIds(rng, 0, 1);
    LineIds b;
    for (int i = 0; i < 700; ++i) {
        a.push_back(static_cast<int>(rng.bounded(40)));
        b.push_back(40 + static_cast<int>(rng.bounded(40)));
    }
    // Left ids are below 40 and right ids from 40 to 79, so 99 is the one common line. The edit
    // distance is 700 + 700 - 2 = 1398.
    a[350] = b[20] = 99;
    EXPECT_EQ(sequenceDiffDetail::myersDiffWithTraceBudget(a, b, 1000), referenceMyers(a, b));
}

TEST(SequenceDiffTest, MyersDirectionBitsSpanManyWords)
{
    // Edit distances in the hundreds: each step's direction bits fill several
    // 64-bit words, which the short random cases above rarely reach.
    QRandomGenerator rng(19);
    for (int round = 0; round < 12; ++round) {
        // The alphabet cycles through 8, 16, 24 and 32 while the lists grow to 370 and 395 lines
        // in the last round.
        const int alphabet = 8 + 8 * (round % 4);
        LineIds a, b;
        for (int i = 0; i < 150 + round * 20; ++i)
            a.push_back(static_cast<int>(rng.bounded(alphabet)));
        for (int j = 0; j < 120 + round * 25; ++j)
            b.push_back(static_cast<int>(rng.bounded(alphabet)));
        const EditScript expected = referenceMyers(a, b);
        ASSERT_EQ(myersDiff(a, b), expected) << round;
        ASSERT_EQ(sequenceDiffDetail::myersDiffWithTraceBudget(a, b, 2000), expected) << round;
    }
}

TEST(SequenceDiffTest, PatienceAndHistogramMatchReference)
{
    QRandomGenerator rng(3);
    for (int round = 0; round < 3000; ++round) {
        const int alphabet = 1 + static_cast<int>(rng.bounded(8));
        const LineIds a = randomIds(rng, 30, alphabet);
        const LineIds b = randomIds(rng, 30, alphabet);
        const int n = static_cast<int>(a.size());
        const int m = static_cast<int>(b.size());
        // Both comparisons use the same recursive reference and differ just in the chooser, so a
        // mismatch in one alone points to how its anchors are picked.
        ASSERT_EQ(patienceDiff(a, b, 0, n, 0, m),
                  referenceAnchored(a, b, 0, n, 0, m, uniqueCandidates))
            << round;
        ASSERT_EQ(histogramDiff(a, b, 0, n, 0, m),
                  referenceAnchored(a, b, 0, n, 0, m, rarestCandidates))
            << round;
        // A sub-range gives indexes of the whole lists.
        if (n >= 2 && m >= 2) {
            ASSERT_EQ(histogramDiff(a, b, 1, n, 1, m),
                      referenceAnchored(a, b, 1, n, 1, m, rarestCandidates));
            // A chooser that offers no pairs sends the reference straight to Myers on the
            // sub-range, with indexes shifted to the whole lists.
            ASSERT_EQ(fallbackSegmentDiff(a, b, 1, n, 1, m),
                      referenceAnchored(a, b, 1, n, 1, m,
                                        [](auto &&...) { return std::vector<CandidatePair>(); }));
        }
    }
}

TEST(SequenceDiffTest, LongInputsNeedNoDeepRecursion)
{
    // 200,000 unique lines with a change every 100: a chain of ~200,000 pairs.
    LineIds a, b;
    for (int i = 0; i < 200000; ++i) {
        a.push_back(i);
        // Changed lines get ids above 300,000, which the left side never uses, so none of them can
        // match.
        b.push_back(i % 100 == 50 ? 300000 + i : i);
    }
    for (DiffAlgorithm alg : {DiffAlgorithm::patience, DiffAlgorithm::histogram}) {
        const EditScript s = runAll(a, b, alg);
        ASSERT_EQ(s.size(), 202000u);
        EXPECT_EQ(s[50], removed(50));
        EXPECT_EQ(s[51], added(50));
    }
    // Heavily repeated lines: bounded candidate pairs, still a valid script.
    const LineIds blanks(30000, 0);
    // Pairing every left line with every right one would give 900 million candidates.
    const EditScript s = histogramDiff(blanks, blanks, 0, 30000, 0, 30000);
    ASSERT_EQ(s.size(), 30000u);
    EXPECT_EQ(s.back(), same(29999, 29999));
}

TEST(SequenceDiffTest, WorkBudgetStopsOrLeavesScriptAlone)
{
    const DiffAlgorithm algorithms[] = {DiffAlgorithm::myers, DiffAlgorithm::patience,
                                        DiffAlgorithm::histogram};
    // A budget that suffices gives the unbounded script.
    QRandomGenerator rng(23);
    for (int round = 0; round < 300; ++round) {
        const int alphabet = 1 + static_cast<int>(rng.bounded(8));
        const LineIds a = randomIds(rng, 60, alphabet);
        const LineIds b = randomIds(rng, 60, alphabet);
        for (DiffAlgorithm alg : algorithms) {
            // Each run gets its own budget, so what one algorithm spends cannot count against the
            // next.
            DiffWorkBudget budget(1'000'000);
            ASSERT_EQ(runAll(a, b, alg, &budget), runAll(a, b, alg)) << round;
            ASSERT_FALSE(budget.exhausted()) << round;
        }
    }
    // Two long random texts over two lines need an edit distance in the
    // thousands; a budget for a few hundred steps runs out under every
    // algorithm (patience and histogram through their Myers fallback), while
    // the same texts with one inserted line fit in it.
    LineIds a, b;
    for (int i = 0; i < 4000; ++i) {
        a.push_back(static_cast<int>(rng.bounded(2)));
        b.push_back(static_cast<int>(rng.bounded(2)));
    }
    LineIds inserted = a;
    // Id 5 occurs nowhere else in these texts, so the shortest script is one addition and 4,000
    // unchanged lines.
    inserted.insert(inserted.begin() + 2000, 5);
    for (DiffAlgorithm alg : algorithms) {
        DiffWorkBudget tight(100'000);
        // The script is dropped on purpose: once the budget has run out, only the exhausted state
        // is checked here.
        runAll(a, b, alg, &tight);
        EXPECT_TRUE(tight.exhausted()) << static_cast<int>(alg);
        // The same amount as above, now sufficient, which shows that the cost follows the
        // difference between the texts and not just their length.
        DiffWorkBudget enough(100'000);
        EXPECT_EQ(runAll(a, inserted, alg, &enough), runAll(a, inserted, alg))
            << static_cast<int>(alg);
        EXPECT_FALSE(enough.exhausted()) << static_cast<int>(alg);
    }
}
