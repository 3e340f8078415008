// Histogram diff: the anchors of a range are the lines whose total number of
// occurrences (left plus right) is lowest among the lines both sides share.
// Every occurrence of such a line pairs with every right occurrence (highest
// right index first, so a chain takes at most one pair per left line); the
// longest ordered chain becomes same steps and the stretches between are diffed
// the same way. A range without shared lines goes to the Myers fallback.
// A left line whose rarest id occurs more than once on the right pairs only
// with the occurrences that sit in the longest run of equal lines through the
// pair: the other occurrences would lead the chain away from the block that
// stayed and make the script longer (an inserted copy of lines that also
// stayed, say, taken as the original).

#include "engine/anchored_recursion.h"

#include <algorithm>
#include <limits>

namespace quorvane {

namespace {

// Lines repeated many times on both sides (blank lines, braces) would pair with
// each other quadratically; past this many candidate pairs a range goes to the
// Myers fallback instead, which keeps memory and time bounded.
constexpr long long maxCandidatePairs = 2'000'000;
// How far a run of equal lines is followed each way from a candidate pair: far
// enough to tell a block that stayed from a copy, and bounded, since every pair
// of every repeated line is looked at.
constexpr int maxRunLook = 16;

} // namespace

EditScript histogramDiff(const LineIds &left, const LineIds &right, int leftStart, int leftEnd,
                         int rightStart, int rightEnd, DiffWorkBudget *budget)
{
    const auto ids = lineIdCount(left, right);
    std::vector<int> leftCount(ids, 0);
    std::vector<int> rightCount(ids, 0);
    std::vector<int> head(ids, -1);
    std::vector<int> next;
    const ChainChooser chooseRarest = [&](const LineRange &r) {
        if (budget && !budget->spend(static_cast<long long>(r.leftEnd - r.leftStart) +
                                     (r.rightEnd - r.rightStart)))
            return std::vector<CandidatePair>();
        for (int i = r.leftStart; i < r.leftEnd; ++i)
            ++leftCount[lineIdAt(left, i)];
        for (int j = r.rightStart; j < r.rightEnd; ++j)
            ++rightCount[lineIdAt(right, j)];
        const auto reset = [&] {
            for (int i = r.leftStart; i < r.leftEnd; ++i)
                leftCount[lineIdAt(left, i)] = 0;
            for (int j = r.rightStart; j < r.rightEnd; ++j) {
                rightCount[lineIdAt(right, j)] = 0;
                head[lineIdAt(right, j)] = -1;
            }
        };
        int lowest = std::numeric_limits<int>::max();
        for (int i = r.leftStart; i < r.leftEnd; ++i) {
            const std::size_t id = lineIdAt(left, i);
            if (rightCount[id] > 0)
                lowest = std::min(lowest, leftCount[id] + rightCount[id]);
        }
        long long pairs = 0;
        for (int i = r.leftStart; i < r.leftEnd && lowest != std::numeric_limits<int>::max(); ++i) {
            const std::size_t id = lineIdAt(left, i);
            if (rightCount[id] > 0 && leftCount[id] + rightCount[id] == lowest)
                pairs += rightCount[id];
        }
        if (pairs == 0 || pairs > maxCandidatePairs || (budget && !budget->spend(pairs))) {
            reset();
            return std::vector<CandidatePair>();
        }
        // Right positions per id, linked highest first.
        next.assign(static_cast<std::size_t>(r.rightEnd - r.rightStart), -1);
        for (int j = r.rightStart; j < r.rightEnd; ++j) {
            const std::size_t id = lineIdAt(right, j);
            if (leftCount[id] > 0 && leftCount[id] + rightCount[id] == lowest) {
                next[static_cast<std::size_t>(j - r.rightStart)] = head[id];
                head[id] = j;
            }
        }
        // The equal lines around (i, j) inside the range, up to maxRunLook each way.
        const auto runThrough = [&](int i, int j) {
            int run = 1;
            for (int k = 1; k <= maxRunLook && i - k >= r.leftStart && j - k >= r.rightStart &&
                            left[std::size_t(i - k)] == right[std::size_t(j - k)];
                 ++k)
                ++run;
            for (int k = 1; k <= maxRunLook && i + k < r.leftEnd && j + k < r.rightEnd &&
                            left[std::size_t(i + k)] == right[std::size_t(j + k)];
                 ++k)
                ++run;
            return run;
        };
        const auto after = [&](int j) { return next[static_cast<std::size_t>(j - r.rightStart)]; };
        std::vector<CandidatePair> candidates;
        candidates.reserve(static_cast<std::size_t>(pairs));
        for (int i = r.leftStart; i < r.leftEnd; ++i) {
            const std::size_t id = lineIdAt(left, i);
            if (rightCount[id] == 0 || leftCount[id] + rightCount[id] != lowest)
                continue;
            if (rightCount[id] == 1) {
                candidates.push_back({i, head[id]});
                continue;
            }
            int longest = 0;
            for (int j = head[id]; j >= 0; j = after(j))
                longest = std::max(longest, runThrough(i, j));
            for (int j = head[id]; j >= 0; j = after(j)) {
                if (runThrough(i, j) == longest)
                    candidates.push_back({i, j});
            }
        }
        reset();
        return longestIncreasingChain(candidates);
    };
    return diffByAnchorChains(left, right, {leftStart, leftEnd, rightStart, rightEnd}, chooseRarest,
                              budget);
}

} // namespace quorvane
