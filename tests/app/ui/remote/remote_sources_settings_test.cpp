// The remote sources settings section and the add-trusted-host dialog, and the
// window's path through the manager to nginx and the Secret Service.
#include "app/core/app_settings.h"
#include "app/core/app_state.h"
#include "app/core/tab_manager.h"
#include "app/ui/accent_button.h"
#include "app/ui/remote/remote_source_dialog.h"
#include "app/ui/remote/remote_sources_settings_section.h"
#include "app/ui/remote/trusted_host_dialog.h"
#include "app/ui/settings_elements.h"
#include "app/ui/snack_bar.h"
#include "app/ui/top_bar.h"
#include "platform/keychain/user_secret_store.h"
#include "tests/remote/remote_test_support.h"
#include "tests/support/in_memory_secret_store.h"

#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace quorvane;

namespace {

using Error = std::optional<QString>;

// Builds the remote sources stack on a temporary directory and an in-memory secret store. The
// tabs, the app state and the settings share one QSettings. The manager sits on the state and the
// secret store, and the section on the manager and the settings. Tests usually write through the
// manager's vault first, then call showSection() and compare the rows with the vault and the
// store.
class RemoteSourcesSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An INI file in the temporary directory keeps the tests away from the user's own
        // settings.
        settingsStore = std::make_unique<QSettings>(dir.filePath(QStringLiteral("settings.ini")),
                                                    QSettings::IniFormat);
        // The tabs come first because the state takes a pointer to them, and the manager last
        // because it is tied to the state.
        tabs = std::make_unique<TabManager>(settingsStore.get());
        tabs->setAutosavePath(dir.filePath(QStringLiteral("autosave.quorvane")));
        state = std::make_unique<AppState>(tabs.get(), settingsStore.get(), AppLaunch{});
        settings = std::make_unique<AppSettings>(settingsStore.get());
        manager = newManager(&store);
    }
    void TearDown() override
    {
        // Taken down from the top: the section uses the manager, and the manager uses the state.
        // The state is disposed before the tabs it points to.
        section.reset();
        manager.reset();
        state->dispose();
        tabs->dispose();
    }

    std::unique_ptr<RemoteSourceManager> newManager(SecretStore *secrets)
    {
        return tiedManager(*state, secrets);
    }
    RemoteSourcesSettingsSection &showSection()
    {
        // A second call replaces the section, so an earlier reference must not be used after it.
        // Data remembered before the call is there when the section is built.
        section = std::make_unique<RemoteSourcesSettingsSection>(manager.get(), settings.get());
        section->resize(600, 500);
        section->show();
        QCoreApplication::processEvents();
        return *section;
    }
    // Turns a vault operation that reports through a callback into a plain call. An empty result
    // means success, otherwise it is the error text. If no answer arrives, awaitAnswer() yields
    // nothing and the text "no answer" takes its place, so silence is never taken for success.
    static Error run(const std::function<void(RemoteSourceManager::Done)> &operation)
    {
        return awaitAnswer<Error>([&](std::function<void(Error)> answer) {
                   operation([answer](const Error &error) { answer(error); });
               })
            .value_or(QStringLiteral("no answer"));
    }
    // The tests look at keys and scopes, so one fixed token serves for all of them.
    void remember(const QString &key, RememberScope scope)
    {
        ASSERT_EQ(run([&](auto done) {
                      manager->vault().rememberCredential(
                          key, BearerCredential{QStringLiteral("t")}, scope, done);
                  }),
                  std::nullopt);
    }
    // Runs the event loop until the condition holds (or fails the test after 10 s).
    static void waitUntil(const std::function<bool()> &condition)
    {
        QDeadlineTimer deadline(10000);
        // Each pass handles events for at most about 10 ms, so the deadline is looked at often
        // even under a steady stream of events.
        while (!condition() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Asked once more, so a condition that comes true in the last pass still counts. A failure
        // is recorded but does not stop the test, so callers guard what they dereference next.
        EXPECT_TRUE(condition());
    }
    // Waits until the manager reports the side as done. The callback says nothing about success,
    // so callers read the outcome from fetchStateOf().
    void fetch(const QString &side, CredentialPrompt prompt)
    {
        awaitAnswer<bool>([&](std::function<void(bool)> answer) {
            manager->fetchSide(side, std::move(prompt), [answer] { answer(true); });
        });
    }

    // Declared first and so destroyed last: the files in it stay until the objects that may write
    // to them are gone.
    QTemporaryDir dir;
    std::unique_ptr<QSettings> settingsStore;
    std::unique_ptr<TabManager> tabs;
    std::unique_ptr<AppState> state;
    std::unique_ptr<AppSettings> settings;
    // Declared before the manager, so it is still alive while the manager is destroyed.
    InMemorySecretStore store;
    std::unique_ptr<RemoteSourceManager> manager;
    std::unique_ptr<RemoteSourcesSettingsSection> section;
};

// Null when there is no such label. The tests use this to see whether an empty-list message is
// shown.
QLabel *namedLabel(const QWidget &parent, const char *name)
{
    return parent.findChild<QLabel *>(QLatin1String(name));
}

} // namespace

TEST_F(RemoteSourcesSettingsTest, AFreshProfileSaysThereIsNothingAndStillOffersToAddAHost)
{
    RemoteSourcesSettingsSection &s = showSection();
    ASSERT_TRUE(namedLabel(s, "noCredentialsSaved"));
    EXPECT_EQ(namedLabel(s, "noCredentialsSaved")->text(),
              QStringLiteral("No credentials saved to this device."));
    ASSERT_TRUE(namedLabel(s, "noTrustedHosts"));
    EXPECT_EQ(namedLabel(s, "noTrustedHosts")->text(),
              QStringLiteral("No trusted hosts configured."));
    // With nothing to clear the button does not exist, rather than being disabled.
    EXPECT_FALSE(s.clearAllButton());
    EXPECT_TRUE(s.addTrustedHostButton()->isVisible());
}

TEST_F(RemoteSourcesSettingsTest, SavedKeysAreSortedUpperCaseFirstAndDeletedOneByOneOrAll)
{
    remember(QStringLiteral("b://x"), RememberScope::device);
    remember(QStringLiteral("B://x"), RememberScope::device);
    remember(QStringLiteral("a://x"), RememberScope::device);
    // Kept in memory for this run, so the list of saved credentials must leave it out.
    remember(QStringLiteral("session://only"), RememberScope::session);
    RemoteSourcesSettingsSection &s = showSection();
    // Sorted by character code, not by language rules: B is 66, a is 97 and b is 98. The keys were
    // stored in another order, so the result cannot come from insertion.
    EXPECT_EQ(s.credentialRows(), (QStringList{"B://x", "a://x", "b://x"}));

    auto rows = s.findChildren<RemovableEntryRow *>();
    // Found by its text, since the row in the middle shows that the button removes its own entry
    // and not simply the first.
    auto row = std::find_if(rows.begin(), rows.end(),
                            [](auto *r) { return r->text() == QLatin1String("a://x"); });
    ASSERT_NE(row, rows.end());
    QTest::mouseClick((*row)->removeButton(), Qt::LeftButton);
    // Deleting is asynchronous, so the list is polled instead of being read right after the click.
    waitUntil([&] { return s.credentialRows() == QStringList({"B://x", "b://x"}); });
    // The store files credentials under "cred::" plus the key, and trusted hosts under "tls::"
    // plus the host.
    EXPECT_FALSE(store.entries.contains(QStringLiteral("cred::a://x")));

    // No confirmation; the session's own credential stays.
    ASSERT_TRUE(s.clearAllButton());
    QTest::mouseClick(s.clearAllButton(), Qt::LeftButton);
    waitUntil([&] { return s.credentialRows().isEmpty(); });
    EXPECT_TRUE(namedLabel(s, "noCredentialsSaved"));
    EXPECT_TRUE(manager->vault().credentialFor(QStringLiteral("session://only")));
    // Gone from the vault's memory as well, so a cleared credential cannot be used for the rest of
    // the run.
    EXPECT_FALSE(manager->vault().credentialFor(QStringLiteral("b://x")));
}

TEST_F(RemoteSourcesSettingsTest, TrustedHostsListHostAndModeAndTheWatchChoiceIsTheNearest)
{
    // Stored with zeta first, so the order expected below shows that the section sorts by host.
    ASSERT_EQ(run([&](auto done) {
                  manager->vault().saveTrustedHost(
                      {QStringLiteral("zeta.example"), TlsTrustMode::systemDefault, {}, {}}, done);
              }),
              std::nullopt);
    ASSERT_EQ(run([&](auto done) {
                  manager->vault().saveTrustedHost({QStringLiteral("alpha.example"),
                                                    TlsTrustMode::pinSha256,
                                                    QStringLiteral("ab"),
                                                    {}},
                                                   done);
              }),
              std::nullopt);
    settings->setRemoteWatchIntervalSeconds(45);
    RemoteSourcesSettingsSection &s = showSection();
    EXPECT_EQ(s.trustedHostRows(), (QStringList{"alpha.example  ·  Pinned certificate",
                                                "zeta.example  ·  System default"}));
    // 45 seconds were stored, yet the list shows one of its own entries instead of the raw number.
    EXPECT_EQ(s.watchInterval()->currentText(), QStringLiteral("1 minute"));

    auto rows = s.findChildren<RemovableEntryRow *>();
    // The first row is alpha.example. Credentials use the same row class, so taking the first
    // works here because none are saved.
    QTest::mouseClick(rows.first()->removeButton(), Qt::LeftButton);
    waitUntil([&] { return s.trustedHostRows().size() == 1; });
    EXPECT_FALSE(store.entries.contains(QStringLiteral("tls::alpha.example")));

    // A deletion the store refuses: the row goes with the entry of this run,
    // and the section shows the store's error.
    store.failDeletes = true;
    // Looked up again because the earlier list still points to rows from before the deletion.
    rows = s.findChildren<RemovableEntryRow *>();
    ASSERT_EQ(rows.size(), 1);
    QTest::mouseClick(rows.first()->removeButton(), Qt::LeftButton);
    waitUntil([&] { return s.trustedHostRows().isEmpty(); });
    // Waited for separately, so the test does not depend on whether the row or the message changes
    // first.
    waitUntil([&] { return currentSnackBar(&s) != nullptr; });
    ASSERT_TRUE(currentSnackBar(&s));
    EXPECT_EQ(currentSnackBar(&s)->text(), QStringLiteral("Error: delete refused"));
    // The row went from view and memory, but the refused entry is still in the store.
    EXPECT_TRUE(store.entries.contains(QStringLiteral("tls::zeta.example")));
}

TEST_F(RemoteSourcesSettingsTest, TheTrustedHostDialogSharesOneDetailAndStoresTheHostTrimmed)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    TrustedHostDialog *dialog = TrustedHostDialog::open(&window, manager.get());
    QCoreApplication::processEvents();
    // The starting mode is the one that needs nothing beyond a host, which is why the detail field
    // starts hidden.
    EXPECT_EQ(dialog->chosenMode(), TlsTrustMode::allowSelfSigned);
    EXPECT_TRUE(dialog->modeChoice(TlsTrustMode::allowSelfSigned)->isChecked());
    EXPECT_FALSE(dialog->detailField()->isVisible());

    dialog->modeChoice(TlsTrustMode::pinSha256)->click();
    EXPECT_TRUE(dialog->detailField()->isVisible());
    EXPECT_EQ(dialog->detailField()->placeholderText(),
              QStringLiteral("Certificate SHA-256 (hex)"));
    // A path typed while the pin is selected. Both modes share this one field, so the text has to
    // survive the switch and then be read as the CA path.
    dialog->detailField()->setText(QStringLiteral("  /etc/ca.pem "));
    dialog->modeChoice(TlsTrustMode::customCa)->click();
    EXPECT_EQ(dialog->detailField()->placeholderText(), QStringLiteral("Path to CA bundle (PEM)"));
    EXPECT_EQ(dialog->detailField()->text(), QStringLiteral("  /etc/ca.pem "));

    // Without a host nothing happens and the dialog stays.
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    EXPECT_TRUE(dialog->isOpen());
    EXPECT_TRUE(manager->vault().trustedHosts().isEmpty());

    dialog->hostField()->setText(QStringLiteral("  intranet.example  "));
    QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    // The write to the store finishes later than the click, so the test waits for the entry
    // itself.
    waitUntil([&] { return store.entries.contains(QStringLiteral("tls::intranet.example")); });
    // Host and path are trimmed, and the path lands in the CA slot while the pin slot stays empty.
    EXPECT_EQ(manager->vault().trustedHostFor(QStringLiteral("intranet.example")),
              (TrustedHost{"intranet.example", TlsTrustMode::customCa, {}, "/etc/ca.pem"}));

    // A host alone is enough for "Allow self-signed".
    dialog = TrustedHostDialog::open(&window, manager.get());
    dialog->hostField()->setText(QStringLiteral("self.example"));
    // Return in the host field confirms the dialog, without the button.
    QTest::keyClick(dialog->hostField(), Qt::Key_Return);
    waitUntil([&] {
        return manager->vault().trustedHostFor(QStringLiteral("self.example")).has_value();
    });
    EXPECT_EQ(manager->vault().trustedHostFor(QStringLiteral("self.example"))->mode,
              TlsTrustMode::allowSelfSigned);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The whole way of a self-signed HTTPS side: the real dialog as the prompt, and
// the section listing what was trusted.
TEST_F(RemoteSourcesSettingsTest, ASelfSignedSideIsTrustedThroughTheDialogAndListed)
{
    // Empty when the test peer is not running. The test is then skipped, not failed.
    const QString selfPort = peerValue("QUORVANE_PEER_NGINX_SELF_SIGNED_PORT");
    if (selfPort.isEmpty())
        GTEST_SKIP() << "needs the nginx peer (QUORVANE_PEER_NGINX_*); run scripts/test";
    const QString side = QStringLiteral("https://127.0.0.1:%1/files/text.txt").arg(selfPort);
    QWidget window;
    window.resize(800, 700);
    window.show();
    // Written by the prompt and read after fetch() has returned. The count shows that one dialog
    // settled both the certificate and the login.
    int asked = 0;
    QString shownDigest;
    bool securityShown = false;
    // The answer callback is passed on to the dialog, which calls it when submitted. The prompt
    // itself returns at once.
    CredentialPrompt prompt = [&](const CredentialPromptRequest &request, PromptAnswer answer) {
        ++asked;
        RemoteSourceDialog *dialog = showRemoteSourceDialog(&window, request, answer);
        securityShown = dialog->group(QStringLiteral("tlsChoice")) != nullptr;
        // The line breaks are taken out so that the digest is found as one run of characters even
        // if the label wraps it.
        if (dialog->certificateInfo())
            shownDigest = dialog->certificateInfo()->text().remove(QLatin1Char('\n'));
        // The certificate is the obstacle here, not a login, so no credential is sent.
        dialog->group(QStringLiteral("httpAuth"))->select(QStringLiteral("none"));
        dialog->group(QStringLiteral("tlsChoice"))->select(QStringLiteral("allowSelfSigned"));
        // Kept on this device, so the settings list it; a trust for the session only
        // stays in memory and is not listed as saved.
        dialog->group(QStringLiteral("rememberScope"))->select(QStringLiteral("device"));
        // Queued, so the dialog is submitted from the event loop after this prompt has returned,
        // as a user's click would be, and not in the middle of the manager's call.
        QMetaObject::invokeMethod(dialog, &RemoteSourceDialog::submit, Qt::QueuedConnection);
    };
    // Spins the event loop until the side is finished, and the queued submit runs inside it.
    fetch(side, prompt);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(securityShown);
    EXPECT_TRUE(shownDigest.contains(peerValue("QUORVANE_PEER_NGINX_SELF_SIGNED_SHA256")));
    EXPECT_EQ(manager->fetchStateOf(side).phase, RemoteFetchPhase::success);
    RemoteSourcesSettingsSection &s = showSection();
    // The side was asked for with a port, but the list shows the host alone.
    EXPECT_EQ(s.trustedHostRows(), QStringList{"127.0.0.1  ·  Allow self-signed"});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(RemoteSourcesSettingsTest, ACredentialKeptInTheKeychainServesANewManagerWithoutADialog)
{
    const QString address = peerValue("QUORVANE_PEER_KEYRING_DBUS_ADDRESS");
    const QString port = peerValue("QUORVANE_PEER_NGINX_HTTP_PORT");
    if (address.isEmpty() || port.isEmpty())
        GTEST_SKIP() << "needs the keyring and nginx peers; run scripts/test";
    // Has to be set before the secret store is created below, so that it talks to the test keyring
    // and not to the user's. It applies to the whole process.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toLocal8Bit());
    // A random 64-bit number in hexadecimal makes the service name new for each run, so entries
    // left by another run cannot answer for this one.
    const QString service =
        QStringLiteral("QuorvaneTest-%1").arg(QRandomGenerator::global()->generate64(), 0, 16);
    const QString side = QStringLiteral("http://127.0.0.1:%1/auth/text.txt").arg(port);
    std::unique_ptr<SecretStore> keychain = createUserSecretStore(service);
    // Replaces the manager from SetUp(), which worked on the in-memory store.
    manager = newManager(keychain.get());
    int asked = 0;
    fetch(side, [&](const CredentialPromptRequest &, PromptAnswer answer) {
        ++asked;
        // Answers at once without any dialog. There is no trusted host to pass on, as the side is
        // plain http.
        answer(
            CredentialPromptResult{BasicCredential{peerValue("QUORVANE_PEER_NGINX_BASIC_USER"),
                                                   peerValue("QUORVANE_PEER_NGINX_BASIC_PASSWORD")},
                                   RememberScope::device, std::nullopt});
    });
    // Asserted because the second half proves nothing unless the credential was really asked for
    // and accepted.
    ASSERT_EQ(manager->fetchStateOf(side).phase, RemoteFetchPhase::success);
    ASSERT_EQ(asked, 1);

    // A second store and a second manager share no memory with the first pair. What they know can
    // have come through the keychain alone.
    std::unique_ptr<SecretStore> again = createUserSecretStore(service);
    manager = newManager(again.get());
    // Awaited before the fetch: a new manager has to read the stored secrets first, or the side
    // would look as if it had no credential.
    awaitAnswer<bool>([&](std::function<void(bool)> answer) {
        manager->vault().loadStoredSecrets([answer] { answer(true); });
    });
    fetch(side, [&](const CredentialPromptRequest &, PromptAnswer answer) {
        // The counter is shared with the first fetch, so a needless question would raise it to 2.
        // The empty answer makes sure that such a question could not lead to success either.
        ++asked;
        answer(std::nullopt);
    });
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(manager->fetchStateOf(side).phase, RemoteFetchPhase::success);
    RemoteSourcesSettingsSection &s = showSection();
    // The credential is filed under scheme, host and port without the path, so it is not bound to
    // the one file that was fetched.
    EXPECT_EQ(s.credentialRows(), QStringList{QStringLiteral("http://127.0.0.1:") + port});
    // Removes what this test wrote, since the keyring outlives the fixture, and checks that
    // clearing works against a real keychain too.
    EXPECT_EQ(run([&](auto done) { manager->vault().clearSavedCredentials(done); }), std::nullopt);
}
