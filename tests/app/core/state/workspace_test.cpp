/*
 * Checks how open tabs are written to a JSON workspace file, read back and restored, when an
 * autosave is offered, and how the settings file is kept private. Tabs from a TabManager become
 * text, the reader turns the text into a Workspace or refuses the whole file, and restoreWorkspace
 * puts a Workspace back into a manager. The autosave uses the same format but adds conditions on
 * the file's owner and folder. Some checks depend on running as root, and one test changes
 * process-wide environment variables, so these tests must not run side by side in one process.
 */
#include "app/core/app_settings.h"
#include "app/core/preferences_store.h"
#include "app/core/tab_manager.h"
#include "app/core/workspace_file.h"
#include "platform/user_runtime_folder.h"
#include "state_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

using namespace quorvane;
using namespace quorvane::testing;

namespace {

// The spaces belong to the separator and are not trimmed: an archive tab without a right side is
// titled "a.zip" followed by all three characters.
const QString arrow = QStringLiteral(" \u2194 ");

// A failed ASSERT leaves only this helper, not the calling test. Opening WriteOnly empties an
// existing file, so a test can reuse one path for several contents, and the file is closed on
// return.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Other tests rely on the order: file, three-way, git, archive, excel at indexes 0 to 4. The first
// tab carries a password and a signature in its URL so that the written document can show they are
// gone.
QList<ComparisonTab> sampleTabs()
{
    TempStore store;
    TabManager manager(store.settings.get());
    // Set before the first tab is added, so that autosaves triggered by the additions land in the
    // temporary folder.
    manager.setAutosavePath(store.path("autosave.quorvane"));
    manager.addTab("C:\\work\\a.txt", "https://u:secret@h/b.txt?sig=zz&x=1", std::nullopt,
                   ComparisonType::file);
    manager.addThreeWayTab("/m/base.txt", "/m/l.txt", "/m/out.txt", "/m/r.txt");
    manager.addGitTab("/src/repo");
    manager.addArchiveTab("/p/a.zip", "");
    manager.addTab("/x.xlsx", "/y.xlsx", std::nullopt, ComparisonType::excel);
    manager.dispose();
    return manager.tabs();
}

} // namespace

TEST(WorkspaceFileTest, DocumentLayoutIsFixed)
{
    // The 7 milliseconds must come out padded as ".007", and the local time is written without a
    // zone.
    const QDateTime savedAt(QDate(2024, 2, 3), QTime(4, 5, 6, 7));
    // The comparison is byte for byte, so key order, two-space indent and the lack of a final
    // newline are part of the format; QJsonDocument would sort the keys and indent by four. Each
    // tab writes only the fields of its type, with an empty path kept as "". In the URL the user
    // name and x=1 survive, while the password and sig do not. The doubled backslashes are JSON
    // escapes, since a raw string has none of its own.
    const QByteArray expected = R"({
  "version": 1,
  "savedAt": "2024-02-03T04:05:06.007",
  "activeIndex": 4,
  "tabs": [
    {
      "type": "file",
      "leftPath": "C:\\work\\a.txt",
      "rightPath": "https://u@h/b.txt?x=1"
    },
    {
      "type": "threeWay",
      "leftPath": "/m/l.txt",
      "rightPath": "/m/r.txt",
      "basePath": "/m/base.txt",
      "outputPath": "/m/out.txt"
    },
    {
      "type": "git",
      "repoPath": "/src/repo"
    },
    {
      "type": "archive",
      "leftArchivePath": "/p/a.zip",
      "rightArchivePath": ""
    },
    {
      "type": "excel",
      "leftPath": "/x.xlsx",
      "rightPath": "/y.xlsx"
    }
  ]
})";
    EXPECT_EQ(workspaceFileText(sampleTabs(), 4, savedAt), expected);
    EXPECT_EQ(workspaceFileText({}, 0, savedAt),
              "{\n  \"version\": 1,\n  \"savedAt\": \"2024-02-03T04:05:06.007\",\n"
              "  \"activeIndex\": 0,\n  \"tabs\": []\n}");
}

TEST(WorkspaceFileTest, ExtensionIsAppendedUnlessExact)
{
    // The suffix is matched case-sensitively, and a different extension is extended, not replaced.
    const struct
    {
        QString in, out;
    } cases[] = {{"/w/review", "/w/review.quorvane"},
                 {"/w/review.quorvane", "/w/review.quorvane"},
                 {"/w/review.QUORVANE", "/w/review.QUORVANE.quorvane"},
                 {"/w/review.json", "/w/review.json.quorvane"}};
    for (const auto &c : cases)
        EXPECT_EQ(workspacePathWithExtension(c.in), c.out);
}

TEST(WorkspaceFileTest, WriteThenReadRoundTrip)
{
    TempStore store;
    // The returned path is the one really written, which differs from the argument when the
    // extension was added.
    const QString written =
        writeWorkspaceFile(store.path("review"), sampleTabs(), 2, QDateTime::currentDateTime());
    EXPECT_EQ(written, store.path("review.quorvane"));
    const auto workspace = readWorkspaceFile(written);
    ASSERT_TRUE(workspace);
    EXPECT_EQ(workspace->activeIndex, 2);
    // Must stop the test on a mismatch, because the at() calls below need five tabs.
    ASSERT_EQ(workspace->tabs.size(), 5);
    EXPECT_EQ(workspace->tabs.at(1).basePath, "/m/base.txt");
    EXPECT_EQ(workspace->tabs.at(2).repoPath, "/src/repo");
    // A read tab holds its type as the text from the file; turning it into an enum value is left
    // to the restore.
    EXPECT_EQ(workspace->tabs.at(4).type, "excel");

    // Writing to a folder that does not exist reports the error.
    EXPECT_THROW(writeWorkspaceFile(store.path("nope/x"), {}, 0, QDateTime::currentDateTime()),
                 WorkspaceError);
}

namespace {

struct ReadCase
{
    const char *name;
    QByteArray content;
    std::optional<int> tabs; // none: unreadable
    // Also the value expected when a file has no activeIndex.
    int activeIndex = 0;
};

class ReadWorkspaceTest : public ::testing::TestWithParam<ReadCase>
{
};

} // namespace

TEST_P(ReadWorkspaceTest, AcceptsOnlyWellFormedFiles)
{
    const ReadCase &c = GetParam();
    TempStore store;
    const QString path = store.path("w.quorvane");
    writeFile(path, c.content);
    const auto workspace = readWorkspaceFile(path);
    // Stops on a mismatch, so below this line a workspace implies that c.tabs holds a value too.
    ASSERT_EQ(workspace.has_value(), c.tabs.has_value());
    if (workspace) {
        EXPECT_EQ(workspace->tabs.size(), *c.tabs);
        EXPECT_EQ(workspace->activeIndex, c.activeIndex);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReadWorkspaceTest,
    ::testing::Values(
        ReadCase{"Valid", R"({"version":1,"activeIndex":1,"tabs":[{},{"type":"git"}]})", 2, 1},
        ReadCase{"NoVersionIsOne", R"({"tabs":[{"type":"file"}]})", 1},
        ReadCase{"EmptyObject", "{}", 0},
        ReadCase{"FractionsTruncate", R"({"version":1.9,"activeIndex":2.7})", 0, 2},
        ReadCase{"VersionTwo", R"({"version":2,"tabs":[]})", std::nullopt},
        ReadCase{"HugeVersion", R"({"version":1e300})", std::nullopt},
        ReadCase{"VersionText", R"({"version":"1"})", std::nullopt},
        ReadCase{"ActiveIndexText", R"({"activeIndex":"0"})", std::nullopt},
        ReadCase{"TabsObject", R"({"tabs":{}})", std::nullopt},
        ReadCase{"TabNotObject", R"({"tabs":[{}, 3]})", std::nullopt},
        ReadCase{"PathNotString", R"({"tabs":[{"type":"file","leftPath":7}]})", std::nullopt},
        ReadCase{"TypeNotString", R"({"tabs":[{"type":null}]})", std::nullopt},
        ReadCase{"TopLevelList", "[]", std::nullopt}, ReadCase{"NotJson", "{version", std::nullopt},
        ReadCase{"NotUtf8", "{\"tabs\":[{\"leftPath\":\"\xff\"}]}", std::nullopt},
        ReadCase{"Empty", "", std::nullopt}),
    CaseName());

TEST(WorkspaceFileTest, MissingFileIsUnreadable)
{
    EXPECT_FALSE(readWorkspaceFile(QStringLiteral("/nonexistent/w.quorvane")));
}

TEST(WorkspaceRestoreTest, ReplacesTabsWithKindTitles)
{
    TempStore store;
    TabManager manager(store.settings.get());
    manager.setAutosavePath(store.path("autosave.quorvane"));
    auto timer = std::make_unique<ManualTimer>(std::make_shared<ManualTimer::Line>());
    ManualTimer *autosaveTimer = timer.get();
    manager.setAutosaveTimer(std::move(timer));
    manager.addTab("/old", "/older", std::nullopt, ComparisonType::file);
    autosaveTimer->advance(2000);
    // Counted after the first tab's own autosave activity, so only the restore could change the
    // number.
    const int timerStarts = autosaveTimer->starts;
    const QString oldId = manager.tabs().first().id;
    const int recentBefore = manager.recentComparisons().size();

    Workspace workspace;
    // One past the last of the seven tabs below; the restore must bring it down to 6.
    workspace.activeIndex = 7;
    WorkspaceTab dir{.type = "directory", .leftPath = "/a", .rightPath = "/b"};
    WorkspaceTab excel{.type = "excel", .leftPath = "/x/a.xlsx", .rightPath = "/y/b.xlsx"};
    WorkspaceTab unknown{.type = "hologram", .leftPath = "/p/s.txt", .rightPath = "/q/s.txt"};
    WorkspaceTab threeWay{.type = "threeWay", .basePath = "/m/base.c"};
    WorkspaceTab git{.type = "git"};
    WorkspaceTab archive{.type = "archive", .leftArchivePath = "/z/a.zip"};
    WorkspaceTab secondDir{.type = "directory"};
    // The position in this list shows in the titles. The number in "Dir #7" counts tabs of every
    // kind, not just folders, and starts again at 1 although "/old" had been added before. Two
    // different names are joined by the arrow, two equal ones appear once, and the unknown type
    // becomes a file tab.
    workspace.tabs = {dir, excel, unknown, threeWay, git, archive, secondDir};

    QSignalSpy spy(&manager, &TabManager::changed);
    manager.restoreWorkspace(workspace);
    // Seven tabs are replaced with a single signal, so a listener does not see a half-restored
    // list.
    EXPECT_EQ(spy.count(), 1);

    QStringList titles;
    for (const ComparisonTab &tab : manager.tabs())
        titles.append(tab.title);
    EXPECT_EQ(titles, (QStringList{"Dir #1", "a.xlsx" + arrow + "b.xlsx", "s.txt", "3-way: base.c",
                                   "Git: ", "a.zip" + arrow, "Dir #7"}));
    EXPECT_EQ(manager.tabs().at(2).type, ComparisonType::file);
    EXPECT_EQ(manager.tabs().at(3).kind, TabKind::threeWay);
    EXPECT_EQ(manager.tabs().at(5).leftArchivePath, "/z/a.zip");
    EXPECT_EQ(manager.activeIndex(), 6);
    EXPECT_EQ(manager.tabCounter(), 8);
    EXPECT_EQ(manager.tabById(oldId), nullptr);
    EXPECT_EQ(manager.recentComparisons().size(), recentBefore);
    EXPECT_EQ(autosaveTimer->starts, timerStarts); // a restore schedules no autosave

    manager.restoreWorkspace(Workspace{});
    EXPECT_TRUE(manager.tabs().isEmpty());
    // With no tabs left the index is 0, not -1.
    EXPECT_EQ(manager.activeIndex(), 0);
    manager.dispose();
}

TEST(AutosaveFileTest, OnlyOwnReadableFilesAreOffered)
{
    TempStore store;
    const QString path = store.path("quorvane_autosave.quorvane");
    EXPECT_FALSE(autosaveExists(path));
    EXPECT_FALSE(autosaveOfferable(path));

    // An empty file counts as no autosave at all, while a corrupt one exists but is not offered:
    // being offered also requires that the content can be read as a workspace.
    writeFile(path, "");
    EXPECT_FALSE(autosaveExists(path));

    writeFile(path, "{corrupt");
    EXPECT_TRUE(autosaveExists(path));
    EXPECT_FALSE(autosaveOfferable(path));

    writeFile(path, R"({"version":1,"tabs":[{"type":"file"}]})");
    EXPECT_TRUE(autosaveOfferable(path));

    // Only root can give a file away. Root can still read it afterwards, so the refusal below must
    // come from the owner check and not from a failed read.
    if (::getuid() == 0) {
        // Planted by another user: not offered.
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        EXPECT_FALSE(autosaveOfferable(path));
    }

    clearAutosave(path);
    EXPECT_FALSE(QFile::exists(path));
    clearAutosave(path); // nothing to delete is fine

    EXPECT_EQ(autosaveFilePath(), userRuntimeFolder().value() + "/quorvane_autosave.quorvane");
}

TEST(AutosaveFileTest, OffWithoutAPrivateFolder)
{
    // A runtime folder others may enter, and the folder names the program
    // could fall back to taken by plain files.
    TempStore store;
    const QString runtime = store.path("runtime");
    const QString tmp = store.path("tmp");
    QDir().mkpath(runtime);
    QDir().mkpath(tmp);
    // Access for others is what makes this folder unfit, though it exists and belongs to the user.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                       QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
    // A plain file under the name keeps a folder from being created there; the next line blocks
    // the second name in the same way.
    writeFile(tmp + "/runtime-" + QString::fromLocal8Bit(::getpwuid(::getuid())->pw_name), "x");
    writeFile(tmp + "/quorvane-" + QString::number(::getuid()), "x");
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    qputenv("TMPDIR", tmp.toLocal8Bit());

    EXPECT_EQ(autosaveFilePath(), std::nullopt);
    {
        // Adding, saving and removing are the moments that could write. The waits let queued
        // writes finish and the block closes the manager before the folders are listed, so a late
        // write cannot be missed.
        TabManager manager(store.settings.get());
        EXPECT_TRUE(manager.autosavePath().isEmpty());
        manager.addTab("/a", "/b", std::nullopt, ComparisonType::file);
        manager.autosave();
        manager.waitForAutosaveWrites();
        manager.removeTab(0);
        manager.waitForAutosaveWrites();
        manager.dispose();
    }
    // Nothing was written beside the files that block the folder names.
    EXPECT_EQ(QDir(runtime).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    // The two are the blocking files themselves.
    EXPECT_EQ(QDir(tmp).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 2);
    EXPECT_EQ(QDir(store.dir.path()).entryList({"*quorvane*"}, QDir::Files), QStringList());

    qputenv("XDG_RUNTIME_DIR", oldRuntime);
    qputenv("TMPDIR", oldTmp);
}

TEST(PreferencesStoreTest, SettingsFileIsOwnerOnly)
{
    TempStore store;
    // Qt also reports User bits, which tell what the current user may do and so vary with who runs
    // the test. With those masked out, exactly read and write for the owner must remain; a single
    // group or other bit fails.
    const auto ownerOnly = [](const QString &path) {
        return (QFile::permissions(path) &
                ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser)) ==
               (QFile::ReadOwner | QFile::WriteOwner);
    };
    // A new file, and one an earlier version left readable by everyone.
    const QString fresh = store.path("fresh/prefs.ini");
    const QString old = store.path("old.ini");
    writeFile(old, "[General]\nx=1\n");
    QFile::setPermissions(old, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                   QFile::ReadOther);
    // The fresh file lies in a folder that does not exist yet, and the first check comes before
    // any value is set, so restrictPreferencesStore has to create the file itself, already
    // private.
    for (const QString &path : {fresh, old}) {
        QSettings settings(path, QSettings::IniFormat);
        restrictPreferencesStore(settings);
        EXPECT_TRUE(ownerOnly(path)) << path.toStdString();
        settings.setValue(prefKeys::pathHistory, R"(["/a"])");
        settings.sync();
        ASSERT_EQ(settings.status(), QSettings::NoError);
        // The rewrite keeps the permissions.
        EXPECT_TRUE(ownerOnly(path)) << path.toStdString();
        EXPECT_EQ(QSettings(path, QSettings::IniFormat).value(prefKeys::pathHistory).toString(),
                  R"(["/a"])");
    }
}

// A settings file that is a link is written through only to the user's own
// regular file; any other target is left as it was.
TEST(PreferencesStoreTest, LinkedSettingsFileIsWrittenOnlyToTheUsersOwnFile)
{
    TempStore store;
    const QString own = store.path("own.ini");
    const QString foreign = store.path("foreign.ini");
    writeFile(own, "[General]\nx=1\n");
    writeFile(foreign, "[General]\nx=1\n");
    const auto readFile = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // Without root the "foreign" file stays the user's own, so the table expects it to be written
    // through in that case.
    const bool root = ::getuid() == 0;
    if (root) {
        const passwd *nobody = ::getpwnam("nobody");
        ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), nobody->pw_uid, nobody->pw_gid),
                  0);
    }
    QFile::setPermissions(foreign, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                       QFile::ReadOther);
    QDir().mkpath(store.path("folder"));
    const struct
    {
        const char *name;
        QString target;
        bool writtenThrough;
    } cases[] = {
        {"own file", own, true},
        {"another user's file", foreign, !root},
        {"a folder", store.path("folder"), false},
        {"nothing", store.path("missing.ini"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString link = store.path("link.ini");
        // Removes the link of the previous round, not its target; QFile::link fails when the name
        // is taken.
        QFile::remove(link);
        ASSERT_TRUE(QFile::link(c.target, link));
        // Taken before the settings are opened, since opening alone could already alter the
        // target. A folder and a missing file both read as empty here.
        const QByteArray before = readFile(c.target);
        const QFile::Permissions mode = QFile::permissions(c.target);
        {
            const std::unique_ptr<QSettings> settings =
                openPreferencesStoreAt(link, QSettings::IniFormat);
            EXPECT_EQ(preferencesLinkRefusal(link).has_value(), !c.writtenThrough);
            // A refused link still delivers the stored values; only writing is cut off.
            if (!before.isEmpty()) {
                EXPECT_EQ(settings->value("x").toString(), QStringLiteral("1"));
            }
            settings->setValue("y", 2);
            settings->sync();
        }
        // A save that replaced the file by renaming a new one over it would have destroyed the
        // link.
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        if (c.writtenThrough) {
            EXPECT_EQ(QSettings(c.target, QSettings::IniFormat).value("y").toInt(), 2);
            continue;
        }
        EXPECT_EQ(readFile(c.target), before);
        EXPECT_EQ(QFile::permissions(c.target), mode);
        // Nothing may be created behind a dangling link. The folder needs its own test because it
        // exists yet read as empty.
        EXPECT_EQ(QFileInfo::exists(c.target), !before.isEmpty() || QFileInfo(c.target).isDir());
    }
}
