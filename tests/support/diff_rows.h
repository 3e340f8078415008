#pragma once

#include "engine/diff_model.h"

#include <QString>
#include <optional>

namespace quorvane::testing {

// A row of the given status; each side's text is set only where the side has a line.
inline DiffRow diffRow(DiffStatus status, std::optional<int> leftLine, std::optional<int> rightLine,
                       const QString &leftText = QString(), const QString &rightText = QString())
{
    DiffRow row;
    row.status = status;
    row.leftLine = leftLine;
    row.rightLine = rightLine;
    if (leftLine)
        row.leftText = leftText;
    if (rightLine)
        row.rightText = rightText;
    return row;
}

// A same row with one text on both sides.
inline DiffRow sameRow(int leftLine, int rightLine, const QString &text = QStringLiteral("x"))
{
    return diffRow(DiffStatus::same, leftLine, rightLine, text, text);
}

} // namespace quorvane::testing
