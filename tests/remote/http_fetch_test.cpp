#include "app/core/app_state.h"
#include "app/core/remote/remote_sides_of_state.h"
#include "app/core/tab_manager.h"
#include "remote/http/http_fetch.h"
#include "remote/remote_source_manager.h"
#include "tests/remote/remote_test_support.h"
#include "tests/support/in_memory_secret_store.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quorvane;

namespace {

using FetchOutcome = RemoteOutcome<RemoteFetchResult>;

// The nginx peer (scripts/peers.d/nginx); a test skips without it.
struct NginxPeer
{
    QString httpPort = peerValue("QUORVANE_PEER_NGINX_HTTP_PORT");
    QString selfSignedPort = peerValue("QUORVANE_PEER_NGINX_SELF_SIGNED_PORT");
    QString caPort = peerValue("QUORVANE_PEER_NGINX_CA_PORT");
    QString targetLog = peerValue("QUORVANE_PEER_NGINX_TARGET_LOG");
    QString caPem = peerValue("QUORVANE_PEER_NGINX_CA_PEM");
    QString selfSignedSha256 = peerValue("QUORVANE_PEER_NGINX_SELF_SIGNED_SHA256");
    QString caServerSha256 = peerValue("QUORVANE_PEER_NGINX_CA_SERVER_SHA256");
    QString basicUser = peerValue("QUORVANE_PEER_NGINX_BASIC_USER");
    QString basicPassword = peerValue("QUORVANE_PEER_NGINX_BASIC_PASSWORD");
    QString bearerToken = peerValue("QUORVANE_PEER_NGINX_BEARER_TOKEN");
    QString apiKey = peerValue("QUORVANE_PEER_NGINX_API_KEY");

    bool available() const { return !httpPort.isEmpty() && !bearerToken.isEmpty(); }
    QString http(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:") + httpPort + path;
    }
    QString selfSigned(const QString &path) const
    {
        return QStringLiteral("https://127.0.0.1:") + selfSignedPort + path;
    }
    QString caSigned(const QString &path) const
    {
        return QStringLiteral("https://127.0.0.1:") + caPort + path;
    }
};

#define REQUIRE_NGINX(peer)                                                                        \
    if (!(peer).available())                                                                       \
    GTEST_SKIP() << "needs the nginx peer (QUORVANE_PEER_NGINX_HTTP_PORT and the other "           \
                    "QUORVANE_PEER_NGINX_* variables); run scripts/test"

HttpSource httpSource(const QString &location)
{
    const auto source = parseRemoteLocation(location);
    EXPECT_TRUE(source && std::holds_alternative<HttpSource>(*source)) << location.toStdString();
    return source ? std::get<HttpSource>(*source) : HttpSource{};
}

FetchOutcome fetch(const QString &location, const RemoteCredential &credential = NoCredential{},
                   const std::optional<TlsPolicy> &policy = std::nullopt,
                   ProgressCallback progress = {}, CancelTokenPtr cancel = {})
{
    const HttpSource source = httpSource(location);
    return awaitAnswer<FetchOutcome>([&](auto answer) {
               fetchHttpFile(source, credential, policy, progress, cancel, answer);
           })
        .value_or(FetchOutcome(
            RemoteFetchException(RemoteFetchErrorKind::unknown, QStringLiteral("no answer"))));
}

const RemoteFetchException *errorOf(const FetchOutcome &outcome)
{
    return std::get_if<RemoteFetchException>(&outcome);
}

QString describe(const FetchOutcome &outcome)
{
    if (const auto *error = errorOf(outcome))
        return error->toString();
    return QStringLiteral("ok %1 bytes").arg(std::get<RemoteFetchResult>(outcome).bytes.size());
}

TlsPolicy pinPolicy(const QString &sha256)
{
    TlsPolicy policy;
    policy.pinnedSha256 = sha256;
    return policy;
}

QString nonce()
{
    return QString::number(QRandomGenerator::global()->generate64(), 16);
}

class HttpTimeoutsGuard
{
public:
    explicit HttpTimeoutsGuard(HttpTimeouts lowered)
        : m_saved(httpTimeouts())
    {
        setHttpTimeouts(lowered);
    }
    ~HttpTimeoutsGuard() { setHttpTimeouts(m_saved); }

private:
    HttpTimeouts m_saved;
};

} // namespace

TEST(HttpFetch, AnswersAndStatusesOverHttpAndHttps)
{
    NginxPeer peer;
    REQUIRE_NGINX(peer);
    struct Case
    {
        const char *path;
        std::optional<RemoteFetchErrorKind> kind;
        const char *message;
        std::optional<int> status;
    };
    const Case cases[] = {
        {"/files/text.txt", std::nullopt, "", std::nullopt},
        {"/bearer/text.txt", RemoteFetchErrorKind::unauthorized, "Authentication failed", 401},
        {"/apikey/text.txt", RemoteFetchErrorKind::unauthorized, "Authentication failed", 403},
        {"/auth/text.txt", RemoteFetchErrorKind::unauthorized, "Authentication failed", 401},
        {"/status/404", RemoteFetchErrorKind::notFound, "Not found", 404},
        {"/status/500", RemoteFetchErrorKind::unknown, "HTTP 500 Internal Server Error", 500},
        {"/status/304", RemoteFetchErrorKind::unknown, "HTTP 304 Not Modified", 304},
    };
    for (const bool secure : {false, true}) {
        for (const Case &c : cases) {
            const QString path = QString::fromLatin1(c.path);
            const QString location = secure ? peer.selfSigned(path) : peer.http(path);
            SCOPED_TRACE(location.toStdString());
            const FetchOutcome outcome =
                fetch(location, NoCredential{},
                      secure ? std::optional(pinPolicy(peer.selfSignedSha256)) : std::nullopt);
            if (!c.kind) {
                ASSERT_FALSE(errorOf(outcome)) << describe(outcome).toStdString();
                const auto &result = std::get<RemoteFetchResult>(outcome);
                EXPECT_EQ(result.bytes, QByteArray("alpha\nbeta\ngamma\n"));
                EXPECT_EQ(result.contentType, QStringLiteral("text/plain"));
                EXPECT_EQ(result.contentLength, 17);
                ASSERT_TRUE(result.etag);
                EXPECT_TRUE(result.etag->startsWith(QLatin1Char('"')) &&
                            result.etag->endsWith(QLatin1Char('"')))
                    << result.etag->toStdString();
                ASSERT_TRUE(result.lastModified);
                EXPECT_LT(qAbs(result.lastModified->secsTo(QDateTime::currentDateTimeUtc())),
                          86400);
                continue;
            }
            const auto *error = errorOf(outcome);
            ASSERT_TRUE(error) << describe(outcome).toStdString();
            EXPECT_EQ(error->kind(), *c.kind);
            EXPECT_EQ(error->message().toStdString(), c.message);
            EXPECT_EQ(error->httpStatus(), c.status);
        }
    }
}

TEST(HttpFetch, SizeLimitWithAndWithoutDeclaredLength)
{
    NginxPeer peer;
    REQUIRE_NGINX(peer);
    struct Case
    {
        const char *path;
        bool accepted;
        bool progress;
    };
    // /gzip/ answers compressed and without a length: the limit counts the bytes
    // after decompression.
    const Case cases[] = {
        {"/files/limit.bin", true, true},
        {"/files/over.bin", false, false},
        {"/gzip/limit.txt", true, false},
        {"/gzip/over.txt", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        QList<double> reports;
        const FetchOutcome outcome = fetch(peer.http(QString::fromLatin1(c.path)), NoCredential{},
                                           std::nullopt, [&](double p) { reports << p; });
        if (c.accepted) {
            ASSERT_FALSE(errorOf(outcome)) << describe(outcome).toStdString();
            EXPECT_EQ(std::get<RemoteFetchResult>(outcome).bytes.size(), remoteSizeLimit);
        } else {
            ASSERT_TRUE(errorOf(outcome));
            EXPECT_EQ(errorOf(outcome)->kind(), RemoteFetchErrorKind::tooLarge);
            EXPECT_EQ(errorOf(outcome)->message(), QStringLiteral("File too large"));
        }
        EXPECT_EQ(!reports.isEmpty(), c.progress);
        if (c.progress) {
            EXPECT_DOUBLE_EQ(reports.last(), 1.0);
            EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
        }
    }
}

TEST(HttpFetch, CancellingDuringTheBodyEndsAsCancelled)
{
    NginxPeer peer;
    REQUIRE_NGINX(peer);
    auto token = std::make_shared<CancelToken>();
    const FetchOutcome outcome = fetch(
        peer.http(QStringLiteral("/slow/paced.txt")), NoCredential{}, std::nullopt,
        [token](double) { token->cancel(); }, token);
    ASSERT_TRUE(errorOf(outcome)) << describe(outcome).toStdString();
    EXPECT_EQ(errorOf(outcome)->kind(), RemoteFetchErrorKind::cancelled);
    EXPECT_EQ(errorOf(outcome)->message(), QStringLiteral("Cancelled"));
}

TEST(HttpFetch, EveryTrustModeAcceptsOnlyWhatItTrusts)
{
    NginxPeer peer;
    REQUIRE_NGINX(peer);
    const QString self = peer.selfSigned(QStringLiteral("/files/text.txt"));
    const QString ca = peer.caSigned(QStringLiteral("/files/text.txt"));
    QTemporaryDir dir;
    const QString copiedCa = dir.filePath(QStringLiteral("ca.pem"));
    ASSERT_TRUE(QFile::copy(peer.caPem, copiedCa));
    const TrustedHost customCa{QStringLiteral("127.0.0.1"), TlsTrustMode::customCa, {}, copiedCa};
    const auto caPolicy = customCa.toTlsPolicy();
    ASSERT_TRUE(caPolicy);
    TlsPolicy recordedSelfSigned;
    recordedSelfSigned.allowSelfSigned = true;
    recordedSelfSigned.acceptedSha256 = peer.selfSignedSha256;

    struct Case
    {
        const char *name;
        QString location;
        std::optional<TlsPolicy> policy;
        bool accepted;
    };
    const Case cases[] = {
        {"self-signed under system trust", self, std::nullopt, false},
        {"CA-signed under system trust", ca, std::nullopt, false},
        {"pin in lower case", self, pinPolicy(peer.selfSignedSha256), true},
        {"pin in upper case", self, pinPolicy(peer.selfSignedSha256.toUpper()), true},
        {"pin refuses the CA's certificate", ca, pinPolicy(peer.selfSignedSha256), false},
        {"pin with separators never matches", self,
         pinPolicy(peer.selfSignedSha256.left(2) + QLatin1Char(':') + peer.selfSignedSha256.mid(2)),
         false},
        {"custom CA accepts its server", ca, caPolicy, true},
        {"custom CA refuses another certificate", self, caPolicy, false},
        {"allow-self-signed accepts its recorded certificate", self, recordedSelfSigned, true},
        {"allow-self-signed refuses any other", ca, recordedSelfSigned, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const FetchOutcome outcome = fetch(c.location, NoCredential{}, c.policy);
        if (c.accepted) {
            EXPECT_FALSE(errorOf(outcome)) << describe(outcome).toStdString();
            continue;
        }
        ASSERT_TRUE(errorOf(outcome));
        EXPECT_EQ(errorOf(outcome)->kind(), RemoteFetchErrorKind::tlsUntrusted)
            << describe(outcome).toStdString();
        EXPECT_EQ(errorOf(outcome)->certificateSha256,
                  c.location == self ? peer.selfSignedSha256 : peer.caServerSha256);
        EXPECT_FALSE(errorOf(outcome)->certificateSubject.value_or(QString()).isEmpty());
    }

    // A deleted bundle falls back to the system's trust.
    ASSERT_TRUE(QFile::remove(copiedCa));
    EXPECT_FALSE(customCa.toTlsPolicy());
}

TEST(HttpFetch, ManagerTrustsTheFirstSelfSignedCertificateOfAnEntryWithoutDigest)
{
    NginxPeer peer;
    REQUIRE_NGINX(peer);
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
    TabManager tabs(&settings);
    tabs.setAutosavePath(dir.filePath(QStringLiteral("autosave.quorvane")));
    AppState state(&tabs, &settings, AppLaunch{});
    InMemorySecretStore store;
    RemoteSourceManager manager(&store);
    tieRemoteSourcesToState(manager, state);
    awaitAnswer<bool>([&](auto answer) {
        manager.vault().saveTrustedHost(
            {QStringLiteral("127.0.0.1"), TlsTrustMode::allowSelfSigned, {}, {}},
            [answer](const auto &) { answer(true); });
    });
    const auto fetchWithManager = [&](const QString &location) {
        const auto source = parseRemoteLocation(location);
        return *awaitAnswer<FetchOutcome>(
            [&](auto answer) { manager.fetchSource(*source, NoCredential{}, {}, {}, answer); });
    };
    const FetchOutcome first = fetchWithManager(peer.selfSigned(QStringLiteral("/files/text.txt")));
    EXPECT_FALSE(errorOf(first)) << describe(first).toStdString();
    spinEventLoop(50);
    EXPECT_EQ(manager.vault().trustedHostFor(QStringLiteral("127.0.0.1"))->sha256,
              peer.selfSignedSha256);
    EXPECT_TRUE(
        store.entries.value(QStringLiteral("tls::127.0.0.1")).contains(peer.selfSignedSha256));

    // Another certificate of the same host (another port) is refused again.
    const FetchOutcome other = fetchWithManager(peer.caSigned(QStringLiteral("/files/text.txt")));
    ASSERT_TRUE(errorOf(other));
    EXPECT_EQ(errorOf(other)->kind(), RemoteFetchErrorKind::tlsUntrusted);
}

TEST(HttpFetch, HeadProbeAndRangedFallback)
{
    NginxPeer peer;
    REQUIRE_NGINX(peer);
    for (const char *path : {"/files/text.txt", "/nohead/text.txt"}) {
        SCOPED_TRACE(path);
        const HttpSource source = httpSource(peer.http(QString::fromLatin1(path)));
        const auto outcome = awaitAnswer<RemoteOutcome<RemoteStat>>(
            [&](auto answer) { statHttpFile(source, NoCredential{}, std::nullopt, answer); });
        ASSERT_TRUE(outcome);
        const auto *stat = std::get_if<RemoteStat>(&*outcome);
        ASSERT_TRUE(stat) << std::get<RemoteFetchException>(*outcome).what();
        EXPECT_EQ(stat->size, 17);
        EXPECT_TRUE(stat->etag && stat->etag->startsWith(QLatin1Char('"')));
        EXPECT_TRUE(stat->lastModified);
    }
    const HttpSource missing = httpSource(peer.http(QStringLiteral("/status/404")));
    const auto outcome = awaitAnswer<RemoteOutcome<RemoteStat>>(
        [&](auto answer) { statHttpFile(missing, NoCredential{}, std::nullopt, answer); });
    ASSERT_TRUE(outcome && std::holds_alternative<RemoteFetchException>(*outcome));
    EXPECT_EQ(std::get<RemoteFetchException>(*outcome).kind(), RemoteFetchErrorKind::notFound);
}

TEST(HttpFetch, AuthenticationHeadersGoToTheirOwnOriginOnly)
{
    NginxPeer peer;
    REQUIRE_NGINX(peer);
    const RemoteCredential bearer = BearerCredential{peer.bearerToken};
    const struct
    {
        const char *path;
        RemoteCredential credential;
        bool accepted;
    } cases[] = {
        {"/auth/text.txt", BasicCredential{peer.basicUser, peer.basicPassword}, true},
        {"/auth/text.txt", BasicCredential{peer.basicUser, QStringLiteral("wrong")}, false},
        {"/bearer/text.txt", bearer, true},
        {"/bearer/text.txt", BearerCredential{QStringLiteral("other")}, false},
        {"/apikey/text.txt", ApiKeyCredential{QStringLiteral("X-Api-Key"), peer.apiKey}, true},
        {"/apikey/text.txt", RawHeadersCredential{{{QStringLiteral("X-Api-Key"), peer.apiKey}}},
         true},
        // A redirect on the same origin keeps the header.
        {"/redirect-same/text.txt", bearer, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        const FetchOutcome outcome = fetch(peer.http(QString::fromLatin1(c.path)), c.credential);
        if (c.accepted) {
            EXPECT_FALSE(errorOf(outcome)) << describe(outcome).toStdString();
        } else {
            ASSERT_TRUE(errorOf(outcome));
            EXPECT_EQ(errorOf(outcome)->kind(), RemoteFetchErrorKind::unauthorized);
        }
    }

    // To another port: followed, but the Authorization header stays behind.
    const QString mark = nonce();
    const FetchOutcome redirected =
        fetch(peer.http(QStringLiteral("/redirect/text.txt?mark=") + mark), bearer);
    ASSERT_FALSE(errorOf(redirected)) << describe(redirected).toStdString();
    EXPECT_EQ(std::get<RemoteFetchResult>(redirected).bytes, QByteArray("alpha\nbeta\ngamma\n"));
    // nginx writes the line once the answer is out, which may be after it arrived here.
    QByteArray line;
    for (int attempt = 0; attempt < 100 && line.isEmpty(); ++attempt) {
        QFile log(peer.targetLog);
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        for (const QByteArray &l : log.readAll().split('\n'))
            if (l.contains(mark.toLatin1()))
                line = l;
        if (line.isEmpty())
            spinEventLoop(20);
    }
    ASSERT_FALSE(line.isEmpty());
    EXPECT_TRUE(line.endsWith("auth=[-]")) << line.toStdString(); // nginx writes "-" for none

    // Never from https to http.
    const FetchOutcome downgraded = fetch(peer.selfSigned(QStringLiteral("/to-http/text.txt")),
                                          bearer, pinPolicy(peer.selfSignedSha256));
    ASSERT_TRUE(errorOf(downgraded));
    EXPECT_EQ(errorOf(downgraded)->kind(), RemoteFetchErrorKind::unknown);
}

TEST(HttpFetch, ErrorMessagesHoldNoQueryOrSecret)
{
    NginxPeer peer;
    REQUIRE_NGINX(peer);
    // A port nothing listens on: the socket error names no part of the URL.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString deadPort = QString::number(closed.serverPort());
    closed.close();
    const QString query = QStringLiteral("?sig=SIGVALUE&token=TOKVALUE");
    const QString locations[] = {
        QStringLiteral("http://127.0.0.1:") + deadPort + QStringLiteral("/a.txt") + query,
        QStringLiteral("http://user:PWVALUE@127.0.0.1:") + deadPort + QStringLiteral("/a") + query,
        peer.http(QStringLiteral("/status/500")) + query,
        peer.http(QStringLiteral("/bearer/x")) + query,
        peer.selfSigned(QStringLiteral("/files/text.txt")) + query,
    };
    for (const QString &location : locations) {
        SCOPED_TRACE(location.toStdString());
        const FetchOutcome outcome =
            fetch(location, BearerCredential{QStringLiteral("BEARERVALUE")});
        ASSERT_TRUE(errorOf(outcome));
        const QString text = errorOf(outcome)->toString();
        for (const char *secret : {"SIGVALUE", "TOKVALUE", "PWVALUE", "BEARERVALUE", "?"})
            EXPECT_FALSE(text.contains(QLatin1String(secret))) << text.toStdString();
    }
    EXPECT_EQ(errorTextWithoutSecrets(
                  QStringLiteral("Error transferring https://u:pw@h/x?X-Amz-Signature=1&a=2 - "
                                 "server replied: Bearer abcdef"),
                  {QStringLiteral("Bearer abcdef")}),
              QStringLiteral("Error transferring https://u@h/x - server replied: ***"));
}

TEST(HttpFetch, StalledTransfersEndButPacedOnesAreNeverCut)
{
    NginxPeer peer;
    HttpTimeoutsGuard lowered({1500, 1500});
    // A loopback server that sends a head and then nothing, and one that sends nothing.
    QTcpServer stalling;
    ASSERT_TRUE(stalling.listen(QHostAddress::LocalHost));
    QList<QTcpSocket *> sockets;
    bool sendHead = true;
    QObject::connect(&stalling, &QTcpServer::newConnection, [&] {
        QTcpSocket *socket = stalling.nextPendingConnection();
        sockets << socket;
        QObject::connect(socket, &QTcpSocket::readyRead, [socket, &sendHead] {
            socket->readAll();
            if (sendHead)
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nabc");
        });
    });
    const QString url = QStringLiteral("http://127.0.0.1:%1/stall").arg(stalling.serverPort());
    for (const bool head : {true, false}) {
        SCOPED_TRACE(head ? "body stalls" : "no head");
        sendHead = head;
        const FetchOutcome outcome = fetch(url);
        ASSERT_TRUE(errorOf(outcome)) << describe(outcome).toStdString();
        EXPECT_EQ(errorOf(outcome)->kind(), RemoteFetchErrorKind::timeout);
        EXPECT_EQ(errorOf(outcome)->message(), QStringLiteral("Request timed out"));
    }
    if (!peer.available())
        return;
    // Paced at 64 KiB/s for about three seconds, with bytes well within the idle limit.
    const FetchOutcome paced = fetch(peer.http(QStringLiteral("/slow/paced.txt")));
    ASSERT_FALSE(errorOf(paced)) << describe(paced).toStdString();
    EXPECT_EQ(std::get<RemoteFetchResult>(paced).bytes.size(), 196608);
}

TEST(HttpDate, ThreeFormsAndFailures)
{
    const QDateTime expected(QDate(1994, 11, 6), QTime(8, 49, 37), Qt::UTC);
    for (const char *text : {"Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT",
                             "Sun Nov  6 08:49:37 1994"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parseHttpDate(QString::fromLatin1(text)), expected);
    }
    for (const char *text : {"", "yesterday", "Sun, 06 Nov 1994 08:49:37 CET", "06 Nov 1994"})
        EXPECT_FALSE(parseHttpDate(QString::fromLatin1(text))) << text;
}

TEST(RemoteFetchError, PrintsItsKindAndMessage)
{
    const RemoteFetchException error(RemoteFetchErrorKind::notFound, QStringLiteral("Not found"),
                                     404);
    EXPECT_EQ(error.toString(),
              QStringLiteral("RemoteFetchException(RemoteFetchErrorKind.notFound, Not found)"));
    EXPECT_EQ(error.httpStatus(), 404);
    EXPECT_EQ(RemoteFetchException::cancelled().message(), QStringLiteral("Cancelled"));
    EXPECT_EQ(RemoteFetchException::timedOut().kind(), RemoteFetchErrorKind::timeout);
    RemoteFetchResult result;
    result.etag = QStringLiteral("\"v1\"");
    result.contentLength = 3;
    EXPECT_EQ(RemoteStat::fromFetchResult(result),
              (RemoteStat{QStringLiteral("\"v1\""), std::nullopt, 3}));
}
