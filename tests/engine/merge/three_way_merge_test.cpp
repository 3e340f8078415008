/*
 * Tests the three-way line merge on three levels: the exact rows of small cases, the conflict
 * regions against stored git output, and the text that a merge writes. Small helpers turn a merge
 * result into strings, into conflict regions or into output lines, and the tests compare those.
 * The last two tests work on real sources and call git as a child process in the source directory.
 * Without the fixed commit, one of them falls back to the working tree and the other is skipped.
 */
#include "engine/three_way_merge.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iostream>
#include <random>

using namespace quorvane;

namespace {

// An empty string gives no lines at all, where split alone would give one empty line. A trailing
// comma stands for a final line break: "a,b," gives a, b and an empty last line.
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

// An absent line shows as "-" and an empty line as nothing, so the two can be told apart in the
// expected rows.
QString text(const std::optional<QString> &t)
{
    return t ? *t : QStringLiteral("-");
}

// "<state> base,left,right baseText|leftText|rightText chunk" with "-" for none.
QString describe(const MergeRow &row)
{
    // Indexed by the value of the state, so the order must follow the enumerators of
    // ThreeWayStatus: unchanged, left changed, right changed, the same change on both sides,
    // conflict.
    static const char states[] = {'u', 'L', 'R', '=', '!'};
    // The first arg fills %1 and the second fills %2 to %8 in a single pass. Line text that itself
    // holds something like "%3" is therefore not replaced again.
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
        // Written as describe gives them. Line numbers count from 1 and chunks from 0, and an
        // unchanged row has no chunk. Within a chunk the two sides are paired from the top: where
        // the left adds X and Z and the right adds Y, X stands beside Y and Z beside nothing.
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
    // If the merge heeded ignoreCase, a and A as well as B and b would be equal and no row would
    // be changed. Both edits must still show up as chunks.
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
    // The result is a new row; the last check of this test makes sure that the row it came from
    // stays unresolved.
    const MergeRow resolved = row.withResolution({QStringLiteral("x")}, AcceptMode::right);
    EXPECT_EQ(resolved.resolvedLines, QStringList{QStringLiteral("x")});
    EXPECT_EQ(resolved.resolution, AcceptMode::right);
    EXPECT_EQ(resolved.state, ThreeWayStatus::conflict);
    // An empty list is a resolution too, one that writes no lines, and differs from having none.
    // The mode is not given, so the earlier one stays.
    const MergeRow again = resolved.withResolution({});
    EXPECT_EQ(again.resolvedLines, QStringList{});
    EXPECT_EQ(again.resolution, AcceptMode::right);
    EXPECT_FALSE(row.resolvedLines);
}

namespace {

// A final line break gives an empty last line, which the merge expects as part of its input. A
// file that cannot be opened records a failure and reads as one empty line, so the caller goes on.
QStringList readLines(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
}

// One conflict as the lines each side has in it. The base lines are left out, so regions from git
// and from our rows can be compared directly.
struct ConflictRegion
{
    QStringList left;
    QStringList right;
    bool operator==(const ConflictRegion &) const = default;
};

// GoogleTest finds this through the namespace of its argument, so it has to stay in the same
// namespace as ConflictRegion.
[[maybe_unused]] void PrintTo(const ConflictRegion &r, std::ostream *os)
{
    *os << "left[" << r.left.join(QLatin1Char('/')).toStdString() << "] right["
        << r.right.join(QLatin1Char('/')).toStdString() << "]";
}

// The conflict hunks of `git merge-file -p --diff3` output.
std::vector<ConflictRegion> gitConflicts(const QStringList &merged)
{
    std::vector<ConflictRegion> out;
    // Says which part of a conflict the current line is in. The inner markers count only after an
    // opening one, so a line of equals signs in ordinary text is not taken for a marker. Lines in
    // the base part match no branch and are dropped.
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
    // Ends the chunk gathered so far. It is kept only if one of its rows was a conflict, but the
    // region is emptied in either case, so that nothing leaks into the next chunk.
    const auto flush = [&] {
        if (conflicted)
            out.push_back(region);
        region = {};
        conflicted = false;
    };
    for (const MergeRow &row : result.rows) {
        // An unchanged row has no chunk, which differs from every chunk number. The flush
        // therefore runs on leaving a chunk for unchanged text as well as on going straight from
        // one chunk to the next.
        if (row.chunk != chunk)
            flush();
        chunk = row.chunk;
        if (!row.chunk)
            continue;
        // One conflict row makes the whole chunk a conflict, and its other rows still add their
        // text.
        conflicted = conflicted || row.state == ThreeWayStatus::conflict;
        if (row.leftText)
            region.left.append(*row.leftText);
        if (row.rightText)
            region.right.append(*row.rightText);
    }
    // A chunk that reaches the last row has no row after it to end it.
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
        // Set where git and this merge may place the region differently; the lines are then
        // compared without regard to their order.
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
        // Git's answer is read from a file beside the inputs, so this test starts no process.
        const auto git = gitConflicts(readLines(dir.filePath(QStringLiteral("git.txt"))));
        const auto ours = mergeConflicts(result);
        if (c.slides) {
            // Sorts only within each side of a region. The number and order of the regions, and
            // how often a line occurs, still have to agree.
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

// Merges judged by what they write: a clean merge must be both sides' changes applied
// in their places, and every merge must give back each side whole when that side is
// accepted everywhere.
namespace {

bool hasConflict(const MergeResult &result)
{
    return std::any_of(result.rows.begin(), result.rows.end(),
                       [](const MergeRow &row) { return row.state == ThreeWayStatus::conflict; });
}

// What a merge without conflicts writes: each row's changed side, else its base line.
QStringList cleanOutput(const MergeResult &result)
{
    QStringList out;
    for (const MergeRow &row : result.rows) {
        // A change made on both sides takes the left text, which equals the right. A conflict row
        // would also end up there, so the output means something only when hasConflict is false. A
        // deleted line has no text on the chosen side and writes nothing.
        const std::optional<QString> &text =
            row.state == ThreeWayStatus::rightChanged ? row.rightText
            : row.state == ThreeWayStatus::unchanged  ? row.baseText
                                                      : row.leftText;
        if (text)
            out.append(*text);
    }
    return out;
}

// The output with one side's lines taken everywhere.
QStringList sideOutput(const MergeResult &result, std::optional<QString> MergeRow::*side)
{
    QStringList out;
    for (const MergeRow &row : result.rows) {
        // Unchanged rows carry the text of each side as well, so joining one side over all rows
        // must give back that side's whole input.
        if (row.*side)
            out.append(*(row.*side));
    }
    return out;
}

// A replacement of base lines. With removed at 0 it is an insertion above line at, and with
// nothing inserted it is a deletion.
struct Edit
{
    int at = 0;      // first base line replaced (0-based)
    int removed = 0; // base lines replaced
    QStringList inserted;
};

// The edits must be sorted by position and must not overlap, and all positions count in the
// original text. For a,b,c an edit at 1 that removes 1 line and inserts X and Y gives a,X,Y,c.
QStringList applied(QStringList text, const std::vector<Edit> &edits)
{
    // Back to front, so that earlier positions stay valid.
    for (auto it = edits.rbegin(); it != edits.rend(); ++it) {
        QStringList tail = text.mid(it->at + it->removed);
        text = text.mid(0, it->at) + it->inserted + tail;
    }
    return text;
}

} // namespace

TEST(MergeSoundness, TouchingChangesConflictUnlessTheSame)
{
    const struct
    {
        const char *name;
        const char *base;
        const char *left;
        const char *right;
        // Changes conflict when no unchanged base line lies between them. In a,b,c,d, changes of b
        // and c touch, while changes of b and d have c between them and merge.
        bool conflict;
    } cases[] = {
        {"changes of adjacent lines", "a,b,c,d", "a,B,c,d", "a,b,C,d", true},
        {"insertion above a changed line", "a,b,c,d", "a,b,x,c,d", "a,b,C,d", true},
        {"insertion below a changed line", "a,b,c,d", "a,B,c,d", "a,b,x,c,d", true},
        {"different insertions at one place", "a,b,c", "a,x,b,c", "a,y,b,c", true},
        {"deletion beside a change", "a,b,c,d", "a,c,d", "a,b,C,d", true},
        {"deletions of adjacent lines", "a,b,c,d", "a,c,d", "a,b,d", true},
        {"insertion at the start, first line changed", "a,b,c", "x,a,b,c", "A,b,c", true},
        {"last line changed, insertion at the end", "a,b,c", "a,b,C", "a,b,c,x", true},
        {"one side's change holds the other's and more", "a,b,c,d", "a,X,Y,d", "a,X,c,d", true},
        {"the same change on both sides", "a,b,c,d", "a,X,Y,d", "a,X,Y,d", false},
        {"the same insertion and deletion on both sides", "a,b,c,d", "a,x,c,d", "a,x,c,d", false},
        {"one unchanged line apart", "a,b,c,d", "a,B,c,d", "a,b,c,D", false},
        // A final line break's empty line is the end, no line between changes.
        {"last line changed, lines added at the end", "a,b,", "a,B,", "a,b,,c,", true},
        {"lines added at the end by both", "a,", "a,x,", "a,,y,", true},
        {"a blank last line parts changes", "a,,", "a,,x,", "A,,", false},
    };
    for (const auto &c : cases) {
        const MergeResult result = threeWayMerge(lines(c.base), lines(c.left), lines(c.right));
        EXPECT_EQ(hasConflict(result), c.conflict) << c.name;
        // Holds with or without a conflict: the rows may neither lose nor repeat a line of either
        // side.
        EXPECT_EQ(sideOutput(result, &MergeRow::leftText), lines(c.left)) << c.name;
        EXPECT_EQ(sideOutput(result, &MergeRow::rightText), lines(c.right)) << c.name;
    }
}

// Inserted lines that repeat the base around them make the base-to-right diff place its
// change a line off; the left's insertion must still come out below the line it follows.
TEST(MergeSoundness, AnInsertionStaysBelowTheLineItFollows)
{
    const QStringList base = {
        "while (next) {", "if (!start)", "continue;", "const auto a = attrs();",
        "if (external)",  "continue;",   "insert();"};
    const QStringList left = {
        "while (next) {",          "if (!start)",   "continue;", "X1",       "X2",
        "const auto a = attrs();", "if (external)", "continue;", "insert();"};
    // This is the base with three lines, from the first "const auto a" to the first "if
    // (external)", inserted above its third line. A diff can also match that first "const auto a"
    // with the base's own and take the base's third line as deleted, which moves the change to the
    // other side of the left's insertion point.
    const QStringList right = {
        "while (next) {", "if (!start)", "const auto a = attrs();", "Y1",
        "if (external)",  "continue;",   "const auto a = attrs();", "if (external)",
        "continue;",      "insert();"};
    const MergeResult result = threeWayMerge(base, left, right);
    // This has to stop the test, because the output compared next has no meaning for a merge with
    // conflicts.
    ASSERT_FALSE(hasConflict(result));
    // The first "continue;" that the left's X1 and X2 follow is the second-last kept line of the
    // right's pattern, so they come after Y1 and the copied "if (external)", not directly after
    // "if (!start)".
    EXPECT_EQ(cleanOutput(result),
              QStringList({"while (next) {", "if (!start)", "const auto a = attrs();", "Y1",
                           "if (external)", "continue;", "X1", "X2", "const auto a = attrs();",
                           "if (external)", "continue;", "insert();"}));
}

namespace {

// Gives nothing if git cannot be started, crashes or takes over a minute. A non-zero exit code
// also gives nothing, unless the caller passes exitCode: then it gets the code together with the
// output, which merge-file needs because it reports conflicts that way.
std::optional<QByteArray> git(const QStringList &arguments, int *exitCode = nullptr)
{
    QProcess process;
    process.setWorkingDirectory(QStringLiteral(QUORVANE_SOURCE_DIR));
    process.start(QStringLiteral("git"), arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    if (exitCode)
        *exitCode = process.exitCode();
    else if (process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

QStringList changedFiles(const QString &from, const QString &to)
{
    // Without rename detection a moved file is listed under its old and its new name, as a
    // deletion and an addition. If git fails the list is empty, just as if nothing had changed.
    const std::optional<QByteArray> names =
        git({QStringLiteral("diff"), QStringLiteral("--name-only"), QStringLiteral("--no-renames"),
             from, to});
    return names ? QString::fromUtf8(*names).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                 : QStringList();
}

// Opening for writing empties an existing file, so the same path can be used again. The file is
// closed on return, before git is started on it.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

struct GitMerge
{
    int exitCode = 0; // 0 for a clean merge
    QByteArray text;
};

// `git merge-file -p` of the three texts, through files in scratch.
std::optional<GitMerge> gitMergeFile(const QTemporaryDir &scratch, const QByteArray &base,
                                     const QByteArray &left, const QByteArray &right)
{
    // The three names are the same on each call and are overwritten, so one scratch directory
    // serves many merges, one after another.
    const QString basePath = scratch.filePath(QStringLiteral("base"));
    const QString leftPath = scratch.filePath(QStringLiteral("left"));
    const QString rightPath = scratch.filePath(QStringLiteral("right"));
    writeBytes(basePath, base);
    writeBytes(leftPath, left);
    writeBytes(rightPath, right);
    GitMerge merge;
    // The command takes the left text, then the base, then the right, unlike the parameters of
    // this function. With -p the merged text goes to standard output and the left file stays as it
    // is.
    const std::optional<QByteArray> text =
        git({QStringLiteral("merge-file"), QStringLiteral("-p"), leftPath, basePath, rightPath},
            &merge.exitCode);
    if (!text)
        return std::nullopt;
    merge.text = *text;
    return merge;
}

// Undoes a split at line breaks: the lines "a" and "" become "a" with a line break, so the result
// can be compared with git's bytes.
QByteArray joined(const QStringList &lines)
{
    return lines.join(QLatin1Char('\n')).toUtf8();
}

} // namespace

// Two independent edits of a real file, 1 to 20 unchanged lines apart, one on each side.
// Inserted lines are often copies of lines near them, where diffs have a choice.
TEST(MergeSoundness, IndependentEditsOfRealFilesMergeAsBothApplied)
{
    // This repository's sources as of a fixed commit, so that the cases stay the same;
    // the working tree's where there is no history.
    const QString commit = QStringLiteral("4b1bb5d2e928a55ead37365b15253cc9a265bd12");
    std::vector<QStringList> texts;
    const QStringList folders = {"engine", "views/text", "app/core"};
    if (const std::optional<QByteArray> names =
            git(QStringList{"ls-tree", "-r", "--name-only", commit, "--"} + folders)) {
        for (const QString &name : QString::fromUtf8(*names).split('\n', Qt::SkipEmptyParts)) {
            if (!name.endsWith(QLatin1String(".cpp")))
                continue;
            // A file that git cannot show is left out; the check on the number of texts below
            // catches a loss of too many.
            if (const std::optional<QByteArray> text = git({"show", commit + ':' + name}))
                texts.push_back(QString::fromUtf8(*text).split(QLatin1Char('\n')));
        }
    } else {
        for (const QString &folder : folders) {
            const QDir dir(QStringLiteral(QUORVANE_SOURCE_DIR "/") + folder);
            for (const QString &name :
                 dir.entryList({QStringLiteral("*.cpp")}, QDir::Files, QDir::Name))
                texts.push_back(readLines(dir.filePath(name)));
        }
    }
    // Must stop the test: with no texts, the random choice of one below would have an invalid
    // range.
    ASSERT_GE(texts.size(), 20u);

    // A fixed seed repeats the same cases on each run. The numbers of mt19937 are fixed by the
    // standard but those of the distribution are not, so another standard library may give other
    // cases.
    std::mt19937 random(59);
    const auto uniform = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    int cases = 0;
    int clean = 0;
    int wrong = 0;
    int ambiguous = 0;
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    // Rounds that pick a short text do not count as cases. The limit on rounds ends the loop even
    // if nearly all texts are short, and the check for 2000 cases after the loop then fails.
    for (int round = 0; cases < 2000 && round < 10000; ++round) {
        const QStringList &base = texts[size_t(uniform(0, int(texts.size()) - 1))];
        if (base.size() < 80)
            continue;
        // Fresh lines, copies of lines near by, or a copy of the lines after the next one
        // with a fresh one spliced in (where a diff may match the copy instead of the
        // original; a copy without one could stand for either, with no one right merge).
        const auto edit = [&](int at) {
            Edit e{at, uniform(0, 3), {}};
            // An edit that removes nothing must insert at least one line, or it would change
            // nothing.
            const int count = uniform(e.removed == 0 ? 1 : 0, 4);
            const int kind = uniform(0, 2);
            // Position of a line that is fresh for every kind. The lower bound of 0 keeps the
            // range valid when nothing is inserted.
            const int splice = uniform(0, std::max(count - 1, 0));
            for (int j = 0; j < count; ++j) {
                const int near =
                    std::clamp(kind == 2 ? at + e.removed + 1 + j : at + uniform(-5, 5), 0,
                               int(base.size()) - 1);
                // The coin is tossed only for kind 1. One draw more or less here changes every
                // later case of the run.
                const bool fresh = kind == 0 || (kind == 1 && uniform(0, 1)) || j == splice;
                e.inserted.append(fresh ? QStringLiteral("inserted %1.%2").arg(round).arg(j)
                                        : base[near]);
            }
            return e;
        };
        // Leaves room for the second edit. In a text of 80 lines the first starts at 40 at most
        // and removes up to 3, the gap is at most 20, so the second starts at 63 at most and ends
        // within the text.
        const Edit first = edit(uniform(0, int(base.size()) - 40));
        // The gap of at least 1 leaves an unchanged base line between the edits, so they do not
        // touch.
        const Edit second = edit(first.at + first.removed + uniform(1, 20));
        const bool firstOnLeft = uniform(0, 1);
        const QStringList one = applied(base, {first});
        const QStringList other = applied(base, {second});
        const QStringList &left = firstOnLeft ? one : other;
        const QStringList &right = firstOnLeft ? other : one;

        const MergeResult result = threeWayMerge(base, left, right);
        ++cases;
        const std::string where = QStringLiteral("case %1: edits at %2 and %3")
                                      .arg(cases)
                                      .arg(first.at)
                                      .arg(second.at)
                                      .toStdString();
        ASSERT_EQ(sideOutput(result, &MergeRow::leftText), left) << where;
        ASSERT_EQ(sideOutput(result, &MergeRow::rightText), right) << where;
        // A single conflict is no failure here, since copied lines can make a diff shift the edits
        // together. The share of clean merges is checked after the loop.
        if (hasConflict(result))
            continue;
        ++clean;
        const QStringList merged = cleanOutput(result);
        // Both edits are given in base positions with the upper one first, the order that applied
        // needs.
        if (merged == applied(base, {first, second}))
            continue;
        // A copied line can make a side's edit read as the same edit elsewhere: then
        // git's diff reads it so too, and its merge is ours.
        const std::optional<GitMerge> byGit =
            gitMergeFile(scratch, joined(base), joined(left), joined(right));
        // Excused only if git also merges cleanly and writes the very same bytes. Such a case
        // still counts as clean.
        if (byGit && byGit->exitCode == 0 && byGit->text == joined(merged)) {
            ++ambiguous;
            continue;
        }
        // Only the first wrong merge is reported with its place; the others are just counted for
        // the check after the loop.
        if (wrong++ == 0)
            ADD_FAILURE() << where << ": a clean merge that is not both edits applied";
    }
    EXPECT_EQ(wrong, 0) << "clean merges unlike both edits applied";
    std::cout << clean << " of " << cases << " merged cleanly, " << ambiguous
              << " of them as git reads edits that copy lines\n";
    EXPECT_EQ(cases, 2000);
    // Separated edits merge; a conflict is only for edits a diff may shift together.
    EXPECT_GE(clean, cases * 9 / 10) << clean << " of " << cases << " merged cleanly";
}

// The merges of this repository's history up to a fixed commit: for every file both
// parents changed, wherever git merges cleanly the merge must write git's bytes.
TEST(MergeSoundness, MergesOfOurHistoryMatchGitWhereItMergesCleanly)
{
    const QString upTo = QStringLiteral("4b1bb5d2e928a55ead37365b15253cc9a265bd12");
    const std::optional<QByteArray> merges =
        git({QStringLiteral("rev-list"), QStringLiteral("--merges"), upTo});
    // Also the way out where git is not installed. A history that has the commit but too few
    // merges is not skipped and fails the count at the end.
    if (!merges)
        GTEST_SKIP() << "no git history with the commit " << upTo.toStdString();
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    int compared = 0;
    int conflicted = 0;
    for (const QString &merge :
         QString::fromUtf8(*merges).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // The first parent serves as the left side and the second as the right. Any further
        // parents of a merge are not looked at.
        const QString ours = merge + QStringLiteral("^1");
        const QString theirs = merge + QStringLiteral("^2");
        // Git fails here for parents without a common ancestor, and such a merge is passed over.
        const std::optional<QByteArray> found = git({QStringLiteral("merge-base"), ours, theirs});
        if (!found)
            continue;
        const QString mergeBase = QString::fromUtf8(found->trimmed());
        const QStringList onTheirs = changedFiles(mergeBase, theirs);
        for (const QString &file : changedFiles(mergeBase, ours)) {
            // A file that only one parent changed has nothing to merge.
            if (!onTheirs.contains(file))
                continue;
            // Gives nothing for a file that does not exist in that commit, which is how added and
            // deleted files are noticed below.
            const auto show = [&file](const QString &commit) {
                return git({QStringLiteral("show"), commit + QLatin1Char(':') + file});
            };
            const std::optional<QByteArray> base = show(mergeBase);
            const std::optional<QByteArray> left = show(ours);
            const std::optional<QByteArray> right = show(theirs);
            if (!base || !left || !right || base->contains('\0') || left->contains('\0') ||
                right->contains('\0'))
                continue; // added, deleted or binary on a side
            const std::optional<GitMerge> byGit = gitMergeFile(scratch, *base, *left, *right);
            ASSERT_TRUE(byGit);
            const auto split = [](const QByteArray &bytes) {
                return QString::fromUtf8(bytes).split(QLatin1Char('\n'));
            };
            const MergeResult result = threeWayMerge(split(*base), split(*left), split(*right));
            const std::string where = (merge + QLatin1Char(' ') + file).toStdString();
            EXPECT_EQ(sideOutput(result, &MergeRow::leftText), split(*left)) << where;
            EXPECT_EQ(sideOutput(result, &MergeRow::rightText), split(*right)) << where;
            // Where git stops, only the presence of a conflict is checked, not its lines. Git's
            // text then holds conflict markers and cannot be compared with the rows' output.
            if (byGit->exitCode != 0) {
                ++conflicted;
                EXPECT_TRUE(hasConflict(result)) << where;
                continue;
            }
            ++compared;
            // Together with the branch above this makes both agree in each direction: a conflict
            // exactly where git has one.
            EXPECT_FALSE(hasConflict(result)) << where;
            EXPECT_EQ(joined(cleanOutput(result)), byGit->text) << where;
        }
    }
    // Keeps the test from passing when the loop found hardly any files to compare.
    EXPECT_GE(compared, 20) << conflicted << " conflicted";
    std::cout << compared << " clean merges compared with git, " << conflicted
              << " that git stops at\n";
}
