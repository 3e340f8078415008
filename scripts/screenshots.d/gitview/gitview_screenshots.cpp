// Renders the git screen of a small repository made here: light and dark with
// a file's diff shown, and once during a merge conflict.
#include "app/core/app_state.h"
#include "app/core/tab_manager.h"
#include "app/ui/app_palette.h"
#include "app/ui/app_root.h"
#include "views/folder/git/git_view.h"
#include "views/folder/git/git_view_rows.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvane;

namespace {

// Creates a small repository by running the git program, opens it in a real git view and saves the
// window as a PNG file. makeRepository builds the history through git, write and commit, and ends
// either in a stopped merge or with uncommitted edits. shoot then sets the theme, waits for the
// view to load, selects the working tree, opens the first changed file's diff and grabs the
// window. The steps must keep this order, since each needs what the one before has loaded. Each
// call works in its own temporary folder.
void git(const QString &repo, const QStringList &arguments, const QString &date = {})
{
    QProcess process;
    process.setWorkingDirectory(repo);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // This and the next entry keep the machine's system and user configuration out, so that
    // settings such as commit signing cannot change the result.
    environment.insert("GIT_CONFIG_NOSYSTEM", "1");
    environment.insert("GIT_CONFIG_GLOBAL", "/dev/null");
    // With the configuration shut out, git has no identity to commit with, so name and email are
    // given for both roles.
    for (const char *who : {"AUTHOR", "COMMITTER"}) {
        environment.insert(QStringLiteral("GIT_%1_NAME").arg(who), "Ada Tester");
        environment.insert(QStringLiteral("GIT_%1_EMAIL").arg(who), "ada@example.org");
        // Fixing both dates gives the commits the same ids on each run, since an id covers the
        // content, the parents, the identities and the dates.
        if (!date.isEmpty())
            environment.insert(QStringLiteral("GIT_%1_DATE").arg(who), date);
    }
    process.setProcessEnvironment(environment);
    // With no input to read, git cannot stop and wait for an answer.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start("git", arguments);
    // Waits without a time limit, so the commands run strictly one after another. The exit code is
    // not looked at; the conflicting merge is expected to end with a nonzero one.
    process.waitForFinished(-1);
}

void write(const QString &repo, const QString &name, const QString &text)
{
    const QString path = repo + "/" + name;
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text.toUtf8());
}

// The -A option stages new, changed and deleted files alike, so a caller just edits the folder and
// then commits. The date matters to the second command alone.
void commit(const QString &repo, const QString &subject, const QString &date)
{
    git(repo, {"add", "-A"});
    git(repo, {"commit", "-q", "-m", subject}, date);
}

void makeRepository(const QString &repo, bool conflict)
{
    git(repo, {"init", "-q", "-b", "main"});
    write(repo, "src/basket.cpp",
          "double total(const Basket &b)\n{\n    double sum = 0;\n    for (double p : b.prices)\n"
          "        sum += p;\n    return sum;\n}\n");
    write(repo, "docs/old.md", "# Basket\n\nSums prices.\n");
    commit(repo, "Add the basket", "2024-05-01 10:34:00 +0000");
    // The move is staged at once and the edit below by commit, so both land in the same commit.
    git(repo, {"mv", "docs/old.md", "docs/basket.md"});
    write(repo, "docs/basket.md", "# Basket\n\nSums prices, taxes included.\n");
    commit(repo, "Rename the basket notes", "2024-05-03 09:12:00 +0000");
    git(repo, {"tag", "release-1"});
    // The branch starts here, before the tax change. Main and feature then both rewrite
    // src/basket.cpp from this common point, which is what makes the later merge conflict.
    git(repo, {"branch", "feature"});
    write(repo, "src/basket.cpp",
          "double total(const Basket &b)\n{\n    double sum = 0;\n    for (double p : b.prices)\n"
          "        sum += p * (1 + b.taxRate);\n    return sum;\n}\n");
    commit(repo, "Taxes in the total", "2024-05-07 16:40:00 +0000");
    if (conflict) {
        git(repo, {"checkout", "-q", "feature"});
        write(repo, "src/basket.cpp", "double total(const Basket &b) { return b.sum(); }\n");
        commit(repo, "One-line total", "2024-05-08 11:00:00 +0000");
        git(repo, {"checkout", "-q", "main"});
        // Stops at the conflict and leaves the merge unfinished, which is the state to be
        // pictured.
        git(repo, {"merge", "-q", "feature"});
    } else {
        // Left uncommitted, so the working tree has one modified file and, with notes.txt, one
        // untracked file.
        write(repo, "src/basket.cpp",
              "// Totals of one basket.\ndouble total(const Basket &b)\n{\n    double sum = 0;\n"
              "    for (double p : b.prices)\n        sum += p * (1 + b.taxRate);\n"
              "    return sum - b.discount;\n}\n");
        write(repo, "notes.txt", "to do\n");
    }
}

// Checks about every 20 milliseconds while events are handled, for at most 10 seconds, and returns
// the result of a final check.
bool waitFor(const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 10000)
        QTest::qWait(20);
    return done();
}

bool shoot(const QString &outDir, const QString &name, bool dark, bool conflict)
{
    QTemporaryDir dir;
    const QString repo = dir.filePath("shop");
    QDir().mkpath(repo);
    makeRepository(repo, conflict);
    QSettings store(dir.filePath("settings.ini"), QSettings::IniFormat);
    TabManager tabs(&store);
    tabs.setAutosavePath(dir.filePath("autosave.quorvane"));
    AppState state(&tabs, &store, AppLaunch{});
    tabs.addGitTab(repo);
    const AppPalette &palette = AppPalette::forBrightness(dark);
    QApplication::setPalette(themePalette(palette));
    qApp->setStyleSheet(themeStyleSheet(palette));
    GitView view(*tabs.currentTab(), &state, nullptr);
    view.resize(1400, 820);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        return false;
    GitViewState &s = view.state();
    // Asks for the top folder as well, so that a moment with no loading under way but nothing
    // loaded yet does not pass as finished.
    if (!waitFor([&] { return !s.loading() && !s.topFolder().isEmpty(); }))
        return false;
    s.selectRevision(gitWorkingTreeRevision);
    // The result is ignored: if the list takes too long, the picture is still taken with what is
    // there.
    waitFor([&] { return !s.filesLoading(); });
    // Guards first(), which must not be called on an empty list.
    if (!s.changedFiles().isEmpty()) {
        s.showFileDiff(s.changedFiles().first());
        waitFor([&] { return !s.diffLoading(); });
    }
    QTest::qWait(150);
    const bool ok = view.grab().save(QDir(outDir).filePath(name));
    view.close();
    // Called after the picture is saved and the view closed, while both objects still exist.
    tabs.dispose();
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
    const QString outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(outDir);
    bool ok = shoot(outDir, "gitview_light.png", false, false);
    ok = shoot(outDir, "gitview_dark.png", true, false) && ok;
    ok = shoot(outDir, "gitview_conflict.png", false, true) && ok;
    return ok ? 0 : 1;
}
