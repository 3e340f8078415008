/*
 * Drives the state behind the git view without any widgets. Control follows the user's steps:
 * refresh loads branches and commits, a revision loads its files and details, and a file loads its
 * texts and diff rows. Each step answers later through the event loop, so the tests wait for its
 * loading flag to drop before they read the results. Late or outdated answers are provoked as
 * well, and none may replace a newer selection.
 */
#include "git_test_repo.h"
#include "views/folder/git/git_view_state.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace quorvane;
using namespace quorvane::testing;

namespace {

// Keeps the event loop running until the condition holds, for at most 30 seconds. It gives false
// when the time is up, so a hanging load fails the test and does not block it.
bool settle(const std::function<bool()> &done)
{
    return QTest::qWaitFor(done, 30000);
}

// Writes a row as "left|right" with "-" for a side that has no line. That keeps an added line
// ("-|two") apart from a line that is empty on both sides ("|").
QStringList textsOf(const DiffRowList &rows)
{
    QStringList texts;
    for (const DiffRow &row : *rows)
        texts << row.leftText.value_or("-") + "|" + row.rightText.value_or("-");
    return texts;
}

// Two commits that differ by one added line, with a second branch on the newer one. The branch is
// made last so that both branches list the same commits.
class GitStateTest : public ::testing::Test
{
protected:
    GitStateTest()
    {
        repo.write("src/a.txt", "one\n");
        repo.commitAll("first");
        repo.write("src/a.txt", "one\ntwo\n");
        repo.commitAll("second");
        repo.git({"branch", "feature"});
    }
    GitTestRepo repo;
};

} // namespace

TEST_F(GitStateTest, LoadsThenSelectsRevisionThenFile)
{
    // Opened on a subfolder on purpose: the top folder has to be found from there, and the file
    // paths are relative to the top.
    GitViewState state(repo.file("src"), nullptr);
    state.refresh();
    // Read before the event loop runs again, so the flag and the ticker must be set by refresh
    // itself.
    EXPECT_TRUE(state.loading());
    EXPECT_TRUE(state.tickerActive());
    ASSERT_TRUE(settle([&] { return !state.loading(); }));
    EXPECT_FALSE(state.tickerActive());
    EXPECT_EQ(state.topFolder(), QFileInfo(repo.path()).canonicalFilePath());
    EXPECT_EQ(state.branches().size(), 2);
    ASSERT_EQ(state.commits().size(), 2);

    // A commit: its files and its details; the same commit again does nothing.
    const QString second = state.commits()[0].hash;
    // The newest commit comes first, so index 0 is "second".
    state.selectRevision(second);
    EXPECT_TRUE(state.filesLoading());
    ASSERT_TRUE(settle([&] { return !state.filesLoading(); }));
    ASSERT_EQ(state.changedFiles().size(), 1);
    ASSERT_TRUE(state.commitDetail());
    // The spy starts after the load is over and so counts only what the repeated selection sends.
    QSignalSpy changes(&state, &GitViewState::changed);
    state.selectRevision(second);
    EXPECT_EQ(changes.count(), 0);

    state.showFileDiff(state.changedFiles()[0]);
    ASSERT_TRUE(settle([&] { return !state.diffLoading(); }));
    // The last "|" is the empty line after the final line break, present on both sides.
    EXPECT_EQ(textsOf(state.diffRows()), (QStringList{"one|one", "-|two", "|"}));

    // The working tree: no details; a file changed in the folder, read
    // under the top folder although the tab shows a subfolder.
    repo.write("src/a.txt", "one\ntwo\nthree\n");
    state.selectRevision(gitWorkingTreeRevision);
    ASSERT_TRUE(settle([&] { return !state.filesLoading(); }));
    EXPECT_FALSE(state.commitDetail());
    ASSERT_EQ(state.changedFiles(), (QList<GitFileChange>{{"M", "src/a.txt", {}}}));
    // Choosing another revision also drops the file selected before, since it belonged to the old
    // list.
    EXPECT_FALSE(state.selectedFile());
    state.showFileDiff(state.changedFiles()[0]);
    ASSERT_TRUE(settle([&] { return !state.diffLoading(); }));
    // The left side is the committed text, so just the uncommitted third line shows as added.
    EXPECT_EQ(textsOf(state.diffRows()), (QStringList{"one|one", "two|two", "-|three", "|"}));
    ASSERT_TRUE(state.texts());
    EXPECT_EQ(state.texts()->right, "one\ntwo\nthree\n");
}

TEST_F(GitStateTest, ABinaryChangeSaysSoWithItsSizesInsteadOfText)
{
    // A picture by its name, and a file without extension by its 0 bytes.
    repo.write("logo.png", QByteArray("\x89PNG\r\n\x1a\n", 8));
    // The length is given because the zero byte in the middle would otherwise end the text after
    // "ab".
    repo.write("blob", QByteArray("ab\0cd", 5));
    repo.commitAll("binaries");
    repo.write("logo.png", QByteArray("\x89PNG\r\n\x1a\nmore", 12));
    repo.write("blob", QByteArray("ab\0cdef", 7));
    GitViewState state(repo.path(), nullptr);
    state.refresh();
    ASSERT_TRUE(settle([&] { return !state.loading(); }));
    state.selectRevision(gitWorkingTreeRevision);
    ASSERT_TRUE(settle([&] { return !state.filesLoading(); }));
    // The sizes follow from the lengths written above: 8 bytes grow by "more" to 12, and 5 grow by
    // "ef" to 7.
    const QList<std::pair<QString, QString>> cases = {
        {"logo.png", "Binary files differ: 8 bytes \u2192 12 bytes"},
        {"blob", "Binary files differ: 5 bytes \u2192 7 bytes"},
    };
    for (const auto &[path, text] : cases) {
        SCOPED_TRACE(path.toStdString());
        // Looks the entry up by its path, so the test does not rely on the order of the list.
        const auto change = std::find_if(state.changedFiles().begin(), state.changedFiles().end(),
                                         [&](const GitFileChange &c) { return c.path == path; });
        ASSERT_NE(change, state.changedFiles().end());
        state.showFileDiff(*change);
        ASSERT_TRUE(settle([&] { return !state.diffLoading(); }));
        // The sentence arrives through the error text, and the rows stay empty, so a view has one
        // or the other to show.
        EXPECT_EQ(state.diffError(), text);
        EXPECT_TRUE(state.diffRows()->isEmpty());
        // The versions stay at hand for the file tab, which shows bytes.
        ASSERT_TRUE(state.texts());
    }
}

TEST_F(GitStateTest, NewerSelectionsWinAndOldTextsNeverReturn)
{
    GitViewState state(repo.path(), nullptr);
    state.refresh();
    ASSERT_TRUE(settle([&] { return !state.loading(); }));
    const QString second = state.commits()[0].hash;
    const QString first = state.commits()[1].hash;
    // Two revisions clicked before the first answers: the second one stays.
    state.selectRevision(second);
    // No event is handled between the two calls, so the answer for the first selection is still to
    // come when the second one is made.
    state.selectRevision(first);
    ASSERT_TRUE(settle([&] { return !state.filesLoading(); }));
    // Leaves time for a late answer to the first selection, which must not replace the files and
    // details of the second.
    QTest::qWait(200);
    EXPECT_EQ(state.selectedRevision(), first);
    // The root commit has no parent to compare with: no changes.
    EXPECT_TRUE(state.changedFiles().isEmpty());
    ASSERT_TRUE(state.commitDetail());
    EXPECT_EQ(state.commitDetail()->commit.hash, first);

    state.selectRevision(second);
    ASSERT_TRUE(settle([&] { return !state.filesLoading(); }));
    state.showFileDiff(state.changedFiles()[0]);
    ASSERT_TRUE(settle([&] { return !state.diffLoading(); }));
    ASSERT_TRUE(state.texts());
    // F5 and a branch switch drop every text and row of the selection.
    state.refresh();
    // Checked without waiting: the old texts go as soon as refresh is called, not when the new
    // load ends.
    EXPECT_FALSE(state.texts());
    EXPECT_FALSE(state.textsFile());
    EXPECT_TRUE(state.diffRows()->isEmpty());
    ASSERT_TRUE(settle([&] { return !state.loading(); }));
    state.selectBranch("feature");
    // The branch switch clears the revision at once too, before the commits of the new branch are
    // there.
    EXPECT_FALSE(state.selectedRevision());
    ASSERT_TRUE(settle([&] { return !state.loading(); }));
    EXPECT_EQ(state.selectedRef(), "feature");
    EXPECT_EQ(state.branches().size(), 2); // not reloaded
}

TEST(GitStateOutside, AFolderOutsideAnyRepositoryShowsOnlyTheMessage)
{
    QTemporaryDir outside;
    // Held by a pointer so that the test can destroy it in the middle of a load.
    auto state = std::make_unique<GitViewState>(outside.path(), nullptr);
    state->refresh();
    ASSERT_TRUE(settle([&] { return !state->loading(); }));
    EXPECT_EQ(state->errorMessage(), "No git repository found in the selected folder.");
    EXPECT_FALSE(state->tickerActive());
    // Gone while loading: the ticker stops and the late answer goes nowhere.
    state->refresh();
    // The second load has only just begun, so its answer will find the object gone.
    state.reset();
    // Runs the event loop a little longer; an answer delivered to the destroyed state would show
    // up here.
    QTest::qWait(300);
}
