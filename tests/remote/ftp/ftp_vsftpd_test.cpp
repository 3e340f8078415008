/*
 * Runs FTP and FTPS fetches, probes and listings against local servers described by environment
 * variables, and skips what is not set up. The fixture adds the test CA to the process-wide TLS
 * defaults and puts the old ones back after each test. Most tests go through the one-call
 * functions, which report RemoteFetchException; a few drive FtpControlConnection directly and see
 * FtpException. The server's log serves as evidence of commands that must not have been sent. The
 * last test needs no FTP server but a scripted peer that falls silent.
 */
#include "remote/ftp/ftp_control_connection.h"
#include "remote/ftp/ftp_fetch.h"
#include "tests/remote/hostile_peer.h"

#include <QEventLoop>
#include <QFile>
#include <QSslConfiguration>
#include <QTimer>
#include <gtest/gtest.h>

namespace quorvane {
namespace {

// The local vsftpd servers of scripts/peers.d/ftp.
QString peer(const char *name)
{
    // An unset variable gives an empty string, which the tests read as "this server is not there".
    return QString::fromLocal8Bit(qgetenv((QByteArray("QUORVANE_PEER_FTP_") + name).constData()));
}

// A path of the anonymous root as vsftpd names it: run by a normal user it cannot change
// its root, so the paths start with the root's own folder.
QString anon(const QString &path)
{
    return peer("ANON_PREFIX") + path;
}

// A wrong location is recorded by EXPECT, since ASSERT cannot be used in a function that returns a
// value. An unparsable location then yields an empty source, so the caller can still go on.
FtpSource sourceOf(const QString &location)
{
    const std::optional<RemoteSource> parsed = parseRemoteLocation(location);
    EXPECT_TRUE(parsed && std::holds_alternative<FtpSource>(*parsed)) << location.toStdString();
    return parsed ? std::get<FtpSource>(*parsed) : FtpSource{};
}

// Reads the file anew at each call, so the text includes what earlier tests of the same run have
// sent.
QString serverLog()
{
    QFile file(peer("LOG"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class FtpPeerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (peer("PORT").isEmpty())
            GTEST_SKIP() << "no FTP peer (run under scripts/test)";
        // The test CA stands in for the system's trust store, in this process only.
        m_saved = QSslConfiguration::defaultConfiguration();
        // The test CA is added to a copy of the present defaults, so authorities already trusted
        // stay so. Connections take the defaults when they are made, hence this must come before
        // any connection of the test.
        QSslConfiguration config = m_saved;
        QList<QSslCertificate> cas = config.caCertificates();
        cas += QSslCertificate::fromPath(peer("CA"));
        config.setCaCertificates(cas);
        QSslConfiguration::setDefaultConfiguration(config);
    }
    // googletest runs TearDown even when SetUp skipped. Without the check, an m_saved that was
    // never filled would then replace the defaults.
    void TearDown() override
    {
        if (!peer("PORT").isEmpty())
            QSslConfiguration::setDefaultConfiguration(m_saved);
    }
    // Undoes the change of SetUp early, for tests that need the certificate to fail. TearDown then
    // merely sets the same configuration again.
    void distrustTestCa() { QSslConfiguration::setDefaultConfiguration(m_saved); }

    // Only "/pub" paths on a vsftpd port get the anonymous root's prefix. The MLSD server has its
    // own root, so its paths stay as they are, and so do paths outside "/pub".
    QString url(const QString &path, const QString &scheme = QStringLiteral("ftp"),
                const QString &port = peer("PORT")) const
    {
        const bool vsftpd = port != peer("MLSD_PORT");
        return scheme + QStringLiteral("://127.0.0.1:") + port +
               (vsftpd && path.startsWith(QLatin1String("/pub")) ? anon(path) : path);
    }

    // The defaults as they were before SetUp; meaningful only if SetUp did not skip.
    QSslConfiguration m_saved;
};

// pub/big.bin of the peer: a counting pattern, so that a lost or repeated record shows.
QByteArray bigFileContent()
{
    // The lines run from "0" to "299999" and come to 1988890 bytes. As no two are equal, a block
    // that is lost, doubled or out of place changes the content.
    QByteArray bytes;
    for (int i = 0; i < 300000; ++i)
        bytes += QByteArray::number(i) + '\n';
    return bytes;
}

// Turns the expected exception into a return value. If the fetch succeeds, the failure is recorded
// and an unknown error with an empty message comes back, so the caller's own checks can still run.
// Exceptions of other types are not caught.
RemoteFetchException fetchError(const FtpSource &source, const RemoteCredential &credential,
                                ProgressCallback progress = {}, CancelTokenPtr cancel = {})
{
    try {
        fetchFtpFile(source, credential, std::move(progress), std::move(cancel));
    } catch (const RemoteFetchException &error) {
        return error;
    }
    ADD_FAILURE() << "fetch succeeded";
    return RemoteFetchException(RemoteFetchErrorKind::unknown, QString());
}

TEST_F(FtpPeerTest, FetchesFilesOverEveryTransport)
{
    struct Case
    {
        const char *name;
        QString location;
    };
    // The port selects the server's behaviour: on NO_EPSV_PORT the client has to fall back to
    // PASV. The large file is there because a TLS transfer of this size takes many records.
    std::vector<Case> cases = {
        {"plain, EPSV", url(QStringLiteral("/pub/a.txt"))},
        {"plain, PASV where EPSV is refused",
         url(QStringLiteral("/pub/a.txt"), QStringLiteral("ftp"), peer("NO_EPSV_PORT"))},
        {"explicit FTPS", url(QStringLiteral("/pub/a.txt"), QStringLiteral("ftps"))},
        {"explicit FTPS, PASV",
         url(QStringLiteral("/pub/a.txt"), QStringLiteral("ftps"), peer("NO_EPSV_PORT"))},
        {"explicit FTPS, a large file",
         url(QStringLiteral("/pub/big.bin"), QStringLiteral("ftps"))},
    };
    // This location names no port, unlike the explicit cases, and its path is written out without
    // the prefix that url would add.
    if (!peer("IMPLICIT_HOST").isEmpty())
        cases.push_back({"implicit FTPS", QStringLiteral("ftps://") + peer("IMPLICIT_HOST") +
                                              QStringLiteral("/pub/a.txt")});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const FtpSource source = sourceOf(c.location);
        // Starts outside the range of fractions, so a progress callback that is never called
        // cannot pass for a finished one.
        double last = -1;
        const RemoteFetchResult result =
            fetchFtpFile(source, NoCredential{}, [&](double fraction) { last = fraction; });
        const QByteArray expected = c.location.endsWith(QLatin1String("big.bin"))
                                        ? bigFileContent()
                                        : QByteArray("alpha\nbeta\n");
        EXPECT_EQ(result.bytes, expected);
        EXPECT_EQ(result.contentLength, expected.size());
        // Progress has to end at exactly 1.0, which a fraction of received by expected bytes
        // reaches only when the two are equal.
        EXPECT_EQ(last, 1.0);
    }
}

TEST_F(FtpPeerTest, SecureConnectionsAskForProtectedData)
{
    std::vector<QString> locations = {url(QStringLiteral("/pub/a.txt"), QStringLiteral("ftps"))};
    // Without the implicit server only the explicit case runs. That counts as a failure when the
    // prefix is empty, since the server then runs as root and could have had the port.
    if (!peer("IMPLICIT_HOST").isEmpty())
        locations.push_back(QStringLiteral("ftps://") + peer("IMPLICIT_HOST") + "/pub/a.txt");
    else if (peer("ANON_PREFIX").isEmpty()) // run as root, where port 990 can be had
        ADD_FAILURE() << "no implicit FTPS peer (port 990 of 127.0.0.2 to 127.0.0.5 in use)";
    for (const QString &location : locations) {
        SCOPED_TRACE(location.toStdString());
        const FtpSource source = sourceOf(location);
        // Opens a connection by hand because the one-call functions do not show whether data is
        // protected. The check comes after the login, and quit ends this session before the calls
        // below open their own.
        auto connection = FtpControlConnection::connectFtp(source.host, source.port, true);
        connection->login(QStringLiteral("anonymous"), ftpAnonymousPassword);
        EXPECT_TRUE(connection->isProtected());
        connection->quit();
        EXPECT_EQ(statFtpFile(source, NoCredential{}).size, 11);
        // Keeps host, port and security of the source and cuts the path after its last slash:
        // "/pub/a.txt" becomes "/pub/".
        FtpSource folder = source;
        folder.path = source.path.left(source.path.lastIndexOf(QLatin1Char('/')) + 1);
        // Stays empty if "a.txt" is not listed, so a missing name fails the comparison just as a
        // wrong size does.
        std::optional<qint64> listedSize;
        for (const FtpListEntry &entry : listFtpDirectory(folder, NoCredential{}))
            if (entry.name == QLatin1String("a.txt"))
                listedSize = entry.size;
        EXPECT_EQ(listedSize, 11);
    }
}

TEST_F(FtpPeerTest, FetchErrors)
{
    struct Case
    {
        const char *name;
        QString path;
        RemoteCredential credential;
        RemoteFetchErrorKind kind;
        QString message;
    };
    // The two folder cases differ in their message: a closing slash already says that a folder is
    // meant, while "/pub" looks like a file path. A bearer token cannot be turned into an FTP
    // login and is refused with a text of its own. The numbers in brackets are the server's reply
    // codes.
    const std::vector<Case> cases = {
        {"missing file", "/pub/nope.txt", NoCredential{}, RemoteFetchErrorKind::notFound,
         "File not found (550)"},
        {"folder path", "/pub/", NoCredential{}, RemoteFetchErrorKind::isDirectory,
         "This path is a directory - open it with a Directory comparison."},
        {"folder without the slash", "/pub", NoCredential{}, RemoteFetchErrorKind::isDirectory,
         "This path is a directory"},
        {"wrong password", "/pub/a.txt", FtpCredential{"nobody-here", "wrong"},
         RemoteFetchErrorKind::unauthorized, "Login failed (530)"},
        {"unusable credential", "/pub/a.txt", BearerCredential{"t"},
         RemoteFetchErrorKind::unauthorized,
         "FTP requires a username/password or anonymous access."},
        {"one byte over the limit", "/pub/over.bin", NoCredential{}, RemoteFetchErrorKind::tooLarge,
         "File too large"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The path goes through url, which adds the prefix, so the messages compared below must
        // not contain the path.
        const RemoteFetchException error = fetchError(sourceOf(url(c.path)), c.credential);
        EXPECT_EQ(error.kind(), c.kind);
        EXPECT_EQ(error.message(), c.message);
    }
    // Refused on its SIZE answer, before any transfer.
    EXPECT_FALSE(serverLog().contains(QStringLiteral("RETR ") + anon("/pub/over.bin")));
}

TEST_F(FtpPeerTest, LoginUserFetchesFromItsHome)
{
    if (peer("USER").isEmpty())
        GTEST_SKIP() << "no login user (the peer adds one only as root)";
    // The file lies in the user's home and not below the anonymous root, so reading it shows that
    // the named login was really used.
    const FtpSource source = sourceOf(url(peer("USER_HOME") + "/mine.txt"));
    const RemoteFetchResult result =
        fetchFtpFile(source, FtpCredential{peer("USER"), peer("PASSWORD")});
    EXPECT_EQ(result.bytes, QByteArray("home file\n"));
}

TEST_F(FtpPeerTest, UnverifiedCertificateIsUntrusted)
{
    // From here on the server's certificate leads to no authority known to the process.
    distrustTestCa();
    for (const QString &location :
         {url(QStringLiteral("/pub/a.txt"), QStringLiteral("ftps")),
          QStringLiteral("ftps://") + peer("IMPLICIT_HOST") + "/pub/a.txt"}) {
        if (location.startsWith(QLatin1String("ftps:///")))
            continue;
        SCOPED_TRACE(location.toStdString());
        const RemoteFetchException error = fetchError(sourceOf(location), NoCredential{});
        EXPECT_EQ(error.kind(), RemoteFetchErrorKind::tlsUntrusted);
        // The error carries the fingerprint of the refused certificate, so that a caller can tell
        // which one it was.
        EXPECT_TRUE(error.certificateSha256.has_value());
    }
}

TEST_F(FtpPeerTest, ProbesSizeAndTime)
{
    // The time must come back as UTC, which is how FTP servers state it, without a shift by the
    // local zone. FTP has no ETag, so that field stays empty.
    const RemoteStat stat =
        statFtpFile(sourceOf(url(QStringLiteral("/pub/a.txt"))), NoCredential{});
    EXPECT_EQ(stat.size, 11);
    EXPECT_EQ(stat.lastModified, QDateTime(QDate(2024, 3, 5), QTime(6, 7, 8), Qt::UTC));
    EXPECT_FALSE(stat.etag);
}

TEST_F(FtpPeerTest, FetchesUpToTheSizeLimitAndCancels)
{
    // A file of exactly the limit must pass; the "over.bin" case of the error test is the other
    // side of this boundary.
    const RemoteFetchResult result =
        fetchFtpFile(sourceOf(url(QStringLiteral("/pub/limit.bin"))), NoCredential{});
    EXPECT_EQ(result.bytes.size(), remoteSizeLimit);

    // The token is shared by the callback and the fetch. The first progress report cancels it, so
    // the fetch must look at the token again while data is still arriving, not only before it
    // starts.
    auto cancel = std::make_shared<CancelToken>();
    const RemoteFetchException error = fetchError(
        sourceOf(url(QStringLiteral("/pub/limit.bin"))), NoCredential{},
        [cancel](double) { cancel->cancel(); }, cancel);
    EXPECT_EQ(error.kind(), RemoteFetchErrorKind::cancelled);
    EXPECT_EQ(error.message(), QStringLiteral("Cancelled"));
}

TEST_F(FtpPeerTest, TransfersWithoutAKnownSizeStopAtTheLimit)
{
    // As from a server that does not answer SIZE: the limit holds on the bytes received.
    for (const bool secure : {false, true}) {
        SCOPED_TRACE(secure ? "protected" : "plain");
        auto connection = FtpControlConnection::connectFtp(QStringLiteral("127.0.0.1"),
                                                           peer("PORT").toInt(), secure);
        connection->login(QStringLiteral("anonymous"), ftpAnonymousPassword);
        // Passing no expected size leaves the count of received bytes as the only guard. Exactly
        // the limit is still accepted.
        EXPECT_EQ(connection->retrieve(anon("/unsized/limit.bin"), std::nullopt, {}, {}).size(),
                  remoteSizeLimit);
        try {
            // Uses the same connection again, so the transfer before it must have read its closing
            // reply; a reply left over would be taken for the answer to this command.
            connection->retrieve(anon("/unsized/over.bin"), std::nullopt, {}, {});
            ADD_FAILURE() << "one byte over the limit was fetched";
        } catch (const FtpException &error) {
            // Here the connection is driven directly, so the error is an FtpException of kind
            // protocol and not yet a fetch error.
            EXPECT_EQ(error.kind(), FtpErrorKind::protocol);
            EXPECT_EQ(error.message(), QStringLiteral("File exceeds the size limit"));
        }
    }
}

TEST_F(FtpPeerTest, PathWithLineBreakSendsNothing)
{
    FtpSource source = sourceOf(url(QStringLiteral("/pub/a.txt")));
    // Set after parsing, so the line break reaches the operations whatever the location parser
    // does. FTP commands end at a line break, so a path sent as it stands would put "DELE x" on
    // the wire as a command of its own.
    source.path = anon("/pub/a.txt\r\nDELE x");
    // Fetch, probe and listing each take a path, so each has to refuse it.
    for (int operation = 0; operation < 3; ++operation) {
        try {
            if (operation == 0)
                fetchFtpFile(source, NoCredential{});
            else if (operation == 1)
                statFtpFile(source, NoCredential{});
            else
                listFtpDirectory(source, NoCredential{});
            ADD_FAILURE() << "operation " << operation << " succeeded";
        } catch (const RemoteFetchException &error) {
            EXPECT_EQ(error.kind(), RemoteFetchErrorKind::unknown);
            EXPECT_EQ(error.message(), QStringLiteral("Invalid character in remote path"));
        }
    }
    // The errors alone do not show that nothing went out before them; the server's log does.
    EXPECT_FALSE(serverLog().contains(QStringLiteral("DELE")));
}

TEST_F(FtpPeerTest, ListsFoldersWithChildLocations)
{
    const QString port = peer("PORT");
    for (const QString &scheme : {QStringLiteral("ftp"), QStringLiteral("ftps")}) {
        SCOPED_TRACE(scheme.toStdString());
        FtpDirectoryLister lister(sourceOf(url(QStringLiteral("/pub/"), scheme)), NoCredential{});
        QObject context;
        QEventLoop loop;
        RemoteDirEntryList entries;
        QString failure;
        // The callbacks write to locals by reference, so these must live until one of the two has
        // run. Each ends the loop, and only one of them fills its variable.
        lister.list(
            lister.location(), &context,
            [&](RemoteDirEntryList listed) {
                entries = std::move(listed);
                loop.quit();
            },
            [&](const QString &error) {
                failure = error;
                loop.quit();
            });
        // Ends the wait after 60 seconds if neither callback comes. The entries are then empty and
        // the count below fails, so a lost answer is not taken for success.
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
        ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
        // The locations name the user "anonymous" although the source was given without one.
        const QString base =
            scheme + QStringLiteral("://anonymous@127.0.0.1:") + port + anon("/pub/");
        // Keyed by name because the order in which the server lists is not part of the test.
        std::map<QString, std::tuple<QString, bool, std::optional<qint64>>> byName;
        for (const RemoteDirEntry &entry : entries)
            byName[entry.name] = {entry.location, entry.isDir, entry.size};
        EXPECT_EQ(byName.size(), 8u);
        using Row = std::tuple<QString, bool, std::optional<qint64>>;
        EXPECT_EQ(byName[QStringLiteral("a.txt")], Row(base + "a.txt", false, 11));
        EXPECT_EQ(byName[QStringLiteral("sub")], Row(base + "sub/", true, std::nullopt));
        EXPECT_EQ(byName[QStringLiteral("empty dir")],
                  Row(base + "empty dir/", true, std::nullopt));
        // LIST gives a link its own size, the length of its target's name: "a.txt" has 5
        // characters. The blanks in "two spaces.txt" were merged by the parser, so its location
        // does not have the double blank either.
        EXPECT_EQ(byName[QStringLiteral("link")], Row(base + "link", false, 5));
        EXPECT_EQ(byName[QStringLiteral("two spaces.txt")],
                  Row(base + "two spaces.txt", false, 11));
    }
}

TEST_F(FtpPeerTest, MlsdListingMatchesTheListFallback)
{
    if (peer("MLSD_PORT").isEmpty())
        GTEST_SKIP() << "no MLSD server (python3-pyftpdlib, scripts/setup)";
    using Children = std::map<QString, std::pair<bool, std::optional<qint64>>>;
    // Lists the same folder from the server on the given port and keeps kind and size by name.
    // Times are left out, as the Unix format yields none.
    const auto children = [this](const QString &port) {
        const FtpSource source =
            sourceOf(url(QStringLiteral("/pub/"), QStringLiteral("ftp"), port));
        Children byName;
        for (const FtpListEntry &entry : listFtpDirectory(source, NoCredential{}))
            byName[entry.name] = {entry.isDir, entry.size};
        return byName;
    };
    Children fromMlsd = children(peer("MLSD_PORT"));
    Children fromList = children(peer("PORT"));
    // Only MLSD keeps a run of spaces in a name, which shows that it was used.
    const QString spaced = QStringLiteral("two  spaces.txt");
    // Fatal when missing, because the steps below move this entry to the name that LIST gives it.
    ASSERT_EQ(fromMlsd.count(spaced), 1u);
    EXPECT_EQ(fromList.count(spaced), 0u);
    fromMlsd[QStringLiteral("two spaces.txt")] = fromMlsd[spaced];
    fromMlsd.erase(spaced);
    // This MLSD server gives a link the size of its target, LIST the link's own.
    const QString link = QStringLiteral("link");
    // The target "a.txt" has 11 bytes. The size is checked before it is overwritten with the one
    // from LIST, so this known difference is tested and then taken out of the full comparison.
    EXPECT_EQ(fromMlsd[link], Children::mapped_type(false, 11));
    fromMlsd[link].second = fromList[link].second;
    EXPECT_EQ(fromMlsd.size(), 8u);
    EXPECT_EQ(fromMlsd, fromList);
}

TEST_F(FtpPeerTest, ListingAMissingFolderIsNotFound)
{
    // The missing folder must give an error of its own, since an empty list would look like a
    // folder without files. The message speaks of a directory where the one for fetches speaks of
    // a file.
    try {
        listFtpDirectory(sourceOf(url(QStringLiteral("/pub/none/"))), NoCredential{});
        FAIL() << "listed";
    } catch (const RemoteFetchException &error) {
        EXPECT_EQ(error.kind(), RemoteFetchErrorKind::notFound);
        EXPECT_EQ(error.message(), QStringLiteral("No such directory (550)"));
    }
}

// A server silent after its greeting: the first command's time-out ends the login,
// and nothing is sent after it.
TEST(FtpSilentServer, OneTimeOutEndsTheLogin)
{
    // Port 0 means that the peer did not start, and the rest of the test would have nothing to
    // talk to.
    testpeer::HostilePeer server(QStringLiteral("ftp-silent"));
    ASSERT_NE(server.port(), 0) << "python3 is needed for the test peers";
    try {
        // The greeting does arrive, so connecting works and the time-out belongs to the first
        // command after it.
        auto connection =
            FtpControlConnection::connectFtp(QStringLiteral("127.0.0.1"), server.port(), false);
        connection->login(QStringLiteral("anonymous"), QStringLiteral("guest"));
        ADD_FAILURE() << "the login went through";
    } catch (const FtpException &error) {
        EXPECT_EQ(error.kind(), FtpErrorKind::timeout);
        EXPECT_EQ(error.message(), QStringLiteral("Control reply timed out"));
    }
    // The peer's output holds what the client sent. Replies are matched to commands by their order
    // alone, so sending USER after an unanswered OPTS could pair it with the late reply to OPTS.
    const QByteArray sent = server.output();
    EXPECT_TRUE(sent.startsWith("OPTS UTF8 ON\r\n")) << sent.constData();
    EXPECT_FALSE(sent.contains("USER")) << sent.constData();
}

} // namespace
} // namespace quorvane
