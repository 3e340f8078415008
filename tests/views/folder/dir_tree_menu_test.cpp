#include "views/folder/dir_tree_list.h"

#include "app/ui/app_palette.h"
#include "app/ui/app_root.h"
#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

// The context menu of the folder tree opened as a user opens it: a right
// click at a pixel of the window, which the toolkit turns into the menu event
// of the widget under the pointer. Also run at twice the scale.
namespace quorvane {
namespace {

DirEntry entry(const QString &path, bool isDirectory, DiffStatus status)
{
    DirEntry e;
    e.name = path.section(QLatin1Char('/'), -1);
    e.path = path;
    e.isDirectory = isDirectory;
    e.status = status;
    e.size = isDirectory ? std::nullopt : std::optional<qint64>(3);
    return e;
}

// What an operation was started on: the entry's path and the side.
struct Acted
{
    QString path;
    bool leftSide = true;
    friend bool operator==(const Acted &, const Acted &) = default;
};

std::ostream &operator<<(std::ostream &out, const Acted &acted)
{
    return out << acted.path.toStdString() << (acted.leftSide ? " (left)" : " (right)");
}

class DirTreeMenuTest : public ::testing::Test
{
protected:
    DirEntryList left;
    DirEntryList right;
    DirTreeList list;
    std::optional<Acted> acted;

    void SetUp() override
    {
        const DiffStatus s = DiffStatus::same;
        const DiffStatus m = DiffStatus::modified;
        // A folder pair opened, with a file on both sides and one on each side
        // only, then files of every status, the right-only ones last.
        DirEntry leftSub = entry("/A/sub", true, m);
        leftSub.expanded = true;
        leftSub.children = {entry("/A/sub/inner.txt", false, s),
                            entry("/A/sub/mine.txt", false, DiffStatus::removed)};
        DirEntry rightSub = entry("/B/sub", true, m);
        rightSub.expanded = true;
        rightSub.children = {entry("/B/sub/inner.txt", false, s),
                             entry("/B/sub/yours.txt", false, DiffStatus::added)};
        left = {leftSub};
        right = {rightSub};
        for (const char *name :
             {"alpha.txt", "beta.txt", "changed.txt", "delta.txt", "gamma.txt"}) {
            const DiffStatus status = QByteArray(name) == "changed.txt" ? m : s;
            left.push_back(entry(QStringLiteral("/A/") + name, false, status));
            right.push_back(entry(QStringLiteral("/B/") + name, false, status));
        }
        left.push_back(entry("/A/lonely.txt", false, DiffStatus::removed));
        for (const char *name : {"only1.txt", "only2.txt", "only3.txt"})
            right.push_back(entry(QStringLiteral("/B/") + name, false, DiffStatus::added));
        // Fewer rows fit than there are, so the list scrolls.
        list.resize(760, 200);
        list.setTrees(&left, &right, "/A", "/B");
        list.onDeleteEntries = [this](const DirRow &row, bool leftSide) {
            acted = Acted{(leftSide ? row.left : row.right)->path, leftSide};
        };
        list.onCopyToOtherSide = [this](const DirRow &row, bool fromLeft) {
            acted = Acted{(fromLeft ? row.left : row.right)->path, fromLeft};
        };
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    }

    // A right click at a point of the viewport, then the menu item whose text
    // begins with the prefix; what the item acted on, none without a menu.
    std::optional<Acted> menuItemAt(const QPoint &viewportPos, const QString &prefix)
    {
        acted.reset();
        list.state().cancelRename();
        QWindow *window = list.window()->windowHandle();
        const QPoint windowPos = list.viewport()->mapTo(list.window(), viewportPos);
        QTest::mousePress(window, Qt::RightButton, {}, windowPos);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        bool triggered = false;
        if (menu) {
            for (QAction *action : menu->actions()) {
                if (!triggered && action->text().startsWith(prefix)) {
                    action->trigger();
                    triggered = true;
                }
            }
            menu->close();
        }
        QTest::mouseRelease(window, Qt::RightButton, {}, windowPos);
        if (!triggered)
            return std::nullopt;
        // The items run once the menu has closed.
        if (prefix == QLatin1String("Rename")) {
            if (!QTest::qWaitFor([&] { return list.state().renamingRow.has_value(); }, 5000))
                return std::nullopt;
            const DirRow row = *list.state().renamingRow;
            const bool leftSide = list.state().renameSideLeft;
            QTest::keyClick(list.renameField(), Qt::Key_Escape);
            return Acted{(leftSide ? row.left : row.right)->path, leftSide};
        }
        if (!QTest::qWaitFor([&] { return acted.has_value(); }, 5000))
            return std::nullopt;
        return acted;
    }
};

TEST_F(DirTreeMenuTest, RightClickActsOnTheEntryUnderThePointer)
{
    if (qEnvironmentVariable("QT_SCALE_FACTOR") == QLatin1String("2")) {
        ASSERT_EQ(list.devicePixelRatioF(), 2.0);
    }
    const QList<DirRow> &rows = list.state().filteredRows();
    ASSERT_EQ(rows.size(), 13);
    QScrollBar *bar = list.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 2 * DirTreeList::rowHeight);
    const int cell = list.cellWidth();
    int checked = 0;
    // Top, part-way (rows cut by the column titles) and bottom.
    for (int scroll : {0, DirTreeList::rowHeight + 11, bar->maximum()}) {
        bar->setValue(scroll);
        QApplication::processEvents();
        for (int index = 0; index < rows.size(); ++index) {
            const QRect r = list.rowRect(index);
            if (r.top() < 0 || r.bottom() >= list.viewport()->height())
                continue;
            for (bool leftSide : {true, false}) {
                const DirEntry *entry = leftSide ? rows.at(index).left : rows.at(index).right;
                const int x = leftSide ? 60 : cell + DirTreeList::copyColumnWidth + 60;
                const std::string where = "row " + std::to_string(index) + " scrolled " +
                                          std::to_string(scroll) + (leftSide ? " left" : " right");
                if (!entry) {
                    // An empty cell has no menu.
                    EXPECT_FALSE(menuItemAt(QPoint(x, r.center().y()), QStringLiteral("Delete")))
                        << where;
                    continue;
                }
                const Acted expected{entry->path, leftSide};
                // The first and the last pixel line of the row, as well as its middle.
                for (int y : {r.top(), r.center().y(), r.bottom()})
                    EXPECT_EQ(menuItemAt(QPoint(x, y), QStringLiteral("Delete")), expected)
                        << where << " y " << y;
                EXPECT_EQ(menuItemAt(QPoint(x, r.center().y()), QStringLiteral("Rename")), expected)
                    << where;
                EXPECT_EQ(menuItemAt(QPoint(x, r.center().y()), QStringLiteral("Copy")), expected)
                    << where;
                ++checked;
            }
        }
    }
    EXPECT_GE(checked, 12);
}

TEST_F(DirTreeMenuTest, MenuKeyOpensTheMenuOfTheFocusedCell)
{
    const QList<DirRow> &rows = list.state().filteredRows();
    const int index = int(rows.size()) - 1; // only3.txt, right side only
    list.verticalScrollBar()->setValue(list.verticalScrollBar()->maximum());
    const QRect r = list.rowRect(index);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      QPoint(list.cellWidth() + DirTreeList::copyColumnWidth + 60, r.center().y()));
    acted.reset();
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(), QPoint());
    QApplication::sendEvent(&list, &key);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    for (QAction *action : menu->actions()) {
        if (action->text().startsWith(QLatin1String("Delete")))
            action->trigger();
    }
    menu->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return acted.has_value(); }, 5000));
    EXPECT_EQ(*acted, (Acted{QStringLiteral("/B/only3.txt"), false}));
}

TEST_F(DirTreeMenuTest, TheRenameFieldFitsItsRowUnderTheThemesSheet)
{
    // The window's sheet gives fields a padding meant for full-height fields.
    const QString before = qApp->styleSheet();
    qApp->setStyleSheet(themeStyleSheet(AppPalette::light()));
    const QList<DirRow> &rows = list.state().filteredRows();
    list.startRename(rows.at(4), true); // alpha.txt
    QLineEdit *field = list.renameField();
    ASSERT_TRUE(field && field->isVisible());
    EXPECT_TRUE(list.rowRect(4).contains(field->geometry()));
    EXPECT_LE(field->sizeHint().height(), field->height());
    EXPECT_EQ(field->font().pixelSize(), 12);
    EXPECT_EQ(field->text(), QStringLiteral("alpha.txt"));
    QTest::keyClick(field, Qt::Key_Escape);
    qApp->setStyleSheet(before);
}

} // namespace
} // namespace quorvane
