#include "engine/line_diff.h"
#include "engine/moved_blocks.h"

#include "engine_test_printers.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace quorvane;

namespace {

// "=1/1" same, "~2/3" modified, "-4" removed, "+5" added, "m1-4" / "m1+5" moved.
std::string shape(const QList<DiffRow> &rows)
{
    QStringList parts;
    for (const DiffRow &r : rows) {
        const QString l = r.leftLine ? QString::number(*r.leftLine) : QString();
        const QString rr = r.rightLine ? QString::number(*r.rightLine) : QString();
        switch (r.status) {
        case DiffStatus::same:
            parts << "=" + l + "/" + rr;
            break;
        case DiffStatus::modified:
            parts << "~" + l + "/" + rr;
            break;
        case DiffStatus::removed:
            parts << "-" + l;
            break;
        case DiffStatus::added:
            parts << "+" + rr;
            break;
        case DiffStatus::moved:
            parts << "m" + QString::number(r.moveId.value_or(0)) +
                         (r.leftLine ? "-" + l : "+" + rr);
            break;
        }
    }
    return parts.join(' ').toStdString();
}

QStringList words(const char *text)
{
    return QString::fromUtf8(text).split(' ', Qt::SkipEmptyParts);
}

QStringList numbered(const char *prefix, int from, int to)
{
    QStringList lines;
    for (int i = from; i < to; ++i)
        lines << QString::fromLatin1(prefix) + QString::number(i);
    return lines;
}

struct DriverCase
{
    const char *name;
    QStringList left;
    QStringList right;
    DiffOptionsChanges options;
    const char *expected;
};

class DriverTest : public ::testing::TestWithParam<DriverCase>
{
};

} // namespace

TEST_P(DriverTest, Rows)
{
    const DriverCase &c = GetParam();
    EXPECT_EQ(shape(computeLineDiff(c.left, c.right, DiffOptions().copyWith(c.options))),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DriverTest,
    ::testing::Values(
        DriverCase{"bothEmpty", {}, {}, {}, ""},
        DriverCase{"myersPairsOnce",
                   words("a b"),
                   words("c d"),
                   {.algorithm = DiffAlgorithm::myers},
                   "-1 ~2/1 +2"},
        DriverCase{"semanticWithoutLanguageIsMyers",
                   words("a b"),
                   words("c d"),
                   {.algorithm = DiffAlgorithm::semantic},
                   "-1 ~2/1 +2"},
        DriverCase{"histogramDefault", words("x a y"), words("x b y"), {}, "=1/1 ~2/2 =3/3"},
        DriverCase{"patience",
                   words("a b c"),
                   words("c a b"),
                   {.algorithm = DiffAlgorithm::patience, .detectMoves = false},
                   "+1 =1/2 =2/3 -3"},
        DriverCase{"anchorsSplitStretches",
                   words("a b c d"),
                   words("b a c d"),
                   {.anchors = QList<AnchorPair>{{1, 2}}},
                   "m1+1 =1/2 m1-2 =3/3 =4/4"},
        DriverCase{"anchorRawTextDecides",
                   {"x", "y "},
                   {"x", "y"},
                   {.ignoreTrailingWhitespace = true, .anchors = QList<AnchorPair>{{2, 2}}},
                   "=1/1 ~2/2"},
        DriverCase{"unanchoredUsesKeys",
                   {"x", "y "},
                   {"x", "y"},
                   {.ignoreTrailingWhitespace = true},
                   "=1/1 =2/2"},
        DriverCase{"anchorOutsideDropped",
                   {},
                   words("a b c"),
                   {.anchors = QList<AnchorPair>{{3, 1}}},
                   "+1 +2 +3"},
        DriverCase{"anchorsAtBothEnds",
                   words("a b c"),
                   words("a x c"),
                   {.anchors = QList<AnchorPair>{{1, 1}, {3, 3}}},
                   "=1/1 ~2/2 =3/3"},
        DriverCase{"ignoredCommentLinesSame",
                   {"a", "// old", "b"},
                   {"a", "  // new", "b"},
                   {.ignorePatterns = QString("^\\s*//")},
                   "=1/1 =2/2 =3/3"},
        DriverCase{"movedWithCaseChange",
                   words("A B x y z"),
                   words("x y z a b"),
                   {.ignoreCase = true, .algorithm = DiffAlgorithm::myers},
                   "m1-1 m1-2 =3/1 =4/2 =5/3 m1+4 m1+5"}),
    [](const auto &p) { return std::string(p.param.name); });

TEST(LineDiffTest, KeepOrderedAnchors)
{
    EXPECT_EQ(keepOrderedAnchors({{5, 3}, {5, 7}}, 10, 10), (QList<AnchorPair>{{5, 3}}));
    EXPECT_EQ(keepOrderedAnchors({{4, 6}, {2, 9}}, 10, 10), (QList<AnchorPair>{{2, 9}}));
    EXPECT_EQ(keepOrderedAnchors({{0, 1}, {3, 11}, {3, 3}, {3, 3}}, 10, 10),
              (QList<AnchorPair>{{3, 3}}));
}

TEST(LineDiffTest, PairAdjacentChanges)
{
    DiffRow rem;
    rem.status = DiffStatus::removed;
    rem.leftLine = 1;
    rem.leftText = "l";
    DiffRow add;
    add.status = DiffStatus::added;
    add.rightLine = 1;
    add.rightText = "r";
    add.moveId = 4;
    EXPECT_EQ(shape(pairAdjacentChanges({rem, rem, add, add})), "-1 ~1/1 +1");
    EXPECT_EQ(shape(pairAdjacentChanges({rem, add, add})), "~1/1 +1");
    EXPECT_EQ(shape(pairAdjacentChanges({add, rem})), "+1 -1");
    const DiffRow merged = pairAdjacentChanges({rem, add}).first();
    EXPECT_EQ(merged.leftText, QString("l"));
    EXPECT_EQ(merged.rightText, QString("r"));
    EXPECT_FALSE(merged.moveId);
}

TEST(LineDiffTest, SameRowKeepsBothRawTexts)
{
    const auto rows =
        computeLineDiff({"x "}, {"x"}, DiffOptions().copyWith({.ignoreTrailingWhitespace = true}));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].status, DiffStatus::same);
    EXPECT_EQ(rows[0].leftText, QString("x "));
    EXPECT_EQ(rows[0].rightText, QString("x"));
}

TEST(LineDiffTest, PositionalAboveThreshold)
{
    QStringList left = numbered("l", 0, 25000);
    QStringList right = left;
    right.move(0, 24999); // a move that a real diff would find
    right << "extra";
    left[7] = "L7 ";
    right[7] = "L7";
    const DiffOptions o =
        DiffOptions().copyWith({.ignoreCase = true, .ignoreTrailingWhitespace = true});
    const auto rows = computeLineDiff(left, right, o);
    ASSERT_EQ(rows.size(), 25001);
    EXPECT_EQ(rows[7].status, DiffStatus::same);
    EXPECT_EQ(rows[7].leftText, QString("L7 "));
    EXPECT_EQ(rows[0].status, DiffStatus::modified);
    EXPECT_EQ(rows[25000].status, DiffStatus::added);
    for (const DiffRow &r : rows)
        ASSERT_NE(r.status, DiffStatus::moved);

    // Exactly 50,000 lines are still diffed: the move is found.
    right.removeLast();
    const auto diffed = computeLineDiff(left, right, o);
    EXPECT_EQ(diffed.first().status, DiffStatus::moved);

    // An anchor switches to stretch diffs however long the texts are.
    right << "extra";
    const auto anchored =
        computeLineDiff(left, right, o.copyWith({.anchors = QList<AnchorPair>{{101, 100}}}));
    EXPECT_GT(anchored.size(), 25001);
    EXPECT_EQ(anchored.first().status, DiffStatus::removed);
}

TEST(LineDiffTest, DiffSegmentNumbersWholeLists)
{
    const QStringList left = words("a b c d");
    const QStringList right = words("a x c d");
    EXPECT_EQ(shape(diffSegment(left, right, defaultDiffOptions(), 1, 3, 1, 3)), "-2 +2 =3/3");
    EXPECT_TRUE(diffSegment(left, right, defaultDiffOptions(), 2, 2, 4, 4).isEmpty());
}

TEST(MovedBlocksTest, FunctionMovedToBottom)
{
    const QStringList left = numbered("line", 0, 50);
    QStringList right = left.mid(10);
    right += left.mid(0, 10);
    const auto rows = computeLineDiff(left, right);
    ASSERT_EQ(rows.size(), 60);
    int same = 0;
    for (const DiffRow &r : rows) {
        if (r.status == DiffStatus::same)
            ++same;
        else
            EXPECT_EQ(r.moveId, 1) << shape({r});
    }
    EXPECT_EQ(same, 40);
}

struct MoveCase
{
    const char *name;
    QStringList left;
    QStringList right;
    const char *expected;
};

class MoveTest : public ::testing::TestWithParam<MoveCase>
{
};

TEST_P(MoveTest, Rows)
{
    const MoveCase &c = GetParam();
    EXPECT_EQ(shape(computeLineDiff(c.left, c.right,
                                    DiffOptions().copyWith({.algorithm = DiffAlgorithm::myers}))),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MoveTest,
    ::testing::Values(
        // The first added copy takes the block; the second stays added.
        MoveCase{"pastedTwice", words("B1 B2 k1 k2 k3 k4 k5"), words("k1 k2 k3 B1 B2 k4 k5 B1 B2"),
                 "m1-1 m1-2 =3/1 =4/2 =5/3 m1+4 m1+5 =6/6 =7/7 +8 +9"},
        // Second added copy finds the first removed run used and pairs with the
        // second one in the similar stage.
        MoveCase{"equalRunsPairInOrder", words("B k1 B k2 k3 k4"), words("k1 k2 B k3 B k4"),
                 "m1-1 =2/1 m2-3 =4/2 m1+3 =5/4 m2+5 =6/6"},
        MoveCase{"oneWordChanged",
                 {"alpha beta gamma delta epsilon", "k1", "k2"},
                 {"k1", "k2", "alpha beta gamma delta epsiloN"},
                 "m1-1 =2/1 =3/2 m1+3"},
        MoveCase{"tooDifferentInLength",
                 {"abcdefghijklmnopqrstuvwxyz", "k1", "k2"},
                 {"k1", "k2", "abcdefghijklmnopqrstu"},
                 "-1 =2/1 =3/2 +3"},
        MoveCase{"emptyLinesOnlyExact",
                 {"", "k1", "", "k2", "k3"},
                 {"k1", "k2", "", "k3", ""},
                 "m1-1 =2/1 -3 =4/2 m1+3 =5/4 +5"}),
    [](const auto &p) { return std::string(p.param.name); });

TEST(MovedBlocksTest, SimilarStageOnlyUpTo200000RunPairs)
{
    // 500 removed runs; added runs that are near copies of removed ones (similar
    // only), the first of them an exact copy of removed run 450.
    for (const int addedRuns : {400, 401}) {
        QStringList left, right;
        const auto block = [](int i, const char *tail) {
            return QString("removed block number %1 %2").arg(i, 4, 10, QChar('0')).arg(tail);
        };
        for (int i = 0; i < 500; ++i) {
            left << block(i, "xx") << QString("A%1").arg(i) << QString("B%1").arg(i);
            right << QString("A%1").arg(i);
            if (i < addedRuns)
                right << (i == 0 ? block(450, "xx") : block(i, "xy"));
            right << QString("B%1").arg(i);
        }
        const QList<DiffRow> rows = computeLineDiff(
            left, right, DiffOptions().copyWith({.algorithm = DiffAlgorithm::myers}));
        int movedRows = 0;
        for (const DiffRow &r : rows)
            movedRows += r.status == DiffStatus::moved;
        EXPECT_EQ(movedRows, addedRuns == 401 ? 2 : 800) << addedRuns;
    }
}

TEST(MovedBlocksTest, NothingToMoveReturnsSameRows)
{
    const auto rows =
        computeLineDiff(words("a b"), words("a c"), DiffOptions().copyWith({.detectMoves = false}));
    EXPECT_EQ(detectMovedBlocks(rows, defaultDiffOptions()), rows);
}

TEST(MovedBlocksTest, SimilarityAndBoundedDistanceAgree)
{
    EXPECT_EQ(blockSimilarity("abc", "abc"), 1.0);
    EXPECT_EQ(blockSimilarity("", "abc"), 0.0);
    EXPECT_DOUBLE_EQ(blockSimilarity("kitten", "sitting"), 1.0 - 3.0 / 7.0);
    QRandomGenerator rng(5);
    for (int round = 0; round < 2000; ++round) {
        QString s, t;
        const int ls = static_cast<int>(rng.bounded(30)), lt = static_cast<int>(rng.bounded(30));
        for (int i = 0; i < ls; ++i)
            s += QChar('a' + static_cast<int>(rng.bounded(3)));
        for (int i = 0; i < lt; ++i)
            t += QChar('a' + static_cast<int>(rng.bounded(3)));
        const int longer = std::max(ls, lt);
        const int full =
            longer == 0 ? 0 : static_cast<int>(std::lround((1.0 - blockSimilarity(s, t)) * longer));
        const int limit = static_cast<int>(rng.bounded(12));
        const int bounded = movedBlocksDetail::boundedEditDistance(s, t, limit);
        if (full <= limit)
            ASSERT_EQ(bounded, full) << s.toStdString() << " " << t.toStdString();
        else
            ASSERT_GT(bounded, limit);
    }
}
