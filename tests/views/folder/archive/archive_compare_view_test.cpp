/*
 * Runs the archive comparison screen against real archives in a temporary folder: it extracts both
 * sides, compares the folders, copies files across and re-packs the changed archive. The fixture
 * points TMPDIR into its own folder, so tests can count the extraction folders and see them go
 * when the view closes. Work finishes through the event loop, so a test acts, polls until the
 * state settles, and then reads rows, labels and archive bytes. Failure cases check that the
 * archive on disk keeps its bytes and that the tree goes back to what the archives hold.
 */
#include "views/folder/archive/archive_compare_view.h"

#include "app/core/app_state.h"
#include "app/core/tab_manager.h"
#include "app/core/write_guard.h"
#include "app/ui/home_window_dialog.h"
#include "app/ui/plain_text_button.h"
#include "app/ui/progress_panel.h"
#include "app/ui/snack_bar.h"
#include "app/ui/tab_content_factory.h"
#include "tests/views/folder/archive/archive_fixtures.h"
#include "views/folder/comparison_header_bars.h"
#include "views/folder/dir_file_operations.h"
#include "views/folder/dir_tree_list.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvane {
namespace {

using namespace test_support;

// The condition is tested before the clock, so one that already holds returns at once and one that
// comes true during the last pause still counts.
bool waitFor(const std::function<bool()> &done, int timeoutMs = 30000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        // Keeps the event loop running; a plain sleep would hold back the very events the
        // condition waits for.
        QTest::qWait(5);
    }
    return true;
}

// Owns the settings, tabs, state and view that a test needs, each kept in a folder of its own.
// Tests call show() for two archives, wait with compared() or failed(), and read the screen
// through the small helpers.
class ArchiveCompareViewTest : public ::testing::Test
{
public:
    ArchiveCompareViewTest()
    {
        // Remembered so the destructor can put it back: the environment belongs to the whole
        // process, not to one test.
        previousTemp = qgetenv("TMPDIR");
        temp = dir.filePath(QStringLiteral("tmp"));
        QDir().mkpath(temp);
        qputenv("TMPDIR", QFile::encodeName(temp));
        settings = std::make_unique<QSettings>(dir.filePath(QStringLiteral("prefs.ini")),
                                               QSettings::IniFormat);
        tabs = std::make_unique<TabManager>(settings.get());
        tabs->setAutosavePath(dir.filePath(QStringLiteral("autosave.json")));
        state = std::make_unique<AppState>(tabs.get(), settings.get(), AppLaunch{});
        state->load();
        // Answers yes to each confirmation, so a copy never stops at a dialog. The hook is static
        // and outlives the fixture unless the destructor clears it.
        DirFileOperations::setConfirmDialog([](QWidget *, const QString &, const QString &,
                                               const QString &, bool) { return true; });
    }
    // The view goes first because it holds a raw pointer to the state, which in turn holds one to
    // the tabs. Pending autosave writes are awaited before the members are destroyed, since they
    // go into the temporary folder that is removed then.
    ~ArchiveCompareViewTest() override
    {
        DirFileOperations::setConfirmDialog(nullptr);
        view.reset();
        state->dispose();
        tabs->dispose();
        tabs->waitForAutosaveWrites();
        qputenv("TMPDIR", previousTemp);
    }

    // Writes an archive of the given format under the test folder and returns its full path. The
    // name may contain a subfolder, which must exist by then.
    QString zip(const QString &name, const QList<FixtureEntry> &entries,
                FixtureFormat format = FixtureFormat::zip)
    {
        const QString path = dir.filePath(name);
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(writeFixtureArchive(path, format, entries));
        return path;
    }
    // Returns with the window shown but extraction not yet begun: it starts from the event loop. A
    // caller can therefore still change the state's limits on the returned view.
    ArchiveCompareView &show(const QString &left, const QString &right)
    {
        tabs->addArchiveTab(left, right);
        view = std::make_unique<ArchiveCompareView>(tabs->tabs().back(), state.get(), nullptr);
        // Records what the extraction panel says at each rebuild.
        const auto rebuild = view->state().onChanged;
        // The original callback runs first, so the stage and label read afterwards are the new
        // ones. Repeats of the last label are dropped, as a rebuild may come without a new text.
        view->state().onChanged = [this, rebuild] {
            rebuild();
            if (view->currentStage() == view->extractionPanel() &&
                (labels.isEmpty() || labels.last() != view->extractionPanel()->labelText()))
                labels << view->extractionPanel()->labelText();
        };
        view->resize(1000, 600);
        view->show();
        return *view;
    }
    // Settled means more than a finished extraction: no scan, no busy comparison, no save and no
    // file operation may be running. After a copy the screen passes through several of these, and
    // rows read in between could be stale.
    bool compared()
    {
        return waitFor([this] {
            const ArchiveCompareViewState &s = view->state();
            return s.extractionState == ExtractionState::done && !s.comparison().scanning &&
                   !s.comparison().busy && !s.saving && view->fileOperations()->running() == 0;
        });
    }
    bool failed()
    {
        return waitFor([this] { return view->state().extractionState == ExtractionState::error; });
    }
    // Counts what extraction has left on the disk at this moment, found by the prefix of the
    // folder name.
    QStringList extractionFolders() const
    {
        return QDir(temp).entryList({QStringLiteral("quorvane_archive_*")}, QDir::AllEntries);
    }
    // Gives the visible rows as "name status", with the status as the number of its enum value. In
    // the literals used below, 0 is the same on both sides, 1 is right only and 2 is left only.
    QStringList rows() const
    {
        QStringList out;
        for (const DirRow &row : view->treeList()->state().filteredRows()) {
            const DirEntry *entry = row.left ? row.left : row.right;
            out << entry->name + QLatin1Char(' ') +
                       QString::number(
                           int(row.right && row.left ? row.left->status : entry->status));
        }
        return out;
    }
    // Compares the bare name, not the path, and takes the first match, so a name used by a test
    // should appear once in the tree. Returns -1 if no visible row has it.
    int rowIndex(const QString &name) const
    {
        const QList<DirRow> &shown = view->treeList()->state().filteredRows();
        for (int i = 0; i < shown.size(); ++i) {
            const DirEntry *entry = shown.at(i).left ? shown.at(i).left : shown.at(i).right;
            if (entry->name == name)
                return i;
        }
        return -1;
    }
    // Clicks the arrow itself, as a user would, instead of calling the operation. The row must be
    // visible, since its position comes from the filtered list; false picks the arrow that copies
    // to the right.
    void copyToRight(const QString &name)
    {
        const QRect rect = view->treeList()->copyArrowRect(rowIndex(name), false);
        QTest::mouseClick(view->treeList()->viewport(), Qt::LeftButton, {}, rect.center());
    }
    QString snackText() const
    {
        SnackBar *bar = currentSnackBar(view.get());
        return bar ? bar->text() : QString();
    }

    // Declared first so that it is destroyed last, after the members that keep files in it.
    QTemporaryDir dir;
    QString temp;
    QByteArray previousTemp;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<TabManager> tabs;
    std::unique_ptr<AppState> state;
    std::unique_ptr<ArchiveCompareView> view;
    // The texts of the extraction panel in the order they appeared, which shows which side was
    // extracted first.
    QStringList labels;
};

// Just docs/ has a folder entry of its own. META-INF and lib exist through the paths of their
// files alone, yet must show up as folders too.
const QList<FixtureEntry> libraryEntries = {
    {QStringLiteral("META-INF/MANIFEST.MF"), "Manifest-Version: 1.0\n"},
    {QStringLiteral("docs/"), {}, FixtureEntry::folder},
    {QStringLiteral("docs/guide.md"), "# Guide\n"},
    {QStringLiteral("lib/a.class"), QByteArray("\xca\xfe\xba\xbe", 4)},
};

TEST_F(ArchiveCompareViewTest, TwoIdenticalZipsExtractLeftThenRightAndAreAllSame)
{
    const QString left = zip(QStringLiteral("left.zip"), libraryEntries);
    const QString right = zip(QStringLiteral("right.zip"), libraryEntries);
    show(left, right);
    // Nothing has been extracted yet when show() returns, so the label recorder misses no step.
    EXPECT_EQ(view->currentStage(), view->idlePage());
    ASSERT_TRUE(compared());
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Extracting left archive…"),
                                   QStringLiteral("Extracting right archive…")}));
    EXPECT_EQ(view->pathsHeader()->leftCell()->path(), left);
    EXPECT_EQ(view->pathsHeader()->rightCell()->path(), right);
    EXPECT_EQ(view->currentStage(), view->comparisonPage());
    EXPECT_EQ(view->currentBody(), view->comparisonPage()->treePage());
    const QString same = QString::number(int(DiffStatus::same));
    // Folders are followed by their files and sorted without regard to case, which puts lib before
    // META-INF.
    EXPECT_EQ(
        rows(),
        (QStringList{QStringLiteral("docs ") + same, QStringLiteral("guide.md ") + same,
                     QStringLiteral("lib ") + same, QStringLiteral("a.class ") + same,
                     QStringLiteral("META-INF ") + same, QStringLiteral("MANIFEST.MF ") + same}));
    // Six rows are shown but three are counted.
    EXPECT_EQ(view->summaryBar()->counts(), (StatusCounts{0, 0, 0, 3}));
    // One folder for each archive, kept for as long as the view lives, because F5 compares them
    // again.
    EXPECT_EQ(extractionFolders().size(), 2);
    // F5 compares the folders again; it does not extract again.
    labels.clear();
    QTest::keyClick(view.get(), Qt::Key_F5);
    ASSERT_TRUE(compared());
    EXPECT_TRUE(labels.isEmpty());
    view.reset();
    EXPECT_TRUE(extractionFolders().isEmpty());
}

// Link entries are rows of their own, compared by their target text; none is made on
// the disk.
TEST_F(ArchiveCompareViewTest, LinkEntriesAreComparedByTheirTargets)
{
    for (const FixtureFormat format : {FixtureFormat::zip, FixtureFormat::tarGz}) {
        SCOPED_TRACE(int(format));
        const QString extension = format == FixtureFormat::zip ? ".zip" : ".tgz";
        // The target of "link" differs between the sides, while d/up has the same one in both. So
        // "link" must be modified and "up" the same, whatever the files they point to contain.
        const auto entries = [](const char *target) {
            return QList<FixtureEntry>{
                {QStringLiteral("same.txt"), "s\n"},
                {QStringLiteral("d/"), {}, FixtureEntry::folder},
                {QStringLiteral("link"), {}, FixtureEntry::symlink, QString::fromUtf8(target)},
                {QStringLiteral("d/up"), {}, FixtureEntry::symlink, QStringLiteral("../same.txt")},
            };
        };
        show(zip(QStringLiteral("left") + extension, entries("same.txt"), format),
             zip(QStringLiteral("right") + extension, entries("d"), format));
        ASSERT_TRUE(compared());
        const QString same = QString::number(int(DiffStatus::same));
        const QString modified = QString::number(int(DiffStatus::modified));
        EXPECT_EQ(rows(), (QStringList{QStringLiteral("d ") + same, QStringLiteral("up ") + same,
                                       QStringLiteral("link ") + modified,
                                       QStringLiteral("same.txt ") + same}));
        // A path ending in " ->" is what this check takes for a link on the disk; none may turn up
        // in either folder.
        for (const QString &folder : extractionFolders()) {
            for (const auto &[path, bytes] : listTree(QDir(temp).filePath(folder)).toStdMap())
                EXPECT_FALSE(path.endsWith(QStringLiteral(" ->"))) << path.toStdString();
        }
        // Closed within the loop, so the next format starts with no extraction folders left over.
        view.reset();
        EXPECT_TRUE(extractionFolders().isEmpty());
    }
}

TEST_F(ArchiveCompareViewTest, EmptyZipAgainstAFullOneShowsRightOnlyRows)
{
    show(zip(QStringLiteral("empty.zip"), {}), zip(QStringLiteral("full.zip"), libraryEntries));
    ASSERT_TRUE(compared());
    const QString added = QString::number(int(DiffStatus::added));
    // A folder that exists on one side only is a single row; the files inside it are not listed.
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("docs ") + added, QStringLiteral("lib ") + added,
                                   QStringLiteral("META-INF ") + added}));
    EXPECT_EQ(view->summaryBar()->counts(), (StatusCounts{3, 0, 0, 0}));
}

TEST_F(ArchiveCompareViewTest, FailedExtractionShowsTheErrorAndRetryFailsTheSameWay)
{
    const QString left = zip(QStringLiteral("left.zip"), libraryEntries);
    const QString right = dir.filePath(QStringLiteral("right.tar.bz2"));
    // The bytes are plain text, but the expected error speaks of tar.bz2: the format is refused by
    // the file name.
    writeFile(right, "not read at all");
    show(left, right);
    ASSERT_TRUE(failed());
    const QString expected = QStringLiteral("Failed to extract archive: Failed to extract \"%1\": "
                                            "Unsupported archive format: tar.bz2")
                                 .arg(right);
    EXPECT_EQ(view->currentStage(), view->errorPage());
    EXPECT_EQ(view->extractionErrorLabel()->text(), expected);
    EXPECT_EQ(view->retryButton()->text(), QStringLiteral("Retry"));
    // The left folder waits for the next load; the failed side left none.
    EXPECT_EQ(extractionFolders().size(), 1);
    labels.clear();
    QTest::mouseClick(view->retryButton(), Qt::LeftButton);
    // The click changes the state at once. Without that, failed() below would be satisfied by the
    // error of the first attempt.
    EXPECT_EQ(view->state().extractionState, ExtractionState::extracting);
    ASSERT_TRUE(failed());
    // Retry begins with the left side again instead of reusing its folder. One folder remains
    // afterwards, so the earlier left one has been removed.
    EXPECT_EQ(labels.first(), QStringLiteral("Extracting left archive…"));
    EXPECT_EQ(view->extractionErrorLabel()->text(), expected);
    EXPECT_EQ(extractionFolders().size(), 1);
    view.reset();
    EXPECT_TRUE(extractionFolders().isEmpty());
}

// Two archives each within the cap may not pass it together.
TEST_F(ArchiveCompareViewTest, OneByteCapCoversBothSides)
{
    // Each side expands to 3000 bytes. With a cap of 5000 the left one fits and the right one
    // brings the sum to 6000, so the error names the right archive.
    const QList<FixtureEntry> entries{{QStringLiteral("a.bin"), QByteArray(3000, 'a')}};
    const QString left = zip(QStringLiteral("left.zip"), entries);
    const QString right = zip(QStringLiteral("right.zip"), entries);
    // Set after show() and still in time, since extraction waits for the event loop.
    show(left, right).state().limits.maxTotalBytes = 5000;
    ASSERT_TRUE(failed());
    EXPECT_EQ(view->extractionErrorLabel()->text(),
              QStringLiteral("Failed to extract archive: Failed to extract \"%1\": The archives "
                             "expand to more than 5000 bytes together")
                  .arg(right));
    view.reset();
    EXPECT_TRUE(extractionFolders().isEmpty());
    // Within the cap together, they compare.
    show(left, right).state().limits.maxTotalBytes = 6000;
    ASSERT_TRUE(compared());
}

TEST_F(ArchiveCompareViewTest, ClosingDuringExtractionRemovesTheFolderWhenTheWorkerEnds)
{
    // 3000 small files, each in its own folder, keep the worker busy long enough for the view to
    // be closed while it runs. One call to arg() fills both places marked %1.
    QList<FixtureEntry> many;
    for (int i = 0; i < 3000; ++i)
        many.append({QStringLiteral("d%1/f%1.txt").arg(i), QByteArray(200, 'z')});
    const QString big = zip(QStringLiteral("big.zip"), many);
    show(big, big);
    ASSERT_TRUE(waitFor([this] { return !extractionFolders().isEmpty(); }));
    // The worker may still be writing at this point, so the folder cannot be expected to vanish
    // with the view; the next line waits for it.
    view.reset();
    EXPECT_TRUE(waitFor([this] { return extractionFolders().isEmpty(); }));
}

// left.zip holds docs/x.md besides what right.zip holds.
std::pair<QString, QString> zipsWithALeftOnlyFile(ArchiveCompareViewTest &test)
{
    // Works on a copy, so the shared list stays as it is for other tests.
    QList<FixtureEntry> leftEntries = libraryEntries;
    leftEntries.append({QStringLiteral("docs/x.md"), "# x\n"});
    return {test.zip(QStringLiteral("left.zip"), leftEntries),
            test.zip(QStringLiteral("right.zip"), libraryEntries)};
}

TEST_F(ArchiveCompareViewTest, CopyToTheRightRepacksTheRightZipOnly)
{
    const auto [left, right] = zipsWithALeftOnlyFile(*this);
    const QByteArray leftBytes = readAll(left);
    show(left, right);
    ASSERT_TRUE(compared());
    // Checked first because copyToRight() needs a visible row to click on.
    ASSERT_GE(rowIndex(QStringLiteral("x.md")), 0);
    const QByteArray rightBytes = readAll(right);
    copyToRight(QStringLiteral("x.md"));
    // The changed bytes show that the re-pack took place; compared() then waits for the screen to
    // settle after it.
    ASSERT_TRUE(waitFor([&] { return readAll(right) != rightBytes; }));
    ASSERT_TRUE(compared());
    EXPECT_EQ(readAll(left), leftBytes);
    const QByteArray listing = runTool(QStringLiteral("unzip"), {QStringLiteral("-l"), right});
    // The space before and the line break after the name pin the whole entry: a path relative to
    // the archive, with nothing in front of it. The next check rules out a leading slash.
    EXPECT_TRUE(listing.contains(" docs/x.md\n")) << listing.toStdString();
    EXPECT_FALSE(listing.contains(" /docs"));
    EXPECT_EQ(runTool(QStringLiteral("unzip"),
                      {QStringLiteral("-p"), right, QStringLiteral("docs/x.md")}),
              "# x\n");
    // Left only before the copy, x.md now has status 0, the same on both sides.
    EXPECT_TRUE(rows().contains(QStringLiteral("x.md 0")));
    EXPECT_TRUE(snackText().isEmpty());
}

// A read-only archive is re-packed only after the user agreed, as a saved file
// is: a refusal undoes the copy, a yes keeps the archive's mode (and, as root,
// its owner and group).
TEST_F(ArchiveCompareViewTest, ARepackOfAReadOnlyArchiveAsksFirstAndKeepsItsOwnerAndMode)
{
    const auto [left, right] = zipsWithALeftOnlyFile(*this);
    const QByteArray rightBytes = readAll(right);
    // Only root can give a file to another user. As root the archive goes to nobody, so a re-pack
    // that left the new file with root as its owner would be noticed.
    const passwd *nobody = ::getpwnam("nobody");
    const bool asRoot = ::geteuid() == 0 && nobody;
    if (asRoot) {
        ASSERT_EQ(::chown(QFile::encodeName(right).constData(), nobody->pw_uid, nobody->pw_gid), 0);
    }
    const QFileDevice::Permissions readOnly =
        QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(right, readOnly));
    show(left, right);
    ASSERT_TRUE(compared());

    // Copies x.md, waits for the prompt and presses the named button. The archive must still have
    // its old bytes while the question is open. A failed ASSERT leaves just this lambda, not the
    // test.
    const auto copyAndAnswer = [&](const QString &answer) {
        copyToRight(QStringLiteral("x.md"));
        ASSERT_TRUE(waitFor([this] { return OverlayDialog::openDialogOf(view.get()); }));
        OverlayDialog *prompt = OverlayDialog::openDialogOf(view.get());
        EXPECT_EQ(prompt->objectName(), QStringLiteral("readOnlyPrompt"));
        EXPECT_EQ(readAll(right), rightBytes) << "written before the answer";
        ASSERT_TRUE(prompt->button(answer));
        prompt->button(answer)->click();
    };
    copyAndAnswer(QStringLiteral("Cancel"));
    ASSERT_TRUE(compared());
    // Status 2 is left only: the copy already made in the extracted folder has been taken back.
    EXPECT_TRUE(rows().contains(QStringLiteral("x.md 2"))) << rows().join(", ").toStdString();
    EXPECT_EQ(readAll(right), rightBytes);

    // The same copy is offered again after the refusal, so Cancel must leave the screen ready for
    // another try.
    copyAndAnswer(QStringLiteral("Overwrite"));
    ASSERT_TRUE(waitFor([&] { return readAll(right) != rightBytes; }));
    ASSERT_TRUE(compared());
    EXPECT_EQ(runTool(QStringLiteral("unzip"),
                      {QStringLiteral("-p"), right, QStringLiteral("docs/x.md")}),
              "# x\n");
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(right).constData(), &st), 0);
    // The mask keeps the permission bits and drops the file type; 0444 is the read-only mode set
    // above.
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    if (asRoot) {
        EXPECT_EQ(st.st_uid, nobody->pw_uid);
        EXPECT_EQ(st.st_gid, nobody->pw_gid);
    }
}

TEST_F(ArchiveCompareViewTest, RepackFailuresShowTheNoticeAndLeaveTheArchive)
{
    // Between two TAR archives the copy is undone: the tree shows what the
    // archives hold, and the notice names the archive.
    {
        // A block of its own, closed with view.reset(), so the TAR screen is gone before the ZIP
        // case builds the next one.
        const QString left = zip(QStringLiteral("left.tar"),
                                 {{QStringLiteral("a.txt"), "a"}, {QStringLiteral("b.txt"), "b"}},
                                 FixtureFormat::tar);
        const QString right =
            zip(QStringLiteral("right.tar"), {{QStringLiteral("a.txt"), "a"}}, FixtureFormat::tar);
        const QByteArray rightBytes = readAll(right);
        show(left, right);
        ASSERT_TRUE(compared());
        copyToRight(QStringLiteral("b.txt"));
        // The notice is the sign that the save was tried and given up; the archive's bytes would
        // show nothing, as they must not change.
        ASSERT_TRUE(waitFor([this] { return !snackText().isEmpty(); }));
        EXPECT_EQ(snackText(),
                  QStringLiteral("\"%1\" was not saved, so the copy was undone: Re-packing is "
                                 "only supported for ZIP/JAR archives, got: tar")
                      .arg(right));
        ASSERT_TRUE(compared());
        // b.txt is back to left only, and a.txt was the same all along.
        EXPECT_EQ(rows(), (QStringList{QStringLiteral("a.txt 0"), QStringLiteral("b.txt 2")}));
        // Nothing stays busy: the arrows work and F5 compares again.
        EXPECT_TRUE(view->treeList()->isIdle());
        EXPECT_TRUE(view->treeList()->copyArrowEnabled(
            view->treeList()->state().filteredRows().at(rowIndex(QStringLiteral("b.txt"))), false));
        EXPECT_EQ(readAll(right), rightBytes);
        view.reset();
    }
    // A ZIP whose folder cannot be written to (as root: a save already runs).
    const QString folder = dir.filePath(QStringLiteral("locked"));
    // Has to exist before the archive is written into it.
    QDir().mkpath(folder);
    const QString left = zip(QStringLiteral("left.zip"), {{QStringLiteral("n.txt"), "n"}});
    const QString right = zip(QStringLiteral("locked/right.zip"), {{QStringLiteral("m.txt"), "m"}});
    const QByteArray rightBytes = readAll(right);
    show(left, right);
    ASSERT_TRUE(compared());
    // Taken away only after the comparison, so reading and extracting are not affected. Read and
    // enter rights remain, which still lets the archive be opened and the folder be listed.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Permission bits do not stop root, so in that case a write flow for another file is held open
    // until the copy has failed.
    std::optional<WriteGuard::Flow> otherSave;
    if (geteuid() == 0)
        otherSave.emplace(WriteGuard::begin({dir.filePath(QStringLiteral("other.txt"))}));
    copyToRight(QStringLiteral("n.txt"));
    ASSERT_TRUE(waitFor([this] { return !snackText().isEmpty(); }));
    EXPECT_FALSE(snackText().isEmpty());
    ASSERT_TRUE(compared());
    otherSave.reset();
    // Write access is given back so that the temporary folder can be removed at the end.
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(readAll(right), rightBytes);
    // The archive must be the only file there: a failed save leaves no partial file beside it.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("right.zip")});
    // Neither side has gained a file: m.txt is still right only and n.txt left only.
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("m.txt 1"), QStringLiteral("n.txt 2")}));
}

TEST_F(ArchiveCompareViewTest, ArchiveTabsGetThisScreen)
{
    // Registration has to come before buildTabContent(), which looks up the screen for the tab's
    // type.
    registerArchiveCompareScreen();
    tabs->addArchiveTab(zip(QStringLiteral("a.zip"), {}), zip(QStringLiteral("b.zip"), {}));
    // The page is owned here and destroyed when the test body ends, before the fixture disposes of
    // the state it was given.
    std::unique_ptr<TabPage> page(buildTabContent(tabs->tabs().back(), state.get(), nullptr));
    EXPECT_TRUE(qobject_cast<ArchiveCompareView *>(page->screen()));
}

} // namespace
} // namespace quorvane
