#include "engine/line_diff_job.h"

#include "engine/text_comparison.h"

namespace quorvane {

QList<DiffRow> computeLineDiffJob(const LineDiffJob &job)
{
    const DiffRowList rows =
        compareTextLines(job.leftLines, job.rightLines, job.options, DiffAlgorithm::histogram);
    return rows ? *rows : QList<DiffRow>();
}

} // namespace quorvane
