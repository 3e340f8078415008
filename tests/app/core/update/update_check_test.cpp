/*
 * Tests the update check in layers, from pure functions to a whole start-up run. Tables cover
 * version comparison, feed parsing and the daily schedule, and then the fixtures drive real
 * fetches against a loopback server. The fixtures share that server and an adjustable clock, which
 * reach the code under test through the configuration built for each fetch. The start-up tests add
 * preferences in a temporary folder, so the recorded check time carries over from one run to the
 * next. The last test goes over HTTPS and is skipped unless its environment variables name a peer.
 */
#include "app/core/app_settings.h"
#include "app/core/update_check.h"
#include "tests/support/loopback_http_server.h"

#include <QSettings>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace quorvane {
namespace {

using testing::LoopbackHttpServer;

TEST(UpdateVersion, NewerThanTheRunningVersion)
{
    const std::pair<const char *, bool> table[] = {
        {"1.1.1", true},   {"1.1.1.0", true},     {"1.2.0", true},    {"2.0.0", true},
        {"1.1.0", false},  {"1.0.9", false},      {"1.1.0.5", false}, {"1.2", false},
        {"v1.2.0", false}, {"1.2.0-beta", false}, {"", false},        {"1.-2.0", false},
        {"1. 2.0", false}, {"10.0.0", true},
    };
    for (const auto &[text, newer] : table)
        EXPECT_EQ(isNewerVersion(QString::fromUtf8(text)), newer) << text;
    // Text after the third part does not spoil the parse, whereas "1.2.0-beta" above is refused
    // because the third part itself is not a plain number.
    EXPECT_EQ(parseVersion(QStringLiteral("1.2.3.x")), (std::array<int, 3>{1, 2, 3}));
}

TEST(UpdateFeed, MembersTypesAndAddresses)
{
    struct Row
    {
        const char *name;
        QByteArray body;
        std::optional<ReleaseInfo> expected;
    };
    const QString dl = QStringLiteral("https://dl.example/q.exe");
    const QString notes = QStringLiteral("https://dl.example/notes.txt");
    // The expected values list the changelog address before the download address, the reverse of
    // their order in the JSON. The last member stays empty because parsing alone fetches no notes.
    // A member of the wrong type rejects the whole feed, while an address with an unwanted scheme
    // is merely blanked.
    const Row rows[] = {
        {"full", R"({"version":"1.2.0","downloads":{"windows":"https://dl.example/q.exe"},
                     "changelogUrl":"https://dl.example/notes.txt","other":1})",
         ReleaseInfo{"1.2.0", notes, dl, std::nullopt}},
        {"no downloads, no notes", R"({"version":"1.2.0"})",
         ReleaseInfo{"1.2.0", "", "", std::nullopt}},
        {"not newer: the rest is not read", R"({"version":"1.1.0","downloads":7})", std::nullopt},
        {"version a number", R"({"version":120})", std::nullopt},
        {"downloads a text", R"({"version":"1.2.0","downloads":"x"})", std::nullopt},
        {"windows a number", R"({"version":"1.2.0","downloads":{"windows":1}})", std::nullopt},
        {"changelog null", R"({"version":"1.2.0","changelogUrl":null})", std::nullopt},
        {"array", R"(["1.2.0"])", std::nullopt},
        {"not json", "<html>1.2.0</html>", std::nullopt},
        {"addresses that are not https count as absent",
         R"({"version":"1.2.0","downloads":{"windows":"file:///C:/Windows/calc.exe"},
             "changelogUrl":"http://dl.example/notes.txt"})",
         ReleaseInfo{"1.2.0", "", "", std::nullopt}},
        {"custom scheme", R"({"version":"1.2.0","downloads":{"windows":"ms-x:run"}})",
         ReleaseInfo{"1.2.0", "", "", std::nullopt}},
    };
    for (const Row &r : rows)
        EXPECT_EQ(parseReleaseFeed(r.body), r.expected) << r.name;
}

TEST(UpdateSchedule, OnceADay)
{
    const QDateTime now(QDate(2026, 5, 4), QTime(12, 0));
    // With no recorded check, one is due at once.
    EXPECT_TRUE(updateCheckDue(std::nullopt, now));
    // The limit is inclusive: 82,800 seconds are too few, exactly 86,400 are enough.
    EXPECT_FALSE(updateCheckDue(now.addSecs(-23 * 3600), now));
    EXPECT_TRUE(updateCheckDue(now.addSecs(-24 * 3600), now));
    EXPECT_FALSE(updateCheckDue(now.addSecs(3600), now)) << "a check in the future";
}

// Turns the fetcher's callbacks into plain return values, so a test reads as request and result.
// Each call builds its own fetcher from a fresh configuration.
class UpdateFetch : public ::testing::Test
{
protected:
    UpdateFeedConfig config()
    {
        UpdateFeedConfig c;
        c.releaseHost = server.base();
        // Kept small so that failures come quickly: the tests exceed the feed limit with 2048
        // extra bytes and the notes limit with 5000.
        c.timeoutMs = 500;
        c.feedLimit = 1024;
        c.notesLimit = 4096;
        c.schemes = QStringList{QStringLiteral("http")}; // the loopback server speaks plain HTTP
        // Reads the fixture's clock when called, so a test moves time by assigning to that member.
        c.now = [this] { return now; };
        return c;
    }
    std::optional<ReleaseInfo> release()
    {
        UpdateFetcher fetcher(config());
        bool done = false;
        std::optional<ReleaseInfo> out;
        fetcher.fetchReleaseInfo([&](std::optional<ReleaseInfo> r) {
            out = r;
            done = true;
        });
        // Waiting runs the event loop that network replies need. The check separates a callback
        // that never came from one that reported no release, since both leave the result empty.
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 30000));
        return out;
    }
    std::optional<QString> changelog(const QString &address)
    {
        UpdateFetcher fetcher(config());
        bool done = false;
        std::optional<QString> out;
        fetcher.fetchChangelog(address, [&](std::optional<QString> r) {
            out = r;
            done = true;
        });
        // A callback that already ran before this point is fine too, because the condition is then
        // true at once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 30000));
        return out;
    }
    // The notes address carries the server's own base, so it must be built at run time. It is
    // plain HTTP and is kept only because the configuration allows that scheme.
    QByteArray feed(const char *version = "1.2.0")
    {
        return QByteArray(R"({"version":")") + version + R"(","changelogUrl":")" +
               server.url("/notes.txt").toUtf8() + R"("})";
    }

    LoopbackHttpServer server;
    QDateTime now = QDateTime(QDate(2026, 5, 4), QTime(12, 0));
};

TEST_F(UpdateFetch, ReadsTheFeedAndTheNotes)
{
    server.answer("/latest.json", 200, feed());
    server.answer("/notes.txt", 200, "Faster <b>diffs</b>\n");
    const std::optional<ReleaseInfo> r = release();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->version, QStringLiteral("1.2.0"));
    EXPECT_EQ(changelog(r->changelogUrl), std::optional<QString>("Faster <b>diffs</b>\n"));
    // One request for the feed and one for the notes, with no repeats.
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_TRUE(server.requests()[0].startsWith("GET /latest.json HTTP/1.1"));
}

TEST_F(UpdateFetch, EveryFailureIsNoRelease)
{
    struct Row
    {
        const char *name;
        int status;
        QByteArray body;
        QByteArray headers;
    };
    // The 404 and redirect rows carry a valid feed, so the status alone must cause the failure.
    // The oversized row is still valid JSON, as trailing spaces are allowed, so only its length
    // can.
    const Row rows[] = {
        {"404", 404, feed(), {}},
        {"redirect", 302, feed(), "Location: /moved.json\r\n"},
        {"not json", 200, "hello", {}},
        {"wrong type", 200, R"({"version":"1.2.0","downloads":[]})", {}},
        {"oversized", 200, feed() + QByteArray(2048, ' '), {}},
    };
    // The redirect target holds a good release, so following it would show up as a result as well
    // as a request.
    server.answer("/moved.json", 200, feed());
    for (const Row &r : rows) {
        server.answer("/latest.json", r.status, r.body, r.headers);
        EXPECT_FALSE(release()) << r.name;
    }
    EXPECT_EQ(server.requestCount("/moved.json"), 0) << "no redirect is followed";
}

TEST_F(UpdateFetch, ASilentServerTimesOut)
{
    server.silent("/latest.json");
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(release());
    // Leaves slack above the 500 ms timeout, yet stays far below the 30 seconds the helper would
    // wait.
    EXPECT_LT(clock.elapsed(), 4000);
}

TEST_F(UpdateFetch, NotesFailuresAndLimits)
{
    server.answer("/big.txt", 200, QByteArray(5000, 'x'));
    server.answer("/gone.txt", 404, "x");
    EXPECT_FALSE(changelog(QString()));
    EXPECT_FALSE(changelog(server.url("/big.txt")));
    EXPECT_FALSE(changelog(server.url("/gone.txt")));
    EXPECT_FALSE(changelog(QStringLiteral("file:///etc/passwd")));
    // Only the oversized and the missing file reached the server; the empty address and the file
    // address were refused without a request.
    EXPECT_EQ(server.requests().size(), 2);
}

// Runs the start-up check against real settings. By default the server offers 1.2.0 with notes,
// and a test replaces an answer to change the outcome.
class AutomaticCheck : public UpdateFetch
{
protected:
    void SetUp() override
    {
        store = std::make_unique<QSettings>(dir.filePath("prefs.ini"), QSettings::IniFormat);
        settings = std::make_unique<AppSettings>(store.get());
        server.answer("/latest.json", 200, feed());
        server.answer("/notes.txt", 200, "notes");
    }
    // Runs the check and waits until it has recorded itself or offered something.
    void run()
    {
        // An offer left from an earlier run would end the wait below too soon.
        offered.reset();
        context = std::make_unique<QObject>();
        const int before = int(server.requests().size());
        checkForUpdatesAtStart(
            settings.get(), context.get(), [this](const ReleaseInfo &r) { offered = r; }, config());
        // A run that is not due neither records nor offers, so the wait lasts its full 1500 ms and
        // its result is ignored.
        QTest::qWait(50);
        (void)QTest::qWaitFor([&] { return offered || settings->lastUpdateCheck() == now; }, 1500);
        // Recording alone ends the wait, so this pause lets a later offer or an unwanted extra
        // request arrive before counting.
        QTest::qWait(100);
        sent = int(server.requests().size()) - before;
    }

    // Members are destroyed in reverse order: the settings go before the store they point to, and
    // the store before the folder holding its file.
    QTemporaryDir dir;
    std::unique_ptr<QSettings> store;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<QObject> context;
    std::optional<ReleaseInfo> offered;
    int sent = 0;
};

TEST_F(AutomaticCheck, RunsOnceADayAndRecordsEveryOutcome)
{
    run();
    ASSERT_TRUE(offered);
    EXPECT_EQ(offered->notes, std::optional<QString>("notes"));
    EXPECT_EQ(settings->lastUpdateCheck(), now);
    // Reads the raw key to show that the time reached the store.
    EXPECT_FALSE(store->value(QLatin1String(prefKeys::lastUpdateCheck)).toString().isEmpty());

    now = now.addSecs(23 * 3600);
    run();
    EXPECT_EQ(sent, 0);
    EXPECT_FALSE(offered);

    // Now exactly 24 hours after the first run, since the skipped run at 23 hours recorded
    // nothing.
    now = now.addSecs(3600);
    server.answer("/latest.json", 404, "");
    run();
    EXPECT_EQ(sent, 1);
    EXPECT_FALSE(offered);
    EXPECT_EQ(settings->lastUpdateCheck(), now) << "a failed request counts as the day's check";

    settings->recordUpdateCheck(now.addSecs(3600));
    // The recorded time is still 59 minutes ahead of the clock.
    now = now.addSecs(60);
    run();
    EXPECT_EQ(sent, 0) << "a last check in the future";
}

TEST_F(AutomaticCheck, SkippedVersionAndSwitchedOff)
{
    settings->setSkippedUpdateVersion(QStringLiteral("1.2.0"));
    run();
    // One request means the feed was read but the notes of the skipped version were not.
    EXPECT_EQ(sent, 1);
    EXPECT_FALSE(offered);

    now = now.addDays(2);
    server.answer("/latest.json", 200, feed("1.3.0"));
    run();
    ASSERT_TRUE(offered) << "a later version is offered again";
    EXPECT_EQ(offered->version, QStringLiteral("1.3.0"));

    // Two more days make a check due again, so the zero below comes from the switch and not from
    // the schedule.
    now = now.addDays(2);
    settings->setAutoCheckUpdates(false);
    run();
    EXPECT_EQ(sent, 0);
}

} // namespace
} // namespace quorvane

namespace quorvane {
namespace {

// The feed and its notes from the local nginx over HTTPS, its certificate issued by
// the peer's own CA, which only this test's TLS settings trust.
TEST(UpdateFetchOverHttps, TrustsOnlyWhatItsTlsSettingsTrust)
{
    const QByteArray port = qgetenv("QUORVANE_PEER_NGINX_CA_PORT");
    const QString caPem = qEnvironmentVariable("QUORVANE_PEER_NGINX_CA_PEM");
    if (port.isEmpty() || caPem.isEmpty())
        GTEST_SKIP() << "no local nginx peer (run under scripts/test, which starts scripts/peers)";
    UpdateFeedConfig config;
    config.releaseHost = QUrl(QStringLiteral("https://127.0.0.1:") + QString::fromLatin1(port));
    config.timeoutMs = 3000;
    const auto fetchWith = [&](const UpdateFeedConfig &c) {
        UpdateFetcher fetcher(c);
        bool done = false;
        std::optional<ReleaseInfo> release;
        std::optional<QString> notes;
        fetcher.fetchReleaseInfo([&](std::optional<ReleaseInfo> r) {
            release = r;
            // Without a release there is no notes address, so the wait has to end here.
            if (!r) {
                done = true;
                return;
            }
            // The second request starts inside the first callback, on the same fetcher, which
            // stays alive until the wait returns.
            fetcher.fetchChangelog(r->changelogUrl, [&](std::optional<QString> n) {
                notes = n;
                done = true;
            });
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 30000));
        return std::pair{release, notes};
    };

    // The system's CAs do not know the peer's: no release, and nothing followed.
    EXPECT_FALSE(fetchWith(config).first);

    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    // Replaces the default authorities rather than adding to them, so success depends on the
    // peer's CA alone.
    ssl.setCaCertificates(QSslCertificate::fromPath(caPem));
    // A path that yields no certificate would otherwise surface only as a failed fetch.
    ASSERT_FALSE(ssl.caCertificates().isEmpty());
    config.ssl = ssl;
    const auto [release, notes] = fetchWith(config);
    ASSERT_TRUE(release);
    EXPECT_EQ(release->version, QStringLiteral("1.2.0"));
    EXPECT_EQ(release->downloadUrl, QStringLiteral("https://127.0.0.1:") +
                                        QString::fromLatin1(port) + QStringLiteral("/files/q.exe"));
    // Markup in the notes stays text: the dialog shows it as written.
    EXPECT_EQ(notes, std::optional<QString>(QStringLiteral("<b>Faster</b> comparisons\n")));
}

} // namespace
} // namespace quorvane
