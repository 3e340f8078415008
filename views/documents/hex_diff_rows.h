#pragma once

#include "engine/diff_model.h"

#include <QByteArray>
#include <QList>
#include <QVector>
#include <optional>

namespace quorvane {

// One row of a byte comparison: the bytes at the same offsets of both inputs.
// A side that has no bytes in the row has neither offset nor bytes.
struct HexDiffRow
{
    std::optional<qint64> leftOffset;
    std::optional<qint64> rightOffset;
    std::optional<QByteArray> leftBytes;
    std::optional<QByteArray> rightBytes;
    DiffStatus status = DiffStatus::same;
    // Only for modified rows: one flag per column of the longer run.
    std::optional<QVector<bool>> differs;

    friend bool operator==(const HexDiffRow &, const HexDiffRow &) = default;
};

inline constexpr int defaultHexBytesPerRow = 8;

// Cuts bytes into runs of bytesPerRow (the last one may be shorter).
QList<QByteArray> splitIntoRows(const QByteArray &bytes, int bytesPerRow);

// Compares position by position, without alignment. Throws std::invalid_argument
// for a bytesPerRow below 1.
QList<HexDiffRow> buildHexDiffRows(const QByteArray &left, const QByteArray &right,
                                   int bytesPerRow = defaultHexBytesPerRow);

struct BytePair
{
    QByteArray left;
    QByteArray right;
};

bool bytesEqual(const BytePair &pair);

} // namespace quorvane
