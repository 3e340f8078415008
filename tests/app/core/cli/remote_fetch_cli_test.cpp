/*
 * Checks the way from a location and the command-line options to a file on disk. The parsed kind
 * of the location decides which options form the credential, and fetchRemoteForCli either returns
 * a local path as it is or stores the fetched bytes in a temporary file. A fake fetcher replaces
 * the network and records each request, an in-memory buffer collects the error text, and a
 * CliTemporaryFiles object owns the copies, so these last no longer than it does.
 */
#include "app/core/remote_fetch_cli.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace quorvane;
namespace {

// The alternative a credential holds, by the index of its type.
template <typename T> std::size_t kindOf()
{
    // An empty T is enough, because only the position in the variant is read and no field.
    return RemoteCredential(T{}).index();
}

TEST(CliCredentials, HttpHeadersFromRepeatedValues)
{
    CliRemoteOptions options;
    // "b" has no colon and ":skipped" has no name, so both are dropped. Names and values are
    // trimmed, and a repeated name takes the later value: of five entries two headers remain, with
    // Name holding "v2".
    options.authHeaders = QStringList{"X-Key: a", "b", ":skipped", " Name :  v1 ", "Name: v2"};
    EXPECT_EQ(httpCredentialFromOptions(options),
              RemoteCredential(RawHeadersCredential{{{"X-Key", "a"}, {"Name", "v2"}}}));
    // When no entry is usable the result is NoCredential, not a header credential with an empty
    // list.
    options.authHeaders = QStringList{"nocolon"};
    EXPECT_EQ(httpCredentialFromOptions(options), RemoteCredential(NoCredential{}));
}

TEST(CliCredentials, KindByWhichOptionsAreGiven)
{
    struct Case
    {
        const char *name;
        CliRemoteOptions options;
        const char *location;
        std::size_t kind;
    };
    // Starts each row from default options, so a row shows exactly the options that matter to it.
    auto with = [](auto setter) {
        CliRemoteOptions o;
        setter(o);
        return o;
    };
    // An SSH key goes before a password. The AWS keys count only as a pair, while a region or an
    // endpoint alone selects the default chain. An FTP password without a user gives no
    // credential.
    const std::vector<Case> cases = {
        {"ssh key wins", with([](auto &o) {
             o.sshKey = "k";
             o.sshPassword = "p";
         }),
         "scp://u@h/x", kindOf<SshKeyCredential>()},
        {"ssh password", with([](auto &o) {
             // An empty key counts as not given, so the password is used.
             o.sshKey = "";
             o.sshPassword = "p";
         }),
         "scp://u@h/x", kindOf<SshPasswordCredential>()},
        {"ssh nothing", {}, "scp://u@h/x", kindOf<NoCredential>()},
        {"aws keys", with([](auto &o) {
             o.awsAccessKey = "a";
             o.awsSecretKey = "s";
         }),
         "s3://b/k", kindOf<AwsKeysCredential>()},
        {"aws one key only", with([](auto &o) { o.awsAccessKey = "a"; }), "s3://b/k",
         kindOf<NoCredential>()},
        {"aws region only", with([](auto &o) { o.awsRegion = "eu-west-1"; }), "s3://b/k",
         kindOf<AwsDefaultChainCredential>()},
        {"aws endpoint only", with([](auto &o) { o.awsEndpoint = "http://minio"; }), "s3://b/k",
         kindOf<AwsDefaultChainCredential>()},
        {"azure account only", with([](auto &o) { o.azureAccount = "acc"; }), "az://c/b",
         kindOf<AzureCredential>()},
        {"azure nothing", {}, "az://c/b", kindOf<NoCredential>()},
        {"gcs token", with([](auto &o) { o.gcsToken = "t"; }), "gs://b/o", kindOf<GcsCredential>()},
        {"ftp user", with([](auto &o) { o.ftpUser = "u"; }), "ftp://h/f", kindOf<FtpCredential>()},
        {"ftp password alone", with([](auto &o) { o.ftpPassword = "p"; }), "ftp://h/f",
         kindOf<NoCredential>()},
    };
    for (const Case &c : cases) {
        const std::optional<RemoteSource> source = parseRemoteLocation(c.location);
        // Ends the test at a location that does not parse, since the next line dereferences the
        // source.
        ASSERT_TRUE(source) << c.name;
        EXPECT_EQ(credentialFor(*source, c.options).index(), c.kind) << c.name;
    }
}

TEST(CliCredentials, FieldsCarryTheGivenValues)
{
    CliRemoteOptions options;
    options.sshKey = "/k";
    // An empty passphrase is stored as absent, not as an empty string.
    options.sshPassphrase = "";
    EXPECT_EQ(sshCredentialFromOptions(options),
              RemoteCredential(SshKeyCredential{"/k", std::nullopt}));
    options.awsAccessKey = "a";
    options.awsSecretKey = "s";
    // No region: the fetcher falls back to us-east-1.
    EXPECT_EQ(s3CredentialFromOptions(options),
              RemoteCredential(AwsKeysCredential{"a", "s", QString(), std::nullopt, std::nullopt}));
    options.azureAccount = "acc";
    options.azureKey = "key";
    options.azureSas = "sas";
    // The SAS token wins.
    EXPECT_EQ(azureCredentialFromOptions(options),
              RemoteCredential(AzureCredential{"acc", std::nullopt, QStringLiteral("sas")}));
    // Unlike the empty SSH passphrase, a missing FTP password becomes an empty string.
    options.ftpUser = "u";
    EXPECT_EQ(ftpCredentialFromOptions(options), RemoteCredential(FtpCredential{"u", QString()}));
}

// Answers every location with fixed bytes, or fails, and records what it got.
class FakeFetcher : public RemoteFetcher
{
public:
    // While this is set, each fetch throws with this text; unset, each fetch succeeds.
    std::optional<QString> failWith;
    QStringList fetched;
    RemoteFetchedFile fetch(const RemoteSource &source, const RemoteCredential &) override
    {
        const QString location = locationOf(source);
        // Recorded before the throw, so failed attempts show up in the list too.
        fetched << location;
        if (failWith)
            throw RemoteFetchFailure(*failWith);
        return {QByteArray("remote bytes"), location.section(QLatin1Char('/'), 3)};
    }
};

TEST(FetchRemoteForCli, LocalPathsPassUnchanged)
{
    FakeFetcher fetcher;
    QBuffer err;
    err.open(QIODevice::WriteOnly);
    CliTemporaryFiles files;
    // A local path comes back character for character, and the checks below show that neither a
    // fetch nor a temporary file was made for it.
    EXPECT_EQ(fetchRemoteForCli("C:\\a.txt", {}, fetcher, err, files), QStringLiteral("C:\\a.txt"));
    EXPECT_TRUE(fetcher.fetched.isEmpty());
    EXPECT_TRUE(files.paths().isEmpty());
}

TEST(FetchRemoteForCli, CopiesIntoPrivateTemporaryFilesRemovedAtTheEnd)
{
    FakeFetcher fetcher;
    QBuffer err;
    err.open(QIODevice::WriteOnly);
    QString path;
    QString hostile;
    {
        // The inner scope ends the life of this object and with it the copies. Both paths are
        // declared outside, so their absence can be checked afterwards.
        CliTemporaryFiles files;
        path = fetchRemoteForCli("https://h/dir/report.txt", {}, fetcher, err, files).value();
        // The name holds encoded parent steps and a space. The copy must still land directly in
        // the temporary folder, with the space turned into an underscore.
        hostile = fetchRemoteForCli("https://h/..%2f..%2fx y", {}, fetcher, err, files).value();
        const QFileInfo info(path);
        EXPECT_EQ(info.absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
        EXPECT_TRUE(info.fileName().startsWith("quorvane_"));
        EXPECT_TRUE(info.fileName().endsWith("_report.txt"));
        // Neither the group nor others may read the copy, which lies in a folder shared by all
        // users.
        EXPECT_EQ(info.permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("remote bytes"));
        EXPECT_EQ(QFileInfo(hostile).absolutePath(), info.absolutePath());
        EXPECT_TRUE(QFileInfo(hostile).fileName().endsWith("2fx_y")) << hostile.toStdString();
    }
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(QFile::exists(hostile));
    EXPECT_TRUE(err.data().isEmpty());
}

TEST(FetchRemoteForCli, ErrorLines)
{
    FakeFetcher fetcher;
    fetcher.failWith = QStringLiteral("404 Not Found");
    QBuffer err;
    err.open(QIODevice::WriteOnly);
    CliTemporaryFiles files;
    EXPECT_EQ(fetchRemoteForCli("s3://b/k", {}, fetcher, err, files), std::nullopt);
    EXPECT_EQ(err.data(), QByteArray("Error: failed to fetch s3://b/k: 404 Not Found\n"));

    // A remote scheme the parser gives no location: nothing is fetched.
    QBuffer err2;
    err2.open(QIODevice::WriteOnly);
    // Forgets the s3 attempt above, so that the final check speaks for the refused location alone.
    fetcher.fetched.clear();
    // failWith is still set, so a fetch made here would have produced the other message.
    EXPECT_EQ(fetchRemoteForCli("gs:///o", {}, fetcher, err2, files), std::nullopt);
    EXPECT_EQ(err2.data(),
              QByteArray("Error: only http/https, ssh/scp, cloud (s3/az/gs), and ftp/ftps remote "
                         "paths are supported in the CLI: gs:///o\n"));
    EXPECT_TRUE(fetcher.fetched.isEmpty());
}

TEST(FetchRemoteForCli, KindOfEachLocation)
{
    // The kind of a parsed location is the index of its alternative.
    enum K : std::size_t { http, ssh, s3, azureBlob, gcs, ftp };
    // Ties the names to the order of the variant: if FtpSource leaves position 5, the build stops
    // here instead of the rows failing.
    static_assert(std::is_same_v<std::variant_alternative_t<K::ftp, RemoteSource>, FtpSource>);
    const std::vector<std::pair<const char *, std::optional<K>>> cases = {
        {"  HTTPS://Host/a.txt ", K::http},
        {"http://", std::nullopt},
        {"https:///x", std::nullopt},
        {"scp://me@host:2222/etc/x", K::ssh},
        {"scp://host/x", std::nullopt}, // no user
        {"scp://me@/x", std::nullopt},
        {"scp://me@[::1]:22/x", K::ssh},
        {"me@host:relative/x", K::ssh},
        {"s3://bucket/key/x", K::s3},
        {"s3://bucket", K::s3},
        {"s3://", std::nullopt},
        {"s3:///key", std::nullopt},
        {"az://container/blob", K::azureBlob},
        {"gs:///o", std::nullopt},
        {"gs://b/o", K::gcs},
        {"ftps://u:p@host/f", K::ftp},
        {"ftp://host", K::ftp},
        {"ftp:///f", std::nullopt},
        {"ftp://u@/f", std::nullopt},
        {"local/path.txt", std::nullopt},
    };
    for (const auto &[text, expected] : cases) {
        const std::optional<RemoteSource> source = parseRemoteLocation(QString::fromLatin1(text));
        // Both sides become an optional index, so one comparison covers a wrong kind, a missing
        // source and an unexpected one.
        EXPECT_EQ(source ? std::optional<std::size_t>(source->index()) : std::nullopt,
                  expected ? std::optional<std::size_t>(*expected) : std::nullopt)
            << text;
    }
}

TEST(FetchRemoteForCli, SanitisedNames)
{
    // Only the part after the last slash is used, and dots at its front are dropped, so ".."
    // leaves nothing and becomes "remote" just like an empty name. Characters such as space and
    // colon turn into underscores. Six capital X are put in lower case, being the run that Qt's
    // temporary file templates replace with random characters.
    const std::vector<std::pair<const char *, const char *>> cases = {
        {"a/b/report.txt", "report.txt"},
        {"", "remote"},
        {"dir/", "remote"},
        {"..", "remote"},
        {".hidden", "hidden"},
        {"a b:c", "a_b_c"},
        {"XXXXXX.txt", "xxxxxx.txt"}};
    for (const auto &[object, expected] : cases)
        EXPECT_EQ(sanitizedRemoteFileName(object), QString::fromLatin1(expected)) << object;
}

} // namespace
