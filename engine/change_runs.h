#pragma once

#include "diff_model.h"

#include <QList>

namespace quorvane {

// A maximal stretch of rows whose status is not `same`; end is exclusive.
struct ChangeRun
{
    int start = 0;
    int end = 0;

    friend bool operator==(const ChangeRun &, const ChangeRun &) = default;
};

// Header rows count like any other row.
QList<ChangeRun> findChangeRuns(const QList<DiffRow> &rows);

} // namespace quorvane
