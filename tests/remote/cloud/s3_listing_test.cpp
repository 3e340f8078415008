/*
 * Checks S3 bucket listings at three levels: the parsing of one XML page, the joining of pages
 * under limits, and a whole listing over HTTP. The parser tests feed literal XML and compare
 * entries and continuation token. The collector tests hand it ready-made pages, whose returned
 * token tells the caller whether to ask for another. The last test runs listS3Prefix against a
 * loopback server, so that parsing, token following and error reporting work together there.
 */
#include "remote/cloud/s3_listing.h"
#include "tests/remote/cloud/cloud_test_support.h"
#include "tests/support/loopback_http_server.h"

#include <gtest/gtest.h>

using namespace quorvane;

namespace {

// Built in UTC so that the expected instants do not depend on the time zone of the machine that
// runs the tests.
QDateTime utc(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

// A ListObjectsV2 page in the service's own layout, objects before folders.
const char *const pageXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<ListBucketResult xmlns="http://s3.amazonaws.com/doc/2006-03-01/">
  <Name>b</Name><Prefix>docs/</Prefix><KeyCount>6</KeyCount><MaxKeys>1000</MaxKeys>
  <Delimiter>/</Delimiter><IsTruncated>true</IsTruncated>
  <NextContinuationToken>1/a+b==</NextContinuationToken>
  <Contents><Key>docs/</Key><Size>0</Size></Contents>
  <Contents>
    <Key>docs/a &amp;lt; b.txt</Key>
    <LastModified>2024-03-05T06:07:08.000Z</LastModified>
    <ETag>&quot;abc&quot;</ETag>
    <Size>42</Size>
  </Contents>
  <Contents><Key>docs/odd size</Key><Size>lots</Size><LastModified>yesterday</LastModified></Contents>
  <Contents><Key>docs/ spaced </Key><Size>7</Size>
    <LastModified>2024-03-05T08:07:08+02:00</LastModified></Contents>
  <Contents><Size>1</Size></Contents>
  <CommonPrefixes><Prefix> docs/sub/ </Prefix></CommonPrefixes>
  <CommonPrefixes>
    <Prefix>docs/R&amp;D/</Prefix>
  </CommonPrefixes>
</ListBucketResult>)";

TEST(S3ListResponse, FoldersFirstThenObjectsBelowThePrefix)
{
    // Of the five Contents elements three become entries: the key equal to the prefix is the
    // listed folder itself, and the element without a Key has no name to give.
    const S3ListPage page =
        parseS3ListResponse(QString::fromUtf8(pageXml), QStringLiteral("docs/"));
    // The comparison is ordered, so folders must come first although the XML has them last. Both
    // the prefix "docs/" and a folder's closing slash are cut: "docs/R&D/" gives "R&D". Blanks
    // around a folder prefix are dropped, unlike those in a key. A size of "lots" or a date of
    // "yesterday" leaves that field empty and keeps the entry. The time 08:07:08+02:00 is 06:07:08
    // in UTC.
    const QList<RemoteDirEntry> expected = {
        {QStringLiteral("sub"), true, std::nullopt, std::nullopt},
        {QStringLiteral("R&D"), true, std::nullopt, std::nullopt},
        // Decoded once: the escaped text "&lt;" stays "&lt;".
        {QStringLiteral("a &lt; b.txt"), false, 42, utc(2024, 3, 5, 6, 7, 8)},
        {QStringLiteral("odd size"), false, std::nullopt, std::nullopt},
        // Keys are not trimmed; times are converted to UTC.
        {QStringLiteral(" spaced "), false, 7, utc(2024, 3, 5, 6, 7, 8)},
    };
    EXPECT_EQ(page.entries, expected);
    EXPECT_EQ(page.nextContinuationToken, QStringLiteral("1/a+b=="));
}

TEST(S3ListResponse, ContinuationOnlyWhenTruncated)
{
    // The fragments have no ListBucketResult around them, so the parser has to find the elements
    // without a root. The empty prefix plays no part, as there are no keys.
    const auto tokenOf = [](const char *xml) {
        return parseS3ListResponse(QString::fromLatin1(xml), QString()).nextContinuationToken;
    };
    // A token alone does not continue a listing: IsTruncated has to say true.
    EXPECT_EQ(
        tokenOf("<IsTruncated>false</IsTruncated><NextContinuationToken>t</NextContinuationToken>"),
        std::nullopt);
    // A page without IsTruncated counts as the last one.
    EXPECT_EQ(tokenOf("<NextContinuationToken>t</NextContinuationToken>"), std::nullopt);
    // Truncated but without a token there is nothing to ask with, so the listing ends here too.
    EXPECT_EQ(tokenOf("<IsTruncated>true</IsTruncated>"), std::nullopt);
    // The blanks at both ends belong to the token and must go back to the server unchanged.
    EXPECT_EQ(tokenOf("<IsTruncated>true</IsTruncated><NextContinuationToken> t&amp; "
                      "</NextContinuationToken>"),
              QStringLiteral(" t&amp; "));
}

TEST(S3ListResponse, BucketRootNamesEntriesByFullKeys)
{
    // At the bucket root the normalized prefix must cut nothing from a key, otherwise "top.txt"
    // would lose its start.
    const S3ListPage page = parseS3ListResponse(
        QStringLiteral("<Contents><Key>top.txt</Key></Contents>"
                       "<CommonPrefixes><Prefix>logs/</Prefix></CommonPrefixes>"),
        normalizeS3Prefix(QString()));
    // Fatal on a wrong count, because the lines below index the list.
    ASSERT_EQ(page.entries.size(), 2);
    EXPECT_EQ(page.entries[0].name, QStringLiteral("logs"));
    EXPECT_TRUE(page.entries[0].isDir);
    EXPECT_EQ(page.entries[1].name, QStringLiteral("top.txt"));
    // The slash is added once and only where it is lacking, so a second pass changes nothing.
    EXPECT_EQ(normalizeS3Prefix(QStringLiteral("a/b")), QStringLiteral("a/b/"));
    EXPECT_EQ(normalizeS3Prefix(QStringLiteral("a/b/")), QStringLiteral("a/b/"));
}

TEST(S3DirEntries, ChildLocationsBelowTheListedKey)
{
    // The listed location has no closing slash, yet the children must land below "logs/" and not
    // next to it.
    const S3Source listed = parsedAs<S3Source>(QStringLiteral("s3://b/logs"));
    const RemoteDirEntryList entries =
        placedUnder(listed, {{QStringLiteral("2024"), true, std::nullopt, std::nullopt},
                             {QStringLiteral("a b.log"), false, 5, utc(2024, 1, 2, 3, 4, 5)}});
    ASSERT_EQ(entries.size(), 2);
    // A folder's location ends in a slash, so it can be listed in turn. A file's does not, and the
    // blank in its name stays unescaped.
    EXPECT_EQ(entries.front().location, QStringLiteral("s3://b/logs/2024/"));
    EXPECT_TRUE(entries.front().isDir);
    EXPECT_EQ(entries.back().location, QStringLiteral("s3://b/logs/a b.log"));
    EXPECT_EQ(entries.back().size, 5);
}

// Names start again at e0 on each page, so pages joined by a collector hold equal names.
S3ListPage pageOf(int entries, const std::optional<QString> &token)
{
    S3ListPage page;
    for (int i = 0; i < entries; ++i)
        page.entries.append({QStringLiteral("e%1").arg(i), false, 1, std::nullopt});
    page.nextContinuationToken = token;
    return page;
}

TEST(S3ListCollector, EndsListingsThatWouldNotEnd)
{
    {
        // The limits are 3 pages and 100 entries. Reaching the page limit is allowed if the third
        // page carries no token. The 2 + 2 + 1 entries make 5 although names repeat, so the
        // collector must not merge them.
        S3ListCollector pages(3, 100);
        EXPECT_EQ(pages.add(pageOf(2, QStringLiteral("t1"))), QStringLiteral("t1"));
        EXPECT_EQ(pages.add(pageOf(2, QStringLiteral("t2"))), QStringLiteral("t2"));
        EXPECT_EQ(pages.add(pageOf(1, std::nullopt)), std::nullopt);
        EXPECT_EQ(pages.take().size(), 5);
    }
    struct Case
    {
        const char *name;
        QList<S3ListPage> pages;
        const char *message;
    };
    // In the first case "a" returns after "b", so comparing with the previous token alone would
    // miss it; the repeat is also reported ahead of the page limit, which the third page would
    // break too. In the second case the third page still has a token and so asks for a fourth. In
    // the third case 60 + 41 = 101 entries are over the limit even though no page would follow.
    const Case cases[] = {
        {"a repeated token",
         {pageOf(1, QStringLiteral("a")), pageOf(1, QStringLiteral("b")),
          pageOf(1, QStringLiteral("a"))},
         "The S3 server repeated a continuation token"},
        {"more pages than the cap",
         {pageOf(1, QStringLiteral("1")), pageOf(1, QStringLiteral("2")),
          pageOf(1, QStringLiteral("3"))},
         "The S3 listing has more than 3 pages"},
        {"more entries than the cap",
         {pageOf(60, QStringLiteral("1")), pageOf(41, std::nullopt)},
         "The S3 listing has more than 100 entries"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        S3ListCollector pages(3, 100);
        // Reached without an exception, the end of the loop is itself the failure. The pages
        // before the last must pass, but the test does not tell which one threw.
        try {
            for (const S3ListPage &page : c.pages)
                pages.add(page);
            ADD_FAILURE() << "the listing went on";
        } catch (const RemoteFetchException &error) {
            EXPECT_EQ(error.kind(), RemoteFetchErrorKind::unknown);
            EXPECT_EQ(error.message(), QString::fromLatin1(c.message));
        }
    }
}

// A server that hands out the same continuation token again ends the listing
// with an error instead of keeping it going.
TEST(S3Listing, RepeatedTokenFromAServerEndsTheListing)
{
    quorvane::testing::LoopbackHttpServer server;
    const QByteArray page =
        "<ListBucketResult><IsTruncated>true</IsTruncated>"
        "<NextContinuationToken>T</NextContinuationToken>"
        "<Contents><Key>a.txt</Key><Size>1</Size></Contents></ListBucketResult>";
    // The first request carries no token and gets T. The second sends T and gets T again, which is
    // the repeat that must end the listing.
    server.answer("/b?list-type=2&delimiter=%2F", 200, page);
    server.answer("/b?list-type=2&delimiter=%2F&continuation-token=T", 200, page);
    // The credential's endpoint sends the requests to the loopback server, with the bucket as the
    // first part of the path.
    const RemoteCredential credential =
        AwsKeysCredential{QStringLiteral("K"), QStringLiteral("S"), QString(), std::nullopt,
                          server.base().toString()};
    const S3Source root = parsedAs<S3Source>(QStringLiteral("s3://b"));
    const RemoteFetchException error =
        errorOf(awaitOutcome<QList<RemoteDirEntry>>([&](RemoteDone<QList<RemoteDirEntry>> done) {
            listS3Prefix(root, credential, std::move(done));
        }));
    EXPECT_EQ(error.message(), QStringLiteral("The S3 server repeated a continuation token"));
    // Two requests show that the listing stopped at the first repeat and did not ask a third time.
    ASSERT_EQ(server.requests().size(), 2);
    // The signed host is the one host header that goes out.
    const QList<QByteArray> lines = server.requests().first().toLower().split('\n');
    // Each comparison adds 0 or 1. The request was put in lower case first, so the spelling of the
    // header name does not matter.
    int hosts = 0;
    for (const QByteArray &line : lines)
        hosts += line.startsWith("host:");
    EXPECT_EQ(hosts, 1);
    EXPECT_TRUE(server.requests().first().toLower().contains(
        "\r\nhost: 127.0.0.1:" + QByteArray::number(server.serverPort()) + "\r\n"))
        << server.requests().first().toStdString();

    // A listing body that is no UTF-8 is an error, not a garbled name.
    server.answer("/b?list-type=2&delimiter=%2F&prefix=bad%2F", 200,
                  "<Contents><Key>bad/\xff.txt</Key></Contents>");
    // The byte 0xFF cannot occur in UTF-8, so this key has no valid decoding. The location's key
    // "bad/" becomes the prefix=bad%2F of the answer set up above.
    const S3Source bad = parsedAs<S3Source>(QStringLiteral("s3://b/bad/"));
    EXPECT_EQ(
        errorOf(awaitOutcome<QList<RemoteDirEntry>>([&](RemoteDone<QList<RemoteDirEntry>> done) {
            listS3Prefix(bad, credential, std::move(done));
        })).message(),
        QStringLiteral("The S3 listing is not valid UTF-8"));
}

} // namespace
