#pragma once

#include "engine/diff_model.h"
#include "engine/line_diff.h"

#include <QList>
#include <QStringList>

namespace quorvane {

// The request of a line diff run in a background worker: copies only.
struct LineDiffJob
{
    QStringList leftLines;
    QStringList rightLines;
    DiffOptions options;
};

// The worker body: the one text comparison entry over the job's lines, with the
// note whether they were paired by position.
LineDiffResult computeLineDiffJob(const LineDiffJob &job);

} // namespace quorvane
