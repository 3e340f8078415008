#pragma once

#include "engine/diff_model.h"
#include "engine/quorvane_error.h"

#include <QByteArray>
#include <QIODevice>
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

// The row at offset from each side's run there (none where that side has ended;
// at least one side has a run).
HexDiffRow hexDiffRowOf(qint64 offset, const std::optional<QByteArray> &left,
                        const std::optional<QByteArray> &right);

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

enum class HexReadErrorKind { left, right };

// A read of one of the two inputs failed part way.
class HexReadError : public KindedError<HexReadError, HexReadErrorKind>
{
public:
    HexReadError(HexReadErrorKind side, const QString &message)
        : KindedError("HexReadError", side, message,
                      side == HexReadErrorKind::left ? QStringLiteral("left")
                                                     : QStringLiteral("right"))
    {
    }
};

struct HexRowCounts
{
    qint64 same = 0;
    qint64 differing = 0;

    friend bool operator==(const HexRowCounts &, const HexRowCounts &) = default;
};

// The rows of two byte streams of any length (beyond what one byte array
// holds), read in chunks: memory stays at one chunk per side whatever the input
// size. Gives the same rows as buildHexDiffRows of the whole inputs.
class HexDiffRowReader
{
public:
    HexDiffRowReader(QIODevice &left, QIODevice &right, int bytesPerRow = defaultHexBytesPerRow);

    // The next row, none after the last. Throws HexReadError.
    std::optional<HexDiffRow> next();
    // Counts the rows not read yet without building them; with
    // stopAtDifference it stops after the first differing row.
    HexRowCounts countRest(bool stopAtDifference = false);

private:
    struct Side
    {
        QIODevice *device = nullptr;
        QByteArray chunk;
        bool ended = false;
    };
    // Refills both chunks once the rows of the current ones are used up;
    // false when both inputs have ended.
    bool fill();
    void read(Side &side, HexReadErrorKind kind);
    std::optional<QByteArray> runOf(const Side &side) const;

    int m_bytesPerRow;
    qint64 m_base = 0; // offset of the chunks' first byte
    int m_at = 0;      // position of the next row in the chunks
    Side m_left;
    Side m_right;
};

} // namespace quorvane
