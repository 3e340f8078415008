#include "engine/three_way_merge.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace quorvane;

namespace {

QStringList lines(const char *csv)
{
    if (!*csv)
        return {};
    return QString::fromUtf8(csv).split(QLatin1Char(','));
}

QString num(const std::optional<int> &n)
{
    return n ? QString::number(*n) : QStringLiteral("-");
}

QString text(const std::optional<QString> &t)
{
    return t ? *t : QStringLiteral("-");
}

// "<state> base,left,right baseText|leftText|rightText chunk" with "-" for none.
QString describe(const MergeRow &row)
{
    static const char states[] = {'u', 'L', 'R', '=', '!'};
    return QStringLiteral("%1 %2,%3,%4 %5|%6|%7 %8")
        .arg(QLatin1Char(states[static_cast<int>(row.state)]))
        .arg(num(row.baseLine), num(row.leftLine), num(row.rightLine), text(row.baseText),
             text(row.leftText), text(row.rightText), num(row.chunk));
}

QStringList describe(const MergeResult &result)
{
    QStringList out;
    for (const MergeRow &row : result.rows)
        out.append(describe(row));
    return out;
}

} // namespace

TEST(ThreeWayMerge, Scenarios)
{
    const struct
    {
        const char *name;
        const char *base;
        const char *left;
        const char *right;
        std::vector<const char *> rows;
    } cases[] = {
        {"all equal", "A,B", "A,B", "A,B", {"u 1,1,1 A|A|A -", "u 2,2,2 B|B|B -"}},
        {"left inserts",
         "A,C",
         "A,B,C",
         "A,C",
         {"u 1,1,1 A|A|A -", "L -,2,- -|B|- 0", "u 2,3,2 C|C|C -"}},
        {"right changes", "A,B", "A,B", "A,Y", {"u 1,1,1 A|A|A -", "R 2,2,2 B|B|Y 0"}},
        {"both change differently",
         "A,B,C",
         "A,X,C",
         "A,Y,C",
         {"u 1,1,1 A|A|A -", "! 2,2,2 B|X|Y 0", "u 3,3,3 C|C|C -"}},
        {"both insert the same",
         "A,C",
         "A,B,C",
         "A,B,C",
         {"u 1,1,1 A|A|A -", "= -,2,2 -|B|B 0", "u 2,3,3 C|C|C -"}},
        {"both delete the same",
         "A,B,C",
         "A,C",
         "A,C",
         {"u 1,1,1 A|A|A -", "= 2,-,- B|-|- 0", "u 3,2,2 C|C|C -"}},
        {"left deletes what right changes",
         "A,B,C",
         "A,C",
         "A,Y,C",
         {"u 1,1,1 A|A|A -", "! 2,-,2 B|-|Y 0", "u 3,2,3 C|C|C -"}},
        {"two chunks",
         "A,B,C,D,E",
         "A,X,C,D,E",
         "A,B,C,Y,E",
         {"u 1,1,1 A|A|A -", "L 2,2,2 B|X|B 0", "u 3,3,3 C|C|C -", "R 4,4,4 D|D|Y 1",
          "u 5,5,5 E|E|E -"}},
        // Touching changes of both sides are one change of each: a conflict.
        {"adjacent changes conflict",
         "A,B,C",
         "A,X,C",
         "A,B,Y",
         {"u 1,1,1 A|A|A -", "! 2,2,2 B|X|B 0", "! 3,3,3 C|C|Y 0"}},
        {"addition at start", "B", "A,B", "B", {"L -,1,- -|A|- 0", "u 1,2,1 B|B|B -"}},
        {"addition at end", "A", "A", "A,Z", {"u 1,1,1 A|A|A -", "R -,-,2 -|-|Z 0"}},
        {"insertions on both sides at the end",
         "A",
         "A,X,Z",
         "A,Y",
         {"u 1,1,1 A|A|A -", "! -,2,2 -|X|Y 0", "! -,3,- -|Z|- 0"}},
        {"empty base", "", "a", "b", {"! -,1,1 -|a|b 0"}},
        {"empty everywhere", "", "", "", {}},
    };
    for (const auto &c : cases) {
        QStringList expected;
        for (const char *row : c.rows)
            expected.append(QString::fromUtf8(row));
        EXPECT_EQ(describe(threeWayMerge(lines(c.base), lines(c.left), lines(c.right))), expected)
            << c.name;
    }
}

TEST(ThreeWayMerge, EmptyFileIsOneEmptyLine)
{
    const MergeResult result = threeWayMerge({QString()}, {QStringLiteral("x")}, {QString()});
    ASSERT_EQ(result.rows.size(), 1);
    EXPECT_EQ(describe(result.rows[0]), QStringLiteral("L 1,1,1 |x| 0"));
}

TEST(ThreeWayMerge, InputOptionsDoNotChangeTheMerge)
{
    MergeInput input{lines("a,m,B"), lines("A,m,B"), lines("a,m,b"), {}};
    input.options = input.options.copyWith({.ignoreCase = true, .detectMoves = true});
    const MergeResult result = threeWayMerge(input);
    EXPECT_EQ(describe(result),
              QStringList({"L 1,1,1 a|A|a 0", "u 2,2,2 m|m|m -", "R 3,3,3 B|B|b 1"}));
    EXPECT_EQ(result, threeWayMerge(input.baseLines, input.leftLines, input.rightLines));
}

TEST(ThreeWayMerge, WithResolutionKeepsModeUnlessGiven)
{
    MergeRow row;
    row.state = ThreeWayStatus::conflict;
    const MergeRow resolved = row.withResolution({QStringLiteral("x")}, AcceptMode::right);
    EXPECT_EQ(resolved.resolvedLines, QStringList{QStringLiteral("x")});
    EXPECT_EQ(resolved.resolution, AcceptMode::right);
    EXPECT_EQ(resolved.state, ThreeWayStatus::conflict);
    const MergeRow again = resolved.withResolution({});
    EXPECT_EQ(again.resolvedLines, QStringList{});
    EXPECT_EQ(again.resolution, AcceptMode::right);
    EXPECT_FALSE(row.resolvedLines);
}

namespace {

QStringList readLines(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
}

struct ConflictRegion
{
    QStringList left;
    QStringList right;
    bool operator==(const ConflictRegion &) const = default;
};

[[maybe_unused]] void PrintTo(const ConflictRegion &r, std::ostream *os)
{
    *os << "left[" << r.left.join(QLatin1Char('/')).toStdString() << "] right["
        << r.right.join(QLatin1Char('/')).toStdString() << "]";
}

// The conflict hunks of `git merge-file -p --diff3` output.
std::vector<ConflictRegion> gitConflicts(const QStringList &merged)
{
    std::vector<ConflictRegion> out;
    enum { outside, ours, base, theirs } where = outside;
    for (const QString &line : merged) {
        if (line.startsWith(QLatin1String("<<<<<<< "))) {
            out.push_back({});
            where = ours;
        } else if (where != outside && line.startsWith(QLatin1String("||||||| "))) {
            where = base;
        } else if (where != outside && line == QLatin1String("=======")) {
            where = theirs;
        } else if (where != outside && line.startsWith(QLatin1String(">>>>>>> "))) {
            where = outside;
        } else if (where == ours) {
            out.back().left.append(line);
        } else if (where == theirs) {
            out.back().right.append(line);
        }
    }
    return out;
}

// The chunks holding at least one conflict row, as each side's text of the chunk.
std::vector<ConflictRegion> mergeConflicts(const MergeResult &result)
{
    std::vector<ConflictRegion> out;
    std::optional<int> chunk;
    bool conflicted = false;
    ConflictRegion region;
    const auto flush = [&] {
        if (conflicted)
            out.push_back(region);
        region = {};
        conflicted = false;
    };
    for (const MergeRow &row : result.rows) {
        if (row.chunk != chunk)
            flush();
        chunk = row.chunk;
        if (!row.chunk)
            continue;
        conflicted = conflicted || row.state == ThreeWayStatus::conflict;
        if (row.leftText)
            region.left.append(*row.leftText);
        if (row.rightText)
            region.right.append(*row.rightText);
    }
    flush();
    return out;
}

} // namespace

// Real small files merged by git: the rows must conflict where git does, with the same
// text on each side.
TEST(ThreeWayMerge, AgreesWithGitOnConflictRegions)
{
    const struct
    {
        const char *name;
        bool slides = false; // the same region, placed one repeated line apart
    } cases[] = {
        {"separate_functions"},
        {"same_line_differs"},
        {"same_edit_both"},
        // Line 10 changed on the left, line 11 on the right: they touch.
        {"adjacent_lines"},
        // A deleted function can be placed a line earlier or later ("}" and the blank
        // line repeat around it): git's diff slides it down, the histogram diff up. The
        // regions hold the same lines.
        {"delete_vs_edit", true},
        {"both_insert_differently"},
        {"two_conflicts"},
        {"insert_at_start_and_end"},
    };
    const QDir data(QStringLiteral(QUORVANE_TEST_DATA_DIR "/merge"));
    for (const auto &c : cases) {
        const QDir dir(data.filePath(QString::fromUtf8(c.name)));
        const MergeResult result =
            threeWayMerge(readLines(dir.filePath(QStringLiteral("base.txt"))),
                          readLines(dir.filePath(QStringLiteral("left.txt"))),
                          readLines(dir.filePath(QStringLiteral("right.txt"))));
        const auto git = gitConflicts(readLines(dir.filePath(QStringLiteral("git.txt"))));
        const auto ours = mergeConflicts(result);
        if (c.slides) {
            const auto sorted = [](std::vector<ConflictRegion> regions) {
                for (ConflictRegion &r : regions) {
                    r.left.sort();
                    r.right.sort();
                }
                return regions;
            };
            EXPECT_EQ(sorted(ours), sorted(git)) << c.name;
        } else {
            EXPECT_EQ(ours, git) << c.name;
        }
    }
}
