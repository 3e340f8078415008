/*
 * Drives RemoteSourceManager end to end against a local nginx peer: fetches with scripted
 * credential and certificate answers, cancelled and replaced fetches, and watches that probe for
 * changes. A test usually writes a served file, fetches its URL until the completion callback
 * fires, then compares the side's fetch state, its lines and the requests counted in nginx's
 * access log. Watches do not wait for real time: the manager gets its tickers from a factory that
 * keeps every tick callback, and the test calls it by hand. Fetches and probes are asynchronous,
 * so the event loop has to run before their effects can be checked.
 */
#include "app/core/app_state.h"
#include "app/core/tab_manager.h"
#include "remote/remote_source_manager.h"
#include "tests/remote/remote_test_support.h"
#include "tests/support/in_memory_secret_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quorvane;

namespace {

// Ticks by hand; records whether the manager still holds it.
struct ManualTicker : WatchTicker
{
    // The flag is shared with the fixture's ticker list, so it can still be read once the manager
    // has destroyed the ticker itself.
    explicit ManualTicker(std::shared_ptr<bool> alive)
        : alive(std::move(alive))
    {
    }
    ~ManualTicker() override { *alive = false; }
    std::shared_ptr<bool> alive;
};

// Answers the prompt from a script and records what it was asked.
struct ScriptedPrompt
{
    // Used up from the front, one answer per prompt. An entry of std::nullopt, like an exhausted
    // list, plays a dialog that was cancelled.
    QList<std::optional<CredentialPromptResult>> answers;
    QList<CredentialPromptRequest> asked;

    // The returned function captures this object by pointer, so the ScriptedPrompt must outlive
    // every fetch that may still ask.
    CredentialPrompt prompt()
    {
        return [this](const CredentialPromptRequest &request, PromptAnswer answer) {
            asked << request;
            // Stays empty when the script has run out, so an unexpected prompt ends the fetch
            // instead of hanging it, and still shows up in asked.
            std::optional<CredentialPromptResult> next;
            if (!answers.isEmpty())
                next = answers.takeFirst();
            // Answers from a later turn of the event loop, as a dialog would, and not inside the
            // prompt call. Both values are captured by copy because the locals are gone by then.
            QTimer::singleShot(0, [answer, next] { answer(next); });
        };
    }
};

class RemoteSourceFetchTest : public AppStateTest
{
protected:
    void SetUp() override
    {
        port = peerValue("QUORVANE_PEER_NGINX_HTTP_PORT");
        www = peerValue("QUORVANE_PEER_NGINX_WWW");
        accessLog = peerValue("QUORVANE_PEER_NGINX_ACCESS_LOG");
        // Skipping comes before anything is built, so a run without the peer creates neither state
        // nor manager.
        if (port.isEmpty() || www.isEmpty())
            GTEST_SKIP() << "needs the nginx peer (QUORVANE_PEER_NGINX_*); run scripts/test";
        makeAppState();
        manager = tiedManager(*state, &store);
        // Ignores the interval it is given, so nothing ticks unless a test says so. The manager
        // owns the ticker; the fixture keeps only the callback and the flag, appended in order of
        // creation, which makes the last entry the newest watch.
        manager->setWatchTickerFactory([this](int, std::function<void()> tick) {
            auto alive = std::make_shared<bool>(true);
            tickers.append({tick, alive});
            return std::make_unique<ManualTicker>(alive);
        });
    }

    void TearDown() override
    {
        // The manager goes before the state it is tied to. gtest runs TearDown even after a skip
        // in SetUp, when the manager is still null and reset() does nothing.
        manager.reset();
        disposeAppState();
    }

    // A file of its own under a served folder; its URL.
    QString serve(const QString &folder, const QByteArray &content)
    {
        // Requests are counted by path over the whole access log, so a reused name would add the
        // requests of earlier tests to the count. A random name starts from zero.
        const QString name = QStringLiteral("f%1.txt").arg(QRandomGenerator::global()->generate());
        writeServed(folder + QLatin1Char('/') + name, content);
        return QStringLiteral("http://127.0.0.1:%1/%2/%3").arg(port, folder, name);
    }
    // Returns void because ASSERT_TRUE needs it. A failed open therefore leaves only this helper,
    // and the caller goes on with the failure recorded.
    void writeServed(const QString &relative, const QByteArray &content)
    {
        // Closed and flushed by its destructor on return, so the next request already sees the new
        // content.
        QFile file(www + QLatin1Char('/') + relative);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    // Relies on the URL path mirroring the folder tree under www: a URL ending in
    // /watch-etag/f7.txt gives www + "/watch-etag/f7.txt".
    QString servedPath(const QString &url) const { return www + QUrl(url).path(); }

    // A file of the self-signed HTTPS peer, and the trust the dialog gives its host.
    static QString selfSignedSide()
    {
        return QStringLiteral("https://127.0.0.1:%1/files/text.txt")
            .arg(peerValue("QUORVANE_PEER_NGINX_SELF_SIGNED_PORT"));
    }
    // Pins the trust to the fingerprint of the peer's certificate; the last field, a CA file path,
    // is left unset.
    static TrustedHost selfSignedTrust()
    {
        return {QStringLiteral("127.0.0.1"), TlsTrustMode::allowSelfSigned,
                peerValue("QUORVANE_PEER_NGINX_SELF_SIGNED_SHA256"), std::nullopt};
    }

    // Requests of one method for the URL's path in nginx's access log.
    int requests(const char *method, const QString &url) const
    {
        // An unreadable log gives -1, which no expected count equals, so it cannot pass for "no
        // requests".
        QFile log(accessLog);
        if (!log.open(QIODevice::ReadOnly))
            return -1;
        // The opening quote and the closing space bound the match: for GET and /auth/f7.txt the
        // needle is "GET /auth/f7.txt followed by a space, so neither a HEAD nor a longer name is
        // counted. The status is not looked at, so refused requests count too.
        const QByteArray needle = QByteArray("\"") + method + ' ' + QUrl(url).path().toUtf8() + ' ';
        return int(log.readAll().count(needle));
    }
    // Runs the event loop until `count` requests of the method are logged.
    bool waitForRequests(const char *method, const QString &url, int count)
    {
        // Gives up after ten seconds with false. A true only says that nginx has logged the
        // request; the manager may not have handled the response yet, which is why callers keep
        // the event loop running for a while afterwards.
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            if (requests(method, url) >= count)
                return true;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return false;
    }

    // Returns when the fetch has ended, whatever the outcome. The completion callback carries no
    // result, so the true is only a signal, and success or failure has to be read from
    // fetchStateOf.
    void fetch(const QString &side, CredentialPrompt prompt)
    {
        awaitAnswer<bool>([&](std::function<void(bool)> answer) {
            manager->fetchSide(side, std::move(prompt), [answer] { answer(true); });
        });
    }

    QStringList lines(const QString &side) const { return fetchedLines(*state, side); }

    // With the default scope the credential serves the running fetch and is not remembered, which
    // the watch test without a credential depends on. The last field is the trusted host, absent
    // here.
    CredentialPromptResult basicAnswer(const QString &password,
                                       RememberScope scope = RememberScope::none) const
    {
        return {BasicCredential{peerValue("QUORVANE_PEER_NGINX_BASIC_USER"), password}, scope,
                std::nullopt};
    }

    // A negative index picks the newest ticker. The callback runs directly, so it can be fired
    // even for a ticker the manager has already destroyed.
    void tick(int index = -1)
    {
        ASSERT_FALSE(tickers.isEmpty());
        tickers[index < 0 ? tickers.size() - 1 : index].tick();
    }

    struct Ticker
    {
        // A copy of the manager's callback that outlives the ticker, so a test can play a tick
        // arriving after the watch was stopped.
        std::function<void()> tick;
        std::shared_ptr<bool> alive;
    };

    QString port;
    QString www;
    QString accessLog;
    // Declared before the manager, which is given its address, so it is also destroyed after it.
    InMemorySecretStore store;
    std::unique_ptr<RemoteSourceManager> manager;
    QList<Ticker> tickers;
};

// The newline at the end makes a fourth, empty line: alpha, beta, gamma and "".
const QByteArray text = "alpha\nbeta\ngamma\n";

} // namespace

// Three requests need only two prompts because the first GET goes out without a credential: bare,
// 401, prompt, wrong-1, 401, prompt, wrong-2, 401, end. The third refusal ends in an error and
// does not ask again.
TEST_F(RemoteSourceFetchTest, BasicAuthenticationAsksTwiceThenEndsAfterTheThirdRefusal)
{
    const QString side = serve(QStringLiteral("auth"), text);
    ScriptedPrompt prompt;
    prompt.answers = {basicAnswer(QStringLiteral("wrong-1")),
                      basicAnswer(QStringLiteral("wrong-2"))};
    fetch(side, prompt.prompt());

    ASSERT_EQ(prompt.asked.size(), 2);
    // A retry means that an answer was refused. The first prompt follows the bare request, so
    // nothing has been tried yet.
    EXPECT_FALSE(prompt.asked[0].isRetry);
    EXPECT_TRUE(prompt.asked[1].isRetry);
    const RemoteFetchState end = manager->fetchStateOf(side);
    EXPECT_EQ(end.phase, RemoteFetchPhase::error);
    EXPECT_EQ(end.errorKind, RemoteFetchErrorKind::unauthorized);
    EXPECT_EQ(end.errorMessage, QStringLiteral("Authentication failed"));
    EXPECT_EQ(end.httpStatus, 401);
    EXPECT_EQ(requests("GET", side), 3);
    EXPECT_FALSE(manager->isFetching(side));
}

TEST_F(RemoteSourceFetchTest, ARightAnswerLoadsTheSideAndTheSessionIsNotAskedAgain)
{
    const QString side = serve(QStringLiteral("auth"), text);
    ScriptedPrompt prompt;
    prompt.answers = {
        basicAnswer(peerValue("QUORVANE_PEER_NGINX_BASIC_PASSWORD"), RememberScope::session)};
    fetch(side, prompt.prompt());
    ASSERT_EQ(manager->fetchStateOf(side).phase, RemoteFetchPhase::success);
    EXPECT_EQ(manager->fetchStateOf(side).contentKind, RemoteContentKind::text);
    EXPECT_EQ(lines(side), (QStringList{"alpha", "beta", "gamma", ""}));
    // Session scope must leave no trace in the store.
    EXPECT_TRUE(store.entries.isEmpty());

    // The script is empty now, so a second prompt would be cancelled and would raise asked to 2. A
    // count that stays at 1 shows that the remembered credential was used.
    fetch(side, prompt.prompt());
    EXPECT_EQ(prompt.asked.size(), 1);
    EXPECT_EQ(manager->fetchStateOf(side).phase, RemoteFetchPhase::success);
}

TEST_F(RemoteSourceFetchTest, AnUntrustedCertificateIsShownAndOnlyATrustChoiceRetries)
{
    const QString side = QStringLiteral("https://127.0.0.1:%1/files/text.txt")
                             .arg(peerValue("QUORVANE_PEER_NGINX_SELF_SIGNED_PORT"));
    const RemoteCredential bearer = BearerCredential{QStringLiteral("t")};

    // "System default": the credential is remembered, the fetch ends untrusted.
    ScriptedPrompt refuse;
    refuse.answers = {CredentialPromptResult{bearer, RememberScope::session, std::nullopt}};
    fetch(side, refuse.prompt());
    ASSERT_EQ(refuse.asked.size(), 1);
    // An ASSERT because the following lines dereference the certificate.
    ASSERT_TRUE(refuse.asked[0].certificate);
    EXPECT_EQ(refuse.asked[0].certificate->sha256,
              peerValue("QUORVANE_PEER_NGINX_SELF_SIGNED_SHA256"));
    EXPECT_TRUE(
        refuse.asked[0].certificate->subject.contains(QLatin1String("quorvane-self-signed")));
    // Self-signed: its issuer is itself; the peer's certificates are valid for two days.
    EXPECT_EQ(refuse.asked[0].certificate->issuer, refuse.asked[0].certificate->subject);
    ASSERT_TRUE(refuse.asked[0].certificate->validFrom && refuse.asked[0].certificate->validUntil);
    EXPECT_EQ(
        refuse.asked[0].certificate->validFrom->daysTo(*refuse.asked[0].certificate->validUntil),
        2);
    EXPECT_FALSE(refuse.asked[0].pinMismatch);
    EXPECT_EQ(manager->fetchStateOf(side).errorKind, RemoteFetchErrorKind::tlsUntrusted);
    // The vault files credentials under the key derived from the parsed location, not under the
    // URL text, so the lookup has to build the same key.
    EXPECT_EQ(manager->vault().credentialFor(credentialKey(*parseRemoteLocation(side))), bearer);

    // "Allow self-signed" for the certificate shown, for this device: stored,
    // and the retry loads.
    ScriptedPrompt trust;
    const TrustedHost host{QStringLiteral("127.0.0.1"), TlsTrustMode::allowSelfSigned,
                           peerValue("QUORVANE_PEER_NGINX_SELF_SIGNED_SHA256"), std::nullopt};
    trust.answers = {CredentialPromptResult{NoCredential{}, RememberScope::device, host}};
    // The bearer credential is remembered now, so the first attempt goes out with it.
    fetch(side, trust.prompt());
    ASSERT_EQ(trust.asked.size(), 1);
    EXPECT_EQ(manager->fetchStateOf(side).phase, RemoteFetchPhase::success);
    EXPECT_EQ(manager->vault().trustedHostFor(QStringLiteral("127.0.0.1")), host);
    // The store key is "tls::" and the host alone; the port is not part of it.
    EXPECT_TRUE(store.entries.contains(QStringLiteral("tls::127.0.0.1")));
    EXPECT_EQ(lines(side).first(), QStringLiteral("alpha"));
}

TEST_F(RemoteSourceFetchTest, ATrustForThisSessionWritesNothingToTheStore)
{
    const QString side = selfSignedSide();
    // A store that refuses every write would turn any attempt into an error.
    store.failWrites = true;
    ScriptedPrompt trust;
    const TrustedHost host = selfSignedTrust();
    trust.answers = {CredentialPromptResult{NoCredential{}, RememberScope::session, host}};
    fetch(side, trust.prompt());
    EXPECT_EQ(manager->fetchStateOf(side).phase, RemoteFetchPhase::success)
        << manager->fetchStateOf(side).errorMessage.toStdString();
    EXPECT_EQ(lines(side).first(), QStringLiteral("alpha"));
    EXPECT_TRUE(store.entries.isEmpty());
    // The vault keeps session trust apart from saved trust: trustedHostFor finds both, while
    // trustedHosts lists only what was saved.
    EXPECT_EQ(manager->vault().trustedHostFor(QStringLiteral("127.0.0.1")), host);
    EXPECT_TRUE(manager->vault().trustedHosts().isEmpty()); // not listed as saved
    // Fetched again, the session's trust serves without asking.
    ScriptedPrompt none;
    fetch(side, none.prompt());
    EXPECT_TRUE(none.asked.isEmpty());
    EXPECT_EQ(manager->fetchStateOf(side).phase, RemoteFetchPhase::success);
}

TEST_F(RemoteSourceFetchTest, APinThatDoesNotMatchIsReportedAsSuch)
{
    const QString side = QStringLiteral("https://127.0.0.1:%1/files/text.txt")
                             .arg(peerValue("QUORVANE_PEER_NGINX_SELF_SIGNED_PORT"));
    // 64 hex digits, the length of a SHA-256 digest (32 bytes), so the pin has the right form and
    // only its value differs from the peer's.
    const TrustedHost wrongPin{QStringLiteral("127.0.0.1"), TlsTrustMode::pinSha256,
                               QString(64, QLatin1Char('0')), std::nullopt};
    ScriptedPrompt prompt;
    prompt.answers = {CredentialPromptResult{NoCredential{}, RememberScope::session, wrongPin}};
    fetch(side, prompt.prompt());
    ASSERT_EQ(prompt.asked.size(), 2);
    // No pin existed at the first prompt, so there the certificate was merely untrusted. The
    // second prompt follows the attempt made with the wrong pin, and it has to show the real
    // certificate for comparison.
    EXPECT_FALSE(prompt.asked[0].pinMismatch);
    EXPECT_TRUE(prompt.asked[1].pinMismatch);
    ASSERT_TRUE(prompt.asked[1].certificate);
    EXPECT_EQ(prompt.asked[1].certificate->sha256,
              peerValue("QUORVANE_PEER_NGINX_SELF_SIGNED_SHA256"));
    // The second prompt was cancelled: the side is left as it was.
    EXPECT_EQ(manager->fetchStateOf(side).phase, RemoteFetchPhase::idle);
}

TEST_F(RemoteSourceFetchTest, ATrustedHostTheStoreRefusesSaysSoAndStillServesTheFetch)
{
    const QString side = selfSignedSide();
    store.failWrites = true;
    ScriptedPrompt trust;
    const TrustedHost host = selfSignedTrust();
    trust.answers = {CredentialPromptResult{NoCredential{}, RememberScope::device, host}};
    fetch(side, trust.prompt());
    const RemoteFetchState end = manager->fetchStateOf(side);
    EXPECT_EQ(end.phase, RemoteFetchPhase::success);
    // A success can carry a message. The phase and the empty errorKind say that the fetch worked,
    // while errorMessage reports the side effect that failed.
    EXPECT_FALSE(end.errorKind);
    EXPECT_TRUE(end.errorMessage.startsWith(
        QLatin1String("The trusted host could not be saved to this device: ")))
        << end.errorMessage.toStdString();
    EXPECT_EQ(lines(side).first(), QStringLiteral("alpha"));
    // The refused write does not take the trust back: it stays in memory and serves the rest of
    // the run.
    EXPECT_EQ(manager->vault().trustedHostFor(QStringLiteral("127.0.0.1")), host);
}

TEST_F(RemoteSourceFetchTest, CancellingOrReplacingARunningFetch)
{
    const QString side = QStringLiteral("http://127.0.0.1:%1/slow/paced.txt").arg(port);
    bool firstEnded = false;
    // The phase turns to fetching inside the call, before the event loop runs, so it can be
    // checked on the next line.
    manager->fetchSide(side, RemoteSourceManager::noPrompt(), [&] { firstEnded = true; });
    EXPECT_EQ(manager->fetchStateOf(side).phase, RemoteFetchPhase::fetching);
    // Lets the slow transfer get under way, so that the cancel meets a running request.
    spinEventLoop(300);
    manager->cancelFetch(side);
    EXPECT_EQ(manager->fetchStateOf(side).phase, RemoteFetchPhase::idle);
    // A cancelled fetch still owes its caller the completion callback, which may come later than
    // cancelFetch returns. The callback writes to a local of this test, another reason to wait for
    // it.
    QDeadlineTimer deadline(10000);
    while (!firstEnded && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(firstEnded);
    // Leaves time for a late response, which must not move the side out of idle.
    spinEventLoop(200);
    EXPECT_EQ(manager->fetchStateOf(side).phase, RemoteFetchPhase::idle);
    EXPECT_FALSE(manager->isFetching(side));

    // A second fetch of the side replaces the running one, whose end changes nothing.
    bool replacedEnded = false;
    manager->fetchSide(side, RemoteSourceManager::noPrompt(), [&] { replacedEnded = true; });
    spinEventLoop(200);
    // Started while the earlier fetch is still running. By the time this one has ended, the
    // replaced caller must have been told as well.
    fetch(side, RemoteSourceManager::noPrompt());
    EXPECT_TRUE(replacedEnded);
    EXPECT_EQ(manager->fetchStateOf(side).phase, RemoteFetchPhase::success);
    // 196608 bytes are 192 * 1024, the complete body: nothing of the abandoned transfer was added
    // or left missing.
    EXPECT_EQ(state->editedBytesOf(side)->size(), 196608);
}

TEST_F(RemoteSourceFetchTest, FolderPathsAndUnknownTextsMakeNoRequest)
{
    ScriptedPrompt prompt;
    // Two shapes of folder: a path that ends in a slash, and a host with no path at all. Both
    // fetches complete, but the side stays idle and is marked as a directory.
    for (const QString &side : {QStringLiteral("s3://bucket/dir/"), QStringLiteral("ftp://host")}) {
        fetch(side, prompt.prompt());
        EXPECT_TRUE(manager->isDirectorySide(side)) << side.toStdString();
        EXPECT_EQ(manager->fetchStateOf(side).phase, RemoteFetchPhase::idle);
    }
    EXPECT_TRUE(prompt.asked.isEmpty());

    // Text that does not parse as a location is an error of its own, unlike a folder, and it is
    // also settled without a prompt.
    fetch(QStringLiteral("not a location"), prompt.prompt());
    const RemoteFetchState failed = manager->fetchStateOf(QStringLiteral("not a location"));
    EXPECT_EQ(failed.phase, RemoteFetchPhase::error);
    EXPECT_EQ(failed.errorKind, RemoteFetchErrorKind::unknown);
    EXPECT_EQ(failed.errorMessage, QStringLiteral("Not a recognised remote path"));
}

TEST_F(RemoteSourceFetchTest, ADeviceAnswerTheStoreRefusesStillServesTheFetchAndTheSession)
{
    const QString side = serve(QStringLiteral("auth"), text);
    store.failWrites = true;
    ScriptedPrompt prompt;
    prompt.answers = {
        basicAnswer(peerValue("QUORVANE_PEER_NGINX_BASIC_PASSWORD"), RememberScope::device)};
    fetch(side, prompt.prompt());
    const RemoteFetchState end = manager->fetchStateOf(side);
    EXPECT_EQ(end.phase, RemoteFetchPhase::success);
    EXPECT_FALSE(end.errorKind);
    EXPECT_TRUE(end.errorMessage.startsWith(
        QLatin1String("The credential could not be saved to this device: ")))
        << end.errorMessage.toStdString();
    EXPECT_TRUE(end.errorMessage.contains(QLatin1String("write refused")));
    EXPECT_EQ(lines(side).first(), QStringLiteral("alpha"));
    // Saved means stored: after the refused write the credential is not listed, although the
    // session goes on using it.
    EXPECT_TRUE(manager->vault().savedCredentialKeysSorted().isEmpty());
    EXPECT_TRUE(store.entries.isEmpty());

    // No answer is left in the script, so this success can only come from the credential kept in
    // memory.
    fetch(side, prompt.prompt());
    EXPECT_EQ(prompt.asked.size(), 1);
    EXPECT_EQ(manager->fetchStateOf(side).phase, RemoteFetchPhase::success);
}

// ---- Watches ----

TEST_F(RemoteSourceFetchTest, AnUnchangedETagNeverRefetchesEvenWhenTheTimeChanges)
{
    const QString side = serve(QStringLiteral("watch-etag"), text);
    fetch(side, RemoteSourceManager::noPrompt());
    ASSERT_EQ(manager->fetchStateOf(side).phase, RemoteFetchPhase::success);
    // The ticker factory drops the interval, so starting the watch sends nothing and each probe
    // comes from a tick() below.
    manager->startWatch(side, 60);
    EXPECT_TRUE(manager->isWatching(side));
    for (int i = 1; i <= 2; ++i) {
        QFile file(servedPath(side));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Moves the file time back one hour in the first round and two in the second, so each
        // probe sees a time that differs from the one before.
        file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600 * i),
                         QFileDevice::FileModificationTime);
        file.close();
        tick();
        ASSERT_TRUE(waitForRequests("HEAD", side, i));
        // A wrong refetch would follow the probe, so it gets time to reach the log before the GETs
        // are counted.
        spinEventLoop(200);
    }
    EXPECT_EQ(requests("GET", side), 1);
}

TEST_F(RemoteSourceFetchTest, AChangedFileIsFetchedAtTheNextTick)
{
    const QString side = serve(QStringLiteral("watch"), text);
    fetch(side, RemoteSourceManager::noPrompt());
    manager->startWatch(side, 60);
    tick();
    ASSERT_TRUE(waitForRequests("HEAD", side, 1));
    spinEventLoop(200);
    // The only GET so far is the first fetch; an unchanged probe adds none.
    EXPECT_EQ(requests("GET", side), 1);

    // mid(1) drops the leading slash because writeServed adds its own. The new content has 16
    // bytes against 17 before, so the change shows in the length even when both writes fall within
    // the same second of Last-Modified.
    writeServed(QUrl(side).path().mid(1), "changed\ncontent\n");
    tick();
    ASSERT_TRUE(waitForRequests("GET", side, 2));
    QDeadlineTimer deadline(10000);
    // The request is logged before its content has been stored, so the lines are polled. value(0)
    // gives an empty string for an empty list, where first() would not be allowed.
    while (lines(side).value(0) != QLatin1String("changed") && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(lines(side).value(0), QStringLiteral("changed"));

    // Disposing ends the watch and destroys its ticker while the manager object itself lives on
    // until TearDown.
    manager->dispose();
    EXPECT_FALSE(manager->isWatching(side));
    EXPECT_FALSE(*tickers.last().alive);
}

TEST_F(RemoteSourceFetchTest, AProbeWithoutETagTimeOrLengthRefetchesEveryTick)
{
    const QString side = serve(QStringLiteral("watch-bare"), text);
    fetch(side, RemoteSourceManager::noPrompt());
    ASSERT_EQ(manager->fetchStateOf(side).phase, RemoteFetchPhase::success);
    manager->startWatch(side, 60);
    for (int i = 1; i <= 2; ++i) {
        tick();
        // One GET from the first fetch and one per tick: 2 after the first round, 3 after the
        // second.
        ASSERT_TRUE(waitForRequests("GET", side, 1 + i));
        QDeadlineTimer deadline(10000);
        // Waits for the refetch to finish, so the next tick finds the side at rest.
        while (manager->isFetching(side) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // Every refetch was still preceded by its own probe.
    EXPECT_EQ(requests("HEAD", side), 2);
}

TEST_F(RemoteSourceFetchTest, AWatchWithoutARememberedCredentialProbesAndStopsThere)
{
    const QString side = serve(QStringLiteral("auth"), text);
    ScriptedPrompt prompt;
    // Scope none: the answer loads the side once, and afterwards the vault has nothing to give the
    // watch.
    prompt.answers = {basicAnswer(peerValue("QUORVANE_PEER_NGINX_BASIC_PASSWORD"))};
    fetch(side, prompt.prompt());
    ASSERT_EQ(manager->fetchStateOf(side).phase, RemoteFetchPhase::success);
    // Changed content would normally lead to a refetch, so the missing GET below is down to the
    // credential alone.
    writeServed(QUrl(side).path().mid(1), "changed\n");
    manager->startWatch(side, 60);
    tick();
    ASSERT_TRUE(waitForRequests("HEAD", side, 1));
    spinEventLoop(300);
    EXPECT_EQ(requests("GET", side), 2); // the refused one and the answered one
    // A probe in the background neither asks the user nor turns a loaded side into an error.
    EXPECT_EQ(manager->fetchStateOf(side).phase, RemoteFetchPhase::success);
    EXPECT_EQ(prompt.asked.size(), 1);
}

TEST_F(RemoteSourceFetchTest, ClosingTheLastTabOfAWatchedSideStopsItsProbes)
{
    const QString side = serve(QStringLiteral("watch"), text);
    const QString local = dir.filePath(QStringLiteral("local.txt"));
    // Opening the same pair twice gives two tabs, so the side is still in use after the first one
    // closes.
    state->openFileComparison(side, local);
    state->openFileComparison(side, local);
    manager->startWatch(side, 60);
    ASSERT_EQ(tickers.size(), 1);

    state->closeTab(0);
    EXPECT_TRUE(manager->isWatching(side));
    // Index 0 again: the remaining tab has moved up to the front.
    state->closeTab(0);
    EXPECT_FALSE(manager->isWatching(side));
    EXPECT_FALSE(*tickers[0].alive);
    // Fires the kept callback although its ticker is gone. A tick that arrives late must do
    // nothing, hence no HEAD at all.
    tickers[0].tick();
    spinEventLoop(300);
    EXPECT_EQ(requests("HEAD", side), 0);

    // A fetch running for the last tab of its side ends with the tab.
    const QString slow = QStringLiteral("http://127.0.0.1:%1/slow/paced.txt").arg(port);
    state->openFileComparison(slow, local);
    manager->fetchSide(slow, RemoteSourceManager::noPrompt());
    spinEventLoop(200);
    ASSERT_TRUE(manager->isFetching(slow));
    state->closeTab(0);
    EXPECT_FALSE(manager->isFetching(slow));
    EXPECT_EQ(manager->fetchStateOf(slow).phase, RemoteFetchPhase::idle);
}
