#include "remote/cloud/cloud_fetch.h"
#include "remote/cloud/cloud_test_endpoints.h"
#include "remote/cloud/gcs_fetch.h"
#include "remote/fetch/remote_fetcher.h"
#include "tests/remote/cloud/cloud_test_support.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace quorvane;

namespace {

TEST(GcsRequest, MediaDownloadUrlAndBearer)
{
    const HttpRequest nested = buildGcsRequest(
        "GET", parsedAs<GcsSource>(QStringLiteral("gs://my-bucket/dir/sub/a b+c.txt")),
        GcsCredential{QStringLiteral("ya29.token")});
    // A nested name is one path segment: its "/" is %2F.
    EXPECT_EQ(nested.url.toString(QUrl::FullyEncoded),
              QStringLiteral("https://storage.googleapis.com/storage/v1/b/my-bucket/o/"
                             "dir%2Fsub%2Fa%20b%2Bc.txt?alt=media"));
    ASSERT_EQ(nested.authHeaders.size(), 1);
    EXPECT_EQ(nested.authHeaders.first().second, QByteArray("Bearer ya29.token"));
    EXPECT_TRUE(nested.secrets.contains(QStringLiteral("ya29.token")));

    for (const RemoteCredential &anonymous :
         {RemoteCredential(NoCredential{}), RemoteCredential(GcsCredential{QString()})}) {
        const HttpRequest request =
            buildGcsRequest("HEAD", parsedAs<GcsSource>(QStringLiteral("gs://b/o")), anonymous);
        EXPECT_EQ(request.method, QByteArray("HEAD"));
        EXPECT_TRUE(request.authHeaders.isEmpty());
        EXPECT_TRUE(request.headers.isEmpty());
    }
}

TEST(GcsRequest, ComponentEncodingSet)
{
    EXPECT_EQ(gcsComponentEncode(QStringLiteral("AZaz09-_.!~*'()")),
              QStringLiteral("AZaz09-_.!~*'()"));
    EXPECT_EQ(gcsComponentEncode(QStringLiteral("/ ?#&=+:@$,;%\"<>[]")),
              QStringLiteral("%2F%20%3F%23%26%3D%2B%3A%40%24%2C%3B%25%22%3C%3E%5B%5D"));
    EXPECT_EQ(gcsComponentEncode(QStringLiteral("é€")), QStringLiteral("%C3%A9%E2%82%AC"));
}

// Our own small fixture of the media download (scripts/peers.d/gcs-fixture): it
// shows what the requests look like, not that the service accepts them.
QString peer(const char *name)
{
    return qEnvironmentVariable((QByteArray("QUORVANE_PEER_GCS_FIXTURE_") + name).constData());
}

class GcsFixtureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (peer("PORT").isEmpty())
            GTEST_SKIP() << "no Cloud Storage fixture (run under scripts/test)";
        setGcsTestEndpoint(CloudTestEndpoint{QStringLiteral("http"), QStringLiteral("127.0.0.1"),
                                             peer("PORT").toInt()});
    }
    void TearDown() override { setGcsTestEndpoint(std::nullopt); }

    static RemoteOutcome<RemoteFetchResult> fetch(const QString &location,
                                                  const RemoteCredential &credential)
    {
        const GcsSource source = parsedAs<GcsSource>(location);
        return awaitOutcome<RemoteFetchResult>([&](RemoteDone<RemoteFetchResult> done) {
            fetchGcsObject(source, credential, {}, {}, std::move(done));
        });
    }

    // The fixture's log lines of one object (tests run in parallel against it).
    static QStringList loggedRequestsFor(const QString &objectPath)
    {
        QFile log(peer("LOG"));
        QStringList lines;
        if (log.open(QIODevice::ReadOnly))
            for (const QByteArray &line : log.readAll().split('\n'))
                if (line.contains(objectPath.toUtf8()))
                    lines << QString::fromUtf8(line);
        return lines;
    }
};

TEST_F(GcsFixtureTest, BearerFetchOfANestedObject)
{
    const RemoteFetchResult result = valueOf(fetch(
        QStringLiteral("gs://private-bucket/dir/nested name.txt"), GcsCredential{peer("TOKEN")}));
    EXPECT_EQ(result.bytes, QByteArray("nested object\n"));
    EXPECT_EQ(result.lastModified, QDateTime(QDate(2024, 3, 5), QTime(6, 7, 8), Qt::UTC));
    EXPECT_TRUE(result.etag);
    EXPECT_TRUE(loggedRequestsFor(QStringLiteral("/o/dir%2Fnested%20name.txt"))
                    .contains(QStringLiteral("GET /storage/v1/b/private-bucket/o/"
                                             "dir%2Fnested%20name.txt?alt=media auth=[Bearer ") +
                              peer("TOKEN") + QLatin1Char(']')));
}

TEST_F(GcsFixtureTest, PublicAccessAndEmptyToken)
{
    EXPECT_EQ(valueOf(fetch(QStringLiteral("gs://public-bucket/open.txt"), NoCredential{})).bytes,
              QByteArray("public object\n"));
    EXPECT_EQ(valueOf(fetch(QStringLiteral("gs://public-bucket/open.txt"), GcsCredential{})).bytes,
              QByteArray("public object\n"));
    // Neither sends an Authorization header.
    const QString line = QStringLiteral("GET /storage/v1/b/public-bucket/o/open.txt?alt=media "
                                        "auth=[]");
    const QStringList logged = loggedRequestsFor(QStringLiteral("/o/open.txt"));
    EXPECT_GE(logged.size(), 2);
    EXPECT_EQ(logged.filter(line).size(), logged.size()) << logged.join('\n').toStdString();
}

TEST_F(GcsFixtureTest, StatusesMapToTheirKinds)
{
    const RemoteFetchException refused =
        errorOf(fetch(QStringLiteral("gs://private-bucket/hello.txt"), GcsCredential{}));
    EXPECT_EQ(refused.kind(), RemoteFetchErrorKind::unauthorized);
    EXPECT_EQ(refused.httpStatus(), 401);
    EXPECT_EQ(errorOf(fetch(QStringLiteral("gs://private-bucket/hello.txt"),
                            GcsCredential{QStringLiteral("wrong")}))
                  .kind(),
              RemoteFetchErrorKind::unauthorized);
    const RemoteFetchException missing =
        errorOf(fetch(QStringLiteral("gs://public-bucket/nope.txt"), NoCredential{}));
    EXPECT_EQ(missing.kind(), RemoteFetchErrorKind::notFound);
    EXPECT_EQ(missing.message(), QStringLiteral("Not found"));
}

TEST_F(GcsFixtureTest, HeadProbeAndBlockingFetch)
{
    const RemoteSource source =
        parsedAs<GcsSource>(QStringLiteral("gs://private-bucket/hello.txt"));
    const RemoteCredential token = GcsCredential{peer("TOKEN")};
    const RemoteStat stat = valueOf(awaitOutcome<RemoteStat>(
        [&](RemoteDone<RemoteStat> done) { statCloudObject(source, token, std::move(done)); }));
    EXPECT_TRUE(
        loggedRequestsFor(QStringLiteral("/o/hello.txt"))
            .contains(QStringLiteral("HEAD /storage/v1/b/private-bucket/o/hello.txt?alt=media "
                                     "auth=[Bearer ") +
                      peer("TOKEN") + QLatin1Char(']')));
    const RemoteFetchResult fetched = fetchRemoteNow(source, token);
    EXPECT_EQ(fetched.bytes, QByteArray("hello from the fixture\n"));
    EXPECT_EQ(stat, RemoteStat::fromFetchResult(fetched));
    EXPECT_EQ(stat.size, 23);
}

} // namespace
