/*
 * Turns word-diff tokens one for one into segments, keeping their order.
 */
#include "views/text/word_segments.h"

#include "engine/word_diff.h"

namespace quorvane {

QVector<WordSegment> wordSegments(const QString &left, const QString &right, bool leftSide)
{
    QVector<WordSegment> out;
    // Neighbouring tokens with equal flags stay separate segments.
    for (const WordDiffToken &token : computeWordDiff(left, right, leftSide))
        out.append({token.text, token.changed});
    return out;
}

} // namespace quorvane
