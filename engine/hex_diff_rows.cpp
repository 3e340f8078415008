/*
 * Compares two byte sequences row by row at equal offsets, either whole in memory or as streams.
 * The in-memory path cuts both sides into runs and builds a row from each pair of runs. The stream
 * reader loads a chunk per side and builds its rows with the same function, so both paths classify
 * rows alike. Its next and countRest share one position, so each goes on where the other stopped.
 */
#include "engine/hex_diff_rows.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace quorvane {

namespace {

void requirePositive(int bytesPerRow)
{
    if (bytesPerRow < 1)
        throw std::invalid_argument("bytes per row must be positive");
}

} // namespace

QList<QByteArray> splitIntoRows(const QByteArray &bytes, int bytesPerRow)
{
    requirePositive(bytesPerRow);
    QList<QByteArray> runs;
    // Rounds up so that a short last run is counted: 17 bytes at 8 per row give (17 + 7) / 8 = 3
    // rows.
    runs.reserve(int((bytes.size() + bytesPerRow - 1) / bytesPerRow));
    for (int start = 0; start < bytes.size(); start += bytesPerRow)
        runs.append(bytes.mid(start, bytesPerRow));
    return runs;
}

HexDiffRow hexDiffRowOf(qint64 offset, const std::optional<QByteArray> &left,
                        const std::optional<QByteArray> &right)
{
    HexDiffRow row;
    if (left)
        row.leftOffset = offset;
    if (right)
        row.rightOffset = offset;
    row.leftBytes = left;
    row.rightBytes = right;
    if (!left) {
        row.status = DiffStatus::added;
    } else if (!right) {
        row.status = DiffStatus::removed;
    } else if (*left == *right) {
        row.status = DiffStatus::same;
    } else {
        const QByteArray &l = *left;
        const QByteArray &r = *right;
        // Starts with every flag true, so the columns beyond the shorter run count as differing.
        // For runs AB and ACD the loop clears column 0 only, leaving false, true, true.
        QVector<bool> flags(std::max(l.size(), r.size()), true);
        for (int i = 0; i < std::min(l.size(), r.size()); ++i)
            flags[i] = l.at(i) != r.at(i);
        row.status = DiffStatus::modified;
        row.differs = std::move(flags);
    }
    return row;
}

QList<HexDiffRow> buildHexDiffRows(const QByteArray &left, const QByteArray &right, int bytesPerRow)
{
    const QList<QByteArray> leftRuns = splitIntoRows(left, bytesPerRow);
    const QList<QByteArray> rightRuns = splitIntoRows(right, bytesPerRow);
    const int rowCount = std::max(leftRuns.size(), rightRuns.size());

    QList<HexDiffRow> rows;
    rows.reserve(rowCount);
    for (int k = 0; k < rowCount; ++k) {
        auto runAt = [k](const QList<QByteArray> &runs) {
            return k < runs.size() ? std::optional<QByteArray>(runs.at(k)) : std::nullopt;
        };
        rows.append(hexDiffRowOf(qint64(k) * bytesPerRow, runAt(leftRuns), runAt(rightRuns)));
    }
    return rows;
}

bool bytesEqual(const BytePair &pair)
{
    return pair.left.size() == pair.right.size() && pair.left == pair.right;
}

HexDiffRowReader::HexDiffRowReader(QIODevice &left, QIODevice &right, int bytesPerRow)
    : m_bytesPerRow(bytesPerRow)
{
    // Checked before any reading, since read divides by the row width.
    requirePositive(bytesPerRow);
    m_left.device = &left;
    m_right.device = &right;
}

void HexDiffRowReader::read(Side &side, HexReadErrorKind kind)
{
    // A whole number of rows per chunk keeps the two sides' rows in step.
    constexpr int chunkTarget = 1 << 20;
    // With 24 bytes per row this is 43690 * 24 = 1048560. A row wider than the target still gets a
    // chunk of one whole row.
    const int chunkSize = std::max(1, chunkTarget / m_bytesPerRow) * m_bytesPerRow;
    side.chunk.resize(chunkSize);
    int filled = 0;
    // A device may return fewer bytes than asked for, so reading goes on until the chunk is full
    // or the side ends. A chunk is therefore short only on a side that has ended, which keeps both
    // sides at the same offset.
    while (!side.ended && filled < chunkSize) {
        const qint64 n = side.device->read(side.chunk.data() + filled, chunkSize - filled);
        if (n < 0)
            throw HexReadError(kind, side.device->errorString());
        if (n == 0)
            side.ended = true;
        filled += int(n);
    }
    side.chunk.resize(filled);
}

bool HexDiffRowReader::fill()
{
    if (m_at < std::max(m_left.chunk.size(), m_right.chunk.size()))
        return true;
    // Must come before the reads, which overwrite the old chunk sizes. The longer chunk counts, as
    // one side may have ended earlier; on the first call both are empty and the base stays 0.
    m_base += std::max(m_left.chunk.size(), m_right.chunk.size());
    m_at = 0;
    read(m_left, HexReadErrorKind::left);
    read(m_right, HexReadErrorKind::right);
    return !m_left.chunk.isEmpty() || !m_right.chunk.isEmpty();
}

std::optional<QByteArray> HexDiffRowReader::runOf(const Side &side) const
{
    if (m_at >= side.chunk.size())
        return std::nullopt;
    return side.chunk.mid(m_at, m_bytesPerRow);
}

std::optional<HexDiffRow> HexDiffRowReader::next()
{
    if (!fill())
        return std::nullopt;
    HexDiffRow row = hexDiffRowOf(m_base + m_at, runOf(m_left), runOf(m_right));
    m_at += m_bytesPerRow;
    return row;
}

HexRowCounts HexDiffRowReader::countRest(bool stopAtDifference)
{
    HexRowCounts counts;
    while (fill()) {
        const int leftSize = m_left.chunk.size();
        const int rightSize = m_right.chunk.size();
        const int end = std::max(leftSize, rightSize);
        // Equal chunks are all same rows: one comparison instead of one per row.
        if (m_at == 0 && leftSize == rightSize &&
            std::memcmp(m_left.chunk.constData(), m_right.chunk.constData(), size_t(end)) == 0) {
            // Rounded up, because the last chunk may end in a partial row that is still one row.
            counts.same += (end + m_bytesPerRow - 1) / m_bytesPerRow;
            m_at = end;
            continue;
        }
        for (; m_at < end; m_at += m_bytesPerRow) {
            // The bytes each side has in this row. With 8 per row at position 8, sizes 10 and 8
            // give 2 and 0, so the row differs by length and memcmp is not reached.
            const int l = std::clamp(leftSize - m_at, 0, m_bytesPerRow);
            const int r = std::clamp(rightSize - m_at, 0, m_bytesPerRow);
            const bool same =
                l == r && std::memcmp(m_left.chunk.constData() + m_at,
                                      m_right.chunk.constData() + m_at, size_t(l)) == 0;
            ++(same ? counts.same : counts.differing);
            if (!same && stopAtDifference) {
                // Returning skips the loop's own step, so the differing row is passed here; a
                // later next or countRest then starts at the row after it.
                m_at += m_bytesPerRow;
                return counts;
            }
        }
    }
    return counts;
}

} // namespace quorvane
