/*
 * Drives a folder comparison screen through clicks, keys and direct calls, against real folders in
 * a temporary directory or in-memory remote listings, and checks the rows, counts, notices, tabs
 * and files that result. The shared fixture builds settings, tab manager, app state and view in
 * that order and takes them down in reverse. A typical test writes its files first, opens the
 * view, waits until loading has ended and then reads the tree. The waits run the Qt event loop,
 * because scans, listings and file operations report back through it. Derived fixtures add
 * scripted confirmation answers for operations on disk, and fake listers for remote folders.
 */
#include "views/folder/folder_compare_view.h"

#include "app/core/app_state.h"
#include "app/core/tab_manager.h"
#include "app/ui/accent_button.h"
#include "app/ui/file_drop_target.h"
#include "app/ui/file_tab.h"
#include "app/ui/progress_panel.h"
#include "app/ui/remote_source_access.h"
#include "app/ui/snack_bar.h"
#include "app/ui/source_header_bar.h"
#include "app/ui/tab_content_factory.h"
#include "remote/base/remote_directory_lister.h"
#include "tests/support/keyboard_paths.h"
#include "views/folder/comparison_header_bars.h"
#include "views/folder/dir_file_operations.h"
#include "views/folder/dir_tree_list.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace quorvane {
namespace {

// Polls the condition while running the event loop, so queued answers can be delivered between
// checks; a blocking sleep would hold them back. The condition is tested first, so if it already
// holds no event is processed at all. A caller must therefore wait on something that the preceding
// action has already made false.
bool waitFor(const std::function<bool()> &done, int timeoutMs = 30000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        // Giving up returns false instead of failing here, so callers wrap the call in ASSERT_TRUE
        // to stop the test at their own line.
        if (clock.elapsed() > timeoutMs)
            return false;
        QTest::qWait(5);
    }
    return true;
}

// A stand-in for the remote-source manager: listers over fixed listings.
class FakeLister : public RemoteDirectoryLister
{
public:
    // The keys of the folder table are full paths, such as "/left/dir", matching the locations
    // that remoteEntry builds.
    FakeLister(QString location, QHash<QString, RemoteDirEntryList> folders)
        : m_location(std::move(location))
        , m_folders(std::move(folders))
    {
    }
    QString location() const override { return m_location; }
    void list(const QString &path, QObject *context, std::function<void(RemoteDirEntryList)> done,
              std::function<void(const QString &)> failed) override
    {
        // Recorded at the time of the request, so a path that later fails is in the list too, and
        // repeated requests show up as repeats.
        listed << path;
        // The answer is queued, so the caller gets control back before either callback runs. With
        // the context as receiver, Qt drops the call if that object is destroyed first. The lambda
        // holds a bare this, so the lister itself must live until the answer has been delivered.
        QMetaObject::invokeMethod(
            context,
            [this, path, done, failed] {
                // Looks for the key and not for a non-empty list, which keeps an empty folder
                // apart from an unknown one: "/right/dir" is stored with no entries and succeeds,
                // while "/right/gone" is not stored and fails.
                if (m_folders.contains(path))
                    done(m_folders.value(path));
                else
                    failed(QStringLiteral("no such folder: ") + path);
            },
            Qt::QueuedConnection);
    }
    QStringList listed;

private:
    QString m_location;
    QHash<QString, RemoteDirEntryList> m_folders;
};

// Replaces just the opening of a directory lister. Tests fill the lister table by full source
// path, set the cancel flag and afterwards read which paths were requested.
class FakeRemoteManager : public UnavailableRemoteSources
{
public:
    void openDirectoryLister(const QString &path, CredentialPrompt,
                             std::function<void(DirectoryListerResult)> done) override
    {
        asked << path;
        DirectoryListerResult result;
        // A path missing from the table yields a null lister. Together with the cancel flag, that
        // is how a test plays a prompt the user dismissed.
        result.lister = listers.value(path);
        result.cancelled = cancelPrompt;
        // The result is copied into the lambda, so later changes to the table or the flag do not
        // alter an answer that is already queued.
        QMetaObject::invokeMethod(
            this, [done, result] { done(result); }, Qt::QueuedConnection);
    }
    QHash<QString, std::shared_ptr<RemoteDirectoryLister>> listers;
    bool cancelPrompt = false;
    QStringList asked;
};

// Builds one listing entry whose location is the parent folder, a slash and the name: "/left" and
// "dir" give "/left/dir", the key under which the fake lister holds that folder's content. A
// directory keeps its default size, so a size passed for one is ignored.
RemoteDirEntry remoteEntry(const QString &folder, const QString &name, bool isDirectory,
                           qint64 size = 0)
{
    RemoteDirEntry entry;
    entry.name = name;
    entry.location = folder + QLatin1Char('/') + name;
    entry.isDir = isDirectory;
    if (!isDirectory)
        entry.size = size;
    return entry;
}

// Gives each test its own settings, tabs and folders. Files have to be written before show(),
// because the view starts loading there; changes made later need a reload to be seen. The objects
// hold plain pointers to one another, so the order of construction and teardown matters.
class FolderCompareViewTest : public ::testing::Test
{
public:
    FolderCompareViewTest()
    {
        // The settings file lives in the temporary folder, so a test starts with no stored
        // preferences and leaves the user's own untouched.
        settings = std::make_unique<QSettings>(dir.filePath(QStringLiteral("prefs.ini")),
                                               QSettings::IniFormat);
        tabs = std::make_unique<TabManager>(settings.get());
        // Set before the state loads, so that from then on the autosave file is the one in the
        // temporary folder.
        tabs->setAutosavePath(dir.filePath(QStringLiteral("autosave.json")));
        state = std::make_unique<AppState>(tabs.get(), settings.get(), AppLaunch{});
        state->load();
    }
    ~FolderCompareViewTest() override
    {
        // The view goes first because it was given a pointer to the state. The wait at the end
        // lets pending autosave writes finish before the temporary folder, destroyed after this
        // body, is removed from under them.
        view.reset();
        state->dispose();
        tabs->dispose();
        tabs->waitForAutosaveWrites();
    }

    // Creates missing parent folders and replaces the content of an existing file. The file is
    // closed when the function returns, so the bytes are on disk before a scan can read them.
    // EXPECT is used because ASSERT needs a function that returns void.
    QString write(const QString &relative, const QByteArray &content)
    {
        const QString path = dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }
    QString folder(const QString &relative)
    {
        QDir().mkpath(dir.filePath(relative));
        return dir.filePath(relative);
    }
    // L = {a.txt "x", sub/b.txt}, R = {a.txt "y", c.txt}
    void makeExample()
    {
        write(QStringLiteral("L/a.txt"), "x");
        write(QStringLiteral("L/sub/b.txt"), "b");
        write(QStringLiteral("R/a.txt"), "y");
        write(QStringLiteral("R/c.txt"), "c");
    }
    // The reference points into the tab manager's own list, so adding another tab can invalidate
    // it. Callers use it at once or copy the id out of it.
    const ComparisonTab &openTab(const QString &left, const QString &right,
                                 ComparisonType type = ComparisonType::directory)
    {
        tabs->addTab(left, right, QStringLiteral("t"), type);
        return tabs->tabs().back();
    }
    // Opens a directory tab and shows a view for it at a fixed size, so that rows have a known
    // geometry to click on. On a second call the new view is built before the old one is
    // destroyed; a test that needs the old one gone first calls view.reset() itself. The returned
    // reference ends with that view.
    FolderCompareView &show(const QString &left, const QString &right,
                            RemoteSourceAccess *remote = nullptr)
    {
        const ComparisonTab &tab = openTab(left, right);
        view = std::make_unique<FolderCompareView>(tab, state.get(), nullptr, remote);
        view->resize(1000, 600);
        view->show();
        return *view;
    }
    // Both flags are needed: scanning can be over while the deep comparison of the folder pairs is
    // still running. Tests that want to act in that gap wait for scanning alone.
    bool settled()
    {
        return waitFor([this] { return !view->state().scanning && !view->state().busy; });
    }
    // Lists the visible rows from top to bottom, taking the left name if there is a left entry and
    // the right name otherwise. Rows hidden by a filter or a collapsed folder are absent, and
    // depth is not shown, so names should differ between levels.
    QStringList rowNames() const
    {
        QStringList names;
        for (const DirRow &row : view->treeList()->state().filteredRows())
            names << (row.left ? row.left->name : row.right->name);
        return names;
    }
    // Centre of one side's cell in the given row, in viewport coordinates. The two cells are
    // equally wide with the copy column between them: with cells of 400 and a copy column of 60,
    // the left point is at x = 200 and the right one at x = 400 + 60 + 200 = 660.
    QPoint cellPoint(int index, bool leftSide) const
    {
        const QRect rect = view->treeList()->rowRect(index);
        const int cell = view->treeList()->cellWidth();
        return QPoint(leftSide ? cell / 2 : cell + DirTreeList::copyColumnWidth + cell / 2,
                      rect.center().y());
    }

    // Declared first so that it exists before the members whose files live in it and is removed
    // after they are gone. The same reverse order keeps settings, tabs and state alive for as long
    // as the members declared after them.
    QTemporaryDir dir;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<TabManager> tabs;
    std::unique_ptr<AppState> state;
    std::unique_ptr<FolderCompareView> view;
};

// Fixes the meaning of the two sides: an entry found only on the left counts as removed, one found
// only on the right as added.
TEST_F(FolderCompareViewTest, ComparesTwoFoldersWithCountsRowsAndChips)
{
    makeExample();
    FolderCompareView &v = show(dir.filePath("L"), dir.filePath("R"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(v.currentBody()->objectName(), v.filterBar()->parentWidget()->objectName());
    EXPECT_TRUE(v.summaryBar()->isVisible());
    EXPECT_FALSE(v.busyLine()->isVisible());
    EXPECT_EQ(v.summaryBar()->label()->text(), QStringLiteral("DIR DIFF"));
    // The removed count is written with the minus sign U+2212 and not a hyphen. It is 1 even
    // though the left-only part consists of a folder and a file inside it.
    const QStringList counts{QStringLiteral("+1 added"), QString::fromUtf8("\u22121 removed"),
                             QStringLiteral("~1 changed"), QStringLiteral("0 unchanged")};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(v.summaryBar()->countText(i)->text(), counts[i]);

    const QList<DirRow> rows = v.treeList()->state().filteredRows();
    // Folders come before files, which is why "sub" precedes "a.txt". Its file b.txt has no row,
    // because a folder that exists on one side is not opened by the comparison.
    ASSERT_EQ(rowNames(), (QStringList{"sub", "a.txt", "c.txt"}));
    EXPECT_TRUE(rows[0].left && !rows[0].right);
    EXPECT_EQ(rows[0].status(), DiffStatus::removed);
    EXPECT_EQ(rows[1].status(), DiffStatus::modified);
    EXPECT_TRUE(!rows[2].left && rows[2].right);
    EXPECT_EQ(rows[2].status(), DiffStatus::added);

    QStringList chips;
    for (StatusFilterChip *chip : v.filterBar()->chips())
        chips << chip->text();
    EXPECT_EQ(v.filterBar()->label()->text(), QStringLiteral("FILTER"));
    EXPECT_EQ(chips, (QStringList{"Left only", "Right only", "Changed", "Same"}));
    EXPECT_EQ(v.filterBar()->expandButton()->text(), QStringLiteral("Collapse all"));

    // All four chips off: no rows, the counts stay.
    for (StatusFilterChip *chip : v.filterBar()->chips())
        QTest::mouseClick(chip, Qt::LeftButton);
    // The chips start out selected, so one click on each switches them all off. The counts
    // describe the comparison and not the visible rows, so they must not follow the filter.
    EXPECT_TRUE(v.treeList()->state().filteredRows().isEmpty());
    EXPECT_EQ(v.summaryBar()->countText(0)->text(), counts[0]);
    // Switching "Left only" back on brings back just "sub"; a.txt is changed and c.txt is
    // right-only.
    QTest::mouseClick(v.filterBar()->chips().at(0), Qt::LeftButton);
    EXPECT_EQ(rowNames(), QStringList{"sub"});
}

TEST_F(FolderCompareViewTest, TabReachesTheFilterChipsAndEnterOrSpaceFlipsThem)
{
    makeExample();
    FolderCompareView &v = show(dir.filePath("L"), dir.filePath("R"));
    ASSERT_TRUE(settled());
    v.activateWindow();
    // Key events and focus depend on an active window, so the test stops here if the platform does
    // not activate it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&v));
    StatusFilterChip *leftOnly = v.filterBar()->chips().at(0);
    bool selected = leftOnly->isSelected();
    // The callback compares with the state left by its previous run and then stores the new one,
    // so every run must see exactly one flip. The row "sub" is left-only and has to appear and
    // vanish along with the chip.
    quorvane::keyboard::expectKeyboardButton(leftOnly, "left-only chip", [&] {
        EXPECT_NE(leftOnly->isSelected(), selected);
        selected = leftOnly->isSelected();
        EXPECT_EQ(rowNames().contains(QStringLiteral("sub")), selected);
    });
}

// Nothing to compare is a valid result: the tree stays the current body with no rows and just the
// summary is hidden.
TEST_F(FolderCompareViewTest, TwoEmptyFoldersShowNoSummaryAndAnEmptyTree)
{
    FolderCompareView &v = show(folder("E1"), folder("E2"));
    ASSERT_TRUE(settled());
    EXPECT_FALSE(v.summaryBar()->isVisible());
    EXPECT_EQ(v.currentBody(), v.filterBar()->parentWidget());
    EXPECT_TRUE(v.treeList()->state().filteredRows().isEmpty());
}

// The path is put together without creating the folder. The test pins the prefix of the message
// and leaves the reason behind it open.
TEST_F(FolderCompareViewTest, MissingFolderIsAnErrorNotAnEmptyTree)
{
    FolderCompareView &v = show(folder("E1"), dir.filePath("nowhere"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(v.currentBody(), v.errorLabel());
    EXPECT_TRUE(v.errorLabel()->text().startsWith(QStringLiteral("Error loading directories: ")));
}

// Two clicks on the same cell with no pause count as a double click. The row numbers follow from
// the order sub, a.txt, c.txt: row 2 is the right-only file and row 1 the pair.
TEST_F(FolderCompareViewTest, DoubleClickOpensAPairOrSaysItIsOneSided)
{
    makeExample();
    FolderCompareView &v = show(dir.filePath("L"), dir.filePath("R"));
    ASSERT_TRUE(settled());
    QWidget *viewport = v.treeList()->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, cellPoint(2, false));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, cellPoint(2, false));
    SnackBar *notice = currentSnackBar(&v);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->text(), QStringLiteral("\"c.txt\" only exists on one side"));
    EXPECT_EQ(notice->durationMs(), 2000);

    // A pair opens in an additional tab of file type, so the folder comparison keeps its own tab
    // and the count grows by one.
    const int before = tabs->tabs().size();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, cellPoint(1, true));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, cellPoint(1, true));
    ASSERT_EQ(tabs->tabs().size(), before + 1);
    EXPECT_EQ(tabs->tabs().back().title, QStringLiteral("a.txt"));
    EXPECT_EQ(tabs->tabs().back().type, ComparisonType::file);
}

TEST_F(FolderCompareViewTest, FolderRowsExpandAndCollapseAllFlips)
{
    makeExample();
    // The two files differ two levels down, so the folder pairs above them have to be opened to
    // show the difference.
    write(QStringLiteral("L/deep/x/1.txt"), "1");
    write(QStringLiteral("R/deep/x/1.txt"), "2");
    FolderCompareView &v = show(dir.filePath("L"), dir.filePath("R"));
    ASSERT_TRUE(settled());
    // The deep comparison opened the folder pair down to the bottom.
    EXPECT_EQ(rowNames(), (QStringList{"deep", "x", "1.txt", "sub", "a.txt", "c.txt"}));
    QTest::mouseClick(v.filterBar()->expandButton(), Qt::LeftButton);
    // Collapsing hides everything below the top level, so "x" and "1.txt" go while the four top
    // entries stay.
    EXPECT_EQ(rowNames(), (QStringList{"deep", "sub", "a.txt", "c.txt"}));
    EXPECT_EQ(v.filterBar()->expandButton()->text(), QStringLiteral("Expand all"));
    QTest::mouseClick(v.filterBar()->expandButton(), Qt::LeftButton);
    ASSERT_TRUE(settled());
    EXPECT_EQ(v.filterBar()->expandButton()->text(), QStringLiteral("Collapse all"));
    // Seven rows where the first load gave six: expanding everything also opens the one-sided
    // "sub", which the comparison had left closed, so b.txt appears.
    EXPECT_EQ(rowNames(), (QStringList{"deep", "x", "1.txt", "sub", "b.txt", "a.txt", "c.txt"}));

    // A tap on the folder's toggle closes it and opens it again.
    const QPoint toggle(10, v.treeList()->rowRect(0).center().y());
    QTest::mouseClick(v.treeList()->viewport(), Qt::LeftButton, {}, toggle);
    EXPECT_EQ(rowNames().first(), QStringLiteral("deep"));
    EXPECT_EQ(rowNames().at(1), QStringLiteral("sub"));
    // Another click at the same point must toggle again and not be taken for the double click that
    // opens a pair. The wait allows the children to come back later than the click.
    QTest::mouseClick(v.treeList()->viewport(), Qt::LeftButton, {}, toggle);
    ASSERT_TRUE(waitFor([&] { return rowNames().at(1) == QStringLiteral("x"); }));
}

// A reload started while another is running replaces it. The file added on the right lets the test
// tell fresh results from the earlier ones.
TEST_F(FolderCompareViewTest, F5TwiceKeepsOnlyTheSecondLoad)
{
    makeExample();
    FolderCompareView &v = show(dir.filePath("L"), dir.filePath("R"));
    ASSERT_TRUE(settled());
    const qint64 first = v.state().generation;
    write(QStringLiteral("R/d.txt"), "d");
    QTest::keyClick(&v, Qt::Key_F5);
    QTest::keyClick(&v, Qt::Key_F5);
    // Each press starts a load of its own at once, hence a generation two higher. These checks
    // come before any wait, while the progress panel is still showing.
    EXPECT_EQ(v.state().generation, first + 2);
    EXPECT_EQ(v.currentBody(), v.progressPanel());
    EXPECT_EQ(v.progressPanel()->labelText(), QString::fromUtf8("Scanning directories…"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(rowNames(), (QStringList{"sub", "a.txt", "c.txt", "d.txt"}));
    // The right side holds a.txt, c.txt and d.txt. Had the results of both loads been kept, there
    // would be more than three entries.
    EXPECT_EQ(v.state().rightEntries.size(), 3u);
    EXPECT_EQ(v.summaryBar()->countText(0)->text(), QStringLiteral("+2 added"));
}

// Thirty folder pairs hold files of equal length but different content, so sizes cannot settle the
// comparison and the view can be closed while it is under way.
TEST_F(FolderCompareViewTest, ClosingDuringTheDeepComparisonChangesNothingLater)
{
    for (int i = 0; i < 30; ++i) {
        write(QStringLiteral("L/d%1/e/f.txt").arg(i), QByteArray(100, 'a'));
        write(QStringLiteral("R/d%1/e/f.txt").arg(i), QByteArray(100, 'b'));
    }
    FolderCompareView &v = show(dir.filePath("L"), dir.filePath("R"));
    // Waits for the scan alone; settled() would also wait for the deep comparison that this test
    // means to interrupt.
    ASSERT_TRUE(waitFor([&] { return !v.state().scanning; }));
    FolderCompareViewState *s = &v.state();
    // A QPointer turns null when its object is destroyed, which shows that the state goes away
    // with the view and is not kept alive by pending work.
    QPointer<FolderCompareViewState> alive(s);
    view.reset();
    EXPECT_FALSE(alive);
    QTest::qWait(300); // late answers find no screen
}

// Covers a tab whose type does not match its paths, in both directions: two files opened as a
// folder comparison, then two folders opened as a file comparison.
TEST_F(FolderCompareViewTest, LeftFileReopensAsFileTabAndFileTabTurnsIntoThisScreen)
{
    // The tab stack creates its pages through registered factories, so the folder screen has to be
    // registered before the first sync.
    registerFolderCompareScreen();
    const QString a = write(QStringLiteral("one/a.txt"), "a");
    const QString b = write(QStringLiteral("two/b.txt"), "b");
    TabContentStack stack(state.get(), nullptr);
    // The id is copied because the reference from openTab may not survive later changes to the tab
    // list.
    const QString id = openTab(a, b).id;
    stack.sync(tabs->tabs(), tabs->tabs().size() - 1);
    ASSERT_TRUE(qobject_cast<FolderCompareView *>(stack.pageFor(id)->screen()));
    stack.show();
    ASSERT_TRUE(waitFor([&] { return tabs->tabById(id)->type == ComparisonType::file; }));
    // The corrected tab is also retitled, with both file names joined by a double arrow.
    EXPECT_EQ(tabs->tabById(id)->title, QString::fromUtf8("a.txt \u2194 b.txt"));

    // A file tab whose left path is a folder becomes a folder comparison with a new page.
    makeExample();
    const QString fileTabId =
        openTab(dir.filePath("L"), dir.filePath("R"), ComparisonType::file).id;
    stack.sync(tabs->tabs(), tabs->tabs().size() - 1);
    // A type change needs a new page, and pages are brought up to date by sync(), so it is now
    // called on each state change. The stack is the connection's context, so the connection ends
    // with the stack, before the fixture disposes of the state.
    QObject::connect(state.get(), &AppState::changed, &stack,
                     [&] { stack.sync(tabs->tabs(), tabs->tabs().size() - 1); });
    ASSERT_TRUE(waitFor([&] {
        // The page is looked up afresh on each check, since the page for this id is replaced when
        // the type changes.
        return qobject_cast<FolderCompareView *>(stack.pageFor(fileTabId)->screen()) != nullptr;
    }));
    EXPECT_EQ(tabs->tabById(fileTabId)->type, ComparisonType::directory);
}

TEST_F(FolderCompareViewTest, SwapDropsAndTwoPaths)
{
    makeExample();
    const QString other = folder("O");
    const QString file = write(QStringLiteral("loose.txt"), "z");
    FolderCompareView &v = show(dir.filePath("L"), dir.filePath("R"));
    ASSERT_TRUE(settled());
    const QString id = v.tabId();
    // Swapping changes the stored paths of the same tab and reloads it. The names keep their order
    // because sorting does not depend on the side; what moves is the status, so "sub" now counts
    // as added.
    QTest::mouseClick(v.swapButton(), Qt::LeftButton);
    EXPECT_EQ(tabs->tabById(id)->leftPath, dir.filePath("R"));
    EXPECT_EQ(tabs->tabById(id)->rightPath, dir.filePath("L"));
    ASSERT_TRUE(settled());
    EXPECT_EQ(rowNames(), (QStringList{"sub", "a.txt", "c.txt"}));
    EXPECT_EQ(v.state().counts.added, 1); // sub, now on the right

    // The flag names the side that receives the drop: true replaces the left path, false the
    // right. The folder dropped here is empty, so the left entries drop to zero after the reload.
    v.dropTarget()->onDropOne(other, true);
    EXPECT_EQ(tabs->tabById(id)->leftPath, other);
    ASSERT_TRUE(settled());
    EXPECT_EQ(v.state().leftEntries.size(), 0u);
    // A single file is not accepted by a folder comparison, so the right path stays as the swap
    // left it.
    v.dropTarget()->onDropOne(file, false);
    EXPECT_EQ(tabs->tabById(id)->rightPath, dir.filePath("L"));

    const int before = tabs->tabs().size();
    // Two folders dropped together open a tab of their own and leave the current comparison alone.
    v.dropTarget()->onDropTwo(dir.filePath("L"), dir.filePath("R"), true);
    ASSERT_EQ(tabs->tabs().size(), before + 1);
    EXPECT_EQ(tabs->tabs().back().leftPath, dir.filePath("L"));
    EXPECT_EQ(tabs->tabs().back().type, ComparisonType::directory);
}

// A file that cannot be opened gives a marker text, so a missing file cannot pass for an empty one
// when contents are compared.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The operations on disk; the dialogs answer as each case says and record what they asked.
class FileOperationsTest : public FolderCompareViewTest
{
public:
    FileOperationsTest()
    {
        // The dialog hook is static and so shared by every view. The lambda captures this fixture,
        // which is why the destructor has to take it out again.
        DirFileOperations::setConfirmDialog(
            [this](QWidget *, const QString &title, const QString &message, const QString &, bool) {
                asked << title + QStringLiteral(": ") + message;
                return answer;
            });
    }
    // Passing null brings the real dialog back. This runs before the base fixture closes the view,
    // and it keeps the hook from pointing at a destroyed fixture.
    ~FileOperationsTest() override { DirFileOperations::setConfirmDialog(nullptr); }

    // Gives -1 when no visible row has the name, which the waits use to detect that a row has come
    // or gone.
    int rowIndex(const QString &name) const { return rowNames().indexOf(name); }
    // Needs a visible row of that name, because at() does not accept the index -1.
    DirRow row(const QString &name) const
    {
        return view->treeList()->state().filteredRows().at(rowIndex(name));
    }
    // Builds the row's context menu without popping it up and triggers the first action whose text
    // starts with the prefix; if none matches, nothing happens. When the real dialog is in use,
    // whatever answers it must be scheduled before this call, since the call may not return until
    // the dialog closes.
    void menuAction(const QString &name, bool leftSide, const QString &prefix)
    {
        QMenu *menu = view->treeList()->buildContextMenu(row(name), leftSide, view.get());
        for (QAction *action : menu->actions()) {
            if (action->text().startsWith(prefix)) {
                action->trigger();
                break;
            }
        }
        delete menu;
        QApplication::processEvents();
    }
    // An arrow pointing left copies the right entry to the left side, one pointing right copies
    // the other way. The row must be visible, as the rectangle is taken from its index.
    void clickArrow(const QString &name, bool pointsLeft)
    {
        const QRect rect = view->treeList()->copyArrowRect(rowIndex(name), pointsLeft);
        QTest::mouseClick(view->treeList()->viewport(), Qt::LeftButton, {}, rect.center());
    }
    // All conditions have to hold in the same check. An operation is followed by a refresh that
    // raises the scan flags again, so waiting for one after the other could stop in between.
    bool idle()
    {
        return waitFor([this] {
            return view->fileOperations()->running() == 0 && !view->state().scanning &&
                   !view->state().busy && view->treeList()->isIdle();
        });
    }

    QStringList asked;
    bool answer = true;
};

// Each case starts from a freshly written example tree. Its setup runs before the view is opened
// so that the scan sees the files, its action runs once the view is idle, and then the dialogs
// asked and the file contents are compared.
TEST_F(FileOperationsTest, CopiesTable)
{
    struct Case
    {
        const char *name;
        std::function<void(FileOperationsTest &)> setUp;
        std::function<void(FileOperationsTest &)> act;
        QStringList asked;
        QList<std::pair<QString, QByteArray>> files; // relative path, content
    };
    // Every confirmation names what it overwrites and on which side.
    const QString one = QStringLiteral("Confirm Overwrite: \"a.txt\" already exists on the right "
                                       "side and will be overwritten.");
    const QList<Case> cases = {
        {"one-sided file by the arrow, no dialog",
         nullptr,
         [](FileOperationsTest &t) { t.clickArrow(QStringLiteral("c.txt"), true); },
         {},
         {{"L/c.txt", "c"}}},
        {"changed file from the menu asks once",
         nullptr,
         [](FileOperationsTest &t) {
             // Copying from the left cell overwrites the right file, so R/a.txt goes from "y" to
             // "x" after one confirmation.
             t.menuAction(QStringLiteral("a.txt"), true, QStringLiteral("Copy"));
         },
         {one},
         {{"R/a.txt", "x"}}},
        {"two selected changed files ask in the plural",
         [](FileOperationsTest &t) {
             t.write(QStringLiteral("L/b.txt"), "1");
             t.write(QStringLiteral("R/b.txt"), "2");
         },
         [](FileOperationsTest &t) {
             QWidget *viewport = t.view->treeList()->viewport();
             // The list's clock is set by hand: 0 for the first click and 5000 for the second, so
             // the two cannot be taken for a double click.
             t.view->treeList()->setClock([] { return qint64(0); });
             QTest::mouseClick(viewport, Qt::LeftButton, {},
                               t.cellPoint(t.rowIndex("a.txt"), true));
             t.view->treeList()->setClock([] { return qint64(5000); });
             QTest::mouseClick(viewport, Qt::LeftButton, Qt::ControlModifier,
                               t.cellPoint(t.rowIndex("b.txt"), true));
             // The menu is opened on one of the two selected rows, and the copy takes in both.
             // That gives one question for two targets instead of two questions.
             t.menuAction(QStringLiteral("b.txt"), true, QStringLiteral("Copy"));
         },
         {QStringLiteral("Confirm Overwrite: 2 targets already exist on the right side and will "
                         "be overwritten.\n\na.txt\nb.txt")},
         {{"R/a.txt", "x"}, {"R/b.txt", "1"}}},
        {"a left-only file two deep lands in folders made for it",
         [](FileOperationsTest &t) { t.write(QStringLiteral("L/p/q/f.txt"), "f"); },
         [](FileOperationsTest &t) {
             // One-sided folders start closed, so each level is opened by hand, and the next
             // toggle has to wait until its row exists. An ASSERT inside the lambda leaves just
             // the lambda, not the test.
             t.view->state().toggleRow(t.row("p"));
             ASSERT_TRUE(waitFor([&] { return t.rowIndex("q") >= 0; }));
             t.view->state().toggleRow(t.row("q"));
             ASSERT_TRUE(waitFor([&] { return t.rowIndex("f.txt") >= 0; }));
             t.clickArrow(QStringLiteral("f.txt"), false);
         },
         {},
         {{"R/p/q/f.txt", "f"}}},
        {"a never-opened one-sided folder with an empty subfolder",
         [](FileOperationsTest &t) { t.folder(QStringLiteral("L/sub/empty/deeper")); },
         [](FileOperationsTest &t) { t.clickArrow(QStringLiteral("sub"), false); },
         {},
         {{"R/sub/b.txt", "b"}}},
        {"a folder pair copies only its differing files",
         [](FileOperationsTest &t) {
             // Three kinds of file in one pair: an equal one that must not be rewritten, a changed
             // one that needs a confirmation, and a right-only one that a copy from the left must
             // leave in place.
             t.write(QStringLiteral("L/pair/same.txt"), "s");
             t.write(QStringLiteral("L/pair/diff.txt"), "1");
             t.write(QStringLiteral("R/pair/same.txt"), "s");
             t.write(QStringLiteral("R/pair/diff.txt"), "2");
             t.write(QStringLiteral("R/pair/extra.txt"), "e");
         },
         [](FileOperationsTest &t) { t.clickArrow(QStringLiteral("pair"), false); },
         {QStringLiteral("Confirm Overwrite: \"pair/diff.txt\" already exists on the right side "
                         "and will be overwritten.")},
         {{"R/pair/diff.txt", "1"}, {"R/pair/same.txt", "s"}, {"R/pair/extra.txt", "e"}}},
        {"declining the overwrite changes nothing",
         nullptr,
         [](FileOperationsTest &t) {
             // Set inside the action because the loop resets the answer to true before each case.
             t.answer = false;
             t.menuAction(QStringLiteral("a.txt"), true, QStringLiteral("Copy"));
         },
         {one},
         {{"R/a.txt", "y"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Closes the previous view before the folders it displays are deleted.
        view.reset();
        QDir(dir.filePath("L")).removeRecursively();
        QDir(dir.filePath("R")).removeRecursively();
        makeExample();
        if (c.setUp)
            c.setUp(*this);
        asked.clear();
        answer = true;
        show(dir.filePath("L"), dir.filePath("R"));
        ASSERT_TRUE(idle());
        // In cases without this file the time is invalid both before and after, so the later
        // comparison still holds.
        const QDateTime sameTime = QFileInfo(dir.filePath("R/pair/same.txt")).lastModified();
        // A short pause gives any rewrite of same.txt a later modification time, so an unnecessary
        // copy shows even though the content would be equal.
        QTest::qWait(20);
        c.act(*this);
        ASSERT_TRUE(idle());
        EXPECT_EQ(asked, c.asked);
        for (const auto &[path, content] : c.files)
            EXPECT_EQ(readAll(dir.filePath(path)), content) << path.toStdString();
        EXPECT_EQ(QFileInfo(dir.filePath("R/pair/same.txt")).lastModified(), sameTime);
        if (QByteArray(c.name).contains("empty subfolder")) {
            EXPECT_TRUE(QFileInfo(dir.filePath("R/sub/empty/deeper")).isDir());
        }
        EXPECT_FALSE(view->state().busyText);
    }
}

TEST(CopyBusyTextTest, TheEndOfACopyEndsTheBusyTextWhateverCameFirst)
{
    // The ticker's slot and the end of the copy are both queued in the event loop; each
    // order, and a worker's report that comes after the end, must leave nothing busy.
    const struct
    {
        const char *name;
        // A small script: "reach a" reports the path "a", "tick" stands for the timer and "end"
        // for the end of the copy.
        QStringList steps;
        // Every text handed to the callback, in order, with nullopt meaning the busy text was
        // cleared. In the second case "a" was reported but not yet shown when the end came, so the
        // clearing is the sole entry.
        QList<std::optional<QString>> shown;
    } cases[] = {
        {"tick, then the end", {"reach a", "tick", "end"}, {QStringLiteral("a"), std::nullopt}},
        {"the end, then a due tick", {"reach a", "end", "tick"}, {std::nullopt}},
        {"a late report after the end", {"end", "reach a", "tick"}, {std::nullopt}},
        {"only the latest path shows",
         {"reach a", "reach b", "tick", "tick", "end"},
         {QStringLiteral("b"), std::nullopt}},
    };
    for (const auto &c : cases) {
        QList<std::optional<QString>> shown;
        CopyBusyText busy([&](const std::optional<QString> &text) { shown << text; });
        for (const QString &step : c.steps) {
            if (step == "tick")
                busy.tick();
            else if (step == "end")
                busy.finish();
            else
                busy.reached(step.mid(6));
        }
        EXPECT_EQ(shown, c.shown) << c.name;
    }
}

// The many equal folders keep the deep comparison busy, so the copy starts while the tree does not
// yet know what differs inside the pair.
TEST_F(FileOperationsTest, CopyOfAFolderStillPendingCopiesWhatItHolds)
{
    for (int i = 0; i < 40; ++i) {
        write(QStringLiteral("L/pair/d%1/same.txt").arg(i), "s");
        write(QStringLiteral("R/pair/d%1/same.txt").arg(i), "s");
    }
    // The differences lie in the last of the forty folders. One file is new on the left; the other
    // has four bytes on both sides, so its length does not reveal the change.
    write(QStringLiteral("L/pair/d39/late.txt"), "new");
    write(QStringLiteral("L/pair/d39/len.txt"), "aaaa");
    write(QStringLiteral("R/pair/d39/len.txt"), "bbbb");
    show(dir.filePath("L"), dir.filePath("R"));
    ASSERT_TRUE(waitFor([&] { return !view->state().scanning; }));
    // At once, before the deep comparison has reached the bottom.
    view->fileOperations()->copyToOtherSide(row("pair"), true);
    ASSERT_TRUE(idle());
    EXPECT_EQ(readAll(dir.filePath("R/pair/d39/late.txt")), "new");
    EXPECT_EQ(readAll(dir.filePath("R/pair/d39/len.txt")), "aaaa");
}

TEST_F(FileOperationsTest, DeleteConfirmsAndRemovesFromDiskAndTree)
{
    makeExample();
    DirFileOperations::setConfirmDialog(nullptr); // the real dialog
    show(dir.filePath("L"), dir.filePath("R"));
    ASSERT_TRUE(idle());
    QString title;
    QString message;
    // Scheduled before the delete is triggered, because the modal dialog holds up the code that
    // follows. The texts are read before the click, which closes the dialog.
    QTimer::singleShot(50, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        ASSERT_TRUE(dialog);
        title = dialog->windowTitle();
        for (QLabel *label : dialog->findChildren<QLabel *>())
            message += label->text() + QLatin1Char('|');
        QTest::mouseClick(dialog->findChild<QWidget *>(QStringLiteral("dialogConfirm")),
                          Qt::LeftButton);
    });
    menuAction(QStringLiteral("c.txt"), false, QStringLiteral("Delete"));
    ASSERT_TRUE(idle());
    EXPECT_EQ(title, QStringLiteral("Confirm Delete"));
    // The label texts are joined with a bar after each one, so the expected string checks both
    // their wording and their order.
    EXPECT_EQ(message, QStringLiteral("Confirm Delete|Permanently delete \"c.txt\" on the right "
                                      "side? This cannot be undone.|"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("R/c.txt")));
    // The file is gone from disk first; the row disappears once the tree has been refreshed.
    ASSERT_TRUE(waitFor([&] { return rowIndex("c.txt") < 0; }));

    // Cancel keeps the file.
    QTimer::singleShot(50, [&] {
        QTest::mouseClick(
            QApplication::activeModalWidget()->findChild<QWidget *>(QStringLiteral("dialogCancel")),
            Qt::LeftButton);
    });
    menuAction(QStringLiteral("a.txt"), true, QStringLiteral("Delete"));
    ASSERT_TRUE(idle());
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("L/a.txt")));
}

TEST_F(FileOperationsTest, TheDeleteConfirmationsDefaultIsCancelAndTabThenEnterDeletes)
{
    makeExample();
    DirFileOperations::setConfirmDialog(nullptr); // the real dialog
    show(dir.filePath("L"), dir.filePath("R"));
    ASSERT_TRUE(idle());
    const struct
    {
        const char *name;
        QList<Qt::Key> keys;
        bool deletes;
    } cases[] = {
        {"Enter presses the default, Cancel", {Qt::Key_Return}, false},
        {"Space presses the focused Cancel", {Qt::Key_Space}, false},
        {"Tab to Delete, then Enter", {Qt::Key_Tab, Qt::Key_Return}, true},
    };
    for (const auto &c : cases) {
        QString focused;
        bool ring = false;
        // Acts once the dialog is up and active, from inside its own event loop.
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget *dialog = QApplication::activeModalWidget();
            if (!dialog || QApplication::activeWindow() != dialog)
                return;
            // Stopped before any key is sent, so that a further timeout cannot act on the dialog a
            // second time.
            poll.stop();
            auto *focus = qobject_cast<HoverButton *>(dialog->focusWidget());
            if (!focus) {
                ADD_FAILURE() << c.name << ": no button has the focus";
                // Without this the modal dialog would stay open and the test would hang instead of
                // reporting the failure.
                dialog->close();
                return;
            }
            focused = focus->objectName();
            ring = focus->showsFocusRing();
            // The focus widget is fetched again for each key: after Tab it is the Delete button,
            // and Enter has to go there and not to the button focused before.
            for (Qt::Key key : c.keys)
                QTest::keyClick(dialog->focusWidget(), key);
        });
        poll.start();
        menuAction(QStringLiteral("c.txt"), false, QStringLiteral("Delete"));
        ASSERT_TRUE(idle()) << c.name;
        EXPECT_EQ(focused, QStringLiteral("dialogCancel")) << c.name;
        EXPECT_TRUE(ring) << c.name;
        EXPECT_EQ(QFileInfo::exists(dir.filePath("R/c.txt")), !c.deletes) << c.name;
    }
}

TEST_F(FileOperationsTest, DeleteRemovesLinksAsLinksAndEachSideAsItsKind)
{
    makeExample();
    write(QStringLiteral("outside/keep.txt"), "k");
    // The link leads to a folder outside both compared trees. Deleting it has to remove the link
    // itself, without following it to keep.txt.
    ASSERT_TRUE(QFile::link(dir.filePath("outside"), dir.filePath("L/link")));
    write(QStringLiteral("L/mixed/inner.txt"), "i");
    // The same name is a folder on the left and a file on the right, so each side has to be
    // deleted according to its own kind.
    write(QStringLiteral("R/mixed"), "a file");
    show(dir.filePath("L"), dir.filePath("R"));
    ASSERT_TRUE(idle());
    menuAction(QStringLiteral("link"), true, QStringLiteral("Delete"));
    ASSERT_TRUE(idle());
    // Asks about the link itself, because QFileInfo::exists() on a link reports on the target,
    // which is meant to survive.
    EXPECT_FALSE(QFileInfo(dir.filePath("L/link")).isSymLink());
    EXPECT_EQ(readAll(dir.filePath("outside/keep.txt")), "k");

    menuAction(QStringLiteral("mixed"), false, QStringLiteral("Delete"));
    ASSERT_TRUE(idle());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("R/mixed")));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("L/mixed/inner.txt")));
    menuAction(QStringLiteral("mixed"), true, QStringLiteral("Delete"));
    ASSERT_TRUE(idle());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("L/mixed")));
    // Three deletions, three confirmations: a row with entries on both sides asks for each side
    // separately.
    EXPECT_EQ(asked.size(), 3);
}

TEST_F(FileOperationsTest, RenameByKeyAndSlowClick)
{
    write(QStringLiteral("L/notes.txt"), "n");
    write(QStringLiteral("R/other.txt"), "o");
    show(dir.filePath("L"), dir.filePath("R"));
    ASSERT_TRUE(idle());
    DirTreeList *list = view->treeList();
    qint64 now = 10'000;
    // The list reads the local variable through a reference, so advancing it later moves the
    // list's idea of time without any real waiting.
    list->setClock([&] { return now; });
    // The click selects the row and the side that F2 then acts on.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cellPoint(rowIndex("notes.txt"), true));
    QTest::keyClick(list, Qt::Key_F2);
    QLineEdit *field = list->renameField();
    ASSERT_TRUE(field && field->isVisible());
    // The base name alone is preselected, so typing replaces "notes" and keeps ".txt".
    EXPECT_EQ(field->selectedText(), QStringLiteral("notes"));
    // Escape cancels.
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(field->isVisible());
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("L/notes.txt")));

    // Spaces around the same name change nothing; a change of case renames.
    QTest::keyClick(list, Qt::Key_F2);
    field->setText(QStringLiteral("  notes.txt "));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(idle());
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("L/notes.txt")));
    QTest::keyClick(list, Qt::Key_F2);
    field->setText(QStringLiteral("Notes.txt"));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(idle());
    // Reads the name from the directory listing, because on a file system that ignores case an
    // existence check would accept the old spelling as well.
    EXPECT_EQ(QDir(dir.filePath("L")).entryList(QDir::Files), QStringList{"Notes.txt"});

    // A second click on the selected name a little later edits it; focus loss commits.
    ASSERT_TRUE(waitFor([&] { return rowIndex("Notes.txt") >= 0; }));
    const QPoint cell = cellPoint(rowIndex("Notes.txt"), true);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell);
    // The clock moves from 10,000 to 10,600 between the clicks. With that gap the second one
    // starts an edit, where two immediate clicks would count as a double click.
    now += 600;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell);
    ASSERT_TRUE(field->isVisible());
    field->setText(QStringLiteral("memo.txt"));
    // Moves the focus to another field, so the edit is committed without Return.
    view->leftBar()->pathField()->setFocus();
    field->clearFocus();
    ASSERT_TRUE(idle());
    EXPECT_EQ(readAll(dir.filePath("L/memo.txt")), "n");

    // A name with a separator is refused with the notice.
    view->fileOperations()->commitRename(row("memo.txt"), true, QStringLiteral("../x.txt"));
    ASSERT_TRUE(currentSnackBar(view.get()));
    EXPECT_TRUE(currentSnackBar(view.get())->text().startsWith(QStringLiteral("Rename failed: ")));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("L/memo.txt")));
    // Had the path been accepted, the file would have ended up one level above L, which is the
    // place checked here.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("x.txt")));
}

// The cases share one view and build on each other, so their order matters: the first takes away
// c.txt, the second b.txt, and the last leaves "sub" and "a.txt" as the final rows.
TEST_F(FileOperationsTest, FailureNoticesAndTheRefreshAfterThem)
{
    makeExample();
    write(QStringLiteral("L/b.txt"), "b");
    show(dir.filePath("L"), dir.filePath("R"));
    ASSERT_TRUE(idle());
    struct Case
    {
        const char *name;
        std::function<void()> act;
        QString notice;
    };
    const QList<Case> cases = {
        {"delete of a file gone meanwhile",
         [&] {
             // The file is removed directly on disk, so the tree still has its row and the
             // operation finds out when it runs.
             QFile::remove(dir.filePath("R/c.txt"));
             menuAction(QStringLiteral("c.txt"), false, QStringLiteral("Delete"));
         },
         QStringLiteral("Delete failed: ")},
        {"copy of a file gone meanwhile",
         [&] {
             QFile::remove(dir.filePath("L/b.txt"));
             clickArrow(QStringLiteral("b.txt"), false);
         },
         QStringLiteral("Copy failed: ")},
        {"rename onto another entry",
         [&] { view->fileOperations()->commitRename(row("sub"), true, QStringLiteral("a.txt")); },
         QStringLiteral("Rename failed: ")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 before = view->state().generation;
        c.act();
        ASSERT_TRUE(waitFor([&] { return currentSnackBar(view.get()) != nullptr; }));
        EXPECT_TRUE(currentSnackBar(view.get())->text().startsWith(c.notice));
        EXPECT_EQ(currentSnackBar(view.get())->durationMs(), 3000);
        ASSERT_TRUE(idle());
        EXPECT_GT(view->state().generation, before); // refreshed
        // Removes the notice so that the next case's wait is not satisfied by this one.
        delete currentSnackBar(view.get());
    }
    EXPECT_EQ(rowNames(), (QStringList{"sub", "a.txt"}));
    EXPECT_EQ(readAll(dir.filePath("L/a.txt")), "x");
}

class RemoteFolderTest : public FolderCompareViewTest
{
public:
    // The full addresses name the sources for the manager, while the listers work with plain paths
    // below them, such as "/left".
    const QString left = QStringLiteral("scp://u@h/left");
    const QString right = QStringLiteral("s3://bucket/right");

    // Sets up one folder pair, one file of 5 bytes on both sides and one of 5 against 6. The
    // folder holds a file on the left and an empty but valid listing on the right. A second call
    // replaces both listers, and with them the record of what was listed.
    void addListers()
    {
        QHash<QString, RemoteDirEntryList> l;
        l.insert(QStringLiteral("/left"),
                 {remoteEntry("/left", "dir", true), remoteEntry("/left", "same.txt", false, 5),
                  remoteEntry("/left", "size.txt", false, 5)});
        l.insert(QStringLiteral("/left/dir"), {remoteEntry("/left/dir", "in.txt", false, 1)});
        QHash<QString, RemoteDirEntryList> r;
        r.insert(QStringLiteral("/right"),
                 {remoteEntry("/right", "dir", true), remoteEntry("/right", "same.txt", false, 5),
                  remoteEntry("/right", "size.txt", false, 6)});
        r.insert(QStringLiteral("/right/dir"), {});
        leftLister = std::make_shared<FakeLister>(QStringLiteral("/left"), l);
        rightLister = std::make_shared<FakeLister>(QStringLiteral("/right"), r);
        remote.listers.insert(left, leftLister);
        remote.listers.insert(right, rightLister);
    }
    FakeRemoteManager remote;
    std::shared_ptr<FakeLister> leftLister;
    std::shared_ptr<FakeLister> rightLister;
};

TEST_F(RemoteFolderTest, ListsBothSidesBySizeAndExpandsThroughTheListers)
{
    addListers();
    FolderCompareView &v = show(left, right, &remote);
    ASSERT_TRUE(settled());
    // The left source is opened before the right one, and each of them once.
    EXPECT_EQ(remote.asked, (QStringList{left, right}));
    EXPECT_EQ(v.currentBody(), v.filterBar()->parentWidget());
    EXPECT_EQ(rowNames(), (QStringList{"dir", "same.txt", "size.txt"}));
    const QList<DirRow> rows = v.treeList()->state().filteredRows();
    // Only names and sizes are available here, so 5 against 5 counts as the same and 5 against 6
    // as changed.
    EXPECT_EQ(rows[1].status(), DiffStatus::same);
    EXPECT_EQ(rows[2].status(), DiffStatus::modified);
    // The folder pair starts closed and nothing has been listed below the top level, unlike the
    // local case, where the comparison opens pairs that differ.
    EXPECT_EQ(v.filterBar()->expandButton()->text(), QStringLiteral("Expand all"));

    v.state().toggleRow(rows[0]);
    ASSERT_TRUE(waitFor([&] { return rowNames().size() == 4; }));
    EXPECT_EQ(rowNames().at(1), QStringLiteral("in.txt"));
    // The right folder is empty, so the file inside the left one is left-only and counts as
    // removed.
    EXPECT_EQ(v.treeList()->state().filteredRows().at(1).status(), DiffStatus::removed);
    EXPECT_EQ(rightLister->listed, (QStringList{"/right", "/right/dir"}));

    // Expand-all goes down through the listers, never the local disk.
    v.state().toggleRow(v.treeList()->state().filteredRows().at(0));
    // Checked without waiting, because closing a folder needs no listing.
    ASSERT_EQ(rowNames().size(), 3);
    QTest::mouseClick(v.filterBar()->expandButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return rowNames().size() == 4; }));
    EXPECT_EQ(v.filterBar()->expandButton()->text(), QStringLiteral("Collapse all"));

    // Remote entries are never local files: no copy, delete or rename.
    EXPECT_FALSE(v.treeList()->copyArrowEnabled(rows[2], true));
    QMenu *menu = v.treeList()->buildContextMenu(rows[2], true, &v);
    for (QAction *action : menu->actions())
        EXPECT_FALSE(action->text().startsWith(QStringLiteral("Copy")) ||
                     action->text().startsWith(QStringLiteral("Delete")) ||
                     action->text().startsWith(QStringLiteral("Rename")));
    delete menu;
}

TEST_F(RemoteFolderTest, FailedRowExpansionShowsANoticeAndKeepsTheTree)
{
    addListers();
    FolderCompareView &v = show(left, right, &remote);
    ASSERT_TRUE(settled());
    DirRow row = v.treeList()->state().filteredRows().at(0);
    // Redirects the right half of the row to a path the fake lister does not know, so that listing
    // fails while the left one can succeed.
    row.right->path = QStringLiteral("/right/gone");
    v.state().toggleRow(row);
    ASSERT_TRUE(waitFor([&] { return currentSnackBar(&v) != nullptr; }));
    EXPECT_EQ(currentSnackBar(&v)->text(),
              QStringLiteral("Error loading directories: no such folder: /right/gone"));
    EXPECT_EQ(currentSnackBar(&v)->durationMs(), 3000);
    // A failure below the top level is reported in a notice and the rows already loaded stay,
    // whereas a failed first load replaces the tree with the error text.
    EXPECT_EQ(rowNames(), (QStringList{"dir", "same.txt", "size.txt"}));
    // The failure must also clear the pending mark on the entry, not just leave the row closed.
    EXPECT_FALSE(row.left->pendingDeepCompare);
}

// Tells two outcomes apart: dismissing the prompt is the user's choice and shows no error, while
// pairing a remote folder with a local one is reported.
TEST_F(RemoteFolderTest, CancelledPromptEndsQuietlyAndALocalSideIsAnError)
{
    addListers();
    remote.cancelPrompt = true;
    // With the table empty the manager answers with a null lister and the cancel flag set.
    remote.listers.clear();
    FolderCompareView &v = show(left, right, &remote);
    ASSERT_TRUE(settled());
    EXPECT_EQ(v.currentBody(), v.filterBar()->parentWidget());
    EXPECT_FALSE(v.state().errorText);

    remote.cancelPrompt = false;
    addListers();
    // Closes the first view before the next one opens with the same manager, whose flag and
    // listers have just been changed.
    view.reset();
    // The local folder exists and is readable, so the error comes from mixing the two kinds of
    // source and not from a missing path.
    FolderCompareView &mixed = show(left, folder("local"), &remote);
    ASSERT_TRUE(settled());
    EXPECT_EQ(mixed.currentBody(), mixed.errorLabel());
    EXPECT_EQ(mixed.errorLabel()->text(),
              QStringLiteral("Error loading directories: both sides must be listable remote "
                             "folders (SSH, S3 or FTP)"));
}

} // namespace
} // namespace quorvane
