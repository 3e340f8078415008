// Patience diff: lines that occur exactly once on each side of a range are the
// anchors; the longest chain of them that keeps both sides in order becomes
// same steps and the stretches between are diffed the same way, with counts
// taken afresh (a line repeated in the file can be unique in a stretch). A
// range without such lines goes to the Myers fallback.

#include "engine/anchored_recursion.h"

#include <algorithm>

namespace quorvane {

EditScript patienceDiff(const LineIds &left, const LineIds &right, int leftStart, int leftEnd,
                        int rightStart, int rightEnd, DiffWorkBudget *budget)
{
    const auto ids = lineIdCount(left, right);
    std::vector<int> leftCount(ids, 0);
    std::vector<int> rightCount(ids, 0);
    std::vector<int> firstRight(ids, -1);
    const ChainChooser chooseUnique = [&](const LineRange &r) {
        if (budget && !budget->spend(static_cast<long long>(r.leftEnd - r.leftStart) +
                                     (r.rightEnd - r.rightStart)))
            return std::vector<CandidatePair>();
        for (int i = r.leftStart; i < r.leftEnd; ++i)
            ++leftCount[lineIdAt(left, i)];
        for (int j = r.rightStart; j < r.rightEnd; ++j) {
            if (++rightCount[lineIdAt(right, j)] == 1)
                firstRight[lineIdAt(right, j)] = j;
        }
        std::vector<CandidatePair> candidates;
        for (int i = r.leftStart; i < r.leftEnd; ++i) {
            const std::size_t id = lineIdAt(left, i);
            if (leftCount[id] == 1 && rightCount[id] == 1)
                candidates.push_back({i, firstRight[id]});
        }
        for (int i = r.leftStart; i < r.leftEnd; ++i)
            leftCount[lineIdAt(left, i)] = 0;
        for (int j = r.rightStart; j < r.rightEnd; ++j)
            rightCount[lineIdAt(right, j)] = 0;
        return longestIncreasingChain(candidates);
    };
    return diffByAnchorChains(left, right, {leftStart, leftEnd, rightStart, rightEnd}, chooseUnique,
                              budget);
}

} // namespace quorvane
