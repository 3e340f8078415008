/*
 * Cuts two byte lists into rows of equal width and compares them by position, without aligning
 * shifted bytes. buildHexDiffRows gets the runs from splitIntoRows and pairs those with the same
 * index; bytesEqual answers only whether a pair is identical.
 */
#include "views/documents/hex_diff_rows.h"

#include <algorithm>
#include <stdexcept>

namespace quorvane {

QList<QByteArray> splitIntoRows(const QByteArray &bytes, int bytesPerRow)
{
    // Must come before the division and the loop below, which a zero width would break.
    if (bytesPerRow < 1)
        throw std::invalid_argument("bytes per row must be positive");
    QList<QByteArray> runs;
    // Rounds up for a short last run: 20 bytes at 8 per row give 27 / 8 = 3.
    runs.reserve(int((bytes.size() + bytesPerRow - 1) / bytesPerRow));
    for (int start = 0; start < bytes.size(); start += bytesPerRow)
        runs.append(bytes.mid(start, bytesPerRow));
    return runs;
}

QList<HexDiffRow> buildHexDiffRows(const QByteArray &left, const QByteArray &right, int bytesPerRow)
{
    const QList<QByteArray> leftRuns = splitIntoRows(left, bytesPerRow);
    const QList<QByteArray> rightRuns = splitIntoRows(right, bytesPerRow);
    const int rowCount = std::max(leftRuns.size(), rightRuns.size());

    QList<HexDiffRow> rows;
    rows.reserve(rowCount);
    for (int k = 0; k < rowCount; ++k) {
        HexDiffRow row;
        // Widened before multiplying, so the product is not limited to int.
        const qint64 offset = qint64(k) * bytesPerRow;
        const bool hasLeft = k < leftRuns.size();
        const bool hasRight = k < rightRuns.size();
        if (hasLeft) {
            row.leftOffset = offset;
            row.leftBytes = leftRuns.at(k);
        }
        if (hasRight) {
            row.rightOffset = offset;
            row.rightBytes = rightRuns.at(k);
        }
        if (!hasLeft) {
            row.status = DiffStatus::added;
        } else if (!hasRight) {
            row.status = DiffStatus::removed;
        } else if (leftRuns.at(k) == rightRuns.at(k)) {
            row.status = DiffStatus::same;
        } else {
            const QByteArray &l = leftRuns.at(k);
            const QByteArray &r = rightRuns.at(k);
            const int width = std::max(l.size(), r.size());
            // Columns past the shorter run stay true: with runs of 8 and 5 bytes, columns 5 to 7
            // count as differing.
            QVector<bool> flags(width, true);
            for (int i = 0; i < std::min(l.size(), r.size()); ++i)
                flags[i] = l.at(i) != r.at(i);
            row.status = DiffStatus::modified;
            row.differs = std::move(flags);
        }
        rows.append(std::move(row));
    }
    return rows;
}

bool bytesEqual(const BytePair &pair)
{
    return pair.left.size() == pair.right.size() && pair.left == pair.right;
}

} // namespace quorvane
