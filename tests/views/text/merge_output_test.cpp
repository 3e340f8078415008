/*
 * Builds small merge rows by hand and checks what the row functions make of them: automatic
 * resolution, accepting or clearing a chunk, the output lines, their colours and sources, and the
 * items and blocks of the output pane. The row functions return new lists, so a case can start
 * from the same rows as the one before it. The last test runs the same path over fixture folders,
 * from threeWayMerge through autoResolveMergeRows and resolveChunk to mergeOutputLines, and
 * compares the lines with those of git.
 */
#include "views/text/merge_output.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quorvane;

namespace {

// A null pointer means that the side lacks the line, while "" would be a line that is there but
// empty. The two give different output, so they must stay apart.
std::optional<QString> opt(const char *text)
{
    return text ? std::optional<QString>(QString::fromUtf8(text)) : std::nullopt;
}

// The state is stored as given and not worked out from the texts, so a case has to pass texts that
// fit its state, such as equal base and right texts for leftChanged.
MergeRow row(ThreeWayStatus state, const char *base, const char *left, const char *right,
             std::optional<int> chunk)
{
    MergeRow r;
    r.state = state;
    r.baseText = opt(base);
    r.leftText = opt(left);
    r.rightText = opt(right);
    r.chunk = chunk;
    return r;
}

// Unchanged rows belong to no chunk, so accepting or clearing a chunk passes them by.
MergeRow same(const char *text)
{
    return row(ThreeWayStatus::unchanged, text, text, text, {});
}
MergeRow conflict(const char *base, const char *left, const char *right, int chunk)
{
    return row(ThreeWayStatus::conflict, base, left, right, chunk);
}

// Splitting an empty string by a comma would give a list with one empty entry, not an empty list,
// so "" is handled first to mean no lines.
QStringList split(const char *csv)
{
    return *csv ? QString::fromUtf8(csv).split(QLatin1Char(',')) : QStringList{};
}

} // namespace

TEST(MergeOutput, AutoResolutionPerState)
{
    const struct
    {
        MergeRow in;
        // No value means the row is still unresolved; an empty list means it is resolved to no
        // lines, as when left deleted the line.
        std::optional<QStringList> lines;
        // A bothSame row gets bothLeftFirst although its text is written once, so this mode alone
        // does not say that two lines follow.
        std::optional<AcceptMode> mode;
    } cases[] = {
        {row(ThreeWayStatus::bothSame, "a", "b", "b", 0), QStringList{"b"},
         AcceptMode::bothLeftFirst},
        {row(ThreeWayStatus::leftChanged, "a", "l", "a", 0), QStringList{"l"}, AcceptMode::left},
        {row(ThreeWayStatus::leftChanged, "a", nullptr, "a", 0), QStringList{}, AcceptMode::left},
        {row(ThreeWayStatus::rightChanged, "a", "a", "r", 0), QStringList{"r"}, AcceptMode::right},
        {row(ThreeWayStatus::rightChanged, nullptr, nullptr, "r", 0), QStringList{"r"},
         AcceptMode::right},
        {same("a"), std::nullopt, std::nullopt},
        {conflict("a", "l", "r", 0), std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        const QList<MergeRow> out = autoResolveMergeRows(MergeResult{{c.in}});
        ASSERT_EQ(out.size(), 1);
        EXPECT_EQ(out[0].resolvedLines, c.lines) << int(c.in.state);
        EXPECT_EQ(out[0].resolution, c.mode) << int(c.in.state);
        // Resolving leaves the state as it was; the later colouring and clearing of a row still
        // depend on it.
        EXPECT_EQ(out[0].state, c.in.state);
    }
}

TEST(MergeOutput, CountsEachUnresolvedChunkOnce)
{
    // Chunk 0 has three conflict rows and chunk 1 has one, so the count is 2 and not 4.
    const QList<MergeRow> rows{conflict("a", "b", "c", 0), conflict("d", "e", "f", 0),
                               conflict("g", "h", "i", 0), same("x"), conflict("j", "k", "l", 1)};
    EXPECT_EQ(countUnresolvedConflicts(rows), 2);
    EXPECT_EQ(countUnresolvedConflicts(resolveChunk(rows, 0, AcceptMode::left)), 1);
    EXPECT_EQ(countUnresolvedConflicts(
                  resolveChunk(resolveChunk(rows, 0, AcceptMode::left), 1, AcceptMode::right)),
              0);
    EXPECT_EQ(countUnresolvedConflicts({}), 0);
}

TEST(MergeOutput, OutputLines)
{
    // Both conflict rows share chunk 0 but are written row by row: left first gives L1,R1,L2,R2
    // and not L1,L2,R1,R2, and while unresolved each row has its own set of markers.
    const QList<MergeRow> twoRows{same("s"), conflict("b1", "L1", "R1", 0),
                                  conflict("b2", "L2", "R2", 0), same("e")};
    // The automatic pass settles the first row to L0 and leaves the second open, so chunk 0 is
    // half resolved. Accepting right then acts on both rows: the first goes back to b0, which is
    // its right text, and the second becomes R1. Clearing drops the automatic choice as well.
    const QList<MergeRow> mixed = autoResolveMergeRows(
        {{row(ThreeWayStatus::leftChanged, "b0", "L0", "b0", 0), conflict("b1", "L1", "R1", 0)}});
    const struct
    {
        const char *name;
        QList<MergeRow> rows;
        // The expected lines are joined by commas, so no text in these cases may contain one. An
        // uncleared conflict is written with markers, but any other unresolved row here is written
        // as its base text, or as nothing when it has no base.
        const char *lines;
    } cases[] = {
        {"one conflict", {conflict("x", "a", "b", 0)}, "<<<<<<< LEFT,a,=======,b,>>>>>>> RIGHT"},
        {"left deleted the line",
         {conflict("x", nullptr, "b", 0)},
         "<<<<<<< LEFT,=======,b,>>>>>>> RIGHT"},
        {"two conflict rows in one chunk", twoRows,
         "s,<<<<<<< LEFT,L1,=======,R1,>>>>>>> RIGHT,<<<<<<< LEFT,L2,=======,R2,>>>>>>> RIGHT,e"},
        {"both, left first", resolveChunk(twoRows, 0, AcceptMode::bothLeftFirst),
         "s,L1,R1,L2,R2,e"},
        {"both, right first", resolveChunk(twoRows, 0, AcceptMode::bothRightFirst),
         "s,R1,L1,R2,L2,e"},
        {"accept right over a leftChanged row", resolveChunk(mixed, 0, AcceptMode::right), "b0,R1"},
        {"revert brings back base and markers", clearChunk(mixed, 0),
         "b0,<<<<<<< LEFT,L1,=======,R1,>>>>>>> RIGHT"},
        {"an unresolved insertion writes nothing",
         clearChunk(
             autoResolveMergeRows({{row(ThreeWayStatus::leftChanged, nullptr, "new", nullptr, 0)}}),
             0),
         ""},
        {"no rows", {}, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(mergeOutputLines(c.rows), split(c.lines)) << c.name;
}

TEST(MergeOutput, ColoursAndSourcesOfResolvedConflicts)
{
    const MergeRow both = conflict("b", "l", "r", 0);
    // Left has no line here, so accepting both sides gives one line, and accepting left gives
    // none.
    const MergeRow leftGone = conflict("b", nullptr, "r", 0);
    const struct
    {
        MergeRow row;
        AcceptMode mode;
        // There is one tint and one source for each resolved line, in output order, so an empty
        // resolution has empty lists.
        QList<MergeTint> tints;
        QList<LineSource> sources;
    } cases[] = {
        {both, AcceptMode::left, {MergeTint::left}, {LineSource::left}},
        {both, AcceptMode::right, {MergeTint::right}, {LineSource::right}},
        {both,
         AcceptMode::bothLeftFirst,
         {MergeTint::left, MergeTint::right},
         {LineSource::left, LineSource::right}},
        {both,
         AcceptMode::bothRightFirst,
         {MergeTint::right, MergeTint::left},
         {LineSource::right, LineSource::left}},
        {leftGone, AcceptMode::bothLeftFirst, {MergeTint::right}, {LineSource::right}},
        {leftGone, AcceptMode::left, {}, {}},
    };
    for (const auto &c : cases) {
        // The lines and the mode are stored side by side, and the colours are worked out later
        // from them and the row. They must match: with leftGone and bothLeftFirst the lines are
        // just "r", and the one tint has to be right, not left.
        const MergeRow resolved = c.row.withResolution(acceptedLines(c.row, c.mode), c.mode);
        EXPECT_EQ(resolvedLineColours(resolved), c.tints) << int(c.mode);
        EXPECT_EQ(resolvedLineSources(resolved), c.sources) << int(c.mode);
    }
    // Lines set without a mode carry no colour.
    const MergeRow plain = both.withResolution({"x", "y"});
    EXPECT_EQ(resolvedLineColours(plain), (QList<MergeTint>{MergeTint::none, MergeTint::none}));
}

TEST(MergeOutput, ItemsAndBlocks)
{
    // Chunk 0 spans one settled row and two conflicts, and chunk 1 two rows settled from different
    // sides, so both mixed cases are covered.
    const QList<MergeRow> rows =
        autoResolveMergeRows({{same("s"), row(ThreeWayStatus::leftChanged, "b0", "L0", "b0", 0),
                               conflict("b1", "L1", "R1", 0), conflict("b2", "L2", "R2", 0),
                               same("m"), row(ThreeWayStatus::rightChanged, "b3", "b3", "R3", 1),
                               row(ThreeWayStatus::bothSame, "b4", "X", "X", 1), same("e")}});
    const QList<MergeOutputItem> items = buildMergeOutputItems(rows);
    // The two conflict rows of chunk 0 fold into one placeholder, while L0 of the same chunk stays
    // a line of its own. The bothSame line X counts as left.
    const QList<MergeOutputItem> expected{
        MergeLineItem{"s", MergeTint::none, LineSource::unchanged, {}},
        MergeLineItem{"L0", MergeTint::left, LineSource::left, 0},
        ConflictPlaceholder{0},
        MergeLineItem{"m", MergeTint::none, LineSource::unchanged, {}},
        MergeLineItem{"R3", MergeTint::right, LineSource::right, 1},
        MergeLineItem{"X", MergeTint::left, LineSource::left, 1},
        MergeLineItem{"e", MergeTint::none, LineSource::unchanged, {}},
    };
    EXPECT_EQ(items, expected);

    const QList<MergeOutputBlock> blocks = groupMergeOutputItems(items);
    QList<std::pair<BlockType, std::optional<int>>> shape;
    for (const MergeOutputBlock &block : blocks)
        shape.append({block.type, block.chunk});
    // R3 and X are neighbours in chunk 1 but form two blocks, since one is right and the other
    // left; a block needs the same type as well as the same chunk.
    const QList<std::pair<BlockType, std::optional<int>>> expectedShape{
        {BlockType::unchanged, {}}, {BlockType::left, 0},  {BlockType::conflict, 0},
        {BlockType::unchanged, {}}, {BlockType::right, 1}, {BlockType::left, 1},
        {BlockType::unchanged, {}}};
    EXPECT_EQ(shape, expectedShape);

    // "Accept right" on chunk 0: the leftChanged row keeps its side's colour, the
    // conflict rows join one right block of that chunk.
    const QList<MergeOutputBlock> accepted =
        groupMergeOutputItems(buildMergeOutputItems(resolveChunk(rows, 0, AcceptMode::right)));
    // The checks below index blocks 1 and 2, so a shorter list has to stop the test here.
    ASSERT_GE(accepted.size(), 3);
    EXPECT_EQ(accepted[1].type, BlockType::left);
    // The text is b0 because the right side of this row equals its base, yet the tint and source
    // are still left.
    EXPECT_EQ(accepted[1].items,
              (QList<MergeOutputItem>{MergeLineItem{"b0", MergeTint::left, LineSource::left, 0}}));
    EXPECT_EQ(accepted[2].type, BlockType::right);
    // These are R1 and R2, which were one placeholder before the chunk was resolved.
    EXPECT_EQ(accepted[2].items.size(), 2);
}

TEST(MergeOutput, MenuEntries)
{
    using C = MergeChoice;
    const MergeRow open = conflict("b", "l", "r", 3);
    const MergeRow resolved = open.withResolution({"l"}, AcceptMode::left);
    const struct
    {
        MergeCell cell;
        MergeRow row;
        // A side's cell offers the choices that begin with that side, and the base cell offers all
        // four. Clear is added once the row is resolved, and a row without a chunk has no entries.
        QList<MergeChoice> entries;
    } cases[] = {
        {MergeCell::left, open, {C::left, C::bothLR}},
        {MergeCell::base, open, {C::left, C::right, C::bothLR, C::bothRL}},
        {MergeCell::right, open, {C::right, C::bothRL}},
        {MergeCell::left, resolved, {C::left, C::bothLR, C::clear}},
        {MergeCell::base, resolved, {C::left, C::right, C::bothLR, C::bothRL, C::clear}},
        {MergeCell::right, resolved, {C::right, C::bothRL, C::clear}},
        {MergeCell::base, same("x"), {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(cellMenuEntries(c.cell, c.row), c.entries) << int(c.cell);
    // This list is the same for any block, as the call takes no row.
    EXPECT_EQ(outputBlockMenuEntries(),
              (QList<MergeChoice>{C::left, C::right, C::bothLR, C::clear}));
    EXPECT_EQ(mergeChoiceLabel(C::bothRL), "Both (R+L)");
    EXPECT_EQ(mergeChoiceMode(C::bothLR), AcceptMode::bothLeftFirst);
    // Clear has no accept mode, so a caller must handle the missing value as an undo of the
    // choice.
    EXPECT_EQ(mergeChoiceMode(C::clear), std::nullopt);
}

// Every conflict taken from one side gives what git merge-file gives for that side.
TEST(MergeOutput, EngineFixturesMatchGitPerSide)
{
    const QDir data(QStringLiteral(QUORVANE_SOURCE_DIR "/tests/engine/merge/data/merge"));
    // A final newline leaves an empty last entry, so "a\n" becomes "a" and "". The git output is
    // split in the same way, and a difference in the final newline therefore shows up too.
    const auto readLines = [](const QString &path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    };
    // The merge runs on copies in a scratch folder, and -p prints the result instead of writing it
    // over left.txt. The files go in the order left, base, right, which makes left "ours" and
    // right "theirs".
    const auto gitMerge = [](const QDir &dir, const char *side) {
        QTemporaryDir scratch;
        for (const char *name : {"base.txt", "left.txt", "right.txt"})
            QFile::copy(dir.filePath(QString::fromLatin1(name)),
                        scratch.filePath(QString::fromLatin1(name)));
        QProcess git;
        git.setWorkingDirectory(scratch.path());
        git.start(QStringLiteral("git"), {QStringLiteral("merge-file"), QStringLiteral("-p"),
                                          QString::fromLatin1(side), QStringLiteral("left.txt"),
                                          QStringLiteral("base.txt"), QStringLiteral("right.txt")});
        git.waitForFinished();
        return QString::fromUtf8(git.readAllStandardOutput()).split(QLatin1Char('\n'));
    };
    int compared = 0;
    for (const QString &name : data.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // git joins the two touching edits there into one conflict; the rows merge them.
        if (name == QLatin1String("adjacent_lines"))
            continue;
        const QDir dir(data.filePath(name));
        const QList<MergeRow> rows = autoResolveMergeRows(
            threeWayMerge(readLines(dir.filePath("base.txt")), readLines(dir.filePath("left.txt")),
                          readLines(dir.filePath("right.txt"))));
        // Both lists start from the same automatic result, so one side's choices cannot leak into
        // the other.
        QList<MergeRow> ours = rows;
        QList<MergeRow> theirs = rows;
        for (const MergeRow &r : rows) {
            // Chunks without a conflict are left alone: accepting right over a leftChanged row
            // would bring its base text back, while git keeps such a change whichever side is
            // favoured.
            if (r.chunk && r.state == ThreeWayStatus::conflict) {
                ours = resolveChunk(ours, *r.chunk, AcceptMode::left);
                theirs = resolveChunk(theirs, *r.chunk, AcceptMode::right);
            }
        }
        EXPECT_EQ(mergeOutputLines(ours), gitMerge(dir, "--ours")) << name.toStdString();
        EXPECT_EQ(mergeOutputLines(theirs), gitMerge(dir, "--theirs")) << name.toStdString();
        ++compared;
    }
    // A missing or emptied data folder would give no names and pass without comparing anything;
    // this lower bound catches that.
    EXPECT_GE(compared, 7);
}
