#include "remote/cloud/aws_credentials.h"
#include "remote/cloud/s3_fetch.h"
#include "tests/remote/cloud/cloud_test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quorvane;

namespace {

[[maybe_unused]] auto *const remoteEnvironment =
    ::testing::AddGlobalTestEnvironment(new RemoteEnvironment);

const char *const noKeysMessage =
    "No AWS credentials found in the environment or ~/.aws/credentials. Set AWS_ACCESS_KEY_ID / "
    "AWS_SECRET_ACCESS_KEY or configure a profile.";

// A HOME of its own with an optional shared credentials file, and the AWS
// variables of one case; everything is put back afterwards.
class AwsEnvironment : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (const char *name : variables)
            qunsetenv(name);
        qputenv("HOME", m_savedHome);
    }

    void setUp(const QList<QPair<const char *, QString>> &environment, const QString &credentials)
    {
        m_savedHome = qgetenv("HOME");
        ASSERT_TRUE(m_home.isValid());
        qputenv("HOME", m_home.path().toLocal8Bit());
        for (const char *name : variables)
            qunsetenv(name);
        for (const auto &[name, value] : environment)
            qputenv(name, value.toUtf8());
        QFile::remove(m_home.path() + QStringLiteral("/.aws/credentials"));
        if (credentials.isNull())
            return;
        QDir(m_home.path()).mkpath(QStringLiteral(".aws"));
        QFile file(m_home.path() + QStringLiteral("/.aws/credentials"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(credentials.toUtf8());
    }

    static constexpr const char *variables[] = {
        "AWS_ACCESS_KEY_ID", "AWS_SECRET_ACCESS_KEY", "AWS_SESSION_TOKEN", "AWS_PROFILE",
        "AWS_REGION",        "AWS_DEFAULT_REGION",    "USERPROFILE"};

private:
    QTemporaryDir m_home;
    QByteArray m_savedHome;
};

const QString twoProfiles = QStringLiteral("# shared credentials\n"
                                           "[work]\n"
                                           "aws_access_key_id = WORKKEY\n"
                                           "aws_secret_access_key = worksecret\n"
                                           "\n"
                                           "; the one the default chain reads\n"
                                           "  [ default ]  \n"
                                           "AWS_ACCESS_KEY_ID=DEFAULTKEY\n"
                                           "  Aws_Secret_Access_Key   =   default/secret=x  \n"
                                           "region = eu-north-1\n"
                                           "[Default]\n"
                                           "aws_access_key_id = WRONGCASE\n");

TEST_F(AwsEnvironment, DefaultChainFindsKeysInOrder)
{
    struct Case
    {
        const char *name;
        QList<QPair<const char *, QString>> environment;
        QString credentials;
        std::optional<AwsCredentials> expected; // none: the no-keys error
    };
    const Case cases[] = {
        {"environment keys",
         {{"AWS_ACCESS_KEY_ID", QStringLiteral("ENVKEY")},
          {"AWS_SECRET_ACCESS_KEY", QStringLiteral("envsecret")}},
         twoProfiles,
         AwsCredentials{QStringLiteral("ENVKEY"), QStringLiteral("envsecret"), std::nullopt}},
        {"environment keys with a session token",
         {{"AWS_ACCESS_KEY_ID", QStringLiteral("ENVKEY")},
          {"AWS_SECRET_ACCESS_KEY", QStringLiteral("envsecret")},
          {"AWS_SESSION_TOKEN", QStringLiteral("envtoken")}},
         QString(),
         AwsCredentials{QStringLiteral("ENVKEY"), QStringLiteral("envsecret"),
                        QStringLiteral("envtoken")}},
        {"an empty secret in the environment falls to the file",
         {{"AWS_ACCESS_KEY_ID", QStringLiteral("ENVKEY")}, {"AWS_SECRET_ACCESS_KEY", QString()}},
         twoProfiles,
         AwsCredentials{QStringLiteral("DEFAULTKEY"), QStringLiteral("default/secret=x"),
                        std::nullopt}},
        {"default section after another, comments, upper case, blanks around =",
         {},
         twoProfiles,
         AwsCredentials{QStringLiteral("DEFAULTKEY"), QStringLiteral("default/secret=x"),
                        std::nullopt}},
        {"AWS_PROFILE picks its section",
         {{"AWS_PROFILE", QStringLiteral("work")}},
         twoProfiles,
         AwsCredentials{QStringLiteral("WORKKEY"), QStringLiteral("worksecret"), std::nullopt}},
        {"a later line overrides, the token is taken",
         {},
         QStringLiteral("[default]\naws_access_key_id=A\naws_secret_access_key=S\n"
                        "aws_access_key_id=B\naws_session_token=T\n"),
         AwsCredentials{QStringLiteral("B"), QStringLiteral("S"), QStringLiteral("T")}},
        {"a profile without its secret",
         {},
         QStringLiteral("[default]\naws_access_key_id=A\n"),
         std::nullopt},
        {"a profile that is not there",
         {{"AWS_PROFILE", QStringLiteral("missing")}},
         twoProfiles,
         std::nullopt},
        {"no file at all", {}, QString(), std::nullopt},
        {"lines before any section",
         {},
         QStringLiteral("aws_access_key_id=A\naws_secret_access_key=S\n[other]\n"),
         std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setUp(c.environment, c.credentials);
        const RemoteCredential chain = AwsDefaultChainCredential{};
        if (c.expected) {
            EXPECT_EQ(resolveAwsCredentials(chain), *c.expected);
            continue;
        }
        try {
            resolveAwsCredentials(chain);
            ADD_FAILURE() << "found keys";
        } catch (const RemoteFetchException &error) {
            EXPECT_EQ(error.kind(), RemoteFetchErrorKind::unauthorized);
            EXPECT_EQ(error.message(), QString::fromLatin1(noKeysMessage));
        }
    }
}

TEST_F(AwsEnvironment, OtherCredentialKindsAreRefused)
{
    setUp({}, QString());
    for (const RemoteCredential &credential :
         {RemoteCredential(BasicCredential{QStringLiteral("u"), QStringLiteral("p")}),
          RemoteCredential(AzureCredential{QStringLiteral("acct"), std::nullopt, std::nullopt})}) {
        try {
            resolveAwsCredentials(credential);
            ADD_FAILURE() << "accepted";
        } catch (const RemoteFetchException &error) {
            EXPECT_EQ(error.kind(), RemoteFetchErrorKind::unauthorized);
            EXPECT_EQ(error.message(), QStringLiteral("S3 requires AWS access keys, a default "
                                                      "credential chain, or public access."));
        }
    }
    // Stored keys are used as they are.
    EXPECT_EQ(
        resolveAwsCredentials(AwsKeysCredential{QStringLiteral("K"), QStringLiteral("S"), QString(),
                                                QStringLiteral("T"), std::nullopt}),
        (AwsCredentials{QStringLiteral("K"), QStringLiteral("S"), QStringLiteral("T")}));
}

TEST_F(AwsEnvironment, RequestRegionAndDefaultHost)
{
    struct Case
    {
        const char *name;
        QList<QPair<const char *, QString>> environment;
        RemoteCredential credential;
        const char *region;
    };
    const QList<QPair<const char *, QString>> both = {
        {"AWS_REGION", QStringLiteral("eu-central-1")},
        {"AWS_DEFAULT_REGION", QStringLiteral("ap-south-1")}};
    const Case cases[] = {
        {"the keys' own region", both,
         AwsKeysCredential{QStringLiteral("K"), QStringLiteral("S"), QStringLiteral("sa-east-1"),
                           std::nullopt, std::nullopt},
         "sa-east-1"},
        {"stored keys without region ignore the environment", both,
         AwsKeysCredential{QStringLiteral("K"), QStringLiteral("S"), QString(), std::nullopt,
                           std::nullopt},
         "us-east-1"},
        {"the chain's own region", both,
         AwsDefaultChainCredential{QStringLiteral("ca-central-1"), std::nullopt}, "ca-central-1"},
        {"AWS_REGION", both, AwsDefaultChainCredential{}, "eu-central-1"},
        {"AWS_DEFAULT_REGION",
         {{"AWS_DEFAULT_REGION", QStringLiteral("ap-south-1")}},
         AwsDefaultChainCredential{},
         "ap-south-1"},
        {"neither", {}, AwsDefaultChainCredential{}, "us-east-1"},
        {"public access", both, NoCredential{}, "us-east-1"},
    };
    const S3Source source = parsedAs<S3Source>(QStringLiteral("s3://bucket/dir/file.txt"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setUp(c.environment, QString());
        const QString region = QString::fromLatin1(c.region);
        EXPECT_EQ(s3RequestRegion(c.credential), region);
        EXPECT_EQ(objectUri(source, c.credential).toString(),
                  QStringLiteral("https://bucket.s3.") + region +
                      QStringLiteral(".amazonaws.com/dir/file.txt"));
    }
}

TEST_F(AwsEnvironment, PublicLocationGoesOutUnsigned)
{
    setUp({{"AWS_REGION", QStringLiteral("eu-west-3")}}, QString());
    const S3Source source = parsedAs<S3Source>(QStringLiteral("s3://open-data/a b.csv"));
    const HttpRequest request = buildS3Request("GET", objectUri(source, NoCredential{}),
                                               NoCredential{}, s3RequestRegion(NoCredential{}));
    EXPECT_EQ(request.url.toString(QUrl::FullyEncoded),
              QStringLiteral("https://open-data.s3.us-east-1.amazonaws.com/a%20b.csv"));
    EXPECT_TRUE(request.headers.isEmpty());
    EXPECT_TRUE(request.authHeaders.isEmpty());
}

TEST(S3Addressing, BucketsWithDotsAndEndpoints)
{
    const RemoteCredential keys =
        AwsKeysCredential{QStringLiteral("K"), QStringLiteral("S"), QStringLiteral("eu-west-1"),
                          std::nullopt, std::nullopt};
    const S3Source dotted = parsedAs<S3Source>(QStringLiteral("s3://my.bucket/k/v.txt"));
    // Path style on the regional host, so the certificate's wildcard still matches.
    EXPECT_EQ(objectUri(dotted, keys).toString(),
              QStringLiteral("https://s3.eu-west-1.amazonaws.com/my.bucket/k/v.txt"));
    EXPECT_EQ(bucketUri(dotted, keys).toString(),
              QStringLiteral("https://s3.eu-west-1.amazonaws.com/my.bucket"));
    const S3Source plain = parsedAs<S3Source>(QStringLiteral("s3://logs/x"));
    EXPECT_EQ(bucketUri(plain, keys).toString(),
              QStringLiteral("https://logs.s3.eu-west-1.amazonaws.com/"));

    const RemoteCredential endpoint = AwsDefaultChainCredential{
        QString(), QStringLiteral("http://127.0.0.1:9000/ignored/path?x=1")};
    EXPECT_EQ(objectUri(plain, endpoint).toString(),
              QStringLiteral("http://127.0.0.1:9000/logs/x"));
    EXPECT_EQ(bucketUri(plain, endpoint).toString(), QStringLiteral("http://127.0.0.1:9000/logs"));
    EXPECT_EQ(
        objectUri(plain, AwsDefaultChainCredential{QString(), QStringLiteral("minio.lan:9000")})
            .toString(),
        QStringLiteral("https://minio.lan:9000/logs/x"));
    try {
        objectUri(plain, AwsDefaultChainCredential{QString(), QStringLiteral("file:///etc")});
        ADD_FAILURE() << "a file URL was taken as an endpoint";
    } catch (const RemoteFetchException &error) {
        EXPECT_EQ(error.kind(), RemoteFetchErrorKind::unknown);
    }
}

} // namespace
