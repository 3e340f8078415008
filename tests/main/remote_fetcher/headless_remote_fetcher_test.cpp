/*
 * Fetches over HTTP from a local nginx peer that expects a bearer token, and checks the copy left
 * on disk and the error text a refusal leaves. A second test needs no peer and checks that the
 * fetcher itself throws when it cannot connect.
 */
#include "main/headless_remote_fetcher.h"
#include "tests/remote/remote_test_support.h"

#include <QBuffer>
#include <QFile>
#include <gtest/gtest.h>

using namespace quorvane;

TEST(HeadlessRemoteFetcher, FetchesHttpIntoATemporaryCopyAndReportsFailures)
{
    const QString port = peerValue("QUORVANE_PEER_NGINX_HTTP_PORT");
    const QString token = peerValue("QUORVANE_PEER_NGINX_BEARER_TOKEN");
    // Both values come from the peer's setup, so without it the test is skipped rather than
    // failed.
    if (port.isEmpty() || token.isEmpty())
        GTEST_SKIP() << "needs the nginx peer (QUORVANE_PEER_NGINX_HTTP_PORT, "
                        "QUORVANE_PEER_NGINX_BEARER_TOKEN); run scripts/test";
    const QString base = QStringLiteral("http://127.0.0.1:") + port;
    HeadlessRemoteFetcher fetcher;
    CliTemporaryFiles copies;

    CliRemoteOptions options;
    options.authHeaders << QStringLiteral("Authorization: Bearer ") + token;
    QBuffer err;
    err.open(QIODevice::WriteOnly);
    const auto copy =
        fetchRemoteForCli(base + QStringLiteral("/bearer/text.txt"), options, fetcher, err, copies);
    ASSERT_TRUE(copy) << err.data().toStdString();
    QFile file(*copy);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("alpha\nbeta\ngamma\n"));
    EXPECT_TRUE(copy->endsWith(QStringLiteral("text.txt")));

    // These options carry no Authorization header, and the token in the query string must not
    // stand in for it.
    const auto refused = fetchRemoteForCli(base + QStringLiteral("/bearer/text.txt?token=abc"),
                                           CliRemoteOptions{}, fetcher, err, copies);
    EXPECT_FALSE(refused);
    // The buffer is shared by both fetches, so only its end is compared.
    EXPECT_TRUE(err.data().endsWith(": Authentication failed\n")) << err.data().toStdString();
}

TEST(HeadlessRemoteFetcher, AFetchThatCannotConnectThrowsAFailure)
{
    HeadlessRemoteFetcher fetcher;
    EXPECT_THROW(fetcher.fetch(*parseRemoteLocation(QStringLiteral("ftp://h/x")), {}),
                 RemoteFetchFailure);
}
