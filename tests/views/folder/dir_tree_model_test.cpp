/*
 * Checks the model behind the folder tree's rows without opening a window: how two entry lists
 * become ordered and filtered rows, how clicks and keys change the selection and the rename, what
 * the cells show and how wide the columns get. The entries are made in memory by file() and
 * folder(). Rows hold pointers into the entry lists, so a test keeps its lists in place for as
 * long as it uses the rows. Orders are checked through namesOf(), which turns each row's depth and
 * name into one string.
 */
#include "views/folder/dir_tree_model.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

// The path does not depend on the side, so a left and a right entry of the same name have equal
// paths and the tests tell them apart by pointer. With status same as the default, a test spells
// out only the values it is about.
DirEntry file(const QString &name, std::optional<qint64> size = {},
              std::optional<QDateTime> modified = {}, DiffStatus status = DiffStatus::same)
{
    DirEntry e;
    e.name = name;
    e.path = QStringLiteral("/x/") + name;
    e.size = size;
    e.modified = modified;
    e.status = status;
    return e;
}

// Takes the children by value and rewrites their paths to lie below this folder. This reaches
// direct children only: in folder("d", {folder("e", {file("g")})}) the inner call runs first, so e
// ends up as /x/d/e while g keeps /x/e/g.
DirEntry folder(const QString &name, DirEntryList children = {}, bool expanded = false,
                DiffStatus status = DiffStatus::same)
{
    DirEntry e = file(name);
    e.isDirectory = true;
    e.children = std::move(children);
    e.expanded = expanded;
    e.status = status;
    for (DirEntry &child : e.children)
        child.path = e.path + QLatin1Char('/') + child.name;
    return e;
}

// Times that differ in the day only, so the expected order by time can be read off the day
// numbers.
QDateTime at(int day)
{
    return QDateTime(QDate(2024, 3, day), QTime(9, 5));
}

// One string per row: a dot for each level of depth, then the name, as in "..g" for a row two
// levels down. The right entry is read when there is no left one, so a row must have at least one
// side.
QStringList namesOf(const QList<DirRow> &rows)
{
    QStringList names;
    for (const DirRow &row : rows)
        names << QString(row.depth, QLatin1Char('.')) + (row.left ? row.left : row.right)->name;
    return names;
}

// Folders come before files in both directions; descending reverses the order inside each of the
// two groups, ties included.
TEST(DirRows, OrderForEachColumnAndDirection)
{
    // A.txt is on both sides with different values, so its place shows which side is used.
    // Ascending by size it stands at 10, before c.txt with 20 and b.txt with 30; the right side's
    // 99 would put it last.
    DirEntryList left{file("b.txt", 30, at(2)), file("A.txt", 10, at(3)), folder("zdir"),
                      file("nosize", {}, {})};
    DirEntryList right{file("c.txt", 20, at(1)), folder("Adir"), file("A.txt", 99, at(9))};
    struct Case
    {
        DirSortColumn column;
        DirSortDirection direction;
        QStringList expected;
    };
    const std::vector<Case> cases{
        {DirSortColumn::name,
         DirSortDirection::ascending,
         {"Adir", "zdir", "A.txt", "b.txt", "c.txt", "nosize"}},
        {DirSortColumn::name,
         DirSortDirection::descending,
         {"zdir", "Adir", "nosize", "c.txt", "b.txt", "A.txt"}},
        // The left size wins; no size counts as 0, so folders tie and go by name.
        {DirSortColumn::size,
         DirSortDirection::ascending,
         {"Adir", "zdir", "nosize", "A.txt", "c.txt", "b.txt"}},
        {DirSortColumn::size,
         DirSortDirection::descending,
         {"zdir", "Adir", "b.txt", "c.txt", "A.txt", "nosize"}},
        // No time sorts as the start of 1970.
        {DirSortColumn::modified,
         DirSortDirection::ascending,
         {"Adir", "zdir", "nosize", "c.txt", "b.txt", "A.txt"}},
        {DirSortColumn::modified,
         DirSortDirection::descending,
         {"zdir", "Adir", "A.txt", "b.txt", "c.txt", "nosize"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.column) * 2 + int(c.direction));
        EXPECT_EQ(namesOf(buildDirRows(&left, &right, 0, c.column, c.direction)), c.expected);
    }
    const QList<DirRow> rows =
        buildDirRows(&left, &right, 0, DirSortColumn::name, DirSortDirection::ascending);
    EXPECT_EQ(rows[0].status(), DiffStatus::added); // Adir: right only
    EXPECT_EQ(rows[1].status(), DiffStatus::removed);
    // Rows point at the entries in the lists themselves, not at copies: the left A.txt is the
    // second element of left, the right one the last of right.
    EXPECT_EQ(rows[2].left, &*std::next(left.begin()));
    EXPECT_EQ(rows[2].right, &right.back());
    // The siblings pointer leads to the list that holds the row's entry on that side.
    EXPECT_EQ(rows[2].leftSiblings, &left);
}

TEST(DirRows, ExpandedFoldersListTheirChildrenBelowThem)
{
    // Folder d is expanded on the left only, which is enough to list the children of both sides.
    // Inside d the folder e comes before the file f, and g follows e at depth 2.
    DirEntryList left{folder("d", {file("f"), folder("e", {file("g")}, true)}, true),
                      file("Readme.md"), folder("x")};
    DirEntryList right{folder("d", {file("f")}), file("README.md"), file("x")};
    const QList<DirRow> rows =
        buildDirRows(&left, &right, 0, DirSortColumn::name, DirSortDirection::ascending);
    // A folder on the left and a file on the right is a folder row; names
    // that differ in case only are two rows, next to each other.
    ASSERT_EQ(rows.size(), 7);
    EXPECT_EQ(namesOf(rows.mid(0, 5)), (QStringList{"d", ".e", "..g", ".f", "x"}));
    EXPECT_TRUE(rows[4].isDirectory());
    // Which of the two spellings comes first is left open, so the status is checked against the
    // side this row has. The next check then wants the other spelling's row to be on the opposite
    // side.
    EXPECT_EQ(rows[5].status(), rows[5].left ? DiffStatus::removed : DiffStatus::added);
    EXPECT_NE(rows[5].left != nullptr, rows[6].left != nullptr);
    EXPECT_TRUE(rows[0].isExpanded()); // the left side is expanded
    const DirRow &e = rows[1];
    // The row e has no right entry, but its level exists on both sides because d does, so both
    // parents are set.
    EXPECT_EQ(e.leftParent, &left.front());
    EXPECT_EQ(e.rightParent, &right.front());
    EXPECT_EQ(e.right, nullptr);
    const DirRow &g = rows[2];
    EXPECT_EQ(g.rightSiblings, nullptr); // no right folder here
    EXPECT_EQ(g.rightParent, nullptr);
    EXPECT_EQ(g.depth, 2);
    const DirRow &rowFile = rows[3];
    EXPECT_NE(rowFile.right, nullptr);
    // For a row with both sides the status is read from the left entry.
    EXPECT_EQ(rowFile.status(), rowFile.left->status);

    // Rows keep their identity across rebuilds.
    const QList<DirRow> again =
        buildDirRows(&left, &right, 0, DirSortColumn::size, DirSortDirection::descending);
    // The second list is sorted differently and built anew, so contains() finds the row of g only
    // if equality ignores the position. The entries were not touched in between, so the pointers
    // in both lists agree.
    EXPECT_TRUE(again.contains(rows[2]));
    EXPECT_FALSE(rows[0] == rows[3]);
}

// The filter works on the rows it is given and does not look into entries. The collapsed folder
// has a changed child but no row for it, so with modified alone it is dropped, while the expanded
// one stays because of the row below it.
TEST(DirRows, TheFilterKeepsFoldersWithShownRowsBelowThem)
{
    DirEntryList left{
        folder("open", {file("changed", 1, {}, DiffStatus::modified), file("same", 1)}, true),
        folder("closed", {file("changed", 1, {}, DiffStatus::modified)}, false),
        file("same.txt", 1), file("gone.txt", 1, {}, DiffStatus::removed)};
    DirEntryList right{
        folder("open", {file("changed", 2, {}, DiffStatus::modified), file("same", 1)}),
        folder("closed", {file("changed", 2)}), file("same.txt", 1)};
    const QList<DirRow> rows =
        buildDirRows(&left, &right, 0, DirSortColumn::name, DirSortDirection::ascending);
    struct Case
    {
        QSet<DiffStatus> filter;
        QStringList expected;
    };
    const std::vector<Case> cases{
        {{DiffStatus::same, DiffStatus::added, DiffStatus::removed, DiffStatus::modified},
         {"closed", "open", ".changed", ".same", "gone.txt", "same.txt"}},
        {{DiffStatus::modified}, {"open", ".changed"}},
        {{DiffStatus::removed}, {"gone.txt"}},
        {{}, {}},
    };
    // An empty filter shows nothing; it does not mean that there is no filter.
    for (const Case &c : cases)
        EXPECT_EQ(namesOf(filterDirRows(rows, c.filter)), c.expected);
}

// Ten files named f0 to f9, on the left only and all with status same, in a state whose filter
// lets every one of them through.
class DirSelection : public ::testing::Test
{
protected:
    DirEntryList left;
    DirEntryList right;
    DirTreeListState state;
    QList<DirRow> rows;

    void SetUp() override
    {
        for (int i = 0; i < 10; ++i)
            left.push_back(file(QStringLiteral("f%1").arg(i)));
        // Built once left is complete, as the rows point into it.
        rows = buildDirRows(&left, &right, 0, DirSortColumn::name, DirSortDirection::ascending);
        state.setRows(
            rows, {DiffStatus::same, DiffStatus::added, DiffStatus::removed, DiffStatus::modified});
    }
    // Both ends are included: range(2, 5) is rows.mid(2, 4), the rows 2, 3, 4 and 5.
    QList<DirRow> range(int from, int to) const { return rows.mid(from, to - from + 1); }
};

// A Shift click selects from the anchor to the clicked row and then makes that row the anchor. So
// after 2 and Shift on 5, Shift on 8 gives 5 to 8 and not 2 to 8.
TEST_F(DirSelection, PlainControlAndShiftClicks)
{
    state.tapRow(rows[2], false, Qt::NoModifier);
    EXPECT_EQ(state.selectedRows, range(2, 2));
    // The second argument of tapRow() is the side clicked; the state remembers it for a later
    // rename.
    EXPECT_FALSE(state.focusSideLeft);
    state.tapRow(rows[5], true, Qt::ShiftModifier);
    EXPECT_EQ(state.selectedRows, range(2, 5));
    EXPECT_EQ(*state.anchorRow, rows[5]);
    state.tapRow(rows[8], true, Qt::ShiftModifier);
    EXPECT_EQ(state.selectedRows, range(5, 8));
    state.tapRow(rows[6], true, Qt::ControlModifier); // toggles out
    EXPECT_EQ(state.selectedRows, (QList<DirRow>{rows[5], rows[7], rows[8]}));
    // The anchor moves to a Control-clicked row even when the click takes that row out of the
    // selection.
    EXPECT_EQ(*state.anchorRow, rows[6]);
    state.tapRow(rows[1], true, Qt::ControlModifier | Qt::ShiftModifier); // Control wins
    EXPECT_EQ(state.selectedRows.size(), 4);
    // A toggled row is appended, so the selection is in click order: row 1 comes last, after 5, 7
    // and 8.
    EXPECT_EQ(state.selectedRows.last(), rows[1]);
    state.tapRow(rows[3], true, Qt::NoModifier);
    EXPECT_EQ(state.selectedRows, range(3, 3));
    EXPECT_TRUE(state.isOnlySelected(rows[3]));
    // Shift on the anchor itself toggles.
    state.tapRow(rows[3], true, Qt::ShiftModifier);
    EXPECT_TRUE(state.selectedRows.isEmpty());
}

TEST_F(DirSelection, ShiftWithoutAnAnchorToggles)
{
    state.tapRow(rows[4], true, Qt::ShiftModifier);
    EXPECT_EQ(state.selectedRows, range(4, 4));
    EXPECT_EQ(*state.anchorRow, rows[4]);
}

// onKey() returns whether it used the key. Each step starts from the state the one before it left,
// so the steps cannot be reordered on their own.
TEST_F(DirSelection, EveryLineOfTheKeyTable)
{
    // F2: one row selected renames the anchor on the side last clicked.
    EXPECT_FALSE(state.onKey(Qt::Key_F2, Qt::NoModifier));
    state.tapRow(rows[1], false, Qt::NoModifier);
    state.tapRow(rows[2], false, Qt::ControlModifier);
    EXPECT_FALSE(state.onKey(Qt::Key_F2, Qt::NoModifier)); // two selected
    state.tapRow(rows[2], true, Qt::NoModifier);
    EXPECT_TRUE(state.onKey(Qt::Key_F2, Qt::NoModifier));
    EXPECT_TRUE(state.isRenaming(rows[2], true));
    EXPECT_EQ(state.renameText, "f2");
    EXPECT_FALSE(state.onKey(Qt::Key_F2, Qt::NoModifier)); // a rename runs
    // Escape: the rename, then the selection, then the mark, then nothing.
    state.markedEntry = rows[0].left;
    EXPECT_TRUE(state.onKey(Qt::Key_Escape, Qt::NoModifier));
    EXPECT_FALSE(state.renamingRow.has_value());
    EXPECT_EQ(state.selectedRows.size(), 1);
    EXPECT_TRUE(state.onKey(Qt::Key_Escape, Qt::NoModifier));
    EXPECT_TRUE(state.selectedRows.isEmpty());
    EXPECT_EQ(state.markedEntry, rows[0].left);
    EXPECT_TRUE(state.onKey(Qt::Key_Escape, Qt::NoModifier));
    EXPECT_EQ(state.markedEntry, nullptr);
    EXPECT_FALSE(state.onKey(Qt::Key_Escape, Qt::NoModifier));
    // Ctrl+A selects every shown row; A alone does nothing.
    EXPECT_FALSE(state.onKey(Qt::Key_A, Qt::NoModifier));
    EXPECT_TRUE(state.onKey(Qt::Key_A, Qt::ControlModifier));
    EXPECT_EQ(state.selectedRows, rows);
    EXPECT_EQ(*state.anchorRow, rows.last());
    // Repeats and other keys are left alone.
    EXPECT_FALSE(state.onKey(Qt::Key_Escape, Qt::NoModifier, true));
    for (int key : {Qt::Key_Down, Qt::Key_Return, Qt::Key_Space, Qt::Key_Delete})
        EXPECT_FALSE(state.onKey(key, Qt::NoModifier));
    EXPECT_EQ(state.selectedRows, rows);
}

TEST_F(DirSelection, CtrlAWithEveryRowFilteredOutClearsAndKeepsTheAnchor)
{
    state.tapRow(rows[3], true, Qt::NoModifier);
    // All rows have status same, so none is shown now. Ctrl+A still counts as used and selects the
    // shown rows, which are none; with no last row to take, the anchor stays.
    state.setRows(rows, {DiffStatus::modified});
    EXPECT_TRUE(state.onKey(Qt::Key_A, Qt::ControlModifier));
    EXPECT_TRUE(state.selectedRows.isEmpty());
    EXPECT_EQ(*state.anchorRow, rows[3]);
}

TEST_F(DirSelection, CompareMark)
{
    QStringList compared;
    state.onCompareFiles = [&](const QString &a, const QString &b) { compared << a << b; };
    DirEntry *a = rows[1].left;
    DirEntry *b = rows[2].left;
    state.compareWithMarked(b); // no mark: nothing
    EXPECT_TRUE(compared.isEmpty());
    state.toggleCompareMark(a);
    EXPECT_EQ(state.markedEntry, a);
    state.toggleCompareMark(b); // moves
    EXPECT_EQ(state.markedEntry, b);
    state.toggleCompareMark(b); // off
    EXPECT_EQ(state.markedEntry, nullptr);
    state.toggleCompareMark(a);
    // The marked entry's path is handed over first and the given one second, whatever their order
    // in the tree. The mark is spent by the comparison.
    state.compareWithMarked(b);
    EXPECT_EQ(compared, (QStringList{a->path, b->path}));
    EXPECT_EQ(state.markedEntry, nullptr);
}

// The unit is picked from the exact byte count, before rounding: 1'048'575 is still below the MB
// limit, so it is divided by 1024 and its 1023.999 is shown as 1024.0KB.
TEST(DirCells, FileSizes)
{
    const std::vector<std::pair<qint64, const char *>> cases{
        {0, "0B"},
        {512, "512B"},
        {1023, "1023B"},
        {1024, "1.0KB"},
        {1536, "1.5KB"},
        {1'048'575, "1024.0KB"},
        {1'048'576, "1.0MB"},
        {1'073'741'823, "1024.0MB"},
        {1'073'741'824, "1.0GB"},
        {5'368'709'120, "5.0GB"},
    };
    for (const auto &[bytes, text] : cases)
        EXPECT_EQ(formatFileSize(bytes), QString::fromUtf8(text)) << bytes;
}

// Seconds are cut off, not rounded, so 09:05:59 stays 09:05. A missing time gives an empty text.
TEST(DirCells, ModifiedTimes)
{
    EXPECT_EQ(formatModifiedTime(QDateTime(QDate(2024, 3, 7), QTime(9, 5, 59))),
              "2024-03-07 09:05");
    EXPECT_EQ(formatModifiedTime(QDateTime(QDate(812, 11, 30), QTime(23, 0))), "0812-11-30 23:00");
    EXPECT_EQ(formatModifiedTime(std::nullopt), "");
}

// The kind follows the extension alone, in any letter case; names the table of kinds does not
// cover, such as x.cpp or README, get the plain file icon.
TEST(DirCells, IconsByExtension)
{
    const std::vector<std::pair<const char *, FileIconKind>> cases{
        {"main.dart", FileIconKind::sourceCode},  {"x.PY", FileIconKind::sourceCode},
        {"a.js", FileIconKind::script},           {"a.ts", FileIconKind::script},
        {"p.json", FileIconKind::structuredData}, {"c.yaml", FileIconKind::settings},
        {"c.yml", FileIconKind::settings},        {"README.md", FileIconKind::textDocument},
        {"i.png", FileIconKind::image},           {"i.jpg", FileIconKind::image},
        {"i.jpeg", FileIconKind::image},          {"i.gif", FileIconKind::image},
        {"i.svg", FileIconKind::image},           {"d.pdf", FileIconKind::pdfDocument},
        {"w.html", FileIconKind::webPage},        {"w.htm", FileIconKind::webPage},
        {"s.css", FileIconKind::stylesheet},      {"r.sh", FileIconKind::terminal},
        {"r.bash", FileIconKind::terminal},       {"archive.tar.gz", FileIconKind::plainFile},
        {".bashrc", FileIconKind::plainFile},     {"README", FileIconKind::plainFile},
        {"x.cpp", FileIconKind::plainFile},
    };
    for (const auto &[name, kind] : cases)
        EXPECT_EQ(fileIconForName(QString::fromUtf8(name)), kind) << name;
}

TEST(DirCells, BadgesPerStatusAndRowKind)
{
    const DirBadge leftOnly{DiffStatus::removed, "LEFT ONLY"};
    const DirBadge rightOnly{DiffStatus::added, "RIGHT ONLY"};
    const DirBadge changed{DiffStatus::modified, "CHANGED"};
    DirEntry l = file("f", 1, {}, DiffStatus::modified);
    DirEntry r = file("f", 2, {}, DiffStatus::modified);
    EXPECT_EQ(statusBadges({&l, &r}, true), QList<DirBadge>{changed});
    // A missing other side decides before the status does: l is marked modified here and still
    // gets the badge for left only. The side without an entry shows no badge.
    EXPECT_EQ(statusBadges({&l, nullptr}, true), QList<DirBadge>{leftOnly});
    EXPECT_TRUE(statusBadges({&l, nullptr}, false).isEmpty());
    EXPECT_EQ(statusBadges({nullptr, &r}, false), QList<DirBadge>{rightOnly});
    l.status = DiffStatus::same;
    EXPECT_TRUE(statusBadges({&l, &r}, true).isEmpty());

    // A collapsed folder pair marked removed: left only on the left always,
    // right only on the right when something below is added.
    DirEntry lf = folder("d", {file("x", 1, {}, DiffStatus::removed)}, false, DiffStatus::removed);
    DirEntry rf = folder("d", {file("y", 1)}, false, DiffStatus::removed);
    EXPECT_EQ(statusBadges({&lf, &rf}, true), QList<DirBadge>{leftOnly});
    EXPECT_TRUE(statusBadges({&lf, &rf}, false).isEmpty());
    rf.children.front().status = DiffStatus::added;
    EXPECT_EQ(statusBadges({&lf, &rf}, false), QList<DirBadge>{rightOnly});
    // Modified with one-sided content deeper down: both badges.
    lf.status = DiffStatus::modified;
    lf.hasOneSidedDescendants = true;
    EXPECT_EQ(statusBadges({&lf, &rf}, true), (QList<DirBadge>{changed, leftOnly}));
    // Expanded: none; one-sided folders carry their side's badge.
    lf.expanded = true;
    // The status and the flag are still set from above, so it is the expanded state alone that
    // takes both badges away.
    EXPECT_TRUE(statusBadges({&lf, &rf}, true).isEmpty());
    EXPECT_EQ(statusBadges({nullptr, &rf}, false), QList<DirBadge>{rightOnly});
}

// Times are compared to the minute, as they are shown. 10:00:05 and 10:00:50 count as equal, while
// 10:00:05 and 10:01:00 differ although they are less than a minute apart.
TEST(DirCells, SizeAndTimeHighlights)
{
    DirEntry l = file("f", 10, QDateTime(QDate(2024, 1, 1), QTime(10, 0, 5)));
    DirEntry r = file("f", 10, QDateTime(QDate(2024, 1, 1), QTime(10, 0, 50)));
    EXPECT_FALSE(sizeDiffers({&l, &r}));
    EXPECT_FALSE(timeDiffers({&l, &r})); // seconds apart only
    r.modified = QDateTime(QDate(2024, 1, 1), QTime(10, 1));
    r.size.reset();
    EXPECT_TRUE(timeDiffers({&l, &r}));
    // A size known on one side only counts as a difference; a missing entry does not.
    EXPECT_TRUE(sizeDiffers({&l, &r}));
    EXPECT_FALSE(sizeDiffers({&l, nullptr}));
}

TEST(DirColumns, WidthClampsAndHandles)
{
    const DirColumnWidths narrow = dirColumnWidths(100, 60, 100);
    // By the sum used for the wide case, 100 would give (100 - 44) / 2 - 92 = -64. The room is
    // held at 64 instead, which is just enough for two columns of the smallest width, 32.
    EXPECT_EQ(narrow.available, 64);
    EXPECT_EQ(narrow.size, 32);
    EXPECT_EQ(narrow.modified, 32);
    const DirColumnWidths wide = dirColumnWidths(1000, 60, 100);
    EXPECT_EQ(wide.available, (1000 - 44) / 2.0 - 92);
    EXPECT_EQ(wide.size, 60);
    EXPECT_EQ(wide.modified, 100);

    DirTreeListState state;
    dragNameSizeHandle(state, 20, wide.available); // narrows the size column
    EXPECT_EQ(state.sizeColumnWidth, 40);
    dragNameSizeHandle(state, 20, wide.available);
    EXPECT_EQ(state.sizeColumnWidth, 32);
    // Dragging left widens the size column until only the 100 of the modified column is left: 386
    // - 100 = 286.
    dragNameSizeHandle(state, -1000, wide.available);
    EXPECT_EQ(state.sizeColumnWidth, wide.available - 100);
    // Here the upper limit, 64 - 100, lies below the smallest width, and the smallest width wins.
    dragNameSizeHandle(state, 0, 64); // no room: the smallest width
    EXPECT_EQ(state.sizeColumnWidth, 32);

    // This handle moves width between two columns and keeps their sum, here 32 + 100 = 132. A long
    // drag therefore stops when one column is at 32 and the other at 100.
    dragSizeModifiedHandle(state, 30); // from modified to size
    EXPECT_EQ(state.sizeColumnWidth, 62);
    EXPECT_EQ(state.modifiedColumnWidth, 70);
    dragSizeModifiedHandle(state, 500);
    EXPECT_EQ(state.modifiedColumnWidth, 32);
    EXPECT_EQ(state.sizeColumnWidth, 100);
    dragSizeModifiedHandle(state, -500);
    EXPECT_EQ(state.sizeColumnWidth, 32);
    EXPECT_EQ(state.modifiedColumnWidth, 100);
}

} // namespace
} // namespace quorvane
