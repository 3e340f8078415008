#pragma once

#include <QStringList>
#include <optional>

namespace quorvane {

enum class ThreeWayStatus { unchanged, leftChanged, rightChanged, bothSame, conflict };

enum class AcceptMode { left, right, bothLeftFirst, bothRightFirst };

// One row of a three-way merge: a base line, or a line one side inserted, with what
// each side made of it. Line numbers are 1-based.
struct MergeRow
{
    std::optional<int> baseLine;
    std::optional<int> leftLine;
    std::optional<int> rightLine;
    std::optional<QString> baseText;
    std::optional<QString> leftText;
    std::optional<QString> rightText;
    ThreeWayStatus state = ThreeWayStatus::unchanged;
    // Set only by the merge screen when the user (or auto-resolution) decides the row.
    std::optional<QStringList> resolvedLines;
    std::optional<AcceptMode> resolution;
    // Consecutive changed rows share one number; unchanged rows have none.
    std::optional<int> chunk;

    // A copy with the resolved lines replaced, and the resolution when a mode is given.
    MergeRow withResolution(const QStringList &lines,
                            std::optional<AcceptMode> mode = std::nullopt) const
    {
        MergeRow copy = *this;
        copy.resolvedLines = lines;
        if (mode)
            copy.resolution = mode;
        return copy;
    }

    friend bool operator==(const MergeRow &, const MergeRow &) = default;
};

} // namespace quorvane
