#pragma once

#include "engine/sequence_diff.h"

#include <functional>

namespace quorvane {

struct LineRange
{
    int leftStart = 0;
    int leftEnd = 0;
    int rightStart = 0;
    int rightEnd = 0;
};

// Chooses the anchor pairs of one range (empty: the range has none and goes to
// the Myers fallback).
using ChainChooser = std::function<std::vector<CandidatePair>(const LineRange &)>;

// One more than the largest line id of either side: the size of a table
// indexed by line id.
std::size_t lineIdCount(const LineIds &left, const LineIds &right);

// The id of line i, as a table index.
inline std::size_t lineIdAt(const LineIds &list, int i)
{
    return static_cast<std::size_t>(list[static_cast<std::size_t>(i)]);
}

// The recursion shared by patience and histogram diff: the range's chain pairs
// become same steps and the stretches between them are diffed the same way.
// An explicit work list stands in for the recursion, which would otherwise go
// one level deeper per chain pair. Stops early once the budget is spent.
EditScript diffByAnchorChains(const LineIds &left, const LineIds &right, const LineRange &range,
                              const ChainChooser &chooseChain, DiffWorkBudget *budget = nullptr);

} // namespace quorvane
