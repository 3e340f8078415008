/*
 * Runs one line diff on the job's own copies through the shared text comparison.
 */
#include "engine/line_diff_job.h"

#include "engine/text_comparison.h"

namespace quorvane {

LineDiffResult computeLineDiffJob(const LineDiffJob &job)
{
    return compareTextLinesResult(job.leftLines, job.rightLines, job.options,
                                  defaultFallbackAlgorithm);
}

} // namespace quorvane
