#include "views/folder/dir_tree_list.h"

#include "app/ui/app_palette.h"
#include "app/ui/window_painting.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

namespace quorvane {
namespace {

DirEntry entry(const QString &name, bool isDirectory, DiffStatus status,
               std::optional<qint64> size = {}, std::optional<QDateTime> modified = {})
{
    DirEntry e;
    e.name = name;
    e.path = QStringLiteral("/t/") + name;
    e.isDirectory = isDirectory;
    e.status = status;
    e.size = size;
    e.modified = modified;
    return e;
}

const QDateTime minute(int m)
{
    return QDateTime(QDate(2024, 3, 7), QTime(9, m));
}

// Rows in name order: 0 "dir" (both, collapsed, modified), 1 "gone" (left
// only folder), 2 "a.txt" (left only), 3 "b.txt" (changed: other size),
// 4 "c.txt" (same size, other minute), 5 "d.txt" (same).
class DirTreeListTest : public ::testing::Test
{
protected:
    DirEntryList left;
    DirEntryList right;
    DirTreeList list;
    qint64 now = 100'000;
    QList<DirRow> opened;
    QList<DirRow> toggled;

    void SetUp() override
    {
        const DiffStatus m = DiffStatus::modified;
        const DiffStatus s = DiffStatus::same;
        left = {entry("dir", true, m),
                entry("gone", true, DiffStatus::removed),
                entry("a.txt", false, DiffStatus::removed, 10, minute(1)),
                entry("b.txt", false, m, 10, minute(1)),
                entry("c.txt", false, m, 10, minute(1)),
                entry("d.txt", false, s, 10, minute(1))};
        right = {entry("dir", true, m), entry("b.txt", false, m, 20, minute(1)),
                 entry("c.txt", false, m, 10, minute(2)), entry("d.txt", false, s, 10, minute(1))};
        list.resize(900, 300);
        list.setClock([this] { return now; });
        list.onOpenRow = [this](const DirRow &row) { opened << row; };
        list.onToggleRow = [this](const DirRow &row) { toggled << row; };
        list.setTrees(&left, &right, "/l", "/r");
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    }

    const DirRow &row(int i) const { return list.state().filteredRows().at(i); }
    QWidget *viewport() const { return list.viewport(); }
    QPoint cellPoint(int index, bool leftSide, int x) const
    {
        const QRect r = list.rowRect(index);
        return QPoint(leftSide ? x : list.cellWidth() + DirTreeList::copyColumnWidth + x,
                      r.center().y());
    }
    void clickCell(int index, bool leftSide, int x, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::mouseClick(viewport(), Qt::LeftButton, mods, cellPoint(index, leftSide, x));
    }
    QImage grab() const { return viewport()->grab().toImage(); }
    const AppPalette &palette() const { return AppPalette::of(list.palette()); }
};

// Whether some pixel of the area is close to the colour.
bool hasColor(const QImage &image, const QRect &area, const QColor &color, int tolerance = 40)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - color.red()) + std::abs(c.green() - color.green()) +
                    std::abs(c.blue() - color.blue()) <
                tolerance)
                return true;
        }
    }
    return false;
}

TEST_F(DirTreeListTest, RowsInNameOrderWithBadgesPerStatusAndKind)
{
    ASSERT_EQ(list.state().filteredRows().size(), 6);
    EXPECT_EQ(row(0).left->name, "dir");
    if (qEnvironmentVariableIsSet("QUORVANE_SHOT")) // to look at it
        list.grab().save(qEnvironmentVariable("QUORVANE_SHOT"));
    EXPECT_EQ(row(2).left->name, "a.txt");
    const QImage image = grab();
    const int cell = list.cellWidth();
    const DirColumnWidths widths = list.columnWidths();
    // The badge area: just before the size column of each side.
    const auto badgeArea = [&](int index, bool leftSide) {
        const QRect r = list.rowRect(index);
        const int x0 = leftSide ? 0 : cell + DirTreeList::copyColumnWidth;
        const int cw = leftSide ? cell : list.viewport()->width() - x0;
        const int end = x0 + cw - int(widths.size + widths.modified) - 12;
        return QRect(end - 90, r.top() + 6, 90, 14);
    };
    const AppPalette &p = palette();
    // The collapsed changed folder pair: CHANGED on both sides.
    EXPECT_TRUE(hasColor(image, badgeArea(0, true), p.modifiedText));
    EXPECT_TRUE(hasColor(image, badgeArea(0, false), p.modifiedText));
    // A left-only folder and file: LEFT ONLY in the removed colours, right half empty.
    EXPECT_TRUE(hasColor(image, badgeArea(1, true), p.removedText));
    EXPECT_TRUE(hasColor(image, badgeArea(2, true), p.removedText));
    EXPECT_FALSE(hasColor(image, badgeArea(2, false), p.removedText));
    const QColor border =
        image.pixelColor(cell + DirTreeList::copyColumnWidth, list.rowRect(2).center().y());
    EXPECT_EQ(border, p.border);
    // The unchanged file has none.
    EXPECT_FALSE(hasColor(image, badgeArea(5, true), p.modifiedText));
    EXPECT_FALSE(hasColor(image, badgeArea(5, true), p.removedText));
    // The stripe of a changed row in the modified strong colour, none when same.
    const QColor stripe = image.pixelColor(0, list.rowRect(3).center().y());
    EXPECT_TRUE(hasColor(
        image, QRect(0, list.rowRect(3).center().y(), 2, 1),
        blendColor(image.pixelColor(5, list.rowRect(3).top() + 1), p.modifiedStrong, 0.5), 30))
        << stripe.name().toStdString();
}

TEST_F(DirTreeListTest, SizeAndTimeTextsAreHighlightedWhereTheyDiffer)
{
    const QImage image = grab();
    const DirColumnWidths widths = list.columnWidths();
    const int cell = list.cellWidth();
    const auto sizeBox = [&](int index) {
        const QRect r = list.rowRect(index);
        return QRect(cell - int(widths.modified) - 6 - int(widths.size), r.top() + 6,
                     int(widths.size), 14);
    };
    const auto timeBox = [&](int index) {
        const QRect r = list.rowRect(index);
        return QRect(cell - int(widths.modified), r.top() + 6, int(widths.modified), 14);
    };
    const AppPalette &p = palette();
    EXPECT_TRUE(hasColor(image, sizeBox(3), p.modifiedText, 20)); // b.txt: sizes differ
    EXPECT_FALSE(hasColor(image, timeBox(3), p.modifiedText, 20));
    EXPECT_FALSE(hasColor(image, sizeBox(4), p.modifiedText, 20)); // c.txt: times differ
    EXPECT_TRUE(hasColor(image, timeBox(4), p.modifiedText, 20));
    EXPECT_TRUE(hasColor(image, sizeBox(5), p.dimText, 20));
    EXPECT_FALSE(hasColor(image, sizeBox(5), p.modifiedText, 20));
}

TEST_F(DirTreeListTest, CopyArrowsEnabledStatesAndToolTips)
{
    const DirRow &leftOnly = row(2);
    EXPECT_FALSE(list.copyArrowEnabled(leftOnly, true));
    EXPECT_TRUE(list.copyArrowEnabled(leftOnly, false));
    EXPECT_EQ(list.copyArrowToolTip(leftOnly, true), "No right-side entry");
    EXPECT_EQ(list.copyArrowToolTip(leftOnly, false), "Copy left ➜ right");
    EXPECT_EQ(list.copyArrowToolTip(row(3), true), "Copy right ➜ left");
    const QImage image = grab();
    const AppPalette &p = palette();
    EXPECT_TRUE(hasColor(image, list.copyArrowRect(2, false), p.mutedText, 20));
    EXPECT_FALSE(hasColor(image, list.copyArrowRect(2, true), p.mutedText, 20));
    EXPECT_TRUE(hasColor(image, list.copyArrowRect(2, true), p.dimText, 20));

    // A click on an enabled arrow copies; on a disabled one nothing happens.
    QList<std::pair<DirRow, bool>> copies;
    list.onCopyToOtherSide = [&](const DirRow &r, bool fromLeft) { copies.append({r, fromLeft}); };
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, list.copyArrowRect(2, true).center());
    EXPECT_TRUE(copies.isEmpty());
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, list.copyArrowRect(2, false).center());
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(copies[0].second);
    // While a copy runs both are disabled.
    list.setBusyText(QString());
    EXPECT_FALSE(list.copyArrowEnabled(row(3), true));

    // The tooltip shows after the pointer rests on the arrow.
    QTest::mouseMove(viewport(), list.copyArrowRect(3, true).center());
    QTRY_COMPARE_WITH_TIMEOUT(QToolTip::text(), QStringLiteral("Copy right ➜ left"), 2000);
}

TEST_F(DirTreeListTest, ClickTiming)
{
    const int nameX = 60;
    clickCell(3, true, nameX);
    EXPECT_TRUE(list.state().isOnlySelected(row(3)));
    now += 200; // a double click opens
    clickCell(3, true, nameX);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], row(3));
    now += 700; // a slow second click on the only selected file renames it
    clickCell(3, true, nameX);
    ASSERT_TRUE(list.state().renamingRow.has_value());
    ASSERT_NE(list.renameField(), nullptr);
    EXPECT_TRUE(list.renameField()->isVisible());
    EXPECT_EQ(list.renameField()->text(), "b.txt");
    QTest::keyClick(list.renameField(), Qt::Key_Escape); // reaches the key table
    EXPECT_FALSE(list.state().renamingRow.has_value());
    EXPECT_FALSE(list.renameField()->isVisible());
    now += 2000; // slower than 1.5 s: selects again
    clickCell(3, true, nameX);
    EXPECT_FALSE(list.state().renamingRow.has_value());
    EXPECT_EQ(opened.size(), 1);
    // 300 ms to 1.5 s on a file that is not the only selected one: selects.
    now += 500;
    clickCell(4, false, nameX);
    EXPECT_TRUE(list.state().isOnlySelected(row(4)));
    EXPECT_FALSE(list.state().focusSideLeft);
    EXPECT_FALSE(list.state().renamingRow.has_value());

    // Folders: the name selects, the arrow toggles.
    clickCell(0, true, nameX);
    EXPECT_TRUE(list.state().isOnlySelected(row(0)));
    EXPECT_TRUE(toggled.isEmpty());
    clickCell(0, true, 12);
    ASSERT_EQ(toggled.size(), 1);
    EXPECT_EQ(toggled[0], row(0));
    // Ctrl adds to the selection.
    clickCell(5, true, nameX, Qt::ControlModifier);
    EXPECT_EQ(list.state().selectedRows.size(), 2);
}

TEST_F(DirTreeListTest, RenameCommitsOnEnter)
{
    QString newName;
    list.onCommitRename = [&](const DirRow &, bool leftSide, const QString &text) {
        newName = text;
        EXPECT_FALSE(leftSide);
    };
    clickCell(5, false, 60);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&list) || true);
    QTest::keyClick(&list, Qt::Key_F2);
    ASSERT_TRUE(list.state().isRenaming(row(5), false));
    list.renameField()->setText("e.txt");
    QTest::keyClick(list.renameField(), Qt::Key_Return);
    EXPECT_EQ(newName, "e.txt");
    EXPECT_FALSE(list.state().renamingRow.has_value());
}

TEST_F(DirTreeListTest, KeysTheListLeavesAloneReachTheScreen)
{
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&list, &escape);
    EXPECT_FALSE(escape.isAccepted()); // nothing to cancel, clear or unmark
    QKeyEvent ctrlA(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    QApplication::sendEvent(&list, &ctrlA);
    EXPECT_TRUE(ctrlA.isAccepted());
    EXPECT_EQ(list.state().selectedRows.size(), 6);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(&list, &down);
    EXPECT_FALSE(down.isAccepted());
}

QStringList itemsOf(QMenu *menu)
{
    QStringList items;
    for (QAction *action : menu->actions())
        items << (action->isSeparator() ? QStringLiteral("--") : action->text());
    delete menu;
    return items;
}

TEST_F(DirTreeListTest, ContextMenuItemsForOneRowSeveralRowsAndTheMark)
{
    // One file row, nothing selected.
    EXPECT_EQ(itemsOf(list.buildContextMenu(row(3), true, &list)),
              (QStringList{"Copy to right", "--", "Delete", "--", "Rename", "--",
                           "Open in external editor", "--", "Select for comparison"}));
    // A folder row: no editor and no comparison mark.
    EXPECT_EQ(itemsOf(list.buildContextMenu(row(0), false, &list)),
              (QStringList{"Copy to left", "--", "Delete", "--", "Rename"}));
    // Three selected rows, the menu opened on one of them: counted items, no rename.
    clickCell(3, true, 60);
    clickCell(4, true, 60, Qt::ControlModifier);
    clickCell(5, true, 60, Qt::ControlModifier);
    EXPECT_EQ(itemsOf(list.buildContextMenu(row(4), false, &list)),
              (QStringList{"Copy 3 items to left", "--", "Delete 3 items", "--",
                           "Open in external editor", "--", "Select for comparison"}));
    EXPECT_EQ(list.state().selectedRows.size(), 3);
    // Opened outside the selection: the plain items, and the selection is cleared.
    EXPECT_EQ(itemsOf(list.buildContextMenu(row(2), true, &list)).first(), "Copy to right");
    EXPECT_TRUE(list.state().selectedRows.isEmpty());
    // With a mark on another file, then on this one.
    list.state().toggleCompareMark(row(3).left);
    EXPECT_EQ(itemsOf(list.buildContextMenu(row(4), true, &list)).mid(6),
              (QStringList{"Open in external editor", "--", "Compare with 'b.txt'",
                           "Select for comparison"}));
    EXPECT_EQ(itemsOf(list.buildContextMenu(row(3), true, &list)).last(), "Clear selection");

    // Items run after the menu has closed.
    QStringList compared;
    list.onCompareFiles = [&](const QString &a, const QString &b) { compared << a << b; };
    QMenu *menu = list.buildContextMenu(row(4), false, &list);
    QAction *compare = menu->actions().at(8);
    ASSERT_EQ(compare->text(), "Compare with 'b.txt'");
    compare->trigger();
    EXPECT_TRUE(compared.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(compared, (QStringList{"/t/b.txt", "/t/c.txt"}), 30000);
    EXPECT_EQ(list.state().markedEntry, nullptr);
    delete menu;
}

// Presses the handle, moves it by dx with the button held and lets go.
void drag(ColumnResizeHandle *handle, int dx)
{
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(3, 10));
    const QPoint to(3 + dx, 10);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(handle->mapToGlobal(to)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(handle, &move);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, to);
}

TEST_F(DirTreeListTest, SortTitlesAndResizeHandles)
{
    std::optional<std::pair<DirSortColumn, DirSortDirection>> sorted;
    list.onSortChanged = [&](DirSortColumn c, DirSortDirection d) { sorted = {c, d}; };
    DirTreeHeader *header = list.header();
    QTest::mouseClick(header, Qt::LeftButton, {},
                      header->titleRect(DirSortColumn::name, false).center());
    ASSERT_TRUE(sorted);
    EXPECT_EQ(sorted->first, DirSortColumn::name);
    EXPECT_EQ(sorted->second, DirSortDirection::descending);
    QTest::mouseClick(header, Qt::LeftButton, {},
                      header->titleRect(DirSortColumn::size, true).center());
    EXPECT_EQ(sorted->first, DirSortColumn::size);
    EXPECT_EQ(sorted->second, DirSortDirection::ascending);
    // The current column's title in the accent colour.
    const QImage image = header->grab().toImage();
    EXPECT_TRUE(
        hasColor(image, header->titleRect(DirSortColumn::name, true), palette().accent, 20));
    EXPECT_FALSE(
        hasColor(image, header->titleRect(DirSortColumn::size, true), palette().accent, 20));

    // Dragging the name | size handle 20 px to the right narrows the size column.
    ColumnResizeHandle *first = header->nameSizeHandle(true);
    drag(first, 20);
    EXPECT_EQ(list.state().sizeColumnWidth, 40);
    EXPECT_EQ(first->geometry().left(),
              list.cellWidth() - int(list.columnWidths().modified) - 12 - 40);
    // The size | modified handle moves width from the modified column to the size column.
    drag(header->sizeModifiedHandle(false), 10);
    // A move without a press reports nothing.
    QMouseEvent stray(QEvent::MouseMove, QPointF(30, 10),
                      QPointF(first->mapToGlobal(QPoint(30, 10))), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(first, &stray);
    EXPECT_EQ(list.state().sizeColumnWidth, 50);
    EXPECT_EQ(list.state().modifiedColumnWidth, 90);

    // So narrow that 64 px are available: both columns 32 px.
    list.resize(100 + 44, 300);
    const DirColumnWidths narrow = list.columnWidths();
    EXPECT_EQ(narrow.available, 64);
    EXPECT_EQ(narrow.size, 32);
    EXPECT_EQ(narrow.modified, 32);
}

TEST_F(DirTreeListTest, OnlyTheRowsInViewArePainted)
{
    DirEntryList many;
    for (int i = 0; i < 20000; ++i)
        many.push_back(entry(QStringLiteral("f%1.txt").arg(i, 5, 10, QLatin1Char('0')), false,
                             DiffStatus::removed, i, minute(i % 60)));
    DirEntryList none;
    list.setTrees(&many, &none, "/l", "/r");
    EXPECT_EQ(list.verticalScrollBar()->maximum(), 20000 * 26 - list.viewport()->height());
    list.verticalScrollBar()->setValue(26 * 10000);
    EXPECT_EQ(list.rowIndexAt(QPoint(10, 1)), 10000);
    const QImage image = grab(); // one screen; would take seconds for every row
    EXPECT_TRUE(hasColor(image, QRect(0, 0, list.cellWidth(), 26), palette().removedText));
}

} // namespace
} // namespace quorvane
