/*
 * Fetches files over FTP and SFTP through a RemoteSourceManager, with the credential handed in
 * directly so that no credential dialog takes part. Each test first installs a set of protocol
 * clients and then fetches. The installed set is shared state outside the manager: installing
 * another one changes how the same manager's next fetch behaves, which the host key test uses to
 * go through a listed, a refused and a questioned host. The tests need the local peers and skip
 * themselves when the environment names none.
 */
#include "app/core/app_state.h"
#include "app/core/tab_manager.h"
#include "remote/protocols/remote_protocol_clients.h"
#include "remote/remote_source_manager.h"
#include "tests/remote/remote_test_support.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quorvane;

namespace {

// An unset variable comes back as an empty string, which the tests take as a reason to skip.
QString peer(const QByteArray &name)
{
    return QString::fromLocal8Bit(qgetenv(("QUORVANE_PEER_" + name).constData()));
}

// The manager fetching SFTP and FTP locations through the installed clients, against
// the local sshd and vsftpd peers.
class ProtocolClientsTest : public ::testing::Test
{
protected:
    // Each object is built on the ones before it, so the order is fixed. Settings and autosave go
    // to the temporary folder and leave the user's own files alone.
    void SetUp() override
    {
        settings = std::make_unique<QSettings>(dir.filePath(QStringLiteral("settings.ini")),
                                               QSettings::IniFormat);
        tabs = std::make_unique<TabManager>(settings.get());
        tabs->setAutosavePath(dir.filePath(QStringLiteral("autosave.quorvane")));
        state = std::make_unique<AppState>(tabs.get(), settings.get(), AppLaunch{});
        manager = std::make_unique<RemoteSourceManager>(*state, nullptr);
    }
    // The installed clients are not owned by the fixture, so an empty set is put back for the next
    // test.
    void TearDown() override { installRemoteProtocolClients({}); }

    // Turns each way of failing into an outcome the caller can test: a location that does not
    // parse gives an error with the text "parse", and a wait that ends without an answer gives one
    // with the text "none". Both are of kind unknown, so they cannot pass for a real notFound.
    RemoteOutcome<RemoteFetchResult> fetch(const QString &location,
                                           const RemoteCredential &credential)
    {
        const std::optional<RemoteSource> source = parseRemoteLocation(location);
        EXPECT_TRUE(source) << location.toStdString();
        if (!source)
            return RemoteFetchException(RemoteFetchErrorKind::unknown, QStringLiteral("parse"));
        return awaitAnswer<RemoteOutcome<RemoteFetchResult>>(
                   [&](auto answer) { manager->fetchSource(*source, credential, {}, {}, answer); })
            .value_or(RemoteFetchException(RemoteFetchErrorKind::unknown, QStringLiteral("none")));
    }

    // The members are destroyed in reverse, the manager first and the folder last, so nothing
    // outlives what it was built on. Keep this order when adding one.
    QTemporaryDir dir;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<TabManager> tabs;
    std::unique_ptr<AppState> state;
    std::unique_ptr<RemoteSourceManager> manager;
};

TEST_F(ProtocolClientsTest, FtpFetchesThroughTheManager)
{
    if (peer("FTP_PORT").isEmpty())
        GTEST_SKIP() << "no FTP peer (run under scripts/test)";
    // The store is needed to build the pair of clients, but FTP has no host keys to look up in it.
    installRemoteProtocolClients(sshAndFtpClients(std::make_shared<KnownHostsStore>()));
    const QString base = QStringLiteral("ftp://127.0.0.1:") + peer("FTP_PORT");

    const auto file = fetch(base + QStringLiteral("/pub/a.txt"), NoCredential{});
    // The message is evaluated only when the assertion fails. On success the std::get would throw,
    // since the outcome then holds no exception.
    ASSERT_TRUE(std::holds_alternative<RemoteFetchResult>(file))
        << std::get<RemoteFetchException>(file).message().toStdString();
    EXPECT_EQ(std::get<RemoteFetchResult>(file).bytes, QByteArray("alpha\nbeta\n"));

    // A missing file has to arrive as its own error kind, not as a general failure.
    const auto missing = fetch(base + QStringLiteral("/pub/nope.txt"), NoCredential{});
    ASSERT_TRUE(std::holds_alternative<RemoteFetchException>(missing));
    EXPECT_EQ(std::get<RemoteFetchException>(missing).kind(), RemoteFetchErrorKind::notFound);
}

TEST_F(ProtocolClientsTest, SftpChecksTheHostKeyAgainstTheStore)
{
    if (peer("SSHD_PORT").isEmpty())
        GTEST_SKIP() << "no sshd peer (run under scripts/test)";
    QTemporaryDir files;
    ::chmod(QFile::encodeName(files.path()).constData(), 0755);
    const QString path = files.filePath(QStringLiteral("side.txt"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("remote side\n");
    // Closing writes out what is still buffered, so the server reads the full content.
    out.close();
    const QString location =
        QStringLiteral("scp://%1@127.0.0.1:%2%3").arg(peer("SSHD_USER"), peer("SSHD_PORT"), path);
    // No passphrase: the test key is stored unencrypted.
    const RemoteCredential key = SshKeyCredential{peer("SSHD_CLIENT_KEY"), std::nullopt};

    installRemoteProtocolClients(
        sshAndFtpClients(std::make_shared<KnownHostsStore>(peer("SSHD_KNOWN_HOSTS"))));
    const auto known = fetch(location, key);
    ASSERT_TRUE(std::holds_alternative<RemoteFetchResult>(known))
        << std::get<RemoteFetchException>(known).message().toStdString();
    EXPECT_EQ(std::get<RemoteFetchResult>(known).bytes, QByteArray("remote side\n"));

    // A host the file does not list is refused without a prompt, and asked about with one.
    const QString empty = dir.filePath(QStringLiteral("known_hosts"));
    QFile(empty).open(QIODevice::WriteOnly);
    // Replaces the clients with ones whose store is empty. The manager stays the same, so the
    // changed outcome comes from the store alone.
    installRemoteProtocolClients(sshAndFtpClients(std::make_shared<KnownHostsStore>(empty)));
    const auto unknown = fetch(location, key);
    ASSERT_TRUE(std::holds_alternative<RemoteFetchException>(unknown));
    EXPECT_TRUE(
        std::get<RemoteFetchException>(unknown).message().contains(QStringLiteral("is not known")));

    int asked = 0;
    // The same empty store, now with a prompt. The fetch that was refused a moment ago succeeds
    // once the key is accepted.
    installRemoteProtocolClients(sshAndFtpClients(
        std::make_shared<KnownHostsStore>(empty), [&asked](const HostKeyPromptRequest &request) {
            ++asked;
            EXPECT_TRUE(request.fingerprint.startsWith(QStringLiteral("SHA256:")));
            return HostKeyDecision::trustForSession;
        }));
    EXPECT_TRUE(std::holds_alternative<RemoteFetchResult>(fetch(location, key)));
    EXPECT_EQ(asked, 1);
}

} // namespace
