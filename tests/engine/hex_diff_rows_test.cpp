/*
 * Checks how two byte sequences become rows of a hex diff, where bytes are compared by offset and
 * never realigned. buildHexDiffRows works on whole arrays and is tested against shapes written by
 * hand. HexDiffRowReader reads two open devices in chunks, and its rows and counts are then tested
 * against those of buildHexDiffRows. A reader moves its devices forward, so each new reader needs
 * freshly opened inputs.
 */
#include "engine/hex_diff_rows.h"

#include <QBuffer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>

using namespace quorvane;

namespace {

QByteArray range(int first, int count)
{
    QByteArray bytes;
    // Neighbouring bytes differ, so a run taken from the wrong offset does not compare equal.
    for (int i = 0; i < count; ++i)
        bytes.append(char(first + i));
    return bytes;
}

// A compact description of a row: offsets (-1 when absent), run sizes, status,
// and the differ flags as a string of 0/1.
struct RowShape
{
    qint64 leftOffset;
    qint64 rightOffset;
    int leftSize;
    int rightSize;
    DiffStatus status;
    const char *differs; // nullptr when absent
};

void expectShape(const HexDiffRow &row, const RowShape &shape, int index)
{
    SCOPED_TRACE(index);
    EXPECT_EQ(row.leftOffset.value_or(-1), shape.leftOffset);
    EXPECT_EQ(row.rightOffset.value_or(-1), shape.rightOffset);
    // An absent run gives -1 and an empty one would give 0, so the two are told apart.
    EXPECT_EQ(row.leftBytes ? row.leftBytes->size() : -1, shape.leftSize);
    EXPECT_EQ(row.rightBytes ? row.rightBytes->size() : -1, shape.rightSize);
    EXPECT_EQ(row.status, shape.status);
    if (!shape.differs) {
        EXPECT_FALSE(row.differs.has_value());
    } else {
        // A failed ASSERT leaves only this helper, before the missing flags are read; the calling
        // test goes on with the next row.
        ASSERT_TRUE(row.differs.has_value());
        QByteArray flags;
        for (bool f : *row.differs)
            flags.append(f ? '1' : '0');
        EXPECT_EQ(flags, QByteArray(shape.differs));
    }
}

struct HexCase
{
    const char *name;
    QByteArray left;
    QByteArray right;
    int bytesPerRow;
    std::vector<RowShape> rows;
};

QByteArray insertedAtFront()
{
    QByteArray bytes = range(1, 64);
    bytes.prepend(char(0xEE));
    return bytes;
}

TEST(HexDiffRows, RowsFollowThePositionOfEachByte)
{
    using S = DiffStatus;
    // In "left longer by rows", 17 bytes meet 9 at width 8. The second row compares eight bytes
    // with one: the first pair is equal, and the seven bytes without a partner count as differing,
    // which gives "01111111". The third row has no right side at all, so it is removed and carries
    // no flags.
    const std::vector<HexCase> cases = {
        {"both empty", {}, {}, 8, {}},
        {"left empty",
         {},
         range(0, 20),
         8,
         {{-1, 0, -1, 8, S::added, nullptr},
          {-1, 8, -1, 8, S::added, nullptr},
          {-1, 16, -1, 4, S::added, nullptr}}},
        {"right longer in the last row",
         range(0x41, 10),
         range(0x41, 12),
         8,
         {{0, 0, 8, 8, S::same, nullptr}, {8, 8, 2, 4, S::modified, "0011"}}},
        {"left longer by rows",
         range(0, 17),
         range(0, 9),
         8,
         {{0, 0, 8, 8, S::same, nullptr},
          {8, 8, 8, 1, S::modified, "01111111"},
          {16, -1, 1, -1, S::removed, nullptr}}},
        {"zero against 255",
         QByteArray(1, '\0'),
         QByteArray(1, char(0xFF)),
         8,
         {{0, 0, 1, 1, S::modified, "1"}}},
        {"width 16",
         range(0, 20),
         range(0, 20),
         16,
         {{0, 0, 16, 16, S::same, nullptr}, {16, 16, 4, 4, S::same, nullptr}}},
    };
    for (const HexCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<HexDiffRow> rows = buildHexDiffRows(c.left, c.right, c.bytesPerRow);
        ASSERT_EQ(rows.size(), int(c.rows.size()));
        for (int i = 0; i < rows.size(); ++i)
            expectShape(rows.at(i), c.rows.at(size_t(i)), i);
    }
}

TEST(HexDiffRows, InsertedByteShiftsEveryLaterRow)
{
    // The right side has 65 bytes, so it needs nine rows at the default width of 8. The extra byte
    // in front puts each left byte one place further on the right, so the first eight rows differ
    // throughout and the last byte, 64, stands alone.
    const QList<HexDiffRow> rows = buildHexDiffRows(range(1, 64), insertedAtFront());
    ASSERT_EQ(rows.size(), 9);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(rows.at(i).status, DiffStatus::modified) << i;
    expectShape(rows.at(8), {-1, 64, -1, 1, DiffStatus::added, nullptr}, 8);
    // The byte runs are the inputs' own bytes.
    EXPECT_EQ(*rows.at(0).leftBytes, range(1, 8));
    EXPECT_EQ(rows.at(8).rightBytes->at(0), char(64));
}

TEST(HexDiffRows, RejectsWidthBelowOne)
{
    EXPECT_THROW(buildHexDiffRows(range(0, 4), range(0, 4), 0), std::invalid_argument);
}

TEST(HexDiffRows, BytesEqualNeedsSameLengthAndContent)
{
    EXPECT_TRUE(bytesEqual({{}, {}}));
    EXPECT_TRUE(bytesEqual({range(0, 9), range(0, 9)}));
    EXPECT_FALSE(bytesEqual({range(0, 9), range(0, 8)}));
    EXPECT_FALSE(bytesEqual({range(0, 9), range(1, 9)}));
}

// A device that fails after handing out some bytes, like a file on a disk
// that goes away during the read.
class FailingDevice : public QIODevice
{
public:
    explicit FailingDevice(qint64 goodBytes)
        : m_left(goodBytes)
    {
        open(QIODevice::ReadOnly);
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // The good bytes are handed out first. Only the next call returns -1, which QIODevice
        // takes as an error, where 0 would mean that no data came.
        if (m_left == 0) {
            setErrorString(QStringLiteral("Input/output error"));
            return -1;
        }
        const qint64 n = std::min(maxSize, m_left);
        std::memset(data, 'x', size_t(n));
        m_left -= n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    qint64 m_left;
};

// Inputs that straddle the reader's chunk of 1 MiB in each way.
struct StreamCase
{
    const char *name;
    QByteArray left;
    QByteArray right;
};

std::vector<StreamCase> streamCases()
{
    // The 13 extra bytes make a short second chunk, which splits into one full row of 8 and one of
    // 5.
    constexpr int mib = 1 << 20;
    QByteArray big(mib + 13, 'a');
    // Marks that depend on the index break up the run of 'a', so bytes from a wrong place can
    // show.
    for (int i = 0; i < big.size(); i += 4099)
        big[i] = char(i);
    QByteArray changedLate = big;
    changedLate[mib + 3] = '!';
    QByteArray changedAtChunkEnd = big;
    // The last byte of the first chunk, while mib + 3 above lies in the second.
    changedAtChunkEnd[mib - 1] = '!';
    return {
        {"both empty", {}, {}},
        {"left empty", {}, range(0, 20)},
        {"right shorter", range(0, 17), range(0, 9)},
        {"identical across chunks", big, big},
        {"change in the second chunk", big, changedLate},
        {"change at the chunk end", changedAtChunkEnd, big},
        {"right ends at the chunk end", big, big.left(mib)},
        {"left ends in the first chunk", big.left(100), big},
    };
}

// Both inputs of a case, open for reading.
struct Inputs
{
    explicit Inputs(const StreamCase &c)
    {
        // QBuffer ignores setData once it is open, so the data has to be set first.
        left.setData(c.left);
        right.setData(c.right);
        left.open(QIODevice::ReadOnly);
        right.open(QIODevice::ReadOnly);
    }
    QBuffer left;
    QBuffer right;
};

TEST(HexDiffRowReader, StreamsTheRowsOfTheWholeInputs)
{
    for (const StreamCase &c : streamCases()) {
        SCOPED_TRACE(c.name);
        const QList<HexDiffRow> whole = buildHexDiffRows(c.left, c.right);
        Inputs inputs(c);
        HexDiffRowReader reader(inputs.left, inputs.right);
        int i = 0;
        while (std::optional<HexDiffRow> row = reader.next()) {
            // Guards whole.at(i) against a reader that gives too many rows; the check after the
            // loop catches one that gives too few.
            ASSERT_LT(i, whole.size());
            ASSERT_EQ(*row, whole.at(i)) << "row " << i;
            ++i;
        }
        EXPECT_EQ(i, whole.size());
    }
}

TEST(HexDiffRowReader, CountsWithoutBuildingRows)
{
    for (const StreamCase &c : streamCases()) {
        SCOPED_TRACE(c.name);
        HexRowCounts expected;
        for (const HexDiffRow &row : buildHexDiffRows(c.left, c.right))
            ++(row.status == DiffStatus::same ? expected.same : expected.differing);
        Inputs inputs(c);
        HexDiffRowReader reader(inputs.left, inputs.right);
        // One row read first: counting goes on from where the rows stopped.
        const std::optional<HexDiffRow> first = reader.next();
        HexRowCounts counts = reader.countRest();
        // countRest leaves out the row taken before it, so that row is added here. Two empty
        // inputs have no first row.
        if (first)
            ++(first->status == DiffStatus::same ? counts.same : counts.differing);
        EXPECT_EQ(counts, expected);

        Inputs again(c);
        HexDiffRowReader fresh(again.left, again.right);
        // With true, the count of differing rows ends at 1, which is enough to tell whether the
        // inputs differ. The count of equal rows is not checked here.
        EXPECT_EQ(fresh.countRest(true).differing, expected.differing > 0 ? 1 : 0);
    }
}

TEST(HexDiffRowReader, ReadFailureNamesTheSide)
{
    QBuffer good;
    // Both sides consist of 'x', so the read fails in the second chunk before a difference is
    // found. The good side is longer, so its end does not come first.
    good.setData(QByteArray(3 << 20, 'x'));
    good.open(QIODevice::ReadOnly);
    FailingDevice failing((1 << 20) + 5);
    HexDiffRowReader reader(good, failing);
    try {
        reader.countRest();
        FAIL() << "no error";
    } catch (const HexReadError &error) {
        EXPECT_EQ(error.kind(), HexReadErrorKind::right);
        EXPECT_EQ(error.message(), QStringLiteral("Input/output error"));
    }
}

} // namespace
