#include "app/core/app_settings.h"
#include "app/core/app_state.h"
#include "app/core/tab_manager.h"
#include "app/core/workspace_file.h"
#include "app/core/write_guard.h"
#include "engine/app_log.h"
#include "state_test_support.h"

#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace quorvane;
using namespace quorvane::testing;

namespace {

class AppStateFixture : public ::testing::Test
{
protected:
    AppStateFixture()
    {
        tabs.setClock(clock);
        tabs.setAutosaveTimer(std::make_unique<ManualTimer>(timeLine));
        tabs.setAutosavePath(store.path("autosave.quorvane"));
    }
    ~AppStateFixture() override { tabs.dispose(); }

    std::unique_ptr<AppState> makeState(AppLaunch launch = {})
    {
        auto state = std::make_unique<AppState>(&tabs, store.settings.get(), std::move(launch));
        state->load();
        return state;
    }

    void writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile file(store.path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    TempStore store;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<ManualTimer::Line> timeLine = std::make_shared<ManualTimer::Line>();
    TabManager tabs{store.settings.get()};
};

DiffProfile profileNamed(const QString &id, const QString &name)
{
    DiffProfile profile;
    profile.id = id;
    profile.name = name;
    return profile;
}

} // namespace

TEST_F(AppStateFixture, LoadOfEmptyStore)
{
    AppState state(&tabs, store.settings.get(), {});
    QSignalSpy ready(&state, &AppState::ready);
    QSignalSpy changed(&state, &AppState::changed);
    state.load();
    state.load(); // runs once
    EXPECT_TRUE(state.isReady());
    EXPECT_EQ(ready.count(), 1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(state.pathHistory().isEmpty());
    EXPECT_TRUE(state.profiles().isEmpty());
    EXPECT_EQ(state.defaultProfileId(), std::nullopt);
    EXPECT_EQ(state.diffCache().capacity(), 50);
    EXPECT_FALSE(state.restoreOfferPending());
    EXPECT_TRUE(tabs.tabs().isEmpty());
}

namespace {

struct LoadCase
{
    const char *name;
    const char *key;
    QVariant stored;
    std::function<bool(const AppState &)> holds;
    bool warns = false;
};

class AppStateLoadTest : public AppStateFixture, public ::testing::WithParamInterface<LoadCase>
{
};

} // namespace

TEST_P(AppStateLoadTest, ReadsStoredValues)
{
    const LoadCase &c = GetParam();
    appLog::resetForTests();
    configureLogging(false);
    store.settings->setValue(QLatin1String(c.key), c.stored);
    auto state = makeState();
    EXPECT_TRUE(c.holds(*state));
    const auto records = appLog::records();
    ASSERT_EQ(records.size(), c.warns ? 1 : 0);
    if (c.warns) {
        EXPECT_EQ(records.first().message, "Failed to parse diff profiles");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, AppStateLoadTest,
    ::testing::Values(LoadCase{"History", "pathHistory", R"(["/a","/b"])",
                               [](const AppState &s) {
                                   return s.pathHistory() == QStringList{"/a", "/b"};
                               }},
                      LoadCase{"HistoryNotList", "pathHistory", R"({"a":1})",
                               [](const AppState &s) { return s.pathHistory().isEmpty(); }},
                      LoadCase{"HistoryWithNumber", "pathHistory", R"(["/a",1])",
                               [](const AppState &s) { return s.pathHistory().isEmpty(); }},
                      LoadCase{"Profiles", "diffProfiles", R"([{"id":"p","name":"P"}])",
                               [](const AppState &s) {
                                   return s.profiles().size() == 1 &&
                                          s.profiles().first().name == "P";
                               }},
                      LoadCase{"ProfilesWithNumber", "diffProfiles", R"([{"id":"p"},3])",
                               [](const AppState &s) { return s.profiles().isEmpty(); }, true},
                      LoadCase{"ProfilesNotJson", "diffProfiles", "[{",
                               [](const AppState &s) { return s.profiles().isEmpty(); }, true},
                      LoadCase{"ProfileWrongType", "diffProfiles", R"([{"name":false}])",
                               [](const AppState &s) { return s.profiles().isEmpty(); }, true},
                      LoadCase{"DefaultId", "defaultProfileId", "p1",
                               [](const AppState &s) {
                                   return s.defaultProfileId() == QStringLiteral("p1");
                               }},
                      LoadCase{"DefaultIdEmpty", "defaultProfileId", "",
                               [](const AppState &s) { return !s.defaultProfileId(); }},
                      LoadCase{"CacheSize", "diffCacheSize", 2,
                               [](const AppState &s) { return s.diffCache().capacity() == 2; }},
                      LoadCase{"CacheSizeZero", "diffCacheSize", 0,
                               [](const AppState &s) { return s.diffCache().capacity() == 1; }},
                      LoadCase{"CacheSizeText", "diffCacheSize", "lots",
                               [](const AppState &s) { return s.diffCache().capacity() == 50; }}),
    CaseName());

TEST_F(AppStateFixture, LoadOpensLaunchPathsThenMerge)
{
    AppLaunch launch;
    launch.paths = QStringList{"/d/one", "/d/two"};
    launch.type = ComparisonType::directory;
    launch.merge = MergeRequest{"/m/base.txt", "/m/l.txt", "/m/r.txt", "/m/out.txt"};
    auto state = makeState(launch);
    ASSERT_EQ(tabs.tabs().size(), 2);
    EXPECT_EQ(tabs.tabs().at(0).title, "Dir #1");
    EXPECT_EQ(tabs.tabs().at(0).rightPath, "/d/two");
    const ComparisonTab &merge = tabs.tabs().at(1);
    EXPECT_EQ(merge.kind, TabKind::threeWay);
    EXPECT_EQ(merge.title, "3-way: base.txt");
    EXPECT_EQ(merge.outputPath, "/m/out.txt");
    EXPECT_EQ(merge.rightPath, "/m/r.txt");
    EXPECT_EQ(state->launchMerge(), std::nullopt);
}

TEST_F(AppStateFixture, LaunchedWorkbooksOpenTheExcelScreen)
{
    AppLaunch launch;
    launch.paths = QStringList{"/w/a.xlsx", "/w/b.XLSX"};
    launch.type = ComparisonType::file;
    auto state = makeState(launch);
    ASSERT_EQ(tabs.tabs().size(), 1);
    EXPECT_EQ(tabs.tabs().first().type, ComparisonType::excel);
    EXPECT_EQ(tabs.tabs().first().rightPath, "/w/b.XLSX");
}

TEST_F(AppStateFixture, SingleLaunchPathOpensFileTabWithEmptyRight)
{
    AppLaunch launch;
    launch.paths = QStringList{"/a.txt"};
    auto state = makeState(launch);
    ASSERT_EQ(tabs.tabs().size(), 1);
    EXPECT_EQ(tabs.tabs().first().type, ComparisonType::file);
    EXPECT_EQ(tabs.tabs().first().title, "File #1");
    EXPECT_TRUE(tabs.tabs().first().rightPath.isEmpty());
}

TEST_F(AppStateFixture, RestoreOfferNeedsAReadableAutosave)
{
    const QString autosave = tabs.autosavePath();
    writeFile("autosave.quorvane", "{broken");
    EXPECT_FALSE(makeState()->restoreOfferPending());

    writeFile("autosave.quorvane", R"({"version":1,"tabs":[{"type":"file"}]})");
    auto state = makeState();
    EXPECT_TRUE(state->restoreOfferPending());
    EXPECT_TRUE(state->takeRestoreOffer());
    EXPECT_FALSE(state->takeRestoreOffer());
    EXPECT_TRUE(QFile::exists(autosave));
}

// A start with paths autosaves its own tab over the file soon after: the
// tabs the file held are offered all the same, as they were at the start,
// and a restore keeps the new tab.
TEST_F(AppStateFixture, StartWithPathsStillOffersTheAutosaveItReplaces)
{
    writeFile("autosave.quorvane",
              R"({"version":1,"activeIndex":0,"tabs":[{"type":"file","leftPath":"/old/a.txt",)"
              R"("rightPath":"/old/b.txt"}]})");
    AppLaunch launch;
    launch.paths = QStringList{"/new/a.txt", "/new/b.txt"};
    auto state = makeState(launch);
    EXPECT_TRUE(state->restoreOfferPending());
    tabs.autosave();
    tabs.waitForAutosaveWrites();
    ASSERT_TRUE(state->offeredWorkspace());
    ASSERT_EQ(state->offeredWorkspace()->tabs.size(), 1);
    EXPECT_EQ(state->offeredWorkspace()->tabs.first().leftPath, "/old/a.txt");

    state->restoreOfferedWorkspace();
    ASSERT_EQ(tabs.tabs().size(), 2);
    EXPECT_EQ(tabs.tabs().at(0).leftPath, "/old/a.txt");
    EXPECT_EQ(tabs.tabs().at(1).leftPath, "/new/a.txt");
    EXPECT_EQ(tabs.activeIndex(), 1);
}

TEST_F(AppStateFixture, RelaysTabChangesUntilDisposed)
{
    auto state = makeState();
    QSignalSpy changed(state.get(), &AppState::changed);
    state->addTab(ComparisonType::file, "/a", "/b");
    state->selectTab(0);
    EXPECT_EQ(changed.count(), 2);
    state->dispose();
    tabs.setActiveIndex(0);
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(AppStateFixture, DiscardDocumentDropsUndoEntriesAndCachedResults)
{
    auto state = makeState();
    state->openFileComparison("/w/a.txt", "/w/b.txt");
    *tabs.currentTab()->undoStack = {{"/w/a.txt", {"old"}}, {"/w/b.txt", {"keep"}}};
    state->putCachedDiff("/w/a.txt|/w/b.txt|k", makeRowList({}));
    state->putCachedDiff("/w/b.txt|/w/a.txt|k", makeRowList({}));
    QSignalSpy changed(state.get(), &AppState::changed);

    state->setDocumentLines("/w/a.txt", {"x", "y"});
    EXPECT_TRUE(state->hasDocument("/w/a.txt"));
    EXPECT_EQ(state->documentLines("/w/a.txt"), (QStringList{"x", "y"}));
    state->discardDocument("/w/a.txt");

    EXPECT_FALSE(state->hasDocument("/w/a.txt"));
    EXPECT_EQ(*tabs.currentTab()->undoStack, (UndoStack{{"/w/b.txt", {"keep"}}}));
    EXPECT_EQ(state->getCachedDiff("/w/a.txt|/w/b.txt|k"), nullptr);
    EXPECT_NE(state->getCachedDiff("/w/b.txt|/w/a.txt|k"), nullptr);
    EXPECT_EQ(changed.count(), 2);

    state->setEditedBytes("__clipboard__", QByteArray("\x00\x01", 2));
    EXPECT_TRUE(state->hasEditedBytes("__clipboard__"));
    EXPECT_EQ(state->editedBytesOf("__clipboard__")->size(), 2);
}

TEST_F(AppStateFixture, PathHistoryIsUniqueBoundedStoredAndFreeOfSecrets)
{
    auto state = makeState();
    state->addPathHistory("");
    EXPECT_FALSE(store.settings->contains("pathHistory"));
    for (int i = 0; i < 22; ++i)
        state->addPathHistory(QStringLiteral("/p%1").arg(i));
    state->addPathHistory("/p5");
    ASSERT_EQ(state->pathHistory().size(), 20);
    EXPECT_EQ(state->pathHistory().first(), "/p5");
    EXPECT_EQ(state->pathHistory().last(), "/p2");
    EXPECT_EQ(state->pathHistory().count("/p5"), 1);

    state->addPathHistory("https://acct.blob.example.net/c/b.txt?sv=2022&sig=SECRET%2B");
    state->addPathHistory("scp://me:pw@host/x");
    EXPECT_EQ(state->pathHistory().mid(0, 2),
              (QStringList{"scp://me@host/x", "https://acct.blob.example.net/c/b.txt?sv=2022"}));
    const QString stored = store.settings->value("pathHistory").toString();
    EXPECT_TRUE(stored.startsWith(R"(["scp://me@host/x","https://acct)"));
    EXPECT_FALSE(stored.contains("SECRET"));
    EXPECT_FALSE(stored.contains(":pw@"));

    // A history an earlier version stored with secrets is read without them.
    store.settings->setValue("pathHistory", R"(["ftp://u:pw@h/a;x","https://h/b?x=1;token=t"])");
    EXPECT_EQ(makeState()->pathHistory(), (QStringList{"ftp://u@h/a;x", "https://h/b?x=1"}));
}

TEST_F(AppStateFixture, ProfileChangesNotifyAndPersist)
{
    auto state = makeState();
    QSignalSpy changed(state.get(), &AppState::changed);
    state->addProfile(profileNamed("a", "A"));
    state->addProfile(profileNamed("b", "B"));
    state->replaceProfile(profileNamed("a", "A2"));
    state->setDefaultProfile(QStringLiteral("a"));
    EXPECT_EQ(store.settings->value("defaultProfileId").toString(), "a");
    state->deleteProfile("a");
    EXPECT_EQ(changed.count(), 5);
    EXPECT_EQ(state->defaultProfileId(), std::nullopt);
    EXPECT_EQ(store.settings->value("defaultProfileId").toString(), "");
    ASSERT_EQ(state->profiles().size(), 1);
    EXPECT_EQ(state->profiles().first().name, "B");

    // The next start reads the same list.
    auto reopened = store.reopen();
    TabManager nextTabs(reopened.get());
    AppState next(&nextTabs, reopened.get(), {});
    next.load();
    EXPECT_EQ(next.profiles(), state->profiles());
    nextTabs.dispose();
}

TEST_F(AppStateFixture, ImportAddsObjectsWithFreshIds)
{
    auto state = makeState();
    state->addProfile(profileNamed("x", "Existing"));
    writeFile("in.json",
              R"([{"id":"x","name":"One"}, 42, {"name":"Two","diffAlgorithm":"myers"}])");
    EXPECT_EQ(state->importDiffProfiles(store.path("in.json")), 2);
    EXPECT_EQ(state->importDiffProfiles(store.path("in.json")), 2); // no de-duplication
    ASSERT_EQ(state->profiles().size(), 5);
    QSet<QString> ids;
    for (const DiffProfile &profile : state->profiles())
        ids.insert(profile.id);
    EXPECT_EQ(ids.size(), 5);
    EXPECT_EQ(state->profiles().at(2).diffAlgorithm, DiffAlgorithm::myers);
    EXPECT_EQ(state->profiles().at(1).id, QString::number(clock->micros));

    writeFile("bad.json", R"([{"name":"Kept"}, {"name":7}, {"name":"Never"}])");
    EXPECT_EQ(state->importDiffProfiles(store.path("bad.json")), std::nullopt);
    EXPECT_EQ(state->profiles().last().name, "Kept");
    EXPECT_EQ(state->profiles().size(), 6);

    writeFile("obj.json", R"({"name":"x"})");
    EXPECT_EQ(state->importDiffProfiles(store.path("obj.json")), std::nullopt);
    EXPECT_EQ(state->importDiffProfiles(store.path("missing.json")), std::nullopt);
}

TEST_F(AppStateFixture, ExportWritesInsideASaveFlow)
{
    auto state = makeState();
    state->addProfile(profileNamed("1", "One"));
    const QString written = state->exportDiffProfiles(store.path("out"));
    EXPECT_EQ(written, store.path("out.json"));
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), diffProfilesExportText(state->profiles()));
    EXPECT_FALSE(WriteGuard::isRunning());

    // While another save flow runs, the export is refused and writes nothing.
    WriteGuard::run({store.path("other.txt")}, [&] {
        EXPECT_THROW(state->exportDiffProfiles(store.path("second.json")), WriteGuardError);
    });
    EXPECT_FALSE(QFile::exists(store.path("second.json")));
}
