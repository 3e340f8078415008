#include "remote/cloud/azure_blob_fetch.h"
#include "remote/cloud/cloud_fetch.h"
#include "remote/cloud/cloud_test_endpoints.h"
#include "tests/remote/cloud/cloud_test_support.h"

#include <QUrlQuery>
#include <gtest/gtest.h>

using namespace quorvane;

namespace {

const QString testKey = QStringLiteral("cXVvcnZhbmUgYXp1cmUgdGVzdCBrZXkgMzIgYnl0ZXMh");
const QDateTime signingTime(QDate(2024, 3, 31), QTime(12, 0), Qt::UTC);

QString twelveLines(const char *method)
{
    return QString::fromLatin1(method) + QString(12, QLatin1Char('\n'));
}

QString headerOf(const HttpRequest &request, const char *name)
{
    for (const auto &list : {request.headers, request.authHeaders})
        for (const auto &[key, value] : list)
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return QString::fromUtf8(value);
    return QString();
}

HttpRequest sharedKeyRequest(const char *method, const QString &location)
{
    return buildAzureRequest(method, parsedAs<AzureBlobSource>(location),
                             AzureCredential{QStringLiteral("acct"), testKey, std::nullopt},
                             signingTime);
}

TEST(AzureSharedKey, StringToSignOfGetHeadAndNestedBlobs)
{
    struct Case
    {
        const char *method;
        const char *location;
        const char *url;
        const char *resource;
    };
    const Case cases[] = {
        {"GET", "az://c/b", "https://acct.blob.core.windows.net/c/b", "/acct/c/b"},
        {"HEAD", "az://c/b", "https://acct.blob.core.windows.net/c/b", "/acct/c/b"},
        {"GET", "az://c/dir/sub/file name.txt",
         "https://acct.blob.core.windows.net/c/dir/sub/file%20name.txt",
         "/acct/c/dir/sub/file%20name.txt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.location);
        const HttpRequest request = sharedKeyRequest(c.method, QString::fromLatin1(c.location));
        EXPECT_EQ(request.url.toString(QUrl::FullyEncoded), QString::fromLatin1(c.url));
        EXPECT_EQ(request.method, QByteArray(c.method));
        EXPECT_EQ(headerOf(request, "x-ms-date"), QStringLiteral("Sun, 31 Mar 2024 12:00:00 GMT"));
        EXPECT_EQ(headerOf(request, "x-ms-version"), QStringLiteral("2021-08-06"));
        EXPECT_EQ(azureStringToSign(QString::fromLatin1(c.method), QStringLiteral("acct"),
                                    request.url.path(QUrl::FullyEncoded), request.headers),
                  twelveLines(c.method) +
                      QStringLiteral("x-ms-date:Sun, 31 Mar 2024 12:00:00 GMT\n"
                                     "x-ms-version:2021-08-06\n") +
                      QString::fromLatin1(c.resource));
    }
    // The GET's signature, computed apart from this code over the string above.
    EXPECT_EQ(headerOf(sharedKeyRequest("GET", QStringLiteral("az://c/b")), "Authorization"),
              QStringLiteral("SharedKey acct:ORjH0IbCCC5dU99hGixzvTVFOb6IquEZBhc0voI89H8="));
}

TEST(AzureSharedKey, CanonicalHeadersAreSortedLowerCaseAndTrimmed)
{
    const QString toSign = azureStringToSign(
        QStringLiteral("GET"), QStringLiteral("a"), QStringLiteral("/c/b"),
        {{"X-MS-Version", " 2021-08-06 "}, {"Accept", "*/*"}, {"x-ms-date", "D"}});
    EXPECT_EQ(toSign,
              twelveLines("GET") + QStringLiteral("x-ms-date:D\nx-ms-version:2021-08-06\n/a/c/b"));
}

TEST(AzureRequest, SasPublicAndMissingAccount)
{
    const AzureBlobSource source = parsedAs<AzureBlobSource>(QStringLiteral("az://c/dir/b.txt"));
    const QString sas = QStringLiteral("sv=2021-08-06&sr=c&sp=r&sig=ab%2Bc%3D");
    const HttpRequest withMark = buildAzureRequest(
        "GET", source, AzureCredential{QStringLiteral("acct"), testKey, QLatin1Char('?') + sas});
    const HttpRequest without = buildAzureRequest(
        "GET", source, AzureCredential{QStringLiteral("acct"), std::nullopt, sas});
    EXPECT_EQ(withMark.url, without.url);
    EXPECT_EQ(withMark.url.toString(QUrl::FullyEncoded),
              QStringLiteral("https://acct.blob.core.windows.net/c/dir/b.txt?") + sas);
    // A SAS is used instead of the key: no date, no Authorization.
    EXPECT_TRUE(withMark.headers.isEmpty());
    EXPECT_TRUE(withMark.authHeaders.isEmpty());
    EXPECT_TRUE(withMark.secrets.contains(QStringLiteral("ab+c=")));

    const HttpRequest open = buildAzureRequest(
        "GET", source, AzureCredential{QStringLiteral("acct"), QString(), QString()});
    EXPECT_TRUE(open.headers.isEmpty());
    EXPECT_TRUE(open.authHeaders.isEmpty());
    EXPECT_FALSE(open.url.hasQuery());

    for (const RemoteCredential &credential :
         {RemoteCredential(NoCredential{}),
          RemoteCredential(AzureCredential{QString(), testKey, std::nullopt})}) {
        EXPECT_EQ(azureAccountName(source, credential), QString());
        // Refused before any request: no event loop is needed for the answer.
        std::optional<RemoteOutcome<RemoteFetchResult>> answer;
        fetchAzureBlob(source, credential, {}, {},
                       [&](RemoteOutcome<RemoteFetchResult> outcome) { answer = outcome; });
        ASSERT_TRUE(answer);
        const RemoteFetchException error = errorOf(*answer);
        EXPECT_EQ(error.kind(), RemoteFetchErrorKind::unauthorized);
        EXPECT_EQ(error.message(), QStringLiteral("Azure Blob requires a storage account name."));
    }
    try {
        buildAzureRequest(
            "GET", source,
            AzureCredential{QStringLiteral("acct"), QStringLiteral("not base64!"), std::nullopt});
        ADD_FAILURE() << "a key that is no Base64 was used";
    } catch (const RemoteFetchException &error) {
        EXPECT_EQ(error.kind(), RemoteFetchErrorKind::unknown);
    }
}

TEST(AzureRequest, Rfc1123Dates)
{
    EXPECT_EQ(formatRfc1123Date(QDateTime(QDate(1994, 11, 6), QTime(8, 49, 37), Qt::UTC)),
              QStringLiteral("Sun, 06 Nov 1994 08:49:37 GMT"));
    EXPECT_EQ(formatRfc1123Date(QDateTime(QDate(2024, 1, 1), QTime(1, 0), Qt::OffsetFromUTC, 3600)),
              QStringLiteral("Mon, 01 Jan 2024 00:00:00 GMT"));
}

// The azurite peer of scripts/peers.d/azurite: containers "private" and "public".
QString peer(const char *name)
{
    return qEnvironmentVariable((QByteArray("QUORVANE_PEER_AZURITE_") + name).constData());
}

class AzuriteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (peer("PORT").isEmpty())
            GTEST_SKIP() << "no azurite peer (run under scripts/test)";
        setAzureTestEndpoint(CloudTestEndpoint{QStringLiteral("http"), QStringLiteral("127.0.0.1"),
                                               peer("PORT").toInt()});
    }
    void TearDown() override { setAzureTestEndpoint(std::nullopt); }

    static RemoteCredential sharedKey(const QString &key = peer("KEY"))
    {
        return AzureCredential{peer("ACCOUNT"), key, std::nullopt};
    }

    static RemoteOutcome<RemoteFetchResult> fetch(const char *location,
                                                  const RemoteCredential &credential)
    {
        const AzureBlobSource source = parsedAs<AzureBlobSource>(QString::fromLatin1(location));
        return awaitOutcome<RemoteFetchResult>([&](RemoteDone<RemoteFetchResult> done) {
            fetchAzureBlob(source, credential, {}, {}, std::move(done));
        });
    }
};

TEST_F(AzuriteTest, SharedKeyFetchAndHeadProbe)
{
    const RemoteFetchResult result = valueOf(fetch("az://private/hello.txt", sharedKey()));
    EXPECT_EQ(result.bytes, QByteArray("hello from azurite\n"));
    EXPECT_TRUE(result.etag);
    EXPECT_TRUE(result.lastModified);
    EXPECT_EQ(valueOf(fetch("az://private/nested/dir/deep.txt", sharedKey())).bytes,
              QByteArray("deep blob\n"));

    const RemoteSource source = parsedAs<AzureBlobSource>(QStringLiteral("az://private/hello.txt"));
    const RemoteStat stat = valueOf(awaitOutcome<RemoteStat>([&](RemoteDone<RemoteStat> done) {
        statCloudObject(source, sharedKey(), std::move(done));
    }));
    EXPECT_EQ(stat, RemoteStat::fromFetchResult(result));
    EXPECT_EQ(stat.size, 19);
}

TEST_F(AzuriteTest, SasTokenWithAndWithoutMark)
{
    for (const QString &sas : {peer("SAS"), QLatin1Char('?') + peer("SAS")}) {
        EXPECT_EQ(valueOf(fetch("az://private/hello.txt",
                                AzureCredential{peer("ACCOUNT"), std::nullopt, sas}))
                      .bytes,
                  QByteArray("hello from azurite\n"));
    }
}

TEST_F(AzuriteTest, PublicContainerNeedsNoKey)
{
    const RemoteCredential accountOnly =
        AzureCredential{peer("ACCOUNT"), std::nullopt, std::nullopt};
    EXPECT_EQ(valueOf(fetch("az://public/open.txt", accountOnly)).bytes,
              QByteArray("public blob\n"));
    EXPECT_EQ(errorOf(fetch("az://private/hello.txt", accountOnly)).kind(),
              RemoteFetchErrorKind::unauthorized);
}

TEST_F(AzuriteTest, FailuresMapToTheirKinds)
{
    const RemoteFetchException missing = errorOf(fetch("az://private/nope.txt", sharedKey()));
    EXPECT_EQ(missing.kind(), RemoteFetchErrorKind::notFound);
    EXPECT_EQ(missing.httpStatus(), 404);

    const QString otherKey = QString::fromLatin1(QByteArray(64, 'k').toBase64());
    const RemoteFetchException wrong =
        errorOf(fetch("az://private/hello.txt", sharedKey(otherKey)));
    EXPECT_EQ(wrong.kind(), RemoteFetchErrorKind::unauthorized);
    EXPECT_EQ(wrong.message(), QStringLiteral("Authentication failed"));

    const AzureBlobSource missingSource =
        parsedAs<AzureBlobSource>(QStringLiteral("az://private/nope.txt"));
    EXPECT_EQ(errorOf(awaitOutcome<RemoteStat>([&](RemoteDone<RemoteStat> done) {
                  statAzureBlob(missingSource, sharedKey(), std::move(done));
              })).kind(),
              RemoteFetchErrorKind::notFound);
}

// Neither a refused SAS nor a failed connection puts the signature into the
// error's text.
TEST_F(AzuriteTest, ErrorTextsKeepTheSasSignatureOut)
{
    const QString sas = peer("SAS");
    const QString signature =
        QUrlQuery(sas).queryItemValue(QStringLiteral("sig"), QUrl::FullyDecoded);
    ASSERT_FALSE(signature.isEmpty());
    QString tampered = sas;
    tampered.replace(QStringLiteral("sig="), QStringLiteral("sig=AAAA"));
    const RemoteFetchException refused = errorOf(
        fetch("az://private/hello.txt", AzureCredential{peer("ACCOUNT"), std::nullopt, tampered}));
    EXPECT_EQ(refused.kind(), RemoteFetchErrorKind::unauthorized);

    setAzureTestEndpoint(CloudTestEndpoint{QStringLiteral("https"), QStringLiteral("127.0.0.1"),
                                           peer("PORT").toInt()});
    const RemoteFetchException failed = errorOf(
        fetch("az://private/hello.txt", AzureCredential{peer("ACCOUNT"), std::nullopt, sas}));
    EXPECT_NE(failed.kind(), RemoteFetchErrorKind::unknown);
    for (const RemoteFetchException &error : {refused, failed}) {
        const QString text = error.message() + QString::fromUtf8(error.what());
        EXPECT_FALSE(text.contains(signature)) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("sig="))) << text.toStdString();
    }
}

} // namespace
