/*
 * Finds the runs of changed rows in one pass, with start at -1 while no run is open.
 */
#include "change_runs.h"

namespace quorvane {

std::vector<ChangeRun> findChangeRuns(const QList<DiffRow> &rows, HeaderRows headers)
{
    std::vector<ChangeRun> runs;
    int start = -1;
    for (int i = 0; i < int(rows.size()); ++i) {
        const DiffRow &row = rows[size_t(i)];
        const bool changed =
            row.status != DiffStatus::same && !(row.isHeader && headers == HeaderRows::splitRuns);
        if (changed && start < 0) {
            start = i;
        } else if (!changed && start >= 0) {
            runs.push_back({start, i});
            start = -1;
        }
    }
    // A run that reaches the last row has no unchanged row to close it.
    if (start >= 0)
        runs.push_back({start, int(rows.size())});
    return runs;
}

} // namespace quorvane
