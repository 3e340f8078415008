#include "change_runs.h"

namespace quorvane {

QList<ChangeRun> findChangeRuns(const QList<DiffRow> &rows)
{
    QList<ChangeRun> runs;
    int start = -1;
    for (int i = 0; i < rows.size(); ++i) {
        const bool changed = rows[i].status != DiffStatus::same;
        if (changed && start < 0)
            start = i;
        else if (!changed && start >= 0) {
            runs.append({start, i});
            start = -1;
        }
    }
    if (start >= 0)
        runs.append({start, static_cast<int>(rows.size())});
    return runs;
}

} // namespace quorvane
