/*
 * Checks how git's output turns into branches, refs, dates, commits and file changes. The first
 * test feeds fixed text to the parsers and needs no repository. The others build one with
 * GitTestRepo and go through the runner functions, so the git arguments and the parsers are tested
 * together on real output. Missing refs, folders and parents are expected to give empty results.
 */
#include "git_test_repo.h"
#include "views/folder/git/git_parsers.h"
#include "views/folder/git/git_runner.h"

#include <gtest/gtest.h>

using namespace quorvane;
using namespace quorvane::testing;

namespace {

// The old path stays unset unless it is given, which the tests do for renames only.
GitFileChange change(const char *status, const QString &path,
                     std::optional<QString> oldPath = std::nullopt)
{
    return {QString::fromLatin1(status), path, std::move(oldPath)};
}

// Expected times are written in UTC, because QDateTime compares the moment and not the way it is
// written.
QDateTime utc(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

} // namespace

TEST(GitParsers, LinesAsTheyCome)
{
    // Branch lines as git prints them, with the forms the listing skips.
    EXPECT_EQ(parseGitBranches("* main\n  feature\n  remotes/origin/HEAD -> origin/main\n"
                               "  remotes/origin/main\n"),
              (QList<GitBranch>{
                  {"main", false, true}, {"feature", false, false}, {"origin/main", true, false}}));
    // A detached HEAD is printed like a branch line, but its bracketed text names no branch.
    EXPECT_TRUE(parseGitBranches("* (HEAD detached at 1a2b3c4)\n").isEmpty());

    EXPECT_EQ(parseGitRefs("HEAD -> main, origin/main, tag: release-1"),
              (QStringList{"HEAD -> main", "origin/main", "tag: release-1"}));
    EXPECT_TRUE(parseGitRefs("").isEmpty());

    // The offset is taken off to reach UTC: 12:34:56 at +0200 is 10:34:56, and at -0130 it is
    // 14:04:56.
    EXPECT_EQ(parseGitDate("2024-05-01 12:34:56 +0200"), utc(2024, 5, 1, 10, 34, 56));
    EXPECT_EQ(parseGitDate("2024-05-01 12:34:56 -0130"), utc(2024, 5, 1, 14, 4, 56));
    EXPECT_EQ(parseGitDate("yesterday"), std::nullopt);

    // Porcelain pairs and their letters.
    const struct
    {
        // The first character is the state in the index, the second that in the working folder.
        // Conflicts come before both, even "AA", which has no U in it. Otherwise the index letter
        // counts ("AM" gives "A"), and the second one is used when the first is a space (" D"
        // gives "D").
        const char *pair;
        const char *letter;
    } pairs[] = {{"??", "?"}, {"UU", "U"}, {"AA", "U"}, {"DU", "U"}, {"M ", "M"}, {"MM", "M"},
                 {" M", "M"}, {" D", "D"}, {"A ", "A"}, {"AM", "A"}, {"R ", "R"}};
    for (const auto &pair : pairs)
        EXPECT_EQ(porcelainStatusLetter(QLatin1Char(pair.pair[0]), QLatin1Char(pair.pair[1])),
                  QLatin1String(pair.letter))
            << pair.pair;

    // Cut-off and short records are left out, the rest still comes through.
    EXPECT_EQ(parseGitNameStatus(QByteArray("M\0src/x.c\0R100\0old/a.txt\0", 25)),
              (QList<GitFileChange>{change("M", "src/x.c")}));
    // The length is passed because a plain literal would end at its first zero byte. The middle
    // record has two status letters but no path, so it is dropped and the one after it is still
    // read.
    EXPECT_EQ(parseGitPorcelain(QByteArray("?? notes.txt\0 M\0 D gone.txt\0", 29)),
              (QList<GitFileChange>{change("?", "notes.txt"), change("D", "gone.txt")}));
    // Six fields are no commit.
    EXPECT_TRUE(parseGitLog("a\x1f"
                            "b\x1f"
                            "c\x1f"
                            "d\x1f"
                            "e\x1f"
                            "f\x1e")
                    .isEmpty());
}

class GitRepoTest : public ::testing::Test
{
protected:
    GitTestRepo repo;
};

TEST_F(GitRepoTest, HistoryBranchesAndDetailFromRealOutput)
{
    repo.write("a.txt", "one\n");
    repo.commitAll("Root commit", "2024-05-01 12:34:56 +0200");
    const QString root = repo.head();
    repo.write("a.txt", "one\ntwo\n");
    // The bars, the blank line and the indent would upset a parser that splits at "|" or trims its
    // lines.
    repo.commitAll("Fix a|b\n\nBody line | with a bar\n\n  indented line\n",
                   "2024-06-02 08:00:00 -0500");
    repo.git({"tag", "release-1"});
    repo.git({"branch", "feature"});

    const QList<GitCommit> log = gitLog(repo.path(), "main");
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0].subject, "Fix a|b");
    EXPECT_EQ(log[0].authorName, "Ada Tester");
    EXPECT_EQ(log[0].authorEmail, "ada@example.org");
    // 08:00 at -0500 is 13:00 in UTC.
    EXPECT_EQ(log[0].date, utc(2024, 6, 2, 13, 0, 0));
    EXPECT_EQ(log[0].refs, (QStringList{"HEAD -> main", "tag: release-1", "feature"}));
    EXPECT_EQ(log[0].hash.size(), 40);
    EXPECT_TRUE(log[0].hash.startsWith(log[0].shortHash));
    EXPECT_EQ(log[1].hash, root);
    EXPECT_TRUE(log[1].refs.isEmpty());
    // Git fails for an unknown ref, and the caller sees that as an empty list.
    EXPECT_TRUE(gitLog(repo.path(), "no-such-ref").isEmpty());

    const std::optional<GitCommitDetail> detail = gitCommitDetail(repo.path(), log[0].hash);
    ASSERT_TRUE(detail);
    // The whole record is compared, so the log and the detail must agree in every field, refs
    // included.
    EXPECT_EQ(detail->commit, log[0]);
    // The subject and the blank lines are left out of the body, while the indent of a line is
    // kept.
    EXPECT_EQ(detail->bodyLines, (QStringList{"Body line | with a bar", "  indented line"}));
    // The root commit has no parent to compare with, but its detail loads.
    EXPECT_TRUE(gitChangedFiles(repo.path(), root + "^", root).isEmpty());
    EXPECT_TRUE(gitCommitDetail(repo.path(), root));

    EXPECT_EQ(gitBranches(repo.path()),
              (QList<GitBranch>{{"feature", false, false}, {"main", false, true}}));
    // Without a checked-out branch no entry is marked as current, and the line for the detached
    // HEAD must not turn up as a branch.
    repo.git({"checkout", "-q", "--detach"});
    EXPECT_EQ(gitBranches(repo.path()),
              (QList<GitBranch>{{"feature", false, false}, {"main", false, false}}));
    // "HEAD" now stands alone, and main, no longer joined to it by an arrow, becomes a ref of its
    // own.
    EXPECT_EQ(gitLog(repo.path(), "HEAD")[0].refs,
              (QStringList{"HEAD", "tag: release-1", "main", "feature"}));
}

TEST_F(GitRepoTest, ChangedFilesKeepEveryNameAsItIs)
{
    repo.write("docs/old.md", "# Title\n\nsome text\nmore text\nthe end\n");
    repo.write("gone.txt", "bye\n");
    repo.write("keep.txt", "x\n");
    repo.commitAll("first");
    repo.git({"mv", "docs/old.md", "docs/new.md"});
    repo.write("docs/new.md", "# Title\n\nsome text\nmore text\nthe very end\n");
    repo.git({"rm", "-q", "gone.txt"});
    // Git puts a name with a tab or non-ASCII letters in quotes and escapes in its ordinary line
    // output, so this one shows whether names come through raw.
    const QString odd = QString::fromUtf8("sp ace ünï\ttab.txt");
    repo.write(odd, "odd\n");
    repo.commitAll("second");

    EXPECT_EQ(gitChangedFiles(repo.path(), repo.head() + "^", repo.head()),
              (QList<GitFileChange>{change("R", "docs/new.md", "docs/old.md"),
                                    change("D", "gone.txt"), change("A", odd)}));

    // The working folder: a change, an untracked file and an untracked folder.
    repo.write("keep.txt", "y\n");
    // An untracked folder is reported once as "build/", not by the files in it.
    repo.write("build/out.o", "o");
    // The space at the start belongs to the name and would be lost if the status lines were
    // trimmed.
    repo.write(" lead.txt", "l");
    EXPECT_EQ(gitWorkingTreeStatus(repo.path()),
              (QList<GitFileChange>{change("M", "keep.txt"), change("?", " lead.txt"),
                                    change("?", "build/")}));
    // A rename staged in the index.
    repo.git({"mv", "keep.txt", "kept.txt"});
    // The index holds the rename, while the edit of the file exists only in the working folder.
    // The index letter wins, and the new path comes before the old one.
    EXPECT_EQ(gitWorkingTreeStatus(repo.path()).first(), change("R", "kept.txt", "keep.txt"));
}

TEST_F(GitRepoTest, TopLevelOfSubfolderAndOutsideAnyRepository)
{
    repo.write("src/deep/a.txt", "a\n");
    repo.commitAll("first");
    // Git answers with links resolved, so the expected path is made canonical too; a temporary
    // folder may be reached through a link.
    EXPECT_EQ(gitTopLevel(repo.file("src/deep")), QFileInfo(repo.path()).canonicalFilePath());
    QTemporaryDir outside;
    EXPECT_EQ(gitTopLevel(outside.path()), std::nullopt);
    // A folder that does not exist gives the same empty answer as one outside a repository.
    EXPECT_EQ(gitTopLevel(outside.filePath("missing")), std::nullopt);
    // A repository without commits lists nothing but its untracked files.
    GitTestRepo empty;
    // HEAD points to a branch here that has no commit yet, so the log and the branch list have
    // nothing to read.
    empty.write("new.txt", "n\n");
    EXPECT_TRUE(gitLog(empty.path(), "HEAD").isEmpty());
    EXPECT_TRUE(gitBranches(empty.path()).isEmpty());
    EXPECT_EQ(gitWorkingTreeStatus(empty.path()), (QList<GitFileChange>{change("?", "new.txt")}));
}
