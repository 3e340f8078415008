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
    // One frame per chain being worked through, not one task per chain pair:
    // a chain spanning a whole file would otherwise put every line on the list.
    struct Frame
    {
        std::vector<CandidatePair> chain;
        LineRange range;
        std::size_t next = 0;     // the chain pair whose gap comes next
        bool pendingSame = false; // chain[next - 1] follows its gap
    };
    EditScript out;
    std::vector<Frame> stack;
    // A range without a chain goes to the script at once; one with a chain
    // becomes a frame.
    auto take = [&](const LineRange &r) {
        if (r.leftStart == r.leftEnd || r.rightStart == r.rightEnd) {
            for (int i = r.leftStart; i < r.leftEnd; ++i)
                out.push_back({i, -1, EditOp::removed});
            for (int j = r.rightStart; j < r.rightEnd; ++j)
                out.push_back({-1, j, EditOp::added});
            return;
        }
        std::vector<CandidatePair> chain = chooseChain(r);
        if (chain.empty()) {
            const EditScript fallback = fallbackSegmentDiff(left, right, r.leftStart, r.leftEnd,
                                                            r.rightStart, r.rightEnd, budget);
            out.insert(out.end(), fallback.begin(), fallback.end());
            return;
        }
        stack.push_back({std::move(chain), r});
    };
    take(range);
    while (!stack.empty() && !(budget && budget->exhausted())) {
        Frame &frame = stack.back();
        if (frame.pendingSame) {
            const CandidatePair &pair = frame.chain[frame.next - 1];
            out.push_back({pair.leftIndex, pair.rightIndex, EditOp::same});
            frame.pendingSame = false;
        }
        const LineRange &r = frame.range;
        if (frame.next == frame.chain.size()) {
            const CandidatePair &last = frame.chain.back();
            const LineRange tail{last.leftIndex + 1, r.leftEnd, last.rightIndex + 1, r.rightEnd};
            stack.pop_back(); // frame is gone from here on
            take(tail);
            continue;
        }
        const std::size_t p = frame.next;
        const CandidatePair &pair = frame.chain[p];
        const int ls = p > 0 ? frame.chain[p - 1].leftIndex + 1 : r.leftStart;
        const int rs = p > 0 ? frame.chain[p - 1].rightIndex + 1 : r.rightStart;
        const LineRange gap{ls, pair.leftIndex, rs, pair.rightIndex};
        ++frame.next;
        frame.pendingSame = true;
        take(gap); // may add a frame, which runs before this one goes on
    }
    return out;
}

} // namespace quorvane
