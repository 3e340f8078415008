/*
 * Runs the user's secret store through a remote source manager's vault, once against a working
 * secret service and once against a bus that cannot be reached. Each test only chooses the bus
 * address and passes its body to a child process, because the bus connection is fixed for a
 * process once made. The first body writes with one manager, reads with a second and checks the
 * removal with a third. The second expects the write to fail and then searches the user's folders
 * for the secret.
 */
#include "app/core/app_state.h"
#include "app/core/tab_manager.h"
#include "platform/keychain/user_secret_store.h"
#include "remote/remote_source_manager.h"
#include "tests/remote/remote_test_support.h"

#include <QDirIterator>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quorvane;

namespace {

using Error = std::optional<QString>;

class UserSecretStoreTest : public AppStateTest
{
protected:
    void SetUp() override
    {
        makeAppState();
        // Each test has a service of its own: runs in parallel share the keyring.
        service =
            QStringLiteral("QuorvaneTest-%1").arg(QRandomGenerator::global()->generate64(), 0, 16);
    }

    // The store is passed by address while the caller's unique_ptr goes on owning it. It therefore
    // has to be declared before the manager, so that it is destroyed after it.
    std::unique_ptr<RemoteSourceManager> newManager(SecretStore &store)
    {
        return tiedManager(*state, &store);
    }

    // Turns a vault call that answers through a callback into a return value. An empty optional
    // means success; if the wait ends without a callback, the text "no answer" comes back instead,
    // so silence cannot pass for success.
    static Error run(const std::function<void(RemoteSourceManager::Done)> &operation)
    {
        return awaitAnswer<Error>([&](std::function<void(Error)> answer) {
                   operation([answer](const Error &error) { answer(error); });
               })
            .value_or(QStringLiteral("no answer"));
    }

    // loadStoredSecrets reports only that it is finished, so a plain true serves as the answer
    // that ends the wait. A new manager is loaded this way before its saved values are compared.
    static void load(RemoteSourceManager &manager)
    {
        awaitAnswer<bool>([&](std::function<void(bool)> answer) {
            manager.vault().loadStoredSecrets([answer] { answer(true); });
        });
    }

    // The process keeps its session bus connection once it is made, whatever
    // DBUS_SESSION_BUS_ADDRESS says later, so each test that picks a bus runs its body
    // in a process of its own and no test depends on which ran before it.
    template <typename Body> static void inFreshProcess(const QString &busAddress, Body body)
    {
        // This style starts the test program again and runs the test up to EXPECT_EXIT, instead of
        // going on in a plain fork. SetUp therefore runs in the child too, and the service name
        // there is the child's own.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // The bus address has to be set before the body first opens the session bus. Failed checks
        // in the child reach the parent only through the exit code, which is why HasFailure()
        // turns into exit 1.
        EXPECT_EXIT(
            {
                qputenv("DBUS_SESSION_BUS_ADDRESS", busAddress.toLocal8Bit());
                body();
                std::exit(::testing::Test::HasFailure() ? 1 : 0);
            },
            ::testing::ExitedWithCode(0), "");
    }

    void keepsCredentialsAndTrustedHostsAcrossManagers();
    void deviceWriteFailsWithoutSecretService();

    QString service;
};

} // namespace

TEST_F(UserSecretStoreTest, SecretServiceKeepsCredentialsAndTrustedHostsAcrossManagers)
{
    const QString address = peerValue("QUORVANE_PEER_KEYRING_DBUS_ADDRESS");
    if (address.isEmpty())
        GTEST_SKIP() << "needs the keyring peer (QUORVANE_PEER_KEYRING_DBUS_ADDRESS); run "
                        "scripts/test";
    inFreshProcess(address, [this] { keepsCredentialsAndTrustedHostsAcrossManagers(); });
}

void UserSecretStoreTest::keepsCredentialsAndTrustedHostsAcrossManagers()
{
    // Two credential types under two forms of key, with optional fields left unset: the round trip
    // has to restore the type and the missing value as well as the text.
    const RemoteCredential basic = BasicCredential{QStringLiteral("ann"), QStringLiteral("pw-1")};
    const RemoteCredential ssh = SshKeyCredential{QStringLiteral("/keys/id"), std::nullopt};
    const TrustedHost host{QStringLiteral("intranet.example"), TlsTrustMode::pinSha256,
                           QStringLiteral("ab12"), std::nullopt};
    {
        // The inner scope destroys this manager and its store before the next pair is made, so
        // what is read later cannot be what they held in memory.
        auto store = createUserSecretStore(service);
        auto manager = newManager(*store);
        ASSERT_EQ(run([&](auto done) {
                      manager->vault().rememberCredential(
                          QStringLiteral("https://intranet.example"), basic, RememberScope::device,
                          done);
                  }),
                  std::nullopt);
        ASSERT_EQ(run([&](auto done) {
                      manager->vault().rememberCredential(QStringLiteral("deploy@host"), ssh,
                                                          RememberScope::device, done);
                  }),
                  std::nullopt);
        ASSERT_EQ(run([&](auto done) { manager->vault().saveTrustedHost(host, done); }),
                  std::nullopt);
    }
    auto store = createUserSecretStore(service);
    auto manager = newManager(*store);
    load(*manager);
    EXPECT_EQ(manager->vault().savedCredentials().value(QStringLiteral("https://intranet.example")),
              basic);
    EXPECT_EQ(manager->vault().savedCredentials().value(QStringLiteral("deploy@host")), ssh);
    EXPECT_EQ(manager->vault().trustedHostFor(QStringLiteral("intranet.example")), host);

    // Both removals have to reach the store and not just this vault's own lists; otherwise the
    // third manager would load the entries again.
    EXPECT_EQ(run([&](auto done) { manager->vault().clearSavedCredentials(done); }), std::nullopt);
    EXPECT_EQ(run([&](auto done) { manager->vault().removeTrustedHost(host.host, done); }),
              std::nullopt);
    auto again = newManager(*store);
    load(*again);
    EXPECT_TRUE(again->vault().savedCredentials().isEmpty());
    EXPECT_TRUE(again->vault().trustedHosts().isEmpty());
}

TEST_F(UserSecretStoreTest, WithoutSecretServiceADeviceWriteFailsAndNothingIsWrittenInTheClear)
{
    // The address names a socket path at which no bus listens, so the store finds no secret
    // service.
    inFreshProcess(QStringLiteral("unix:path=") + dir.filePath(QStringLiteral("no-bus")),
                   [this] { deviceWriteFailsWithoutSecretService(); });
}

void UserSecretStoreTest::deviceWriteFailsWithoutSecretService()
{
    // The random number keeps text left by an earlier run from counting as a hit in the search
    // below.
    const QString secret = QStringLiteral("s3cret-%1").arg(QRandomGenerator::global()->generate());
    auto store = createUserSecretStore(service);
    auto manager = newManager(*store);
    const Error error = run([&](auto done) {
        manager->vault().rememberCredential(QStringLiteral("https://h"),
                                            BasicCredential{QStringLiteral("u"), secret},
                                            RememberScope::device, done);
    });
    ASSERT_TRUE(error);
    EXPECT_FALSE(error->contains(secret));
    // No file below the test's home or per-user folders holds the secret.
    for (const QByteArray &var : {QByteArray("HOME"), QByteArray("XDG_CONFIG_HOME"),
                                  QByteArray("XDG_DATA_HOME"), QByteArray("XDG_CACHE_HOME")}) {
        const QString root = qEnvironmentVariable(var.constData());
        if (root.isEmpty())
            continue;
        // Without the Hidden flag, dot files and folders such as .config would be passed over.
        QDirIterator files(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_FALSE(file.readAll().contains(secret.toUtf8())) << file.fileName().toStdString();
        }
    }
    // QSettings may write its file later, so the names it holds are checked apart from the files.
    EXPECT_FALSE(settings->allKeys().join(QLatin1Char(' ')).contains(secret));
}
