#include "engine/anchored_recursion.h"

#include <algorithm>

namespace quorvane {

std::size_t lineIdCount(const LineIds &left, const LineIds &right)
{
    int count = 0;
    for (int id : left)
        count = std::max(count, id + 1);
    for (int id : right)
        count = std::max(count, id + 1);
    return static_cast<std::size_t>(count);
}

EditScript diffByAnchorChains(const LineIds &left, const LineIds &right, const LineRange &range,
                              const ChainChooser &chooseChain, DiffWorkBudget *budget)
{
    struct Task
    {
        LineRange range;
        bool isSame = false; // a chain pair: range.leftStart / range.rightStart
    };
    EditScript out;
    std::vector<Task> work{{range, false}};
    while (!work.empty() && !(budget && budget->exhausted())) {
        const Task task = work.back();
        work.pop_back();
        const LineRange &r = task.range;
        if (task.isSame) {
            out.push_back({r.leftStart, r.rightStart, EditOp::same});
            continue;
        }
        if (r.leftStart == r.leftEnd || r.rightStart == r.rightEnd) {
            for (int i = r.leftStart; i < r.leftEnd; ++i)
                out.push_back({i, -1, EditOp::removed});
            for (int j = r.rightStart; j < r.rightEnd; ++j)
                out.push_back({-1, j, EditOp::added});
            continue;
        }
        const std::vector<CandidatePair> chain = chooseChain(r);
        if (chain.empty()) {
            const EditScript fallback = fallbackSegmentDiff(left, right, r.leftStart, r.leftEnd,
                                                            r.rightStart, r.rightEnd, budget);
            out.insert(out.end(), fallback.begin(), fallback.end());
            continue;
        }
        // Pushed in reverse so that they come off the list in script order.
        const CandidatePair &last = chain.back();
        work.push_back({{last.leftIndex + 1, r.leftEnd, last.rightIndex + 1, r.rightEnd}, false});
        for (std::size_t p = chain.size(); p-- > 0;) {
            const CandidatePair &pair = chain[p];
            work.push_back(
                {{pair.leftIndex, pair.leftIndex, pair.rightIndex, pair.rightIndex}, true});
            const int ls = p > 0 ? chain[p - 1].leftIndex + 1 : r.leftStart;
            const int rs = p > 0 ? chain[p - 1].rightIndex + 1 : r.rightStart;
            work.push_back({{ls, pair.leftIndex, rs, pair.rightIndex}, false});
        }
    }
    return out;
}

} // namespace quorvane
