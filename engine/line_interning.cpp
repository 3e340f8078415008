// Lines become integer ids through their comparison keys, so the sequence
// algorithms compare integers and each line is normalised exactly once.

#include "engine/line_normalization.h"
#include "engine/sequence_diff.h"

namespace quorvane {

LineIds internLines(const QStringList &lines, const DiffOptions &options, LineIdMap &map)
{
    const IgnorePatternList noPatterns;
    const IgnorePatternList &patterns =
        options.ignorePatterns.isEmpty() ? noPatterns : ignorePatternsFor(options.ignorePatterns);
    LineIds ids;
    ids.reserve(static_cast<std::size_t>(lines.size()));
    map.reserve(map.size() + lines.size());
    for (const QString &line : lines) {
        const QString key = normalizeLineForCompare(line, options, patterns);
        auto it = map.find(key);
        if (it == map.end())
            it = map.insert(key, map.size());
        ids.push_back(it.value());
    }
    return ids;
}

} // namespace quorvane
