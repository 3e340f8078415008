/*
 * Runs real git repositories through the functions that load both texts of a changed file, export
 * them as named temporary files and open a conflict as a merge tab. The path tested leads from a
 * change entry to its left and right bytes and, for an export, on to two files named after the
 * revision. The last test turns to side effects: it fills a repository's configuration with
 * programs and checks that the reading functions start none of them. The tests share no
 * repository, as GoogleTest builds a new fixture for each one.
 */
#include "app/core/app_state.h"
#include "app/core/tab_manager.h"
#include "git_test_repo.h"
#include "tests/app/core/state/state_test_support.h"
#include "views/folder/git/git_change_texts.h"
#include "views/folder/git/git_runner.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace quorvane;
using namespace quorvane::testing;

namespace {

// Gives a marker text when the file does not open, so a failed read cannot pass for an empty file
// in a comparison.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

// The name splits at its last dot and the folder is dropped: "lib/archive.tar.gz" gives
// "archive.tar" and ".gz". A dot at the very start begins no extension, so ".gitignore" stays
// whole.
TEST(GitChangeTexts, ExportNames)
{
    const struct
    {
        const char *path;
        const char *stem;
        const char *extension;
    } cases[] = {{"src/a.txt", "a", ".txt"},
                 {"docs/.gitignore", ".gitignore", ""},
                 {"Makefile", "Makefile", ""},
                 {"lib/archive.tar.gz", "archive.tar", ".gz"}};
    for (const auto &c : cases)
        EXPECT_EQ(gitExportNameParts(QString::fromUtf8(c.path)),
                  std::make_pair(QString::fromUtf8(c.stem), QString::fromUtf8(c.extension)))
            << c.path;
}

class GitTextsTest : public ::testing::Test
{
protected:
    GitTestRepo repo;
};

TEST_F(GitTextsTest, TextsOfCommitsAndTheWorkingTreeAreTheExactBytes)
{
    // The CRLF line ends would show any conversion of line breaks between git and the loaded text.
    repo.write("docs/old.md", "line 1\r\nline 2\r\nline 3\r\nline 4\r\n");
    // The byte e9 followed by a line break is not valid UTF-8, so decoding and encoding the text
    // again would change it.
    repo.write("src/latin.txt", "caf\xe9\n");
    repo.commitAll("first");
    repo.git({"mv", "docs/old.md", "docs/new.md"});
    // Three of the four lines stay the same, enough for git to pair the two names as a rename in
    // spite of the edit.
    repo.write("docs/new.md", "line 1\r\nline 2\r\nline 3 edited\r\nline 4\r\n");
    repo.commitAll("rename with an edit");
    const QString rev = repo.head();

    // "^" names the first parent, so the list covers this one commit. The rename has to arrive as
    // a single entry; a delete and an add would make two.
    const QList<GitFileChange> changes = gitChangedFiles(repo.path(), rev + "^", rev);
    ASSERT_EQ(changes.size(), 1);
    // The left text can only come from the old path, since docs/new.md does not exist in the
    // parent commit.
    const GitChangeTextsResult renamed = loadChangeTexts(repo.path(), rev, changes[0]);
    ASSERT_TRUE(renamed.texts);
    EXPECT_EQ(renamed.texts->left, "line 1\r\nline 2\r\nline 3\r\nline 4\r\n");
    EXPECT_EQ(renamed.texts->right, "line 1\r\nline 2\r\nline 3 edited\r\nline 4\r\n");

    // The working tree, read under the top folder whatever subfolder the tab
    // shows; bytes that are no UTF-8 arrive as they are.
    repo.write("src/latin.txt", "caf\xe9 cr\xe8me\n");
    repo.write("src/new.txt", "new\n");
    repo.write("build/x.o", "o");
    QFile::remove(repo.file("docs/new.md"));
    // The entries passed in below are written by hand, so these checks do not depend on how the
    // status is parsed.
    const auto working = [&](const GitFileChange &c) {
        return loadChangeTexts(repo.path(), gitWorkingTreeRevision, c);
    };
    const GitChangeTextsResult latin = working({"M", "src/latin.txt", {}});
    ASSERT_TRUE(latin.texts);
    EXPECT_EQ(latin.texts->left, "caf\xe9\n");
    EXPECT_EQ(latin.texts->right, "caf\xe9 cr\xe8me\n");
    // A deleted file has nothing on the right, yet the result still holds texts: a missing working
    // file counts as empty and not as a failed read.
    const GitChangeTextsResult deleted = working({"D", "docs/new.md", {}});
    ASSERT_TRUE(deleted.texts);
    EXPECT_EQ(deleted.texts->right, "");
    // Git lists an untracked folder as one entry with a slash at its end. There is no single file
    // to read, so both sides are empty and no error is raised.
    const GitChangeTextsResult folder = working({"?", "build/", {}});
    ASSERT_TRUE(folder.texts);
    EXPECT_EQ(folder.texts->left, "");
    EXPECT_EQ(folder.texts->right, "");

    // A working file that cannot be read is an error, not an empty text.
#ifdef Q_OS_UNIX
    if (::geteuid() != 0) {
        // With only the write permission left, an ordinary user cannot open the file for reading.
        // Root could read it all the same, hence the check of the user above.
        QFile::setPermissions(repo.file("src/new.txt"), QFileDevice::WriteOwner);
        const GitChangeTextsResult unreadable = working({"?", "src/new.txt", {}});
        EXPECT_FALSE(unreadable.texts);
        EXPECT_FALSE(unreadable.error.isEmpty());
    }
#endif

    const std::optional<GitExportedFiles> files =
        exportChangeTexts(gitWorkingTreeRevision, {"M", "src/latin.txt", {}}, *latin.texts);
    ASSERT_TRUE(files);
    EXPECT_EQ(QFileInfo(files->left).fileName(), "latin@HEAD.txt");
    EXPECT_EQ(QFileInfo(files->right).fileName(), "latin@working-tree.txt");
    EXPECT_TRUE(QFileInfo(files->left).dir().dirName().startsWith("quorvane_git_"));
    EXPECT_EQ(bytesOf(files->right), latin.texts->right);
    // Steps up from the export folder to the one that holds it; canonicalFilePath resolves the
    // "..". The mask keeps only the read bits of group and others, and an empty result means that
    // neither is set.
    const QFileInfo root(QFileInfo(files->left).dir().absolutePath() + "/..");
    EXPECT_EQ(QFile::permissions(root.canonicalFilePath()) &
                  (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());

    // Without an extension the revision ends the name. A commit is written with the first seven
    // digits of its hash, and the left side adds "^" for the parent.
    const std::optional<GitExportedFiles> ignoreFiles =
        exportChangeTexts(rev, {"M", "docs/.gitignore", {}}, {"a", "b"});
    ASSERT_TRUE(ignoreFiles);
    EXPECT_EQ(QFileInfo(ignoreFiles->left).fileName(), ".gitignore@" + rev.left(7) + "^");
    EXPECT_EQ(QFileInfo(ignoreFiles->right).fileName(), ".gitignore@" + rev.left(7));
}

TEST_F(GitTextsTest, AConflictOpensAThreeWayMergeOverTheWorkingFile)
{
    repo.write("src/x.c", "int a;\nint b;\n");
    repo.commitAll("base");
    // Both branches start from the same base and change the same second line, so the merge below
    // cannot settle it and leaves a conflict in the index.
    repo.git({"checkout", "-q", "-b", "other"});
    repo.write("src/x.c", "int a;\nint theirs;\n");
    repo.commitAll("theirs");
    repo.git({"checkout", "-q", "main"});
    repo.write("src/x.c", "int a;\nint ours;\n");
    repo.commitAll("ours");
    // This merge is meant to stop with a conflict. The helper does not check git's exit code, so
    // the test simply goes on.
    repo.git({"merge", "-q", "other"});

    const QList<GitFileChange> status = gitWorkingTreeStatus(repo.path());
    ASSERT_EQ(status, (QList<GitFileChange>{{"U", "src/x.c", {}}}));
    // The three versions are read from the index. The working file is no source for them, because
    // git has written conflict markers into it by now.
    const GitConflictStages stages = readConflictStages(repo.path(), "src/x.c");
    EXPECT_EQ(stages.base, "int a;\nint b;\n");
    EXPECT_EQ(stages.ours, "int a;\nint ours;\n");
    EXPECT_EQ(stages.theirs, "int a;\nint theirs;\n");

    // The settings belong to the store, so it is declared first and destroyed last, after the tab
    // manager and the state that were given its pointer.
    TempStore store;
    TabManager tabs{store.settings.get()};
    AppState state(&tabs, store.settings.get(), {});
    state.load();
    openConflictMerge(state, repo.path(), "src/x.c", stages);
    ASSERT_EQ(tabs.tabs().size(), 1);
    const ComparisonTab &tab = tabs.tabs().first();
    EXPECT_TRUE(tab.isThreeWayTab());
    EXPECT_EQ(tab.title, "Conflict: x.c");
    // The base and the other side get paths below made-up folders in the repository. They serve as
    // document names, and the check further down shows that nothing is created on disk for them.
    EXPECT_EQ(tab.basePath, repo.path() + "/__git_base__/src/x.c");
    EXPECT_EQ(tab.leftPath, repo.path() + "/src/x.c");
    // The output is the same path as the left side, so the merge result is meant for the working
    // file itself.
    EXPECT_EQ(tab.outputPath, repo.path() + "/src/x.c");
    EXPECT_EQ(tab.rightPath, repo.path() + "/__git_theirs__/src/x.c");
    // The document holds our clean version although the file on disk has conflict markers. The
    // empty last entry comes from the final line break.
    EXPECT_EQ(state.documentLines(repo.path() + "/src/x.c"),
              (QStringList{"int a;", "int ours;", ""}));
    EXPECT_EQ(state.documentLines(tab.rightPath), (QStringList{"int a;", "int theirs;", ""}));
    EXPECT_FALSE(QFileInfo::exists(repo.path() + "/__git_base__"));
    tabs.dispose();
}

// Repositories that run a program of their own when git obeys their
// configuration: each program writes its own marker file when it runs.
TEST_F(GitTextsTest, ReadingAHostileRepositoryRunsNothingAndLocksNothing)
{
    // The markers lie beside the repository, so writing them does not alter its status. The name
    // of the temporary folder keeps them apart from those of another run.
    const QString stem = repo.file("../marker-" + QFileInfo(repo.path()).fileName());
    // The order matters, as the scripts and checks below pick the markers by index: 0 to 3 belong
    // to the monitor and the three filters, 4 to the other programs.
    const QStringList markers{stem + "-monitor", stem + "-filter", stem + "-eq", stem + "-sub",
                              stem + "-command"};
    const auto removeMarkers = [&] {
        for (const QString &marker : markers)
            QFile::remove(marker);
    };
    // The file-system monitor answers nothing, the filters pass their input through.
    const auto makeScript = [&](const QString &name, const QString &marker,
                                const QByteArray &tail) {
        // Scripts inside .git are no part of the working tree, so "add -A" does not commit them.
        const QString script = repo.file(".git/" + name);
        QFile out(script);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("#!/bin/sh\necho ran >> '" + marker.toUtf8() + "'\n" + tail);
        out.close();
        QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
        return script;
    };
    const QString monitor = makeScript("monitor.sh", markers[0], "exit 1\n");
    const QString filter = makeScript("filter.sh", markers[1], "cat\n");
    const QString eqFilter = makeScript("eq.sh", markers[2], "cat\n");
    const QString subFilter = makeScript("sub.sh", markers[3], "cat\n");
    // Every other program a configuration may name: text conversion, diff
    // programs, pager, password and credential helpers, hooks.
    const QString command = makeScript("command.sh", markers[4], "cat\n");
    // A submodule with a filter only its own configuration defines.
    repo.write("sub/.gitattributes", "*.sub filter=subevil\n");
    // The subfolder becomes a repository with a commit of its own before it is added as a
    // submodule, because git needs a commit to record for it.
    repo.write("sub/a.sub", "data\n");
    repo.git({"init", "-q", "-b", "main"}, "sub");
    repo.git({"add", "-A"}, "sub");
    repo.git({"commit", "-q", "-m", "sub"}, "sub");
    repo.git({"submodule", "add", "-q", "./sub", "sub"});
    // A filter whose name holds "=", which a "-c" switch would split there.
    repo.write(".gitattributes", "*.dat filter=x diff=conv\n*.eq filter=a=b\n");
    repo.write("a.dat", "data\n");
    repo.write("a.eq", "data\n");
    repo.commitAll("first");
    // The programs are configured only after the commit, so that adding the files did not need
    // them.
    repo.git({"config", "core.fsmonitor", monitor});
    repo.git({"config", "filter.x.clean", filter});
    repo.git({"config", "filter.x.smudge", filter});
    repo.git({"config", "filter.x.required", "true"});
    repo.git({"config", "filter.a=b.clean", eqFilter});
    // Set in the submodule's own configuration, so looking through the top repository's settings
    // would not reveal this filter.
    repo.git({"config", "filter.subevil.clean", subFilter}, "sub");
    for (const char *key :
         {"diff.conv.textconv", "diff.conv.command", "diff.external", "core.pager", "pager.show",
          "pager.log", "core.askPass", "core.editor", "gpg.program"})
        repo.git({"config", key, command});
    // The leading "!" makes git run the rest as a shell command and not look for a helper of that
    // name.
    repo.git({"config", "credential.helper", "!" + command});
    repo.git({"config", "log.showSignature", "true"});
    repo.git({"config", "core.hooksPath", QFileInfo(command).path() + "/hooks"});
    QDir().mkpath(repo.file(".git/hooks"));
    for (const char *hook : {"post-index-change", "reference-transaction", "post-checkout"})
        QFile::link(command, repo.file(QStringLiteral(".git/hooks/") + hook));
    // Clears whatever the set-up may have triggered, so that the next check counts only the plain
    // git commands.
    removeMarkers();
    // Change the filtered files, keeping their sizes, so that a status must
    // clean them again to tell.
    repo.write("a.dat", "dat2\n");
    repo.write("a.eq", "dat2\n");
    repo.write("sub/a.sub", "dat2\n");

    // The fixture is hostile: plain git runs each of its programs.
    repo.git({"status", "--porcelain"});
    // The status accounts for the first four markers. The fifth needs a command that shows a diff,
    // which is why the log with text conversion follows.
    for (const QString &marker : markers.mid(0, 4))
        ASSERT_TRUE(QFileInfo::exists(marker))
            << "the fixture ran nothing: " << marker.toStdString();
    repo.git({"log", "-p", "-1", "--textconv"});
    ASSERT_TRUE(QFileInfo::exists(markers[4])) << "the fixture's text conversion ran nothing";
    // From here on no marker exists, so one found at the end was written by the functions under
    // test.
    removeMarkers();

    const QString rev = repo.head();
    // The two filtered files are listed, while the edit inside the submodule adds no entry of its
    // own.
    EXPECT_EQ(gitWorkingTreeStatus(repo.path()),
              (QList<GitFileChange>{{"M", "a.dat", {}}, {"M", "a.eq", {}}}));
    EXPECT_TRUE(gitShowFile(repo.path(), "HEAD", "a.dat"));
    // The results of this and the next calls are dropped on purpose, as only the markers left
    // behind count here.
    gitChangedFiles(repo.path(), rev + "^", rev);
    gitLog(repo.path(), "HEAD");
    gitCommitDetail(repo.path(), rev);
    gitBranches(repo.path());
    loadChangeTexts(repo.path(), gitWorkingTreeRevision, {"M", "a.dat", {}});
    loadChangeTexts(repo.path(), gitWorkingTreeRevision, {"M", "a.eq", {}});
    for (const QString &marker : markers)
        EXPECT_FALSE(QFileInfo::exists(marker)) << marker.toStdString();
    // Git takes this lock when it rewrites the index, as a plain status may do to refresh it. None
    // may be left behind by the reads.
    EXPECT_FALSE(QFileInfo::exists(repo.file(".git/index.lock")));
}
