/*
 * Checks RemoteSourceManager and its vault without a server: what each remember scope keeps, how
 * stored entries load, what a refusing store leaves behind, how fetched bytes are classified and
 * stored, and how parallel fetches share one prompt. Vault operations report through callbacks,
 * which the fixture turns into returned errors. Tests then look at the vault's memory and at the
 * entries of the in-memory store separately, because the two may differ after a failure, and count
 * the changed signals to see when listeners are told.
 */
#include "app/core/app_state.h"
#include "app/core/tab_manager.h"
#include "remote/remote_source_manager.h"
#include "tests/remote/remote_test_support.h"
#include "tests/support/in_memory_secret_store.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quorvane;

namespace {

using Error = std::optional<QString>;

class RemoteSourceManagerTest : public AppStateTest
{
protected:
    void SetUp() override
    {
        makeAppState();
        manager = tiedManager(*state, &store);
    }

    using Operation = std::function<void(RemoteSourceManager::Done)>;
    // Gives std::nullopt on success and the error text otherwise. awaitAnswer wraps that in a
    // second optional, empty when the callback never came; value_or turns this case into "no
    // answer", so a lost callback cannot be mistaken for success.
    Error run(const Operation &operation)
    {
        return awaitAnswer<Error>([&](std::function<void(Error)> answer) {
                   operation([answer](const Error &error) { answer(error); });
               })
            .value_or(QStringLiteral("no answer"));
    }

    // Loading reports no error, only its end, so a failed load can be recognised only by what the
    // maps hold afterwards.
    void loadStored()
    {
        awaitAnswer<bool>([&](std::function<void(bool)> answer) {
            manager->vault().loadStoredSecrets([answer] { answer(true); });
        });
    }

    // Declared before the manager, which is given its address. Members are destroyed in reverse
    // order, so the store outlives the manager.
    InMemorySecretStore store;
    std::unique_ptr<RemoteSourceManager> manager;
};

// Two different kinds, so that a comparison tells which of two remembered entries a lookup
// returned.
const RemoteCredential basic = BasicCredential{QStringLiteral("ann"), QStringLiteral("pw")};
const RemoteCredential bearer = BearerCredential{QStringLiteral("tok")};

} // namespace

TEST_F(RemoteSourceManagerTest, RememberScopesDecideWhatIsKeptAndStored)
{
    EXPECT_EQ(run([&](auto done) {
                  manager->vault().rememberCredential(QStringLiteral("https://a"), basic,
                                                      RememberScope::none, done);
              }),
              std::nullopt);
    // Scope none succeeds without keeping anything, not even for the session.
    EXPECT_FALSE(manager->vault().credentialFor(QStringLiteral("https://a")));

    EXPECT_EQ(run([&](auto done) {
                  manager->vault().rememberCredential(QStringLiteral("https://b"), basic,
                                                      RememberScope::session, done);
              }),
              std::nullopt);
    EXPECT_EQ(manager->vault().credentialFor(QStringLiteral("https://b")), basic);
    EXPECT_TRUE(store.entries.isEmpty());

    EXPECT_EQ(run([&](auto done) {
                  manager->vault().rememberCredential(QStringLiteral("https://c"), basic,
                                                      RememberScope::device, done);
              }),
              std::nullopt);
    // The store key is "cred::" followed by the credential key; the prefix separates credentials
    // from the "tls::" entries of trusted hosts.
    EXPECT_EQ(store.entries.keys(), QStringList{QStringLiteral("cred::https://c")});
    // Compared as text, so field names and their order count. Entries already on a device have
    // this form, and loading has to go on understanding it.
    EXPECT_EQ(store.entries.value(QStringLiteral("cred::https://c")),
              QStringLiteral(R"({"t":"basic","username":"ann","password":"pw"})"));
    EXPECT_TRUE(manager->vault().savedCredentials().contains(QStringLiteral("https://c")));

    // Never stored kinds live in memory for the run only.
    EXPECT_EQ(run([&](auto done) {
                  manager->vault().rememberCredential(QStringLiteral("s3://pub"), NoCredential{},
                                                      RememberScope::device, done);
              }),
              std::nullopt);
    // A remembered NoCredential is a value, not an empty optional: "connect without a credential"
    // differs from "nothing known yet".
    EXPECT_EQ(manager->vault().credentialFor(QStringLiteral("s3://pub")),
              RemoteCredential(NoCredential{}));
    EXPECT_EQ(store.entries.size(), 1);
}

// The order matters: the device entry comes first and the session entry then covers it. The lookup
// returns the bearer, while the saved basic credential stays as it was and is not overwritten.
TEST_F(RemoteSourceManagerTest, SessionCredentialWinsOverTheSavedOne)
{
    run([&](auto done) {
        manager->vault().rememberCredential(QStringLiteral("k"), basic, RememberScope::device,
                                            done);
    });
    run([&](auto done) {
        manager->vault().rememberCredential(QStringLiteral("k"), bearer, RememberScope::session,
                                            done);
    });
    EXPECT_EQ(manager->vault().credentialFor(QStringLiteral("k")), bearer);
    EXPECT_EQ(manager->vault().savedCredentials().value(QStringLiteral("k")), basic);
}

TEST_F(RemoteSourceManagerTest, RemoveAndClearAllLeaveSessionOnlyCredentials)
{
    // Counts across the whole test: 0 after remembering, 1 after the removal, 2 after clearing.
    QSignalSpy changed(manager.get(), &RemoteSourceManager::changed);
    for (const char *key : {"one", "two"})
        run([&](auto done) {
            manager->vault().rememberCredential(QString::fromLatin1(key), basic,
                                                RememberScope::device, done);
        });
    run([&](auto done) {
        manager->vault().rememberCredential(QStringLiteral("session"), bearer,
                                            RememberScope::session, done);
    });
    EXPECT_EQ(changed.count(), 0); // remembering does not notify

    EXPECT_EQ(
        run([&](auto done) { manager->vault().removeCredential(QStringLiteral("one"), done); }),
        std::nullopt);
    // Removal has to reach both places; an entry left in the store would come back with the next
    // load.
    EXPECT_FALSE(manager->vault().credentialFor(QStringLiteral("one")));
    EXPECT_FALSE(store.entries.contains(QStringLiteral("cred::one")));
    EXPECT_EQ(changed.count(), 1);

    // "one" is already gone, so this clears "two", the last saved entry.
    EXPECT_EQ(run([&](auto done) { manager->vault().clearSavedCredentials(done); }), std::nullopt);
    EXPECT_TRUE(manager->vault().savedCredentials().isEmpty());
    EXPECT_FALSE(manager->vault().credentialFor(QStringLiteral("two")));
    // Clearing covers what was saved to the device. The session credential was never written there
    // and stays usable.
    EXPECT_EQ(manager->vault().credentialFor(QStringLiteral("session")), bearer);
    EXPECT_TRUE(store.entries.isEmpty());
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(RemoteSourceManagerTest, TrustedHostsAreAlwaysStoredAndFailuresReachTheCaller)
{
    const TrustedHost entry{QStringLiteral("example.org"), TlsTrustMode::allowSelfSigned,
                            QStringLiteral("ab"), std::nullopt};
    // Takes no scope, unlike rememberCredential: saving a trusted host always goes to the store.
    EXPECT_EQ(run([&](auto done) { manager->vault().saveTrustedHost(entry, done); }), std::nullopt);
    // The missing CA path is written as null and not left out, so all four fields are present.
    EXPECT_EQ(
        store.entries.value(QStringLiteral("tls::example.org")),
        QStringLiteral(
            R"({"host":"example.org","mode":"allowSelfSigned","sha256":"ab","caPemPath":null})"));
    EXPECT_EQ(manager->vault().trustedHostFor(QStringLiteral("example.org")), entry);

    store.failDeletes = true;
    // Created after the save, so it counts the removal alone.
    QSignalSpy changed(manager.get(), &RemoteSourceManager::changed);
    // The returned optional converts to true when it holds an error, so this expects the removal
    // to report one.
    EXPECT_TRUE(run([&](auto done) {
        manager->vault().removeTrustedHost(QStringLiteral("example.org"), done);
    }));
    // Memory changed first, and listeners hear of it; the store kept its entry.
    EXPECT_EQ(changed.count(), 1);
    // The host is no longer trusted in this run although its stored entry survived the failed
    // delete.
    EXPECT_FALSE(manager->vault().trustedHostFor(QStringLiteral("example.org")));
    EXPECT_TRUE(store.entries.contains(QStringLiteral("tls::example.org")));

    store.failWrites = true;
    // The store's own text reaches the caller unchanged.
    EXPECT_EQ(run([&](auto done) {
                  manager->vault().rememberCredential(QStringLiteral("k"), basic,
                                                      RememberScope::device, done);
              }),
              QStringLiteral("write refused"));
    // The failed write does not undo the change in memory, so the credential still serves this
    // run.
    EXPECT_EQ(manager->vault().credentialFor(QStringLiteral("k")), basic);
}

TEST_F(RemoteSourceManagerTest, LoadingSkipsBadEntriesOneByOne)
{
    // One good credential among entries that each break a different rule: a passphrase that is a
    // number, text that is not JSON, JSON that is not an object, an empty host and a foreign
    // prefix. These are dropped without stopping the load. The unknown mode is milder: its host is
    // kept with systemDefault.
    store.entries = {
        {QStringLiteral("cred::https://good"), QStringLiteral(R"({"t":"bearer","token":"x"})")},
        {QStringLiteral("cred::ssh"),
         QStringLiteral(R"({"t":"sshKey","keyPath":"/k","passphrase":3})")},
        {QStringLiteral("cred::notjson"), QStringLiteral("{oops")},
        {QStringLiteral("cred::array"), QStringLiteral("[1]")},
        {QStringLiteral("tls::a"), QStringLiteral(R"({"host":"a.example","mode":"nonsense"})")},
        {QStringLiteral("tls::empty"), QStringLiteral(R"({"host":"","mode":"pinSha256"})")},
        {QStringLiteral("other::x"), QStringLiteral(R"({"t":"bearer","token":"x"})")},
    };
    QSignalSpy changed(manager.get(), &RemoteSourceManager::changed);
    loadStored();
    EXPECT_EQ(manager->vault().savedCredentials().keys(),
              QStringList{QStringLiteral("https://good")});
    // The map is keyed by the host inside the entry, "a.example", and not by the "a" of its store
    // key.
    EXPECT_EQ(manager->vault().trustedHosts().keys(), QStringList{QStringLiteral("a.example")});
    EXPECT_EQ(manager->vault().trustedHosts().value(QStringLiteral("a.example")).mode,
              TlsTrustMode::systemDefault);
    // One notification for the whole load, not one per entry.
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(RemoteSourceManagerTest, UnreadableStoreLeavesTheMapsEmpty)
{
    // The entry itself is valid, so an empty map can only come from the refused read.
    store.entries = {{QStringLiteral("cred::k"), QStringLiteral(R"({"t":"bearer","token":"x"})")}};
    store.failReads = true;
    loadStored();
    EXPECT_TRUE(manager->vault().savedCredentials().isEmpty());
}

// Without the SSH and FTP clients installed (the program installs them at start-up).
// Every kind goes through the one fetcher, with nothing installed at run time: SFTP
// and FTP reach the network (a refused connection), not a missing client.
TEST_F(RemoteSourceManagerTest, SftpAndFtpNeedNoClientInstalled)
{
    // Counts on nothing listening on port 1 of the loopback address, so the connection is refused
    // without any server being set up.
    for (const char *location : {"scp://u@127.0.0.1:1/x", "ftp://127.0.0.1:1/x"}) {
        SCOPED_TRACE(location);
        const auto source = parseRemoteLocation(QString::fromLatin1(location));
        ASSERT_TRUE(source);
        const auto outcome = awaitAnswer<RemoteOutcome<RemoteFetchResult>>(
            [&](auto answer) { manager->fetchSource(*source, NoCredential{}, {}, {}, answer); });
        ASSERT_TRUE(outcome);
        // The outcome holds either a result or an exception; get_if gives null for a result, which
        // the next line turns into a failure.
        const auto *error = std::get_if<RemoteFetchException>(&*outcome);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), RemoteFetchErrorKind::connectionRefused)
            << error->message().toStdString();
    }
}

TEST_F(RemoteSourceManagerTest, StoredContentIsTextOrBinaryByTypeAndBytes)
{
    struct Case
    {
        std::optional<QString> type;
        QByteArray bytes;
        RemoteContentKind kind;
    };
    // The search for a NUL byte covers the first 8192 bytes. Here the NUL sits at index 8192, just
    // outside, and the content counts as text; in nulInHead it sits at index 8191, the last byte
    // searched, and makes the content binary.
    QByteArray nulAfterHead(8192, 'a');
    nulAfterHead.append('\0');
    QByteArray nulInHead(8191, 'a');
    nulInHead.append('\0');
    // A telling type wins over the bytes: JSON with a NUL is text, a PNG type with plain letters
    // is binary. Only octet-stream or a missing type leaves the choice to the bytes. Letter case
    // and parameters after the semicolon do not matter, and empty content is text. Byte strings
    // with a NUL are given their length, since the literal would otherwise end there.
    const Case cases[] = {
        {QStringLiteral("application/json; charset=utf-8"), QByteArray("{}\0", 3),
         RemoteContentKind::text},
        {QStringLiteral("TEXT/PLAIN"), "x", RemoteContentKind::text},
        {QStringLiteral("application/x-yaml"), "a: 1", RemoteContentKind::text},
        {QStringLiteral("image/png"), "abc", RemoteContentKind::binary},
        {QStringLiteral("application/zip"), "abc", RemoteContentKind::binary},
        {QStringLiteral("application/octet-stream; x=1"), "abc", RemoteContentKind::text},
        {QStringLiteral("application/octet-stream; x=1"), QByteArray("a\0", 2),
         RemoteContentKind::binary},
        {std::nullopt, nulAfterHead, RemoteContentKind::text},
        {std::nullopt, nulInHead, RemoteContentKind::binary},
        {std::nullopt, QByteArray(), RemoteContentKind::text},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type.value_or(QStringLiteral("(none)")).toStdString());
        EXPECT_EQ(remoteContentKind(c.type, c.bytes), c.kind);
    }

    // The bytes are stored as they came, undecoded, in place of an earlier
    // document, and the listeners hear of each side once.
    const QString side = QStringLiteral("https://host/a.txt");
    // An earlier decoded document for the side; if it survived the store, it would hide the new
    // bytes.
    state->setDocumentLines(side, {QStringLiteral("stale")});
    QSignalSpy changes(state.get(), &AppState::changed);
    RemoteFetchResult text;
    // \xE9 followed by \r is not valid UTF-8, and the line ends are mixed, so any decoding and
    // encoding on the way would change the bytes and fail the comparison below.
    text.bytes = "caf\xE9\r\ntwo\n";
    text.contentType = QStringLiteral("text/plain");
    EXPECT_EQ(manager->storeFetchedContent(side, text), RemoteContentKind::text);
    EXPECT_EQ(state->editedBytesOf(side), text.bytes);
    EXPECT_FALSE(state->hasDocument(side));
    EXPECT_EQ(changes.size(), 1);

    RemoteFetchResult binary;
    binary.bytes = QByteArray("\x89PNG\0", 5);
    binary.contentType = QStringLiteral("image/png");
    EXPECT_EQ(manager->storeFetchedContent(side, binary), RemoteContentKind::binary);
    EXPECT_EQ(state->editedBytesOf(side), binary.bytes);
    EXPECT_FALSE(state->hasDocument(side));
    // The spy has been running since before the first store, so 2 means one signal for each.
    EXPECT_EQ(changes.size(), 2);
}

// A second fetch of a side while its prompt is open joins the first: one request, one
// dialog, and both callers hear the end.
TEST_F(RemoteSourceManagerTest, AFetchWhosePromptIsOpenIsJoinedNotAskedTwice)
{
    for (const char *location : {"scp://u@127.0.0.1/x.txt", "ftp://127.0.0.1/x.txt"}) {
        SCOPED_TRACE(location);
        const QString side = QString::fromLatin1(location);
        // Collects the answer callbacks without calling them, which keeps each dialog open for as
        // long as the test wants.
        QList<PromptAnswer> open;
        const CredentialPrompt prompt = [&](const CredentialPromptRequest &, PromptAnswer answer) {
            open << answer;
        };
        int ended = 0;
        // No event loop runs in this test, so the prompt must come inside the call itself, before
        // any request: with no remembered credential there is nothing to try first.
        manager->fetchSide(side, prompt, [&] { ++ended; });
        manager->fetchSide(side, prompt, [&] { ++ended; });
        // The second call found the open prompt and added only its callback, so one dialog stands
        // for two callers.
        ASSERT_EQ(open.size(), 1);
        // An empty answer cancels. Both completions run inside this call, so ended can be read at
        // once. takeFirst also empties the list, which lets the next size check count only a new
        // prompt.
        open.takeFirst()(std::nullopt);
        EXPECT_EQ(ended, 2);
        // Answered: the next fetch asks again.
        manager->fetchSide(side, prompt, [&] { ++ended; });
        // The joined prompt is over, so this fetch opens one of its own.
        ASSERT_EQ(open.size(), 1);
        open.takeFirst()(std::nullopt);
        // Only the new caller is added, 2 + 1: the first two are not told a second time.
        EXPECT_EQ(ended, 3);
    }
}
