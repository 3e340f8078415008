#include "app/core/app_settings.h"
#include "app/core/tab_manager.h"
#include "app/core/workspace_file.h"
#include "engine/app_log.h"
#include "state_test_support.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace quorvane;
using namespace quorvane::testing;

namespace {

const QString arrow = QStringLiteral(" \u2194 ");

class TabManagerFixture : public ::testing::Test
{
protected:
    TabManagerFixture()
    {
        auto timer = std::make_unique<ManualTimer>(timeLine);
        autosaveTimer = timer.get();
        manager.setAutosaveTimer(std::move(timer));
        manager.setClock(clock);
        manager.setAutosavePath(store.path("autosave.quorvane"));
    }

    QStringList titles() const
    {
        QStringList result;
        for (const ComparisonTab &tab : manager.tabs())
            result.append(tab.title);
        return result;
    }

    QString makeFolder(const QString &name)
    {
        QDir(store.dir.path()).mkpath(name);
        return store.path(name);
    }

    TempStore store;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<ManualTimer::Line> timeLine = std::make_shared<ManualTimer::Line>();
    ManualTimer *autosaveTimer = nullptr;
    TabManager manager{store.settings.get()};
};

struct OpenCase
{
    const char *name;
    QString left; // "@" stands for a folder in the test's temporary folder
    QString right;
    TabKind kind;
    ComparisonType type;
    QString title;
    bool recent;
};

class OpenComparisonTest : public TabManagerFixture, public ::testing::WithParamInterface<OpenCase>
{
};

} // namespace

TEST_P(OpenComparisonTest, PicksKindTypeAndTitle)
{
    const OpenCase &c = GetParam();
    const QString folder = makeFolder(QStringLiteral("left folder"));
    const QString left = c.left == QLatin1String("@") ? folder : c.left;
    manager.openComparison(left, c.right);

    ASSERT_EQ(manager.tabs().size(), 1);
    const ComparisonTab &tab = manager.tabs().first();
    EXPECT_EQ(tab.kind, c.kind);
    EXPECT_EQ(tab.type, c.type);
    EXPECT_EQ(tab.title, c.title);
    EXPECT_EQ(manager.recentComparisons().size(), c.recent ? 1 : 0);
    if (c.kind == TabKind::archive) {
        EXPECT_EQ(tab.leftArchivePath, left);
        EXPECT_EQ(tab.rightArchivePath, c.right);
        EXPECT_TRUE(tab.leftPath.isEmpty() && tab.rightPath.isEmpty());
    } else {
        EXPECT_EQ(tab.leftPath, left);
        EXPECT_EQ(tab.rightPath, c.right);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, OpenComparisonTest,
    ::testing::Values(
        OpenCase{"FolderLeftFileRight", "@", "/x/a.txt", TabKind::comparison,
                 ComparisonType::directory, "left folder" + arrow + "a.txt", true},
        OpenCase{"TwoWorkbooks", "/x/a.xlsx", "/y/B.XLSX", TabKind::comparison,
                 ComparisonType::excel, "a.xlsx" + arrow + "B.XLSX", false},
        OpenCase{"OneWorkbook", "/x/a.xlsx", "/y/b.csv", TabKind::comparison, ComparisonType::file,
                 "a.xlsx" + arrow + "b.csv", true},
        OpenCase{"RemoteWorkbook", "/x/a.xlsx", "https://h/b.xlsx", TabKind::comparison,
                 ComparisonType::file, "a.xlsx" + arrow + "b.xlsx", true},
        OpenCase{"TwoArchives", "/x/a.zip", "/y/b.TAR.GZ", TabKind::archive,
                 ComparisonType::archive, "a.zip" + arrow + "b.TAR.GZ", false},
        OpenCase{"ArchiveAndRemote", "/x/a.zip", "https://h/b.zip", TabKind::comparison,
                 ComparisonType::file, "a.zip" + arrow + "b.zip", true},
        OpenCase{"SameNameTwoFolders", "/x/a.txt", "/y/a.txt", TabKind::comparison,
                 ComparisonType::file, "a.txt", true},
        OpenCase{"EmptyRight", "/x/a.txt", "", TabKind::comparison, ComparisonType::file,
                 "a.txt" + arrow, false},
        OpenCase{"RemoteHostLabel", "https://example.com/", "/y/b.txt", TabKind::comparison,
                 ComparisonType::file, "example.com" + arrow + "b.txt", true}),
    CaseName());

TEST_F(TabManagerFixture, DefaultTitlesCountEveryCreatedTab)
{
    manager.addTab("/a", "/b", std::nullopt, ComparisonType::file);
    manager.addTab("/c", "/d", std::nullopt, ComparisonType::directory);
    manager.addTab("/e", "/f", QStringLiteral("Mine"), ComparisonType::file);
    manager.addThreeWayTab("/m/base.txt", "/m/l.txt", "/m/out.txt", "/m/r.txt");
    manager.addThreeWayTab("", "", "", "");
    manager.addGitTab("/src/project/");
    manager.addArchiveTab("/p/a.jar", "/q/a.jar");
    manager.addFileComparisonTab("/p/one.txt", "/q/two.txt");
    manager.addFileComparisonTab("/p/same.txt", "/q/same.txt");
    manager.addTab("/g", "/h", std::nullopt, ComparisonType::file);

    EXPECT_EQ(titles(), (QStringList{"File #1", "Dir #2", "Mine", "3-way: base.txt",
                                     "3-way: ", "Git: project", "a.jar",
                                     "one.txt" + arrow + "two.txt", "same.txt", "File #10"}));
    EXPECT_EQ(manager.tabCounter(), 11);
    EXPECT_EQ(manager.activeIndex(), 9);

    const ComparisonTab &threeWay = manager.tabs().at(3);
    EXPECT_EQ(threeWay.kind, TabKind::threeWay);
    EXPECT_EQ(threeWay.type, ComparisonType::threeWay);
    EXPECT_EQ(threeWay.basePath, "/m/base.txt");
    EXPECT_EQ(threeWay.outputPath, "/m/out.txt");
    EXPECT_EQ(threeWay.leftPath, "/m/l.txt");
    EXPECT_EQ(manager.tabs().at(5).repoPath, "/src/project/");
    EXPECT_TRUE(manager.tabs().at(5).leftPath.isEmpty());

    // Ids stay distinct although the clock stood still.
    QSet<QString> ids;
    for (const ComparisonTab &tab : manager.tabs())
        ids.insert(tab.id);
    EXPECT_EQ(ids.size(), manager.tabs().size());
    EXPECT_EQ(manager.tabs().first().id, QString::number(clock->micros));
}

namespace {

struct RemoveCase
{
    const char *name;
    int active;
    int removed;
    int expectedActive;
    QString expectedCurrent;
};

class RemoveTabTest : public TabManagerFixture, public ::testing::WithParamInterface<RemoveCase>
{
};

} // namespace

TEST_P(RemoveTabTest, ActiveIndexRules)
{
    const RemoveCase &c = GetParam();
    for (const char *title : {"one", "two", "three"})
        manager.addTab("/l", "/r", QString::fromLatin1(title), ComparisonType::file);
    manager.setActiveIndex(c.active);
    manager.removeTab(c.removed);
    EXPECT_EQ(manager.activeIndex(), c.expectedActive);
    ASSERT_NE(manager.currentTab(), nullptr);
    EXPECT_EQ(manager.currentTab()->title, c.expectedCurrent);
}

INSTANTIATE_TEST_SUITE_P(Cases, RemoveTabTest,
                         ::testing::Values(RemoveCase{"CloseActiveLast", 2, 2, 1, "two"},
                                           RemoveCase{"CloseEarlierKeepsIndex", 1, 0, 1, "three"},
                                           RemoveCase{"CloseActiveFirst", 0, 0, 0, "two"},
                                           RemoveCase{"OutOfRangeActiveClamps", 7, 1, 1, "three"}),
                         CaseName());

TEST_F(TabManagerFixture, ClosingEveryTabLeavesMinusOneAndNoCurrentTab)
{
    manager.addTab("/l", "/r", std::nullopt, ComparisonType::file);
    manager.removeTab(0);
    EXPECT_EQ(manager.activeIndex(), -1);
    EXPECT_EQ(manager.currentIndex(), 0);
    EXPECT_EQ(manager.currentTab(), nullptr);
}

namespace {

struct UpdateCase
{
    const char *name;
    TabChanges changes;
    QString title;
    QString left;
    QString right;
};

class UpdateTabTest : public TabManagerFixture, public ::testing::WithParamInterface<UpdateCase>
{
};

} // namespace

TEST_P(UpdateTabTest, DefaultTitleFromNewSides)
{
    const UpdateCase &c = GetParam();
    manager.addTab("/a/l.txt", "/b/r.txt", QStringLiteral("T"), ComparisonType::file);
    const ComparisonTab before = manager.tabs().first();
    before.undoStack->append(UndoEntry{"/a/l.txt", {"x"}});
    QSignalSpy spy(&manager, &TabManager::changed);
    const int timerStarts = autosaveTimer->starts;

    manager.updateTab(before.id, c.changes);

    const ComparisonTab &after = manager.tabs().first();
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(after.title, c.title);
    EXPECT_EQ(after.leftPath, c.left);
    EXPECT_EQ(after.rightPath, c.right);
    EXPECT_EQ(after.identical, c.changes.identical.value_or(false));
    EXPECT_EQ(after.id, before.id);
    EXPECT_EQ(after.undoStack, before.undoStack); // the same stack object
    EXPECT_EQ(after.redoStack, before.redoStack);
    EXPECT_EQ(autosaveTimer->starts, timerStarts); // no autosave for an update
}

INSTANTIATE_TEST_SUITE_P(
    Changes, UpdateTabTest,
    ::testing::Values(
        UpdateCase{"IdenticalOnly", {.identical = true}, "T", "/a/l.txt", "/b/r.txt"},
        UpdateCase{
            "NewLeft", {.leftPath = "/c/n.txt"}, "n.txt" + arrow + "r.txt", "/c/n.txt", "/b/r.txt"},
        UpdateCase{"SameNames", {.leftPath = "/c/r.txt"}, "r.txt", "/c/r.txt", "/b/r.txt"},
        UpdateCase{"LeftCleared", {.leftPath = ""}, "r.txt", "", "/b/r.txt"},
        UpdateCase{"BothCleared", {.leftPath = "", .rightPath = ""}, "T", "", ""},
        UpdateCase{"GivenTitleWins",
                   {.rightPath = "/d/z.txt", .title = "Named"},
                   "Named",
                   "/a/l.txt",
                   "/d/z.txt"}),
    CaseName());

TEST_F(TabManagerFixture, UpdateTabRespectsKinds)
{
    manager.addThreeWayTab("/m/base.txt", "/m/l.txt", "/m/out.txt", "/m/r.txt");
    manager.addArchiveTab("/p/a.zip", "/q/b.zip");
    const QString threeWayId = manager.tabs().at(0).id;
    const QString archiveId = manager.tabs().at(1).id;
    QSignalSpy spy(&manager, &TabManager::changed);

    manager.updateTab("no such id", {.title = "X"});
    EXPECT_EQ(spy.count(), 0);

    manager.updateTab(threeWayId, {.basePath = "/n/base2.txt", .type = ComparisonType::file});
    const ComparisonTab &threeWay = manager.tabs().at(0);
    EXPECT_EQ(threeWay.basePath, "/n/base2.txt");
    EXPECT_EQ(threeWay.type, ComparisonType::threeWay);
    EXPECT_EQ(threeWay.outputPath, "/m/out.txt");

    manager.updateTab(archiveId, {.leftPath = "/tmp/x/a", .type = ComparisonType::directory});
    const ComparisonTab &archive = manager.tabs().at(1);
    EXPECT_EQ(archive.type, ComparisonType::archive);
    EXPECT_EQ(archive.leftArchivePath, "/p/a.zip");
    EXPECT_EQ(archive.leftPath, "/tmp/x/a");
}

TEST_F(TabManagerFixture, DropUndoEntriesOfCurrentTab)
{
    manager.addTab("/a", "/b", std::nullopt, ComparisonType::file);
    const ComparisonTab *tab = manager.currentTab();
    *tab->undoStack = {{"/a", {"1"}}, {"/b", {"2"}}, {"/a", {"3"}}};
    *tab->redoStack = {{"/a", {"4"}}};
    manager.dropUndoEntries("/a");
    EXPECT_EQ(*tab->undoStack, (UndoStack{{"/b", {"2"}}}));
    EXPECT_TRUE(tab->redoStack->isEmpty());
}

TEST_F(TabManagerFixture, RecentListIsUniqueNewestFirstAndBounded)
{
    manager.addTab("/a.txt", "/b.txt", std::nullopt, ComparisonType::file);
    manager.addTab("/a.txt", "/b.txt", std::nullopt, ComparisonType::directory);
    manager.addTab("/b.txt", "/a.txt", std::nullopt, ComparisonType::file);
    ASSERT_EQ(manager.recentComparisons().size(), 2);
    EXPECT_EQ(manager.recentComparisons().at(0).leftPath, "/b.txt");
    EXPECT_EQ(manager.recentComparisons().at(1).type, ComparisonType::directory);

    for (int i = 0; i < 10; ++i)
        manager.addTab(QStringLiteral("/l%1").arg(i), "/r", std::nullopt, ComparisonType::file);
    const auto recent = manager.recentComparisons();
    ASSERT_EQ(recent.size(), 10);
    EXPECT_EQ(recent.first().leftPath, "/l9");
    EXPECT_EQ(recent.last().leftPath, "/l0"); // both earlier pairs dropped

    // Three-way, git, archive and excel tabs never enter the list.
    manager.addThreeWayTab("/b", "/l", "/o", "/r");
    manager.addTab("/x.xlsx", "/y.xlsx", std::nullopt, ComparisonType::excel);
    EXPECT_EQ(manager.recentComparisons(), recent);
}

TEST_F(TabManagerFixture, RecentListStoredFormAndReload)
{
    manager.addRecentComparison("/a.txt", "/b \"q\".txt", ComparisonType::file);
    EXPECT_EQ(store.settings->value("recentComparisons").toString(),
              R"([{"leftPath":"/a.txt","rightPath":"/b \"q\".txt","type":"file",)"
              R"("timestamp":"2024-05-06T07:08:09.010"}])");

    auto reopened = store.reopen();
    TabManager next(reopened.get());
    next.loadRecentComparisons();
    EXPECT_EQ(next.recentComparisons(), manager.recentComparisons());
}

TEST_F(TabManagerFixture, RecentListKeepsNoSecrets)
{
    manager.addTab("ftp://bob:hunter2@host/a.txt",
                   "https://bucket.example.com/k.txt?X-Amz-Signature=abc&versionId=3", std::nullopt,
                   ComparisonType::file);
    const RecentComparison entry = manager.recentComparisons().first();
    EXPECT_EQ(entry.leftPath, "ftp://bob@host/a.txt");
    EXPECT_EQ(entry.rightPath, "https://bucket.example.com/k.txt?versionId=3");
    EXPECT_FALSE(store.settings->value("recentComparisons").toString().contains("hunter2"));
    // The tab itself keeps what the user opened.
    EXPECT_EQ(manager.tabs().first().leftPath, "ftp://bob:hunter2@host/a.txt");

    // A list an earlier version stored with secrets is read without them.
    store.settings->setValue("recentComparisons",
                             R"([{"leftPath":"bob:pw@host:/a","rightPath":"https://h/b#token=t",)"
                             R"("type":"file","timestamp":"2024-01-01T00:00:00"}])");
    manager.loadRecentComparisons();
    ASSERT_EQ(manager.recentComparisons().size(), 1);
    EXPECT_EQ(manager.recentComparisons().first().leftPath, "bob@host:/a");
    EXPECT_EQ(manager.recentComparisons().first().rightPath, "https://h/b");
}

TEST_F(TabManagerFixture, BrokenRecentListLoadsEmptyWithWarning)
{
    const char *broken[] = {
        "not json",
        R"({"leftPath":"/a"})",
        R"([1])",
        R"([{"rightPath":"/b","type":"file","timestamp":"2024-01-01T00:00:00.000"}])",
        R"([{"leftPath":5,"rightPath":"/b","type":"file","timestamp":"2024-01-01T00:00:00"}])",
        R"([{"leftPath":"/a","rightPath":"/b","type":"file","timestamp":"soon"}])",
    };
    for (const char *text : broken) {
        appLog::resetForTests();
        configureLogging(false);
        store.settings->setValue("recentComparisons", QString::fromUtf8(text));
        manager.loadRecentComparisons();
        EXPECT_TRUE(manager.recentComparisons().isEmpty()) << text;
        const auto records = appLog::records();
        ASSERT_EQ(records.size(), 1) << text;
        EXPECT_EQ(records.first().message, "Failed to parse recent comparisons");
        EXPECT_TRUE(records.first().error.has_value());
    }
    store.settings->setValue(
        "recentComparisons",
        R"([{"leftPath":"/a","rightPath":"/b","type":"nope","timestamp":"2024-01-01T00:00:00"}])");
    manager.loadRecentComparisons();
    ASSERT_EQ(manager.recentComparisons().size(), 1);
    EXPECT_EQ(manager.recentComparisons().first().type, ComparisonType::file);
}

TEST_F(TabManagerFixture, AutosaveRunsTwoSecondsAfterLastAddedTab)
{
    const QString path = manager.autosavePath();
    manager.addTab("/a", "/b", std::nullopt, ComparisonType::file);
    autosaveTimer->advance(1500);
    manager.addGitTab("/repo"); // a burst moves the save
    autosaveTimer->advance(1999);
    manager.waitForAutosaveWrites();
    EXPECT_FALSE(QFile::exists(path));

    // Neither updates, selection nor restores schedule one.
    manager.setActiveIndex(0);
    manager.updateTab(manager.tabs().first().id, {.title = "renamed"});
    autosaveTimer->advance(1);
    manager.waitForAutosaveWrites();
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_FALSE(manager.isAutosavePending());
    auto workspace = readWorkspaceFile(path);
    ASSERT_TRUE(workspace);
    EXPECT_EQ(workspace->tabs.size(), 2);
    EXPECT_EQ(workspace->activeIndex, 0);
    EXPECT_EQ(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions());

    // Closing a tab saves at once and cancels the pending timer.
    manager.addTab("/c", "/d", std::nullopt, ComparisonType::file);
    EXPECT_TRUE(manager.isAutosavePending());
    manager.removeTab(0);
    EXPECT_FALSE(manager.isAutosavePending());
    manager.waitForAutosaveWrites();
    workspace = readWorkspaceFile(path);
    ASSERT_TRUE(workspace);
    EXPECT_EQ(workspace->tabs.size(), 2);
    EXPECT_EQ(workspace->tabs.first().type, "git");

    // Closing the last tab deletes the file.
    manager.removeTab(0);
    manager.removeTab(0);
    manager.waitForAutosaveWrites();
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(TabManagerFixture, DisposeDropsPendingAutosave)
{
    QSignalSpy spy(&manager, &TabManager::changed);
    manager.addTab("/a", "/b", std::nullopt, ComparisonType::file);
    manager.dispose();
    autosaveTimer->advance(5000);
    manager.waitForAutosaveWrites();
    EXPECT_FALSE(QFile::exists(manager.autosavePath()));
    manager.setActiveIndex(0);
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(TabManagerFixture, FailingAutosaveIsLoggedAsWarning)
{
    appLog::resetForTests();
    configureLogging(false);
    manager.setAutosavePath(store.path("missing/folder/autosave.quorvane"));
    manager.addTab("/a", "/b", std::nullopt, ComparisonType::file);
    autosaveTimer->advance(2000);
    manager.waitForAutosaveWrites();
    const auto records = appLog::records();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.first().message, "Autosave failed");
    EXPECT_EQ(records.first().level, LogLevel::warning);
}

TEST(ComparisonTypeTest, NamesAndPrintedForms)
{
    const struct
    {
        ComparisonType type;
        const char *name;
    } cases[] = {{ComparisonType::directory, "directory"}, {ComparisonType::file, "file"},
                 {ComparisonType::threeWay, "threeWay"},   {ComparisonType::git, "git"},
                 {ComparisonType::excel, "excel"},         {ComparisonType::archive, "archive"}};
    for (const auto &c : cases) {
        EXPECT_EQ(comparisonTypeName(c.type), c.name);
        EXPECT_EQ(comparisonTypeText(c.type), QStringLiteral("ComparisonType.") + c.name);
        EXPECT_EQ(comparisonTypeFromName(c.name), c.type);
    }
    EXPECT_EQ(comparisonTypeFromName("File"), std::nullopt);
    EXPECT_EQ(fileViewTypeText(FileViewType::pdf), "_FileViewType.pdf");
}
