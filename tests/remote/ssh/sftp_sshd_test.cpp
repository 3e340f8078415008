#include "remote/ssh/sftp_client.h"
#include "remote/ssh/ssh_auth.h"
#include "remote/ssh/ssh_directory_lister.h"
#include "remote/ssh/ssh_exception.h"

#include "tests/remote/ssh/sshd_peer.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorvane;
using sshtest::ownConnectionPort;
using sshtest::sshdPeer;

namespace {

class TrustingCheck : public SshHostKeyCheck
{
public:
    void verify(const QString &, int, const SshHostKey &) override {}
};

#define REQUIRE_SSHD()                                                                             \
    if (sshdPeer("PORT").isEmpty())                                                                \
    GTEST_SKIP() << "no local sshd peer (run under scripts/test, which starts scripts/peers)"

SshSource sourceFor(const QString &path, const QString &user = sshdPeer("USER"))
{
    SshSource source;
    source.user = user;
    source.host = QStringLiteral("127.0.0.1");
    source.port = sshdPeer("PORT").toInt();
    source.path = path;
    source.location =
        QStringLiteral("scp://%1@127.0.0.1:%2%3").arg(user).arg(source.port).arg(path);
    return source;
}

RemoteCredential keyCredential()
{
    return SshKeyCredential{sshdPeer("CLIENT_KEY"), std::nullopt};
}

// A folder every local user can read (the password user is another one), with its files.
class SftpFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
    }
    // Every operation closes its connection, whichever way it ended.
    void TearDown() override { EXPECT_EQ(ownConnectionPort(sshdPeer("PORT").toInt()), 0); }
    QString write(const QString &name, const QByteArray &bytes, int mode = 0644)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        ::chmod(QFile::encodeName(path).constData(), mode_t(mode));
        return path;
    }
    QTemporaryDir dir;
    TrustingCheck check;
};

// Opens and reads of one file or folder by any process (here the sftp server), as inotify
// reports them.
class AccessWatch
{
public:
    explicit AccessWatch(const QString &path)
        : m_fd(::inotify_init1(IN_NONBLOCK))
    {
        EXPECT_GE(
            ::inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN | IN_ACCESS), 0);
    }
    ~AccessWatch() { ::close(m_fd); }
    bool seen() const
    {
        alignas(inotify_event) char events[4096];
        return ::read(m_fd, events, sizeof events) > 0;
    }

private:
    int m_fd;
};

RemoteFetchException fetchFailure(const SshSource &source, const RemoteCredential &credential,
                                  SshHostKeyCheck &check, const ProgressCallback &progress = {},
                                  const CancelTokenPtr &cancel = {})
{
    try {
        fetchSftpFile(source, credential, check, progress, cancel);
    } catch (const RemoteFetchException &e) {
        return e;
    }
    return RemoteFetchException(RemoteFetchErrorKind::unknown, QStringLiteral("no failure"));
}

} // namespace

// Each way of logging in, through a stat of one file; the server shows a banner first.
TEST_F(SftpFixture, authenticatesWithPasswordAndKeys)
{
    REQUIRE_SSHD();
    const QString path = write(QStringLiteral("a.txt"), "hello");
    struct Case
    {
        const char *what;
        QString user;
        RemoteCredential credential;
    };
    QList<Case> cases = {
        {"ed25519 key", sshdPeer("USER"), keyCredential()},
        {"rsa key (rsa-sha2-256)", sshdPeer("USER"),
         SshKeyCredential{sshdPeer("CLIENT_RSA_KEY"), std::nullopt}},
        {"protected key", sshdPeer("USER"),
         SshKeyCredential{sshdPeer("CLIENT_PROTECTED_KEY"), sshdPeer("CLIENT_KEY_PASSPHRASE")}},
    };
    if (!sshdPeer("PASSWORD_USER").isEmpty())
        cases.append(
            {"password", sshdPeer("PASSWORD_USER"), SshPasswordCredential{sshdPeer("PASSWORD")}});
    else
        std::cerr << "password login not tested: the sshd peer runs without root\n";
    for (const Case &c : cases) {
        const RemoteStat stat = statSftpFile(sourceFor(path, c.user), c.credential, check);
        EXPECT_EQ(stat.size, 5) << c.what;
        EXPECT_TRUE(stat.lastModified.has_value()) << c.what;
    }
}

TEST_F(SftpFixture, refusedLogins)
{
    REQUIRE_SSHD();
    const QString path = write(QStringLiteral("a.txt"), "hello");
    struct Case
    {
        const char *what;
        QString user;
        RemoteCredential credential;
        RemoteFetchErrorKind kind;
        QString message;
    };
    QList<Case> cases = {
        {"key of another user", QStringLiteral("nobody"), keyCredential(),
         RemoteFetchErrorKind::unauthorized, QStringLiteral("public-key authentication failed")},
        {"no credential", sshdPeer("USER"), NoCredential{}, RemoteFetchErrorKind::unauthorized,
         QStringLiteral("SSH requires a password or private-key credential")},
    };
    if (!sshdPeer("PASSWORD_USER").isEmpty())
        cases.append({"wrong password", sshdPeer("PASSWORD_USER"),
                      SshPasswordCredential{QStringLiteral("not the password")},
                      RemoteFetchErrorKind::unauthorized,
                      QStringLiteral("password authentication failed")});
    for (const Case &c : cases) {
        try {
            statSftpFile(sourceFor(path, c.user), c.credential, check);
            ADD_FAILURE() << c.what;
        } catch (const RemoteFetchException &e) {
            EXPECT_EQ(e.kind(), c.kind) << c.what;
            EXPECT_EQ(e.message(), c.message) << c.what;
        }
    }
}

TEST_F(SftpFixture, fetchesFilesAndReportsWhatIsNotOne)
{
    REQUIRE_SSHD();
    QByteArray content;
    for (int i = 0; i < 300000; ++i)
        content += char('a' + (i * 7 + i / 991) % 26);
    const QString text = write(QStringLiteral("text.txt"), content);
    const QString empty = write(QStringLiteral("empty"), QByteArray());
    QVector<double> fractions;
    const RemoteFetchResult result =
        fetchSftpFile(sourceFor(text), keyCredential(), check, [&](double f) { fractions << f; });
    EXPECT_EQ(result.bytes, content);
    EXPECT_EQ(result.contentLength, content.size());
    EXPECT_EQ(result.lastModified->toSecsSinceEpoch(),
              QFileInfo(text).lastModified().toSecsSinceEpoch());
    ASSERT_FALSE(fractions.isEmpty());
    EXPECT_DOUBLE_EQ(fractions.last(), 1.0);
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));

    const RemoteFetchResult none = fetchSftpFile(sourceFor(empty), keyCredential(), check);
    EXPECT_TRUE(none.bytes.isEmpty());
    EXPECT_EQ(none.contentLength, 0);

    const QString missing = dir.filePath(QStringLiteral("missing"));
    const RemoteFetchException notFound = fetchFailure(sourceFor(missing), keyCredential(), check);
    EXPECT_EQ(notFound.kind(), RemoteFetchErrorKind::notFound);
    EXPECT_EQ(notFound.message(), QStringLiteral("no such file: ") + missing);
}

// What the stat refuses, the server never opens, so it cannot have been read either: a READ
// needs the handle of an OPEN.
TEST_F(SftpFixture, refusedByTheStatBeforeAnyRead)
{
    REQUIRE_SSHD();
    const QString file = write(QStringLiteral("file"), "x");
    const QString over = write(QStringLiteral("over"), QByteArray());
    ASSERT_TRUE(QFile::resize(over, remoteSizeLimit + 1));
    const QString folder = dir.filePath(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkdir(folder));
    {
        // The watch sees the server open and read a file it sends.
        const AccessWatch watch(file);
        fetchSftpFile(sourceFor(file), keyCredential(), check);
        EXPECT_TRUE(watch.seen());
    }
    struct Case
    {
        QString path;
        RemoteFetchErrorKind kind;
        QString message;
    };
    const Case cases[] = {
        {folder, RemoteFetchErrorKind::isDirectory,
         QStringLiteral("This path is a directory - open it with a Directory comparison.")},
        {over, RemoteFetchErrorKind::tooLarge, QStringLiteral("File too large")},
    };
    for (const Case &c : cases) {
        const AccessWatch watch(c.path);
        const RemoteFetchException e = fetchFailure(sourceFor(c.path), keyCredential(), check);
        EXPECT_EQ(e.kind(), c.kind) << c.path.toStdString();
        EXPECT_EQ(e.message(), c.message) << c.path.toStdString();
        EXPECT_FALSE(watch.seen()) << c.path.toStdString();
    }
}

// root reads everything, so as root the file is read by the password user instead.
TEST_F(SftpFixture, unreadableFileIsUnauthorized)
{
    REQUIRE_SSHD();
    const bool asRoot = ::geteuid() == 0;
    if (asRoot && sshdPeer("PASSWORD_USER").isEmpty())
        GTEST_SKIP() << "as root only another user finds a file unreadable";
    const QString path = write(QStringLiteral("secret"), "x", asRoot ? 0600 : 0000);
    const SshSource source = asRoot ? sourceFor(path, sshdPeer("PASSWORD_USER")) : sourceFor(path);
    const RemoteCredential credential =
        asRoot ? RemoteCredential(SshPasswordCredential{sshdPeer("PASSWORD")}) : keyCredential();
    const RemoteFetchException e = fetchFailure(source, credential, check);
    EXPECT_EQ(e.kind(), RemoteFetchErrorKind::unauthorized);
    EXPECT_EQ(e.message(), QStringLiteral("permission denied: ") + path);
}

TEST_F(SftpFixture, sizeLimitAndCancellation)
{
    REQUIRE_SSHD();
    const QString atLimit = write(QStringLiteral("limit"), QByteArray());
    ASSERT_TRUE(QFile::resize(atLimit, remoteSizeLimit));

    const RemoteFetchResult whole = fetchSftpFile(sourceFor(atLimit), keyCredential(), check);
    EXPECT_EQ(whole.bytes.size(), remoteSizeLimit);
    EXPECT_EQ(whole.bytes.count('\0'), remoteSizeLimit);

    // Cancelled, the fetch leaves no connection behind (checked after every test), and sshd
    // sees the logged-in connection end.
    const sshtest::SshdLog log;
    const int port = sshdPeer("PORT").toInt();
    int clientPort = 0;
    auto cancel = std::make_shared<CancelToken>();
    const RemoteFetchException cancelled = fetchFailure(
        sourceFor(atLimit), keyCredential(), check,
        [&](double f) {
            if (f > 0.1 && !cancel->isCancelled()) {
                clientPort = ownConnectionPort(port);
                cancel->cancel();
            }
        },
        cancel);
    EXPECT_EQ(cancelled.kind(), RemoteFetchErrorKind::cancelled);
    EXPECT_EQ(cancelled.message(), QStringLiteral("Cancelled"));
    ASSERT_NE(clientPort, 0);
    const QStringList lines = log.connection(clientPort);
    ASSERT_FALSE(lines.isEmpty()) << "sshd did not log the end of port " << clientPort;
    EXPECT_EQ(lines.filter(QStringLiteral("Accepted publickey for ")).size(), 1)
        << lines.join(QLatin1Char('\n')).toStdString();
}

// An 8 MiB read takes four windows; every adjust brings the window back to exactly its size.
TEST_F(SftpFixture, windowAdjustRefillsTheLocalWindow)
{
    REQUIRE_SSHD();
    const QString path = write(QStringLiteral("big"), QByteArray());
    ASSERT_TRUE(QFile::resize(path, 8 * 1024 * 1024));
    auto sftp = SftpConnection::open(sourceFor(path), keyCredential(), check);
    QList<std::pair<quint32, quint32>> adjusts;
    sftp->session().channel().onWindowAdjust = [&](quint32 before, quint32 after) {
        adjusts.append({before, after});
    };
    const QByteArray bytes = sftp->session().readFile(path, 8 * 1024 * 1024, {}, {});
    EXPECT_EQ(bytes.size(), 8 * 1024 * 1024);
    ASSERT_GE(adjusts.size(), 4);
    for (const auto &[before, after] : adjusts) {
        EXPECT_LT(before, SshChannel::windowRefillBelow);
        EXPECT_EQ(after, 2097152u);
    }
}

TEST_F(SftpFixture, statProbeAndListing)
{
    REQUIRE_SSHD();
    write(QStringLiteral("one.txt"), "1");
    write(QStringLiteral("two.bin"), "22");
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));

    const RemoteStat stat =
        statSftpFile(sourceFor(dir.filePath(QStringLiteral("two.bin"))), keyCredential(), check);
    EXPECT_EQ(stat.size, 2);
    EXPECT_FALSE(stat.etag);

    const QList<SftpDirEntry> entries =
        listSftpDirectory(sourceFor(dir.path()), keyCredential(), check);
    // internal-sftp lists in the order the file system gives.
    const QStringList expected =
        QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted);
    QStringList names;
    for (const SftpDirEntry &e : entries) {
        names << e.name;
        EXPECT_EQ(e.isDirectory, e.name == QLatin1String("sub")) << e.name.toStdString();
        if (e.name == QLatin1String("two.bin")) {
            EXPECT_EQ(e.size, 2);
        }
    }
    EXPECT_EQ(names, expected);

    try {
        listSftpDirectory(sourceFor(dir.filePath(QStringLiteral("nope"))), keyCredential(), check);
        ADD_FAILURE();
    } catch (const RemoteFetchException &e) {
        EXPECT_EQ(e.kind(), RemoteFetchErrorKind::notFound);
    }
}

TEST_F(SftpFixture, listerListsItsOwnServerOnly)
{
    REQUIRE_SSHD();
    write(QStringLiteral("one.txt"), "1");
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    const SshSource root = sourceFor(dir.path());
    SshDirectoryLister lister(root, keyCredential(), std::make_shared<TrustingCheck>());

    const RemoteDirEntryList entries = lister.listNow(root.location);
    ASSERT_EQ(entries.size(), 2);
    for (const RemoteDirEntry &entry : entries) {
        const auto parsed = parseRemoteLocation(entry.location);
        ASSERT_TRUE(parsed && std::holds_alternative<SshSource>(*parsed))
            << entry.location.toStdString();
        const SshSource &child = std::get<SshSource>(*parsed);
        EXPECT_EQ(child.user, root.user);
        EXPECT_EQ(child.host, root.host);
        EXPECT_EQ(child.port, root.port);
        EXPECT_EQ(child.path, root.path + QLatin1Char('/') + entry.name);
        EXPECT_EQ(entry.isDir, entry.name == QLatin1String("sub"));
    }
    // A child folder lists through the location its entry carries.
    const auto sub = std::find_if(entries.begin(), entries.end(),
                                  [](const RemoteDirEntry &e) { return e.isDir; });
    EXPECT_TRUE(lister.listNow(sub->location).empty());

    // The relative scp form keeps its form and parses back to the same place.
    SshDirectoryLister relative(
        std::get<SshSource>(*parseRemoteLocation(QStringLiteral("me@example.org:notes"))),
        keyCredential(), std::make_shared<TrustingCheck>());
    const QString child = relative.sourceFor(QStringLiteral("me@example.org:notes"))
                              .childLocation(QStringLiteral("a.txt"));
    EXPECT_EQ(child, QStringLiteral("me@example.org:notes/a.txt"));
    EXPECT_EQ(relative.sourceFor(child).path, QStringLiteral("notes/a.txt"));
    EXPECT_EQ(relative.sourceFor(child).port, 22);

    for (const QString &elsewhere :
         {QStringLiteral("scp://other@127.0.0.1:%1/tmp").arg(root.port),
          QStringLiteral("scp://%1@localhost:%2/tmp").arg(root.user).arg(root.port),
          QStringLiteral("scp://%1@127.0.0.1:%2/tmp").arg(root.user).arg(root.port + 1)}) {
        EXPECT_THROW(lister.listNow(elsewhere), RemoteFetchException) << elsewhere.toStdString();
    }
}

// The screen's way in: the listing runs on a worker and arrives on the context's loop.
TEST_F(SftpFixture, listerDeliversOnTheEventLoop)
{
    REQUIRE_SSHD();
    write(QStringLiteral("one.txt"), "1");
    SshDirectoryLister lister(sourceFor(dir.path()), keyCredential(),
                              std::make_shared<TrustingCheck>());
    QObject context;
    QEventLoop loop;
    std::optional<RemoteDirEntryList> listed;
    QString error;
    auto run = [&](const QString &path) {
        listed.reset();
        error.clear();
        lister.list(
            path, &context,
            [&](RemoteDirEntryList entries) {
                listed = std::move(entries);
                loop.quit();
            },
            [&](const QString &message) {
                error = message;
                loop.quit();
            });
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
    };
    run(lister.location());
    ASSERT_TRUE(listed) << error.toStdString();
    ASSERT_EQ(listed->size(), 1);
    EXPECT_EQ(listed->front().name, QStringLiteral("one.txt"));

    run(sourceFor(dir.filePath(QStringLiteral("missing"))).location);
    EXPECT_FALSE(listed);
    EXPECT_EQ(error, QStringLiteral("no such file: ") + dir.filePath(QStringLiteral("missing")));
}
