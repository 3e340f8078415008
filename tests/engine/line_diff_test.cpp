/*
 * Checks the line diff from its row lists up to its behaviour on very long texts. shape turns rows
 * into short strings, so most cases are an input, a set of option changes and one expected string.
 * Up to 50,000 lines in both texts together, moves are marked. Above that they are not, and a diff
 * that uses up its budget pairs lines by position and says so in pairedByPosition. Later tests
 * check anchors, moved blocks and the edit distance that decides which blocks are similar.
 */
#include "engine/line_diff.h"
#include "engine/moved_blocks.h"

#include "engine_test_printers.h"

#include <QFile>
#include <QProcess>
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
            // A moved row has one side, so the left number is used if there is one and the right
            // number otherwise. A missing move id would show as m0.
            parts << "m" + QString::number(r.moveId.value_or(0)) +
                         (r.leftLine ? "-" + l : "+" + rr);
            break;
        }
    }
    return parts.join(' ').toStdString();
}

QStringList words(const char *text)
{
    // SkipEmptyParts turns "" into an empty list instead of one empty line. Cases that need empty
    // lines or spaces within a line write out their lists.
    return QString::fromUtf8(text).split(' ', Qt::SkipEmptyParts);
}

QStringList numbered(const char *prefix, int from, int to)
{
    QStringList lines;
    // The end is excluded: from 0 to 3 gives the numbers 0, 1 and 2.
    for (int i = from; i < to; ++i)
        lines << QString::fromLatin1(prefix) + QString::number(i);
    return lines;
}

struct DriverCase
{
    // Becomes part of the test's name, so it must be unique in the suite and made of letters,
    // digits or underscores.
    const char *name;
    QStringList left;
    QStringList right;
    // Changes laid over the default options, so an empty set tests the defaults.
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
    // Anchors are taken in order of the left line. {2, 9} comes first, and {4, 6} would then step
    // back from 9 to 6 on the right.
    EXPECT_EQ(keepOrderedAnchors({{4, 6}, {2, 9}}, 10, 10), (QList<AnchorPair>{{2, 9}}));
    // Lines count from 1, so 0 is out of range, as is 11 in a text of 10 lines. A repeated pair is
    // kept once.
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
    // Only the middle two rows touch as removed then added, so one pair is merged and the outer
    // rows stay. The line numbers repeat because the same two sample rows are used throughout.
    EXPECT_EQ(shape(pairAdjacentChanges({rem, rem, add, add})), "-1 ~1/1 +1");
    EXPECT_EQ(shape(pairAdjacentChanges({rem, add, add})), "~1/1 +1");
    // The order matters: an added row before a removed one is not merged.
    EXPECT_EQ(shape(pairAdjacentChanges({add, rem})), "+1 -1");
    const DiffRow merged = pairAdjacentChanges({rem, add}).first();
    EXPECT_EQ(merged.leftText, QString("l"));
    EXPECT_EQ(merged.rightText, QString("r"));
    // The merged row takes its texts from both sides but not the move id 4 of the added row.
    EXPECT_FALSE(merged.moveId);
}

TEST(LineDiffTest, SameRowKeepsBothRawTexts)
{
    const auto rows =
        computeLineDiff({"x "}, {"x"}, DiffOptions().copyWith({.ignoreTrailingWhitespace = true}));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].status, DiffStatus::same);
    // The keys without trailing whitespace decide the status, while the row carries the texts as
    // they were given.
    EXPECT_EQ(rows[0].leftText, QString("x "));
    EXPECT_EQ(rows[0].rightText, QString("x"));
}

// Lines drawn at random from four texts: too different to align in a budget.
QStringList fourLineNoise(int count, quint32 seed)
{
    // A fixed seed gives the same lines on each run, each of them one of w, x, y or z.
    QRandomGenerator rng(seed);
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << QString(QChar('w' + static_cast<int>(rng.bounded(4))));
    return lines;
}

TEST(LineDiffTest, AboveThresholdDiffsWithoutMoves)
{
    QStringList left = numbered("l", 0, 25000);
    QStringList right = left;
    right.move(0, 24999); // a move that the diff below the threshold marks
    // 25,000 left and 25,001 right lines make 50,001, one above the threshold.
    right << "extra";
    // The move has shifted the right side by one, so "l7" is at index 6 there and this overwrites
    // "l8". Left "L7 " still finds an equal key and stays same, while left "l8" has lost its
    // partner.
    left[7] = "L7 ";
    right[7] = "L7";
    const DiffOptions o =
        DiffOptions().copyWith({.ignoreCase = true, .ignoreTrailingWhitespace = true});
    const LineDiffResult above = computeLineDiffResult(left, right, o);
    EXPECT_FALSE(above.pairedByPosition);
    const QList<DiffRow> &rows = above.rows;
    // One row for the removed "l0", 24,999 rows for the other left lines, and two added rows at
    // the end for "l0" and "extra".
    ASSERT_EQ(rows.size(), 25002);
    EXPECT_EQ(rows[0].status, DiffStatus::removed);
    EXPECT_EQ(rows[7].status, DiffStatus::same);
    EXPECT_EQ(rows[7].leftText, QString("L7 "));
    EXPECT_EQ(shape(rows.mid(25000)), "+25000 +25001");
    for (const DiffRow &r : rows)
        ASSERT_NE(r.status, DiffStatus::moved);

    // Exactly 50,000 lines are diffed with moves.
    right.removeLast();
    // "l0" is now marked as moved, which shows that the missing mark above comes from the length
    // and not from the options.
    const auto diffed = computeLineDiff(left, right, o);
    EXPECT_EQ(diffed.first().status, DiffStatus::moved);

    // An anchor switches to stretch diffs, however long the texts.
    right << "extra";
    const LineDiffResult anchored =
        computeLineDiffResult(left, right, o.copyWith({.anchors = QList<AnchorPair>{{101, 100}}}));
    EXPECT_FALSE(anchored.pairedByPosition);
    EXPECT_EQ(anchored.rows.first().status, DiffStatus::removed);
}

TEST(LineDiffTest, AboveThresholdOneInsertedLineIsOneAddedRow)
{
    const QStringList left = numbered("log line ", 0, 25001);
    QStringList right = left;
    right.insert(12000, "inserted");
    for (DiffAlgorithm algorithm :
         {DiffAlgorithm::myers, DiffAlgorithm::patience, DiffAlgorithm::histogram}) {
        const LineDiffResult result =
            computeLineDiffResult(left, right, DiffOptions().copyWith({.algorithm = algorithm}));
        EXPECT_FALSE(result.pairedByPosition);
        ASSERT_EQ(result.rows.size(), 25002);
        int changed = 0;
        for (const DiffRow &r : result.rows)
            changed += r.status != DiffStatus::same;
        EXPECT_EQ(changed, 1);
        EXPECT_EQ(shape(result.rows.mid(12000, 1)), "+12001");
    }
}

TEST(LineDiffTest, ExhaustedBudgetPairsByPositionAndSaysSo)
{
    QStringList left = fourLineNoise(25000, 1);
    QStringList right = fourLineNoise(25001, 2);
    // Equal only when case and trailing space are ignored, so at least this row must be same and
    // show that keys are compared, not raw texts.
    left[3] = "Same ";
    right[3] = "same";
    const DiffOptions o = DiffOptions().copyWith(
        {.ignoreCase = true, .ignoreTrailingWhitespace = true, .detectMoves = true});
    for (DiffAlgorithm algorithm :
         {DiffAlgorithm::myers, DiffAlgorithm::patience, DiffAlgorithm::histogram}) {
        const LineDiffResult result =
            computeLineDiffResult(left, right, o.copyWith({.algorithm = algorithm}));
        EXPECT_TRUE(result.pairedByPosition) << static_cast<int>(algorithm);
        ASSERT_EQ(result.rows.size(), 25001);
        for (int i = 0; i < 25000; ++i) {
            const DiffRow &r = result.rows[i];
            ASSERT_EQ(r.leftLine, i + 1);
            ASSERT_EQ(r.rightLine, i + 1);
            // Stands in for the engine's keys. trimmed also cuts leading space, but these lines
            // have none.
            ASSERT_EQ(r.status, left[i].toLower().trimmed() == right[i].toLower().trimmed()
                                    ? DiffStatus::same
                                    : DiffStatus::modified);
        }
        EXPECT_EQ(result.rows[3].leftText, QString("Same "));
        // The right text is one line longer, and the line without a partner becomes an added row.
        EXPECT_EQ(shape(result.rows.mid(25000)), "+25001");
        EXPECT_EQ(computeLineDiff(left, right, o.copyWith({.algorithm = algorithm})), result.rows);
    }
}

// Released builds of one compiler, 128,000 to 184,000 lines each: two versions
// with a 10,800-line insertion, and a smaller tool against the compiler.
TEST(LineDiffTest, LargeReleasedPairsChangeAsManyLinesAsGit)
{
    const QString dir = QStringLiteral("/usr/share/nodejs/typescript/lib/");
    const std::pair<const char *, const char *> pairs[] = {
        {"typescript.js", "tsserverlibrary.js"}, {"typingsInstaller.js", "typescript.js"}};
    for (const auto &[leftName, rightName] : pairs) {
        QFile leftFile(dir + leftName);
        QFile rightFile(dir + rightName);
        // GTEST_SKIP returns from the whole test, so the second pair is not tried if the first is
        // missing.
        if (!leftFile.open(QIODevice::ReadOnly) || !rightFile.open(QIODevice::ReadOnly))
            GTEST_SKIP() << "node-typescript is not installed";
        QProcess git;
        // --no-index compares two plain files outside a repository, and --numstat prints the added
        // count, the removed count and the names with tabs between them.
        git.start("git", {"diff", "--no-index", "--histogram", "--numstat", leftFile.fileName(),
                          rightFile.fileName()});
        // Git exits with 1 when the files differ, so the exit code is not checked, only that the
        // process did not crash. The wait also fails if git could not start.
        if (!git.waitForFinished(60000) || git.exitStatus() != QProcess::NormalExit)
            GTEST_SKIP() << "git is not available";
        const QStringList counts = QString::fromUtf8(git.readAllStandardOutput()).split('\t');
        ASSERT_GE(counts.size(), 2);
        const int gitAdded = counts[0].toInt();
        const int gitRemoved = counts[1].toInt();

        const QStringList left = QString::fromUtf8(leftFile.readAll()).split('\n');
        const QStringList right = QString::fromUtf8(rightFile.readAll()).split('\n');
        const LineDiffResult result = computeLineDiffResult(left, right);
        EXPECT_FALSE(result.pairedByPosition) << leftName;
        int added = 0;
        int removed = 0;
        for (const DiffRow &r : result.rows) {
            if (r.status == DiffStatus::same)
                continue;
            // A modified row has both line numbers and counts once on each side, as git counts a
            // changed line as one removed and one added.
            added += r.rightLine.has_value();
            removed += r.leftLine.has_value();
        }
        // Two correct diffs may align some lines differently, so 1% and 20 lines are allowed. For
        // 10,800 added lines that is 108 + 20 = 128.
        EXPECT_NEAR(added, gitAdded, gitAdded / 100 + 20) << leftName;
        EXPECT_NEAR(removed, gitRemoved, gitRemoved / 100 + 20) << leftName;
    }
}

TEST(LineDiffTest, DiffSegmentNumbersWholeLists)
{
    const QStringList left = words("a b c d");
    const QStringList right = words("a x c d");
    // The ranges are zero-based and exclude their end: "b c" against "x c". The row numbers are
    // one-based and refer to the whole lists. The removed and added rows are still separate here,
    // so merging them into a modified row is not part of this step.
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
    // Myers is set explicitly because the expected strings depend on which equal lines are
    // aligned.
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
            // The block stands before its A line on the left and after it on the right. The equal
            // A row therefore parts the removed row from the added one, and they are not merged
            // into a modified row.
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
        // Within the limit each of the 400 added runs finds a partner, which makes 800 moved rows.
        // Above it only the exact copy of run 450 does, which makes 2.
        EXPECT_EQ(movedRows, addedRuns == 401 ? 2 : 800) << addedRuns;
    }
}

TEST(MovedBlocksTest, NothingToMoveReturnsSameRows)
{
    const auto rows =
        computeLineDiff(words("a b"), words("a c"), DiffOptions().copyWith({.detectMoves = false}));
    // "b" and "c" are already merged into one modified row, so there are no removed or added rows
    // left to pair.
    EXPECT_EQ(detectMovedBlocks(rows, defaultDiffOptions()), rows);
}

TEST(MovedBlocksTest, SimilarityAndBoundedDistanceAgree)
{
    EXPECT_EQ(blockSimilarity("abc", "abc"), 1.0);
    EXPECT_EQ(blockSimilarity("", "abc"), 0.0);
    // Similarity is 1 minus the distance over the longer length: 3 edits and 7 letters here.
    EXPECT_DOUBLE_EQ(blockSimilarity("kitten", "sitting"), 1.0 - 3.0 / 7.0);
    QRandomGenerator rng(5);
    for (int round = 0; round < 2000; ++round) {
        QString s, t;
        const int ls = static_cast<int>(rng.bounded(30)), lt = static_cast<int>(rng.bounded(30));
        for (int i = 0; i < ls; ++i)
            s += QChar('a' + 64 * static_cast<int>(rng.bounded(2)) +
                       static_cast<int>(rng.bounded(3)));
        for (int i = 0; i < lt; ++i)
            t += QChar('a' + 64 * static_cast<int>(rng.bounded(2)) +
                       static_cast<int>(rng.bounded(3)));
        const int longer = std::max(ls, lt);
        // Turns the similarity back into a whole number of edits. Rounding is needed because the
        // floating-point product can fall just beside it.
        const int full =
            longer == 0 ? 0 : static_cast<int>(std::lround((1.0 - blockSimilarity(s, t)) * longer));
        const int limit = static_cast<int>(rng.bounded(12));
        const int bounded = movedBlocksDetail::boundedEditDistance(s, t, limit);
        // The bin bound never passes the distance; 'a' + 64 shares a bin with 'a'.
        ASSERT_LE(movedBlocksDetail::editDistanceBound(movedBlocksDetail::unitCountsOf(s),
                                                       movedBlocksDetail::unitCountsOf(t)),
                  full)
            << s.toStdString() << " " << t.toStdString();
        // The bounded distance is exact up to the limit. Beyond it, the result only has to be
        // greater than the limit, so callers must not use it as a distance.
        if (full <= limit)
            ASSERT_EQ(bounded, full) << s.toStdString() << " " << t.toStdString();
        else
            ASSERT_GT(bounded, limit);
    }
}
