/*
 * Runs S3 fetches, probes and listings against a live s3rver whose address and keys come from
 * environment variables; without an endpoint the tests are skipped. The fixture's helpers parse a
 * location, start the asynchronous call and wait for its outcome, from which a test takes either
 * the value or the error. The expected names, sizes and times belong to the objects that the peer
 * was filled with. One test also sets the process-wide AWS variables and removes them again before
 * it ends.
 */
#include "remote/cloud/cloud_fetch.h"
#include "remote/cloud/s3_fetch.h"
#include "remote/cloud/s3_listing.h"
#include "remote/fetch/remote_fetcher.h"
#include "tests/remote/cloud/cloud_test_support.h"
#include "views/folder/folder_compare_engine.h"

#include <gtest/gtest.h>

using namespace quorvane;

namespace {

// The initializer registers the environment before main runs the tests. The variable exists only
// for that call, and googletest owns and deletes the object, so it must not be deleted here.
[[maybe_unused]] auto *const remoteEnvironment =
    ::testing::AddGlobalTestEnvironment(new RemoteEnvironment);

// The s3rver peer of scripts/peers.d/s3: bucket "quorvane", path style.
QString peer(const char *name)
{
    // An unset variable gives an empty string, which is what SetUp tests for.
    return qEnvironmentVariable((QByteArray("QUORVANE_PEER_S3_") + name).constData());
}

class S3rverTest : public ::testing::Test
{
protected:
    // A skip in SetUp keeps the test body from running, so the tests below need no check of their
    // own. The endpoint stands for the whole peer: the keys are not checked.
    void SetUp() override
    {
        if (peer("ENDPOINT").isEmpty())
            GTEST_SKIP() << "no s3rver peer (run under scripts/test)";
    }

    // The default argument is evaluated at each call, so the variable is read when a test runs.
    // Another key id still goes out with the valid secret, which makes the id the only wrong part.
    static RemoteCredential keys(const QString &keyId = peer("ACCESS_KEY"))
    {
        return AwsKeysCredential{keyId, peer("SECRET_KEY"), QString(), std::nullopt,
                                 peer("ENDPOINT")};
    }

    // Returns the outcome unopened, so the same helper serves tests that expect a value and tests
    // that expect an error.
    static RemoteOutcome<RemoteFetchResult> fetch(const QString &location,
                                                  const RemoteCredential &credential = keys())
    {
        const S3Source source = parsedAs<S3Source>(location);
        return awaitOutcome<RemoteFetchResult>([&](RemoteDone<RemoteFetchResult> done) {
            fetchS3Object(source, credential, {}, {}, std::move(done));
        });
    }

    // The slash marks folders, so that one comparison of string lists checks names, kinds and
    // order together.
    static QStringList namesOf(const QList<RemoteDirEntry> &entries)
    {
        QStringList names;
        for (const RemoteDirEntry &entry : entries)
            names << entry.name + (entry.isDir ? QStringLiteral("/") : QString());
        return names;
    }

    // Takes the value at once and always uses the valid keys; a test that expects a listing to
    // fail calls listS3Prefix itself.
    static QList<RemoteDirEntry> list(const QString &location)
    {
        const S3Source source = parsedAs<S3Source>(location);
        return valueOf(
            awaitOutcome<QList<RemoteDirEntry>>([&](RemoteDone<QList<RemoteDirEntry>> done) {
                listS3Prefix(source, keys(), std::move(done));
            }));
    }
};

TEST_F(S3rverTest, FetchesBytesETagAndLastModified)
{
    const RemoteFetchResult result = valueOf(fetch(QStringLiteral("s3://quorvane/hello.txt")));
    EXPECT_EQ(result.bytes, QByteArray("hello from s3\n"));
    // Fatal when absent, because the next line reads through the optional. The quotes are part of
    // an ETag and must not be stripped.
    ASSERT_TRUE(result.etag);
    EXPECT_TRUE(result.etag->startsWith(QLatin1Char('"'))) << result.etag->toStdString();
    EXPECT_EQ(result.lastModified, QDateTime(QDate(2024, 3, 5), QTime(6, 7, 8), Qt::UTC));
    // "hello from s3" is 13 characters, and the line feed makes 14.
    EXPECT_EQ(result.contentLength, 14);

    // The location has a plain blank, which a request line cannot carry, so this covers the
    // encoding of the key on its way to the server.
    EXPECT_EQ(valueOf(fetch(QStringLiteral("s3://quorvane/with space.txt"))).bytes,
              QByteArray("spaced key\n"));
}

TEST_F(S3rverTest, FailuresMapToTheirKinds)
{
    // The message is the same short text whatever the key, while the HTTP status stays available
    // beside it.
    const RemoteFetchException missing = errorOf(fetch(QStringLiteral("s3://quorvane/nope.txt")));
    EXPECT_EQ(missing.kind(), RemoteFetchErrorKind::notFound);
    EXPECT_EQ(missing.message(), QStringLiteral("Not found"));
    EXPECT_EQ(missing.httpStatus(), 404);

    // The object exists, so the failure can only come from the unknown key id.
    const RemoteFetchException wrong =
        errorOf(fetch(QStringLiteral("s3://quorvane/hello.txt"), keys(QStringLiteral("WRONGKEY"))));
    EXPECT_EQ(wrong.kind(), RemoteFetchErrorKind::unauthorized);
    EXPECT_EQ(wrong.message(), QStringLiteral("Authentication failed"));

    // The default chain reaches the same store through the credential's endpoint.
    qputenv("AWS_ACCESS_KEY_ID", peer("ACCESS_KEY").toUtf8());
    // These variables hold for the whole process, which is why they are set only around this one
    // fetch.
    qputenv("AWS_SECRET_ACCESS_KEY", peer("SECRET_KEY").toUtf8());
    // This credential carries no keys, only the endpoint, so the fetch can succeed only if the
    // keys are found elsewhere.
    EXPECT_EQ(valueOf(fetch(QStringLiteral("s3://quorvane/hello.txt"),
                            AwsDefaultChainCredential{QString(), peer("ENDPOINT")}))
                  .bytes,
              QByteArray("hello from s3\n"));
    // Removed so that later tests do not find keys in the environment. The check above is an
    // EXPECT, which lets the test go on to here when it fails.
    qunsetenv("AWS_ACCESS_KEY_ID");
    qunsetenv("AWS_SECRET_ACCESS_KEY");
}

TEST_F(S3rverTest, HeadProbeMatchesTheFetch)
{
    const RemoteFetchResult fetched = valueOf(fetch(QStringLiteral("s3://quorvane/hello.txt")));
    const S3Source source = parsedAs<S3Source>(QStringLiteral("s3://quorvane/hello.txt"));
    // This probe goes through statCloudObject and the one below through statS3Object, so both ways
    // in are covered.
    const RemoteStat stat = valueOf(awaitOutcome<RemoteStat>(
        [&](RemoteDone<RemoteStat> done) { statCloudObject(source, keys(), std::move(done)); }));
    // A probe is of use for spotting a changed object only if it gives the same values as a fetch
    // of the unchanged one.
    EXPECT_EQ(stat, RemoteStat::fromFetchResult(fetched));
    EXPECT_EQ(stat.size, 14);

    // An answer to HEAD has no body, so the kind of error has to follow from the status alone.
    const S3Source missing = parsedAs<S3Source>(QStringLiteral("s3://quorvane/nope.txt"));
    EXPECT_EQ(errorOf(awaitOutcome<RemoteStat>([&](RemoteDone<RemoteStat> done) {
                  statS3Object(missing, keys(), std::move(done));
              })).kind(),
              RemoteFetchErrorKind::notFound);
}

TEST_F(S3rverTest, BlockingFetchForTheCommandLine)
{
    // Held as the general RemoteSource, since fetchRemoteNow is not tied to S3. It returns the
    // result or throws, where the calls above report through a callback.
    const RemoteSource source = parsedAs<S3Source>(QStringLiteral("s3://quorvane/logs/top.log"));
    EXPECT_EQ(fetchRemoteNow(source, keys()).bytes, QByteArray("top\n"));
    try {
        fetchRemoteNow(parsedAs<S3Source>(QStringLiteral("s3://quorvane/none")), keys());
        ADD_FAILURE() << "fetched a missing key";
    } catch (const RemoteFetchException &error) {
        EXPECT_EQ(error.kind(), RemoteFetchErrorKind::notFound);
    }
}

// More than a thousand keys: s3rver answers in pages of 1000 with continuation
// tokens (Base64 with "+" and "/", so they also test the query's encoding).
TEST_F(S3rverTest, ListingFollowsContinuationTokensInOrder)
{
    const QStringList names = namesOf(list(QStringLiteral("s3://quorvane/many/")));
    ASSERT_FALSE(names.isEmpty());
    // Each page gives its folders first: a-dir leads the first page, zz-dir the second.
    EXPECT_EQ(names.first(), QStringLiteral("a-dir/"));
    // The position of "zz-dir/" marks where the second page starts. It must lie past index 1 and
    // before the last entry, so that files stand on both sides and the listing really spans two
    // pages.
    const qsizetype second = names.indexOf(QStringLiteral("zz-dir/"));
    ASSERT_GT(second, 1);
    ASSERT_LT(second, names.size() - 1);
    QStringList files = names;
    // The later index goes first: removing the front entry before it would shift "zz-dir/" down by
    // one and take out a file instead.
    files.removeAt(second);
    files.removeFirst();
    QStringList expected;
    // Four digits padded with zeros, from f0000.txt to f1099.txt, make the order of the keys the
    // same as that of the numbers.
    for (int i = 0; i < 1100; ++i)
        expected << QStringLiteral("f%1.txt").arg(i, 4, 10, QLatin1Char('0'));
    EXPECT_EQ(files, expected);
    // The same folder without its closing slash: 1100 files and 2 folders make 1102 entries.
    const QList<RemoteDirEntry> entries = list(QStringLiteral("s3://quorvane/many"));
    EXPECT_EQ(entries.size(), 1102);
    EXPECT_EQ(entries.last().size, 10);
}

TEST_F(S3rverTest, BucketRootAndMarkerObjects)
{
    // Folders lead although "hello.txt" sorts before "left/" as a key; within each group the order
    // is that of the keys.
    EXPECT_EQ(namesOf(list(QStringLiteral("s3://quorvane"))),
              (QStringList{QStringLiteral("left/"), QStringLiteral("logs/"),
                           QStringLiteral("many/"), QStringLiteral("right/"),
                           QStringLiteral("hello.txt"), QStringLiteral("with space.txt")}));
    // The folder's own marker object "logs/" is no entry of it.
    EXPECT_EQ(namesOf(list(QStringLiteral("s3://quorvane/logs/"))),
              (QStringList{QStringLiteral("2024/"), QStringLiteral("top.log")}));
    // A missing bucket is reported like a missing key, and not as an empty folder.
    const S3Source missing = parsedAs<S3Source>(QStringLiteral("s3://no-such-bucket/"));
    EXPECT_EQ(
        errorOf(awaitOutcome<QList<RemoteDirEntry>>([&](RemoteDone<QList<RemoteDirEntry>> done) {
            listS3Prefix(missing, keys(), std::move(done));
        })).kind(),
        RemoteFetchErrorKind::notFound);
}

TEST_F(S3rverTest, DirectoryListerGivesChildLocations)
{
    // The lister keeps its own location but lists the one it is given, so one lister can walk down
    // into the folders below it.
    S3DirectoryLister lister(parsedAs<S3Source>(QStringLiteral("s3://quorvane/logs/")), keys());
    EXPECT_EQ(lister.location(), QStringLiteral("s3://quorvane/logs/"));
    QObject context;
    // Two levels tell two failures apart: the outer one is empty when no answer came, the inner
    // one when the failed callback ran.
    const auto listed = awaitAnswer<std::optional<RemoteDirEntryList>>(
        [&](std::function<void(std::optional<RemoteDirEntryList>)> answer) {
            lister.list(
                QStringLiteral("s3://quorvane/logs/2024/"), &context,
                [answer](RemoteDirEntryList entries) { answer(std::move(entries)); },
                [answer](const QString &error) {
                    ADD_FAILURE() << error.toStdString();
                    answer(std::nullopt);
                });
        });
    // Both levels must be filled before the double dereference below.
    ASSERT_TRUE(listed && *listed);
    const RemoteDirEntryList &entries = **listed;
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries.front().name, QStringLiteral("a.log"));
    EXPECT_EQ(entries.front().location, QStringLiteral("s3://quorvane/logs/2024/a.log"));
    EXPECT_EQ(entries.front().size, 6);
    EXPECT_TRUE(entries.front().modified);
    EXPECT_EQ(entries.back().location, QStringLiteral("s3://quorvane/logs/2024/b.log"));

    // Two prefixes as the folder screen compares them: by presence, kind and size.
    const auto listNow = [&](const QString &location) {
        // The lister lives only until this lambda returns, so the answer has to be awaited before
        // then. One side is named with a closing slash and the other without, and both must work.
        S3DirectoryLister side(parsedAs<S3Source>(location), keys());
        return remoteTreeNodes(
            *awaitAnswer<RemoteDirEntryList>([&](std::function<void(RemoteDirEntryList)> answer) {
                side.list(location, &context, answer, [answer](const QString &error) {
                    ADD_FAILURE() << error.toStdString();
                    answer({});
                });
            }));
    };
    DirEntryList left = listNow(QStringLiteral("s3://quorvane/left/"));
    DirEntryList right = listNow(QStringLiteral("s3://quorvane/right"));
    // Takes both lists by reference and leaves its result in the status of their entries, which is
    // why neither list is const.
    compareRemoteEntryLists(left, right);
    QStringList statuses;
    // Puts both sides into one list of "name=number" strings, so that an entry present on one side
    // only is found without knowing which side holds it.
    for (const DirEntryList *side : {&left, &right})
        for (const DirEntry &entry : *side)
            statuses << entry.name + QLatin1Char('=') + QString::number(int(entry.status));
    const auto status = [](const char *name, DiffStatus s) {
        return QString::fromLatin1(name) + QLatin1Char('=') + QString::number(int(s));
    };
    EXPECT_TRUE(statuses.contains(status("same.txt", DiffStatus::same)))
        << statuses.join(' ').toStdString();
    EXPECT_TRUE(statuses.contains(status("changed.txt", DiffStatus::modified)));
    // The left side counts as the old state: what only it has was removed, and what only the right
    // has was added.
    EXPECT_TRUE(statuses.contains(status("only-left.txt", DiffStatus::removed)));
    EXPECT_TRUE(statuses.contains(status("sub", DiffStatus::added)));

    // A failure reaches the failed callback with the error's text.
    S3DirectoryLister unauthorized(parsedAs<S3Source>(QStringLiteral("s3://quorvane/")),
                                   keys(QStringLiteral("WRONGKEY")));
    // Both callbacks answer with a text, so an unexpected success shows up as "listed" in the
    // comparison instead of leaving the test waiting.
    const auto error = awaitAnswer<QString>([&](std::function<void(QString)> answer) {
        unauthorized.list(
            QString(), &context, [answer](RemoteDirEntryList) { answer(QStringLiteral("listed")); },
            [answer](const QString &text) { answer(text); });
    });
    EXPECT_EQ(error, QStringLiteral("Authentication failed"));
}

} // namespace
