/*
 * Clicks and types on the top bar of a shown home window and checks the results in the tabs,
 * notices, recorded addresses, dialogs and pixels. A test queues picker answers in the fixture's
 * lists before the click that uses them, so the order of the queue is the order of the picks. Menu
 * entries mostly run through choose, which opens the menu with a mouse click, picks an entry by
 * its value and lets the event loop run before the test reads the result. The keyboard tests send
 * keys to the button and then to the open menu instead.
 */
#include "window_fixture.h"

#include "app/core/workspace_file.h"
#include "app/ui/home_window_dialog.h"
#include "app/ui/top_bar.h"
#include "tests/support/keyboard_paths.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QScreen>
#include <QTest>

namespace quorvane::testing {
namespace {

class TopBarTest : public WindowFixture
{
protected:
    // The base SetUp only prepares the preferences store. The window has to be built here, before
    // a test calls header().
    void SetUp() override
    {
        WindowFixture::SetUp();
        build();
    }
    AppHeader *header() const { return m_window->header(); }
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. A null menu is
    // therefore still returned, and callers check it again before they use it.
    PopupMenu *openMenuOf(QAbstractButton *button)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        PopupMenu *menu = header()->openMenu();
        EXPECT_NE(menu, nullptr);
        return menu;
    }
    void choose(QAbstractButton *button, const QString &value)
    {
        PopupMenu *menu = openMenuOf(button);
        // A failure here returns from choose only; the test that called it goes on.
        ASSERT_NE(menu, nullptr);
        menu->choose(value);
        // Runs what the choice left in the event queue, so that callers can check tabs and notices
        // right away.
        QCoreApplication::processEvents();
    }
};

TEST_F(TopBarTest, BarLayout)
{
    EXPECT_EQ(header()->height(), AppHeader::kHeight);
    EXPECT_EQ(header()->filesButton()->label(), QStringLiteral("Files"));
    EXPECT_EQ(header()->filesButton()->toolTip(), QStringLiteral("Compare two files"));
    EXPECT_EQ(header()->foldersButton()->label(), QStringLiteral("Folders"));
    EXPECT_EQ(header()->moreButton()->label(), QStringLiteral("More"));
    EXPECT_EQ(header()->workspaceButton()->label(), QStringLiteral("Workspace"));
    EXPECT_EQ(header()->helpButton()->toolTip(), QStringLiteral("Help"));
    EXPECT_EQ(header()->settingsButton()->size(), QSize(30, 30));
    // Left to right, all right of the word mark.
    const int files = header()->filesButton()->x();
    EXPECT_GT(files, 100);
    EXPECT_LT(files, header()->foldersButton()->x());
    EXPECT_LT(header()->foldersButton()->x(), header()->moreButton()->x());
    EXPECT_LT(header()->moreButton()->x(), header()->workspaceButton()->x());
    EXPECT_LT(header()->workspaceButton()->x(), header()->helpButton()->x());
    EXPECT_LT(header()->helpButton()->x(), header()->settingsButton()->x());
    // QRect::right() is the last column inside the rectangle, hence the 1; the 8 is the gap right
    // of the gear. In a bar 1000 pixels wide the gear would end at column 991.
    EXPECT_EQ(header()->settingsButton()->geometry().right(), header()->width() - 1 - 8);
}

TEST_F(TopBarTest, MenusOpenBelowTheirButtonWithTheirEntries)
{
    PopupMenu *more = openMenuOf(header()->moreButton());
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(more->values(), (QStringList{"merge", "git"}));
    EXPECT_EQ(more->labels(), (QStringList{"Three-way merge", "Git Comparison"}));
    const QPoint buttonBottomLeft =
        header()->moreButton()->mapToGlobal(QPoint(0, header()->moreButton()->height()));
    // The card starts at the button's left edge, 4 pixels below it (the frame adds a shadow
    // margin), unless that would run past the screen's right edge.
    const QRect area = header()->screen()->availableGeometry();
    // The popup's geometry includes the shadow margin of 8, so its corner lies 8 left of and 8
    // above the card. The card's offset of 4 below the button thus becomes 4 - 8 = -4 for the
    // popup.
    const QPoint aligned = buttonBottomLeft + QPoint(-8, 4 - 8);
    // area.right() + 1 is the first column past the screen, so taking off the width gives the
    // rightmost x that still fits. With columns 0 to 1919 and a menu 200 wide that is 1720, and a
    // button further right has its menu moved back to it.
    EXPECT_EQ(more->geometry().topLeft(),
              QPoint(std::min(aligned.x(), area.right() + 1 - more->width()), aligned.y()));
    more->close();

    PopupMenu *workspace = openMenuOf(header()->workspaceButton());
    ASSERT_NE(workspace, nullptr);
    EXPECT_EQ(workspace->values(), (QStringList{"save", "open"}));
    EXPECT_EQ(workspace->labels(), (QStringList{"Save workspace\u2026", "Open workspace\u2026"}));
    workspace->close();

    PopupMenu *help = openMenuOf(header()->helpButton());
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->values(), (QStringList{"tutorial", "shortcuts", "docs"}));
}

TEST_F(TopBarTest, EscapeClosesAMenuWithoutRunningAnything)
{
    PopupMenu *menu = openMenuOf(header()->moreButton());
    ASSERT_NE(menu, nullptr);
    QTest::keyClick(menu, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(header()->openMenu(), nullptr);
    // The merge entry would have added a tab, and the git entry would have raised the picker
    // count, so these two checks cover both entries of the menu.
    EXPECT_TRUE(tabs().isEmpty());
    EXPECT_EQ(m_pickerCalls, 0);
}

TEST_F(TopBarTest, MergeItemAlwaysOpensANewEmptyThreeWayTab)
{
    choose(header()->moreButton(), QStringLiteral("merge"));
    // The second choice must not reuse the first tab, although that one is still empty.
    choose(header()->moreButton(), QStringLiteral("merge"));
    ASSERT_EQ(tabs().size(), 2);
    for (const ComparisonTab &tab : tabs()) {
        EXPECT_TRUE(tab.isThreeWayTab());
        EXPECT_EQ(tab.title, QStringLiteral("Three-way merge"));
        EXPECT_TRUE(tab.basePath.isEmpty() && tab.leftPath.isEmpty() && tab.rightPath.isEmpty() &&
                    tab.outputPath.isEmpty());
    }
    // Indexes start at 0, so the tab opened last is the current one.
    EXPECT_EQ(m_tabManager->currentIndex(), 1);
}

TEST_F(TopBarTest, GitItemPicksAFolderAndOpensItsRepository)
{
    // The test creates neither folder on disk. The fixture's gitTopLevel looks only in
    // m_gitTopLevels, where the subfolder has an entry and the other folder has none.
    const QString outside = tempPath(QStringLiteral("elsewhere"));
    const QString subfolder = tempPath(QStringLiteral("repo/src"));
    m_gitTopLevels.insert(subfolder, tempPath(QStringLiteral("repo")));
    // One answer is used per choice below: a cancelled pick, a folder outside any repository, then
    // a folder inside one.
    m_folderAnswers = QStringList{QString(), outside, subfolder};
    choose(header()->moreButton(), QStringLiteral("git"));
    EXPECT_TRUE(tabs().isEmpty()) << "a cancelled picker opens nothing";
    // No repository: the notice, and no tab.
    choose(header()->moreButton(), QStringLiteral("git"));
    // The answer about the repository may come after choose has returned, so the test polls. The
    // wait ends as soon as the condition holds; 30000 ms is only the limit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_notices.isEmpty(); }, 30000));
    EXPECT_EQ(m_notices, (QStringList{"No git repository found in the selected folder."}));
    EXPECT_TRUE(tabs().isEmpty());
    // A folder inside a repository opens the repository's top folder.
    choose(header()->moreButton(), QStringLiteral("git"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tabs().size() == 1; }, 30000));
    EXPECT_TRUE(tabs()[0].isGitTab());
    EXPECT_EQ(tabs()[0].repoPath, tempPath(QStringLiteral("repo")));
    // The title comes from the name of the repository's top folder, not from the picked folder
    // src.
    EXPECT_EQ(tabs()[0].title, QStringLiteral("Git: repo"));
}

// One press of the Files button: the answers queued beforehand and the two sides that should open.
struct PickCase
{
    const char *name;
    // Each inner list is the result of one pick that may return several files. An empty outer list
    // leaves nothing queued, which the fixture reports as a cancelled pick.
    QList<QStringList> files;
    QStringList single;
    QStringList expectedSides; // empty: nothing opened
};

// Gets the built window from TopBarTest and its case through GetParam().
class OpenFilesAction : public TopBarTest, public ::testing::WithParamInterface<PickCase>
{
};

// The case name is added to the failure messages because the generated test names carry only an
// index.
TEST_P(OpenFilesAction, PicksTwoFiles)
{
    const PickCase c = GetParam();
    m_fileAnswers = c.files;
    m_singleFileAnswers = c.single;
    QTest::mouseClick(header()->filesButton(), Qt::LeftButton);
    // Returns early because the checks further down index tabs()[0], which does not exist when
    // nothing was opened.
    if (c.expectedSides.isEmpty()) {
        EXPECT_TRUE(tabs().isEmpty()) << c.name;
        return;
    }
    ASSERT_EQ(tabs().size(), 1) << c.name;
    EXPECT_EQ((QStringList{tabs()[0].leftPath, tabs()[0].rightPath}), c.expectedSides) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, OpenFilesAction,
                         ::testing::Values(PickCase{"cancelled", {}, {}, {}},
                                           PickCase{"one then one",
                                                    {{"/x/a.txt"}},
                                                    {"/x/b.txt"},
                                                    {"/x/a.txt", "/x/b.txt"}},
                                           PickCase{"one then cancelled", {{"/x/a.txt"}}, {}, {}},
                                           PickCase{"three keeps two",
                                                    {{"/x/a.txt", "/x/b.txt", "/x/c.txt"}},
                                                    {},
                                                    {"/x/a.txt", "/x/b.txt"}}));

TEST_F(TopBarTest, FoldersActionNeedsBothFolders)
{
    // One click asks for two folders. The second pick is cancelled here, so the first folder must
    // not open a tab by itself.
    m_folderAnswers = QStringList{m_dir.path(), QString()};
    QTest::mouseClick(header()->foldersButton(), Qt::LeftButton);
    EXPECT_TRUE(tabs().isEmpty());
    // The same folder on both sides is accepted and still gives a folder comparison.
    m_folderAnswers = QStringList{m_dir.path(), m_dir.path()};
    QTest::mouseClick(header()->foldersButton(), Qt::LeftButton);
    ASSERT_EQ(tabs().size(), 1);
    EXPECT_EQ(tabs()[0].type, ComparisonType::directory);
}

TEST_F(TopBarTest, WorkspaceSaveAndOpen)
{
    choose(header()->workspaceButton(), QStringLiteral("save"));
    // Compares the whole list, as this is the first notice of the test. Notices pile up, so the
    // later steps look at the last one.
    EXPECT_EQ(m_notices, (QStringList{"No open tabs to save"}));

    m_state->addTab(ComparisonType::file, QStringLiteral("/x/a.txt"), QStringLiteral("/x/b.txt"));
    m_state->openGitRepository(QStringLiteral("/x/repo"));
    // The picked name has no suffix, yet the file is expected at review.quorvane, so saving has to
    // add it.
    m_saveWorkspaceAnswers = QStringList{tempPath(QStringLiteral("review"))};
    choose(header()->workspaceButton(), QStringLiteral("save"));
    EXPECT_EQ(m_notices.last(), QStringLiteral("Workspace saved"));
    ASSERT_TRUE(QFile::exists(tempPath(QStringLiteral("review.quorvane"))));

    // Both calls close index 0, because the second tab moves there once the first is gone. The
    // titles found after opening can then only come from the file.
    m_state->closeTab(0);
    m_state->closeTab(0);
    m_openWorkspaceAnswers = QStringList{tempPath(QStringLiteral("review.quorvane"))};
    choose(header()->workspaceButton(), QStringLiteral("open"));
    EXPECT_EQ(titles(), (QStringList{"a.txt \u2194 b.txt", "Git: repo"}));

    QFile broken(tempPath(QStringLiteral("broken.quorvane")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // This parses as JSON, so it is the content that is refused and not the syntax.
    broken.write("{\"version\": 2}");
    broken.close();
    m_openWorkspaceAnswers = QStringList{broken.fileName()};
    // Uses the shortcut instead of the menu; it has to take its answer from the same picker and
    // report in the same way.
    QTest::keyClick(m_window.get(), Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(m_notices.last(), QStringLiteral("Could not read workspace file"));
    EXPECT_EQ(tabs().size(), 2) << "the tabs stay as they were";
}

TEST_F(TopBarTest, HelpMenuEntries)
{
    choose(header()->helpButton(), QStringLiteral("tutorial"));
    // SetUp marks the tutorial as completed, so step 0 shows that the entry has started it again.
    EXPECT_EQ(m_settings->tutorialStep(), std::optional<int>(0));
    choose(header()->helpButton(), QStringLiteral("docs"));
    // The fixture only records the address, so no browser is started.
    ASSERT_EQ(m_openedUrls.size(), 1);
    EXPECT_TRUE(m_openedUrls[0].startsWith(QStringLiteral("https://")));
    choose(header()->helpButton(), QStringLiteral("shortcuts"));
    ASSERT_NE(openDialog(), nullptr);
    EXPECT_EQ(openDialog()->objectName(), QStringLiteral("shortcutsDialog"));
}

TEST_F(TopBarTest, GearOpensTheSettingsPageOverTheWindow)
{
    // A QPointer turns null when its widget is deleted, so a page that is already gone fails the
    // assertion below instead of being read.
    QPointer<QWidget> page;
    registerSettingsPage([&page](QWidget *) {
        page = new QWidget;
        return page.data();
    });
    QTest::mouseClick(header()->settingsButton(), Qt::LeftButton);
    // The registered factory refers to the local variable page. It is replaced before an assertion
    // can leave the test and end that variable's life.
    registerSettingsPage({});
    ASSERT_TRUE(page);
    // The factory ignores the parent it is given and makes a widget without one, so it is the
    // window that has to adopt the page.
    EXPECT_EQ(page->parentWidget(), m_window.get());
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(page->geometry(), m_window->rect());
    // Keys go to the page while it is open, not to the window's shortcuts.
    QTest::keyClick(page, Qt::Key_T, Qt::ControlModifier);
    EXPECT_TRUE(tabs().isEmpty());
    m_window->resize(1100, 720);
    EXPECT_EQ(page->geometry(), m_window->rect()) << "the page keeps covering the window";
    page->close();
    QTest::keyClick(m_window.get(), Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(tabs().size(), 1) << "closing the page returns the keys to the window";
}

TEST_F(TopBarTest, KeyboardAloneOpensAMergeTheHelpMenuAndSettings)
{
    m_window->activateWindow();
    // A widget has keyboard focus only while its window is active, so the test waits for that
    // before it moves the focus with Tab.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    // More, then Down and Enter: the merge.
    ASSERT_TRUE(keyboard::tabTo(header()->moreButton()));
    EXPECT_TRUE(header()->moreButton()->showsFocusRing());
    QTest::keyClick(header()->moreButton(), Qt::Key_Return);
    PopupMenu *menu = header()->openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->currentIndex(), 0);
    // Down goes to the git entry and Up back to the merge entry. If Up were ignored, Return would
    // run git and no three-way tab would appear.
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Up);
    QTest::keyClick(menu, Qt::Key_Return);
    QCoreApplication::processEvents();
    ASSERT_EQ(tabs().size(), 1);
    EXPECT_TRUE(tabs()[0].isThreeWayTab());

    // Help, by Space this time, lists its entries with the first one current.
    ASSERT_TRUE(keyboard::tabTo(header()->helpButton()));
    QTest::keyClick(header()->helpButton(), Qt::Key_Space);
    ASSERT_NE(header()->openMenu(), nullptr);
    EXPECT_EQ(header()->openMenu()->currentIndex(), 0);
    QTest::keyClick(header()->openMenu(), Qt::Key_Escape);
    QCoreApplication::processEvents();

    // The gear.
    QPointer<QWidget> page;
    registerSettingsPage([&page](QWidget *) {
        page = new QWidget;
        return page.data();
    });
    ASSERT_TRUE(keyboard::tabTo(header()->settingsButton()));
    // Key_Enter is the keypad key and differs from Key_Return, so with Space the test covers three
    // keys that press a button.
    QTest::keyClick(header()->settingsButton(), Qt::Key_Enter);
    registerSettingsPage({});
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->isVisible());
    page->close();
}

TEST_F(TopBarTest, AMenuKeepsToTheScreenAndPaintsItsCurrentEntry)
{
    // The window at the screen's right edge: the menu moves left to stay on it.
    const QRect area = m_window->screen()->availableGeometry();
    // move() places the frame, hence frameGeometry(). With columns 0 to 1919 and a frame 1000
    // wide, x is 1919 - 1000 + 1 = 920, and the frame's last column is 1919.
    m_window->move(area.right() - m_window->frameGeometry().width() + 1, area.top());
    QCoreApplication::processEvents();
    header()->helpButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(header()->helpButton(), Qt::Key_Return);
    PopupMenu *menu = header()->openMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_LE(menu->geometry().right(), area.right());
    EXPECT_GE(menu->geometry().left(), area.left());
    // The current entry is marked in the accent colour: its row differs from the next one.
    const QImage image = menu->grab().toImage();
    // Takes one pixel from each entry, at y 20 for row 0 and y 68 for row 1. The rows are 48
    // apart, so both samples lie at the same spot within their row and differ only by the marking.
    const auto rowColor = [](const QImage &shot, int row) {
        return shot.pixelColor(13, 8 + 8 + 48 * row + 4);
    };
    EXPECT_NE(rowColor(image, 0), rowColor(image, 1));
    QTest::keyClick(menu, Qt::Key_Down);
    const QImage moved = menu->grab().toImage();
    // The two colours must have changed places, which also shows that the mark was removed from
    // the first entry.
    EXPECT_EQ(rowColor(moved, 1), rowColor(image, 0));
    EXPECT_EQ(rowColor(moved, 0), rowColor(image, 1));
    menu->close();
}

} // namespace
} // namespace quorvane::testing
