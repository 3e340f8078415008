// Patience diff: lines that occur exactly once on each side of a range are the
// anchors; the longest chain of them that keeps both sides in order becomes
// same steps and the stretches between are diffed the same way, with counts
// taken afresh (a line repeated in the file can be unique in a stretch). A
// range without such lines goes to the Myers fallback.

#include "engine/anchored_recursion.h"

#include <algorithm>

namespace quorvane {

namespace {

int idCount(const LineIds &left, const LineIds &right)
{
    int count = 0;
    for (int id : left)
        count = std::max(count, id + 1);
    for (int id : right)
        count = std::max(count, id + 1);
    return count;
}

} // namespace

EditScript patienceDiff(const LineIds &left, const LineIds &right, int leftStart, int leftEnd,
                        int rightStart, int rightEnd)
{
    const auto ids = static_cast<std::size_t>(idCount(left, right));
    std::vector<int> leftCount(ids, 0);
    std::vector<int> rightCount(ids, 0);
    std::vector<int> firstRight(ids, -1);
    const auto at = [](const LineIds &list, int i) {
        return static_cast<std::size_t>(list[static_cast<std::size_t>(i)]);
    };
    const ChainChooser chooseUnique = [&](const LineRange &r) {
        for (int i = r.leftStart; i < r.leftEnd; ++i)
            ++leftCount[at(left, i)];
        for (int j = r.rightStart; j < r.rightEnd; ++j) {
            if (++rightCount[at(right, j)] == 1)
                firstRight[at(right, j)] = j;
        }
        std::vector<CandidatePair> candidates;
        for (int i = r.leftStart; i < r.leftEnd; ++i) {
            const std::size_t id = at(left, i);
            if (leftCount[id] == 1 && rightCount[id] == 1)
                candidates.push_back({i, firstRight[id]});
        }
        for (int i = r.leftStart; i < r.leftEnd; ++i)
            leftCount[at(left, i)] = 0;
        for (int j = r.rightStart; j < r.rightEnd; ++j)
            rightCount[at(right, j)] = 0;
        return longestIncreasingChain(candidates);
    };
    return diffByAnchorChains(left, right, {leftStart, leftEnd, rightStart, rightEnd},
                              chooseUnique);
}

} // namespace quorvane
