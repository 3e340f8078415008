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

// The recursion shared by patience and histogram diff: the range's chain pairs
// become same steps and the stretches between them are diffed the same way.
// An explicit work list stands in for the recursion, which would otherwise go
// one level deeper per chain pair.
EditScript diffByAnchorChains(const LineIds &left, const LineIds &right, const LineRange &range,
                              const ChainChooser &chooseChain);

} // namespace quorvane
