#include "remote/cloud/aws_signing.h"
#include "remote/cloud/s3_fetch.h"
#include "remote/cloud/s3_listing.h"
#include "tests/remote/cloud/cloud_test_support.h"

#include <gtest/gtest.h>

using namespace quorvane;

namespace {

[[maybe_unused]] auto *const remoteEnvironment =
    ::testing::AddGlobalTestEnvironment(new RemoteEnvironment);

QString payload()
{
    return QString::fromLatin1(emptyPayloadSha256);
}

QString hashOf(const QString &text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString headerOf(const QList<QPair<QByteArray, QByteArray>> &headers, const char *name)
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(value);
    return QString();
}

// The published Signature Version 4 examples for S3 (GET Bucket Lifecycle and
// GET Bucket, list objects), with the documentation's keys and time.
TEST(AwsSigning, MatchesThePublishedExamples)
{
    const QDateTime time(QDate(2013, 5, 24), QTime(0, 0), Qt::UTC);
    const QString keyId = QStringLiteral("AKIAIOSFODNN7EXAMPLE");
    const QString secret = QStringLiteral("wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY");
    const QString headers = QStringLiteral("host:examplebucket.s3.amazonaws.com\n"
                                           "x-amz-content-sha256:") +
                            payload() +
                            QStringLiteral("\nx-amz-date:20130524T000000Z\n\n"
                                           "host;x-amz-content-sha256;x-amz-date\n") +
                            payload();
    struct Example
    {
        const char *url;
        const char *canonicalQuery;
        const char *canonicalRequestHash;
        const char *signature;
    };
    const Example examples[] = {
        {"https://examplebucket.s3.amazonaws.com/?lifecycle",
         "lifecycle=", "9766c798316ff2757b517bc739a67f6213b4ab36dd5da2f94eaebf79c77395ca",
         "fea454ca298b7da1c68078a5d1bdbfbbe0d65c699e0f91ac7a200a0136783543"},
        {"https://examplebucket.s3.amazonaws.com/?max-keys=2&prefix=J", "max-keys=2&prefix=J",
         "df57d21db20da04d7fa30298dd4488ba3a2b47ca3a489c74750e0f1e7df1b9b7",
         "34b48302e7b5fa45bde8084f4b7868a86f0a534bc59db6670ed5711ef69dc6f7"},
    };
    for (const Example &example : examples) {
        SCOPED_TRACE(example.url);
        const AwsSignature signature =
            signAwsV4(keyId, QStringLiteral("GET"), QStringLiteral("us-east-1"), secret,
                      std::nullopt, QUrl(QString::fromLatin1(example.url)), time);
        EXPECT_EQ(signature.canonicalRequest, QStringLiteral("GET\n/\n") +
                                                  QString::fromLatin1(example.canonicalQuery) +
                                                  QLatin1Char('\n') + headers);
        EXPECT_EQ(signature.stringToSign, QStringLiteral("AWS4-HMAC-SHA256\n20130524T000000Z\n"
                                                         "20130524/us-east-1/s3/aws4_request\n") +
                                              QString::fromLatin1(example.canonicalRequestHash));
        EXPECT_EQ(signature.signingKey.toHex(),
                  "dbb893acc010964918f1fd433add87c70e8b0db6be30c1fbeafefa5ec6ba8378");
        EXPECT_EQ(signature.authorization,
                  QStringLiteral("AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/20130524/"
                                 "us-east-1/s3/aws4_request, SignedHeaders=host;"
                                 "x-amz-content-sha256;x-amz-date, Signature=") +
                      QString::fromLatin1(example.signature));
    }
}

// Our own cases, from the locations and credentials as users give them; the
// expected signatures were computed apart from this code from the canonical
// requests written out below.
TEST(AwsSigning, SignsTheRequestsS3LocationsMake)
{
    const QDateTime time(QDate(2024, 1, 31), QTime(23, 59, 59), Qt::UTC);
    const QString keyId = QStringLiteral("AKIDQUORVANE");
    const QString secret = QStringLiteral("quorvane/Secret+Key0");
    const QString plainNames = QStringLiteral("host;x-amz-content-sha256;x-amz-date");
    const auto headers = [&](const QString &host, const QString &extra = QString()) {
        return QStringLiteral("host:") + host + QStringLiteral("\nx-amz-content-sha256:") +
               payload() + QStringLiteral("\nx-amz-date:20240131T235959Z\n") + extra;
    };
    const AwsKeysCredential local{keyId, secret, QString(), std::nullopt,
                                  QStringLiteral("http://127.0.0.1:9000")};
    const AwsKeysCredential virtualHost{keyId, secret, QString(), std::nullopt, std::nullopt};
    struct Case
    {
        const char *name;
        QString location;
        RemoteCredential credential;
        QByteArray method;
        bool listing;
        std::optional<QString> token;
        QString url;
        QString canonicalRequest;
        const char *signingKey;
        const char *signature;
    };
    const char *usEast = "b4ac2506170914c0277d79eaa371a829026952245c2114bd923ed1c0f7b15bf5";
    const Case cases[] = {
        {"session token", QStringLiteral("s3://reports/notes.txt"),
         AwsKeysCredential{keyId, secret, QStringLiteral("eu-west-1"), QStringLiteral("tok/en+1"),
                           std::nullopt},
         "GET", false, std::nullopt,
         QStringLiteral("https://reports.s3.eu-west-1.amazonaws.com/notes.txt"),
         QStringLiteral("GET\n/notes.txt\n\n") +
             headers(QStringLiteral("reports.s3.eu-west-1.amazonaws.com"),
                     QStringLiteral("x-amz-security-token:tok/en+1\n")) +
             QStringLiteral("\nhost;x-amz-content-sha256;x-amz-date;x-amz-security-token\n") +
             payload(),
         "527874697c783586986e91f05e661e2eae316c534fd316df4b6bfb30068c1be2",
         "ab0efec1e83a0781fab968c58e0a9b333a76e6a3389ad0fa4cf63387eed42ba1"},
        {"custom endpoint with its port, key with a space",
         QStringLiteral("s3://reports/a b/c.txt"), local, "HEAD", false, std::nullopt,
         QStringLiteral("http://127.0.0.1:9000/reports/a%20b/c.txt"),
         QStringLiteral("HEAD\n/reports/a%20b/c.txt\n\n") +
             headers(QStringLiteral("127.0.0.1:9000")) + QLatin1Char('\n') + plainNames +
             QLatin1Char('\n') + payload(),
         usEast, "820a05be1085c4e06a0f48f4605e31796a5d4e4c7277058db13e4ba85e30b328"},
        {"custom endpoint on the default port", QStringLiteral("s3://reports/x.txt"),
         AwsKeysCredential{keyId, secret, QString(), QString(),
                           QStringLiteral("https://store.example:443")},
         "GET", false, std::nullopt, QStringLiteral("https://store.example:443/reports/x.txt"),
         QStringLiteral("GET\n/reports/x.txt\n\n") + headers(QStringLiteral("store.example")) +
             QLatin1Char('\n') + plainNames + QLatin1Char('\n') + payload(),
         usEast, "61c4ddf9911fe2cedc120a271fb19fbd4c78068ea2108ecc3bba2ed3bc158c48"},
        {"prefix and token needing %2F and %20", QStringLiteral("s3://reports/my docs"), local,
         "GET", true, QStringLiteral("a/b c"),
         QStringLiteral(
             "http://127.0.0.1:9000/reports?list-type=2&delimiter=%2F&prefix=my%20docs%2F&"
             "continuation-token=a%2Fb%20c"),
         QStringLiteral("GET\n/reports\ncontinuation-token=a%2Fb%20c&delimiter=%2F&list-type=2&"
                        "prefix=my%20docs%2F\n") +
             headers(QStringLiteral("127.0.0.1:9000")) + QLatin1Char('\n') + plainNames +
             QLatin1Char('\n') + payload(),
         usEast, "9486b9ad77555dd74b8fa4f2ada5d037d4d6a2b170bc73dd8e75f25c8f940d46"},
        {"empty key", QStringLiteral("s3://reports"), virtualHost, "GET", false, std::nullopt,
         QStringLiteral("https://reports.s3.us-east-1.amazonaws.com/"),
         QStringLiteral("GET\n/\n\n") +
             headers(QStringLiteral("reports.s3.us-east-1.amazonaws.com")) + QLatin1Char('\n') +
             plainNames + QLatin1Char('\n') + payload(),
         usEast, "fb99c742e75f3c7cfb45977c3bb94b4d655591d3ee6d27255d69d175ae01383d"},
        {"bucket root listing without prefix", QStringLiteral("s3://reports/"), virtualHost, "GET",
         true, std::nullopt,
         QStringLiteral("https://reports.s3.us-east-1.amazonaws.com/?list-type=2&delimiter=%2F"),
         QStringLiteral("GET\n/\ndelimiter=%2F&list-type=2\n") +
             headers(QStringLiteral("reports.s3.us-east-1.amazonaws.com")) + QLatin1Char('\n') +
             plainNames + QLatin1Char('\n') + payload(),
         usEast, "582a907fb54336d3ea988ab6c7aed2fc9f7afa8f9ad1ccfe1c1ee6e737d02d2e"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const S3Source source = parsedAs<S3Source>(c.location);
        const HttpRequest request =
            c.listing ? buildS3ListRequest(source, c.credential, c.token, time)
                      : buildS3Request(c.method, objectUri(source, c.credential), c.credential,
                                       std::get<AwsKeysCredential>(c.credential).region.isEmpty()
                                           ? QStringLiteral("us-east-1")
                                           : std::get<AwsKeysCredential>(c.credential).region,
                                       time);
        EXPECT_EQ(request.url.toString(QUrl::FullyEncoded), c.url);
        const auto &keys = std::get<AwsKeysCredential>(c.credential);
        const AwsSignature signature =
            signAwsV4(keyId, QString::fromLatin1(c.method),
                      keys.region.isEmpty() ? QStringLiteral("us-east-1") : keys.region, secret,
                      keys.sessionToken, request.url, time);
        EXPECT_EQ(signature.canonicalRequest, c.canonicalRequest);
        EXPECT_EQ(signature.stringToSign,
                  QStringLiteral("AWS4-HMAC-SHA256\n20240131T235959Z\n20240131/") +
                      (keys.region.isEmpty() ? QStringLiteral("us-east-1") : keys.region) +
                      QStringLiteral("/s3/aws4_request\n") + hashOf(c.canonicalRequest));
        EXPECT_EQ(signature.signingKey.toHex(), QByteArray(c.signingKey));
        EXPECT_TRUE(signature.authorization.endsWith(QStringLiteral("Signature=") +
                                                     QString::fromLatin1(c.signature)))
            << signature.authorization.toStdString();
        // What goes out is exactly what was signed, bound to the request's own origin.
        EXPECT_EQ(headerOf(request.authHeaders, "Authorization"), signature.authorization);
        EXPECT_EQ(headerOf(request.authHeaders, "x-amz-date"), QStringLiteral("20240131T235959Z"));
        EXPECT_EQ(headerOf(request.authHeaders, "x-amz-security-token"),
                  keys.sessionToken.value_or(QString()));
        EXPECT_TRUE(request.headers.isEmpty());
        EXPECT_TRUE(request.secrets.contains(secret));
    }
}

TEST(AwsSigning, EncodesSegmentsAndQueryValuesOnce)
{
    EXPECT_EQ(awsUriEncode(QStringLiteral("a b/c~d_e.f-g")), QStringLiteral("a%20b%2Fc~d_e.f-g"));
    EXPECT_EQ(awsUriEncode(QStringLiteral("é+*")), QStringLiteral("%C3%A9%2B%2A"));
    // A path already percent-encoded is not encoded a second time.
    EXPECT_EQ(canonicalUriPath(QUrl(QStringLiteral("https://h/b/a%20b/%C3%A9+x"))),
              QStringLiteral("/b/a%20b/%C3%A9%2Bx"));
    EXPECT_EQ(canonicalUriPath(QUrl(QStringLiteral("https://h"))), QStringLiteral("/"));
    // "+" in a query is a plus sign, and values sort after names.
    EXPECT_EQ(canonicalQueryString(QUrl(QStringLiteral("https://h/?b=2&a=x+y&c"))),
              QStringLiteral("a=x%2By&b=2&c="));
    EXPECT_EQ(canonicalQueryString(QUrl(QStringLiteral("https://h/"))), QString());
}

TEST(AwsSigning, EmptySessionTokenAddsNothing)
{
    const AwsSignature signature =
        signAwsV4(QStringLiteral("AKID"), QStringLiteral("GET"), QStringLiteral("us-east-1"),
                  QStringLiteral("secret"), QString(), QUrl(QStringLiteral("https://b.s3.x/k")));
    EXPECT_FALSE(signature.canonicalRequest.contains(QStringLiteral("x-amz-security-token")));
    EXPECT_EQ(headerOf(signature.headers, "x-amz-security-token"), QString());
    EXPECT_EQ(signature.headers.size(), 4);
}

} // namespace
