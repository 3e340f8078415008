// Patience sorting: each candidate goes on the first pile whose top right index
// is not below its own (found by bisection) and links back to the top of the
// pile before; the last pile's top then ends one longest chain.

#include "engine/sequence_diff.h"

#include <algorithm>

namespace quorvane {

std::vector<CandidatePair> longestIncreasingChain(const std::vector<CandidatePair> &candidates)
{
    if (candidates.empty())
        return {};
    std::vector<int> tails;
    std::vector<int> tailAt;
    tails.reserve(candidates.size());
    tailAt.reserve(candidates.size());
    std::vector<int> backLink(candidates.size(), -1);
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        const int j = candidates[c].rightIndex;
        std::size_t lo = 0;
        std::size_t hi = tails.size();
        // Two versions of a text are mostly in order: a candidate above every
        // top is the bisection's answer without the bisection.
        if (hi > 0 && tails[hi - 1] < j)
            lo = hi;
        while (lo < hi) {
            const std::size_t mid = (lo + hi) / 2;
            if (tails[mid] < j)
                lo = mid + 1;
            else
                hi = mid;
        }
        backLink[c] = lo >= 1 ? tailAt[lo - 1] : -1;
        if (lo < tails.size()) {
            tails[lo] = j;
            tailAt[lo] = static_cast<int>(c);
        } else {
            tails.push_back(j);
            tailAt.push_back(static_cast<int>(c));
        }
    }
    std::vector<CandidatePair> chain;
    chain.reserve(tails.size());
    for (int c = tailAt.back(); c >= 0; c = backLink[static_cast<std::size_t>(c)])
        chain.push_back(candidates[static_cast<std::size_t>(c)]);
    std::reverse(chain.begin(), chain.end());
    return chain;
}

} // namespace quorvane
