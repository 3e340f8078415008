/*
 * Clicks through the git view as a user would and compares its rows, hints, diff pane and the tabs
 * it opens. A click on a commit row fills the file list, a click on a file row fills the diff, and
 * a double click or the resolve button opens a new tab through the shared AppState. The work
 * behind a click ends later, so a wait for the view's state or for a widget comes before the
 * checks on its result. Layout and splitter limits are tested on the same view.
 */
#include "app/core/app_state.h"
#include "app/core/tab_manager.h"
#include "app/ui/app_palette.h"
#include "app/ui/progress_panel.h"
#include "git_test_repo.h"
#include "tests/app/core/state/state_test_support.h"
#include "views/folder/git/git_view.h"
#include "views/folder/git/git_view_rows.h"
#include "views/text/diff_view.h"
#include "views/text/diff_view_model.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

using namespace quorvane;
using namespace quorvane::testing;

namespace {

// Handles events until the condition holds and gives false after 30 seconds.
bool settle(const std::function<bool()> &done)
{
    return QTest::qWaitFor(done, 30000);
}

// Takes direct children only, so widgets nested inside a row are not counted. The tests pick rows
// by index and rely on the children standing in the order shown.
template <typename Row> QList<Row *> rowsIn(QWidget *list)
{
    return list->findChildren<Row *>(QString(), Qt::FindDirectChildrenOnly);
}

class GitViewTest : public ::testing::Test
{
protected:
    GitViewTest()
    {
        repo.write("src/a.txt", "one\n");
        repo.commitAll("first");
        repo.write("src/a.txt", "one\ntwo\n");
        repo.commitAll("second");
        // Left uncommitted, so the working tree differs from the last commit by one line.
        repo.write("src/a.txt", "one\ntwo\nthree\n");
        state.load();
    }
    // The tabs are disposed of here because the destructor body runs before any member is
    // destroyed.
    ~GitViewTest() override { tabs.dispose(); }

    // A git tab on the folder, shown and loaded.
    std::unique_ptr<GitView> open(const QString &folder)
    {
        // The repository opens as a new tab at the end, which is why the view is built for the
        // last one.
        state.openGitRepository(folder);
        auto view = std::make_unique<GitView>(tabs.tabs().last(), &state, nullptr);
        view->resize(1000, 700);
        view->show();
        // The load starts after the first frame.
        EXPECT_TRUE(settle([&] {
            // "Not loading" is also true before the load has begun. The wait therefore asks for an
            // outcome as well, either a top folder or an error message.
            const GitViewState &s = view->state();
            return !s.loading() && (!s.topFolder().isEmpty() || s.errorMessage());
        }));
        return view;
    }

    GitTestRepo repo;
    // The members depend on this order: the settings come first, then the tab manager that uses
    // them, then the state that uses both. They are destroyed the other way round.
    TempStore store;
    TabManager tabs{store.settings.get()};
    AppState state{&tabs, store.settings.get(), {}};
};

} // namespace

TEST_F(GitViewTest, PanesRowsAndTheWorkingTreeDiff)
{
    const auto view = open(repo.path());
    ASSERT_EQ(view->headers().size(), 3);
    QStringList titles;
    // Upper case on both sides, so the check does not depend on how the title is cased.
    for (GitPaneHeader *header : view->headers())
        titles << header->title().toUpper();
    EXPECT_EQ(titles, (QStringList{"BRANCHES", "COMMITS", "CHANGED FILES"}));

    const QList<GitBranchRow *> branches = rowsIn<GitBranchRow>(view->branchList());
    ASSERT_EQ(branches.size(), 1);
    EXPECT_EQ(branches[0]->branch().name, "main");
    EXPECT_TRUE(branches[0]->branch().isCurrent); // the row with the "HEAD" chip
    EXPECT_TRUE(branches[0]->isSelected());

    const QList<GitCommitRow *> commits = rowsIn<GitCommitRow>(view->commitList());
    // Two commits and the row for the working tree above them.
    ASSERT_EQ(commits.size(), 3);
    EXPECT_FALSE(commits[0]->commit()); // "Working tree" first
    EXPECT_EQ(commits[1]->commit()->subject, "second");
    EXPECT_TRUE(view->filesHint()->isVisible());
    EXPECT_EQ(view->filesHint()->text(), "Select a commit to see changed files");
    EXPECT_EQ(view->diffHint()->text(), "Select a file to see its diff");

    QTest::mouseClick(commits[0], Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return !view->state().filesLoading(); }));
    EXPECT_FALSE(view->infoPanel()); // no details for the working tree
    const QList<GitFileRow *> files = rowsIn<GitFileRow>(view->fileList());
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files[0]->nameText(), "a.txt");
    EXPECT_EQ(files[0]->folderText(), "src");
    QTest::mouseClick(files[0], Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return view->diffView() != nullptr; }));
    EXPECT_EQ(view->diffView()->params().navigationKey, "git_diff___working_tree___src/a.txt");
    EXPECT_FALSE(view->diffView()->params().leftEditable);
    // Three lines of text and the empty one after the final line break.
    EXPECT_EQ(view->diffView()->model().rows().size(), 4);

    // A double click opens both versions in a file tab.
    QTest::mouseDClick(files[0], Qt::LeftButton);
    // The texts are written to files before the tab opens, so its arrival has to be waited for.
    ASSERT_TRUE(settle([&] { return tabs.tabs().size() == 2; }));
    const ComparisonTab &tab = tabs.tabs().last();
    EXPECT_EQ(tab.title, QString::fromUtf8("a@HEAD.txt ↔ a@working-tree.txt"));
    EXPECT_TRUE(QFileInfo(tab.leftPath).dir().dirName().startsWith("quorvane_git_"));

    // A commit shows its details and "No changes" for the root.
    QTest::mouseClick(commits[2], Qt::LeftButton);
    // The row pointer was taken before the earlier clicks and is used again here, so selecting a
    // revision must not rebuild the commit list.
    ASSERT_TRUE(settle([&] { return !view->state().filesLoading(); }));
    ASSERT_TRUE(view->infoPanel());
    EXPECT_EQ(view->infoPanel()->itemTexts().first(), "Author: Ada Tester <ada@example.org>");
    EXPECT_EQ(view->filesHint()->text(), "No changes");
    EXPECT_TRUE(view->filesHint()->isVisible());
    // The diff of the file shown before has to go, as it belongs to the other revision.
    EXPECT_FALSE(view->diffView());
}

TEST_F(GitViewTest, TheDiffTakesTheWholeWidthRightOfTheColumnAtEverySize)
{
    // Resized while loading (the panes page is not the current one then) and after.
    state.openGitRepository(repo.path());
    // Built by hand, because the open helper returns only when the load is over and the first
    // resize has to come before that.
    auto view = std::make_unique<GitView>(tabs.tabs().last(), &state, nullptr);
    view->resize(1000, 700);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    view->resize(1600, 1000);
    ASSERT_TRUE(settle([&] { return !view->state().loading(); }));
    // Goes straight to the state, since only the sizes matter in this test and not the clicks.
    view->state().selectRevision(gitWorkingTreeRevision);
    ASSERT_TRUE(settle([&] { return !view->state().filesLoading(); }));
    view->state().showFileDiff(view->state().changedFiles().first());
    ASSERT_TRUE(settle([&] { return view->diffView() != nullptr; }));
    for (const QSize size : {QSize(1600, 1000), QSize(800, 600)}) {
        view->resize(size);
        // Qt lays widgets out again through posted events, so these have to be handled before a
        // width is read.
        QCoreApplication::processEvents();
        // The list sits two levels deep in the left column, so its grandparent gives the column's
        // width.
        const int column = view->commitList()->parentWidget()->parentWidget()->width();
        EXPECT_EQ(view->panes()->width(), size.width());
        // Allows up to 8 pixels between column and diff. With a column of 300, a window of 800
        // needs a diff of at least 492.
        EXPECT_GE(view->diffView()->width(), size.width() - column - 8) << size.width();
        // Maps the right edge of the diff into the view; it must meet the window's own edge with
        // no gap or overhang.
        EXPECT_EQ(view->diffView()->mapTo(view.get(), QPoint(view->diffView()->width(), 0)).x(),
                  size.width())
            << size.width();
    }
}

TEST_F(GitViewTest, RenamesBadgesAndConflicts)
{
    repo.write("docs/old.md", "# Title\nsome text\nmore text\nthe end\n");
    repo.commitAll("add docs");
    repo.git({"mv", "docs/old.md", "docs/new.md"});
    repo.write("docs/new.md", "# Title\nsome text\nmore text\nthe very end\n");
    repo.commitAll("rename docs");
    // The four tags on the newest commit join its branch to make five refs.
    for (const char *tag : {"t1", "t2", "t3", "t4"})
        repo.git({"tag", tag});
    const auto view = open(repo.path());
    const QList<GitCommitRow *> commits = rowsIn<GitCommitRow>(view->commitList());
    ASSERT_GE(commits.size(), 2);
    // Five refs, three badges; the branch in the modified colours, tags cyan.
    EXPECT_EQ(commits[1]->commit()->refs.size(), 5);
    // The first three refs are kept in the order git lists them, which leaves out t2 and t1.
    EXPECT_EQ(commits[1]->shownRefs(), (QStringList{"HEAD -> main", "tag: t4", "tag: t3"}));
    const AppPalette &p = AppPalette::of(view->palette());
    EXPECT_EQ(gitRefBadgeLook("HEAD -> main", view.get()).text, p.modifiedText);
    const GitRefBadgeLook tag = gitRefBadgeLook("tag: release-1", view.get());
    // The badge drops the "tag: " prefix, and the colour tells what kind of ref it is.
    EXPECT_EQ(tag.label, "release-1");
    EXPECT_EQ(tag.text, p.cyan);
    EXPECT_EQ(gitRefBadgeLook("HEAD", view.get()).text, p.accent);

    QTest::mouseClick(commits[1], Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return !view->state().filesLoading(); }));
    const QList<GitFileRow *> files = rowsIn<GitFileRow>(view->fileList());
    ASSERT_EQ(files.size(), 1);
    // Both names share one row. The folder is the same before and after, so it is shown once.
    EXPECT_EQ(files[0]->nameText(), QString::fromUtf8("old.md → new.md"));
    EXPECT_EQ(files[0]->folderText(), "docs");
    EXPECT_FALSE(files[0]->resolveButton());
    QTest::mouseClick(files[0], Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return view->diffView() != nullptr; }));
    // The rename shows its one edit, not a whole file added.
    int changed = 0;
    // The comparison counts as 1 for each row that is not the same on both sides.
    for (const DiffRow &row : view->diffView()->model().rows())
        changed += row.status != DiffStatus::same;
    EXPECT_EQ(changed, 1);

    // A merge conflict.
    repo.git({"checkout", "-q", "-b", "other"});
    repo.write("x.c", "theirs\n");
    repo.commitAll("theirs");
    repo.git({"checkout", "-q", "main"});
    repo.write("src/a.txt", "one\ntwo\n");
    // Both branches add x.c with different content, so this file conflicts. The change to a.txt
    // was made on main alone and merges cleanly, which leaves one row in the list.
    repo.write("x.c", "ours\n");
    repo.commitAll("ours");
    repo.git({"merge", "-q", "other"});
    // The branches and the merge were made behind the view's back, so it has to be told to load
    // again.
    QTest::keyClick(view->panes(), Qt::Key_F5);
    ASSERT_TRUE(settle([&] { return !view->state().loading(); }));
    // The rows are fetched anew, because those taken before the reload may no longer exist.
    QTest::mouseClick(rowsIn<GitCommitRow>(view->commitList())[0], Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return !view->state().filesLoading(); }));
    const QList<GitFileRow *> conflict = rowsIn<GitFileRow>(view->fileList());
    ASSERT_EQ(conflict.size(), 1);
    ASSERT_TRUE(conflict[0]->isConflict());
    ASSERT_TRUE(conflict[0]->resolveButton());
    QTest::mouseClick(conflict[0]->resolveButton(), Qt::LeftButton);
    ASSERT_TRUE(settle([&] { return tabs.tabs().size() == 2; }));
    EXPECT_EQ(tabs.tabs().last().title, "Conflict: x.c");
    // The document holds our version from the index, while the file on disk contains git's
    // conflict markers.
    EXPECT_EQ(state.documentLines(repo.path() + "/x.c"), (QStringList{"ours", ""}));
}

TEST_F(GitViewTest, OutsideARepositoryAndTheSplitterLimits)
{
    QTemporaryDir outside;
    // The helper also returns for a folder without a repository, since the error message ends its
    // wait.
    const auto lost = open(outside.path());
    EXPECT_TRUE(lost->errorLabel()->isVisible());
    EXPECT_EQ(lost->errorLabel()->text(), "No git repository found in the selected folder.");
    EXPECT_FALSE(lost->panes()->isVisible());

    const auto view = open(repo.path());
    // Both drags go far beyond the window, so the result is the limit itself: the column keeps at
    // least 120 pixels and leaves as many to the other side.
    view->columnHandle()->onDrag(-2000);
    EXPECT_EQ(view->leftColumnWidth(), 120);
    view->columnHandle()->onDrag(5000);
    EXPECT_EQ(view->leftColumnWidth(), view->panes()->width() - 120);
    view->rowHandle()->onDrag(-2000);
    // The same rule holds for the height, with 60 pixels kept above and below the handle.
    EXPECT_EQ(view->upperPartHeight(), 60);
    view->rowHandle()->onDrag(5000);
    EXPECT_EQ(view->upperPartHeight(), view->panes()->height() - 60);
}
