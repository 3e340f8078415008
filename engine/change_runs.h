#pragma once

#include "diff_model.h"

#include <vector>

namespace quorvane {

// A maximal stretch of rows whose status is not `same`; end is exclusive.
struct ChangeRun
{
    int start = 0;
    int end = 0;

    friend bool operator==(const ChangeRun &, const ChangeRun &) = default;
};

// How structural header rows take part in change runs: by their status like
// any other row (patches), or in no run at all, splitting the runs around
// them (the diff view's navigation).
enum class HeaderRows { counted, splitRuns };

std::vector<ChangeRun> findChangeRuns(const QList<DiffRow> &rows,
                                      HeaderRows headers = HeaderRows::counted);

} // namespace quorvane
