#include "views/documents/hex_diff_rows.h"

#include <gtest/gtest.h>

#include <optional>

using namespace quorvane;

namespace {

QByteArray range(int first, int count)
{
    QByteArray bytes;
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
    EXPECT_EQ(row.leftBytes ? row.leftBytes->size() : -1, shape.leftSize);
    EXPECT_EQ(row.rightBytes ? row.rightBytes->size() : -1, shape.rightSize);
    EXPECT_EQ(row.status, shape.status);
    if (!shape.differs) {
        EXPECT_FALSE(row.differs.has_value());
    } else {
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

} // namespace
