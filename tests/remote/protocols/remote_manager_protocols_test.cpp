// The manager's fetches, watches and listers of SFTP, FTP and S3 sides, through the
// installed clients and the object-store fetchers, against the local sshd, vsftpd and
// s3rver peers.
#include "app/core/app_state.h"
#include "app/core/tab_manager.h"
#include "remote/cloud/cloud_test_endpoints.h"
#include "remote/remote_source_manager.h"
#include "tests/remote/remote_test_support.h"
#include "tests/remote/ssh/sshd_peer.h"
#include "views/folder/folder_compare_engine.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quorvane;

namespace {

// An unset variable gives an empty string. The tests read that as a peer that is not running and
// skip themselves, so a plain run without the peers still passes.
QString peer(const char *name)
{
    return qEnvironmentVariable((QByteArray("QUORVANE_PEER_") + name).constData());
}

// Missing parent folders are made first, and an existing file is replaced whole. The file closes
// when the function returns, so the content is on disk before a server is asked for it. A failed
// open ends only this helper: ASSERT_TRUE returns from here, and the calling test goes on with the
// failure recorded.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// A ticker that never ticks by itself. The fixture keeps the callback that would have gone with
// it, and a test calls that when it wants a tick.
struct ManualTicker : WatchTicker
{
};

// Runs the manager's asynchronous calls to their end so that the tests read as straight lines:
// fetch() and list() wait for the answer, and the result is then read from the manager's fetch
// state or from the returned entries.
class ManagerProtocolsTest : public AppStateTest
{
protected:
    void SetUp() override
    {
        // The state has to exist first, since the manager is built on it.
        makeAppState();
        manager = tiedManager(*state, nullptr);
        // The interval is ignored and the tick is stored instead, so a watch polls only when a
        // test says so. The lambda holds the fixture's pointer, which stays valid because the
        // manager is destroyed in TearDown, before the fixture.
        manager->setWatchTickerFactory([this](int, std::function<void()> tick) {
            ticks << tick;
            return std::make_unique<ManualTicker>();
        });
    }
    void TearDown() override
    {
        // The manager goes before the state it was built on, the reverse of SetUp.
        manager.reset();
        disposeAppState();
    }

    // fetchSide reports only that it has ended, not how, so a plain true is passed on to end the
    // wait. Success, error or idle must be read from fetchStateOf(side) afterwards.
    void fetch(const QString &side, CredentialPrompt prompt)
    {
        awaitAnswer<bool>([&](std::function<void(bool)> answer) {
            manager->fetchSide(side, std::move(prompt), [answer] { answer(true); });
        });
    }
    // Works in two steps: opening the lister, which is where the credential may be asked for, and
    // then listing the lister's own location. A failure in either step is recorded against the
    // test and gives an empty list, so the caller's comparison runs on and fails too where it
    // expects entries.
    DirEntryList list(const QString &location, CredentialPrompt prompt)
    {
        const std::optional<DirectoryListerResult> opened =
            awaitAnswer<DirectoryListerResult>([&](auto answer) {
                manager->openDirectoryLister(location, std::move(prompt), answer);
            });
        // EXPECT and a separate return, because ASSERT_TRUE cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(opened && opened->lister) << location.toStdString();
        if (!opened || !opened->lister)
            return {};
        QObject context;
        const auto entries = awaitAnswer<RemoteDirEntryList>([&](auto answer) {
            // The error path has to answer as well: without it the wait would have nothing to end
            // it when the server refuses the listing.
            opened->lister->list(opened->lister->location(), &context, answer,
                                 [answer](const QString &error) {
                                     ADD_FAILURE() << error.toStdString();
                                     answer({});
                                 });
        });
        return remoteTreeNodes(entries.value_or(RemoteDirEntryList{}));
    }
    QString sftpFolder(const QTemporaryDir &folder) const
    {
        return QStringLiteral("scp://%1@127.0.0.1:%2%3/")
            .arg(peer("SSHD_USER"), peer("SSHD_PORT"), folder.path());
    }

    std::unique_ptr<RemoteSourceManager> manager;
    // The tick of each ticker the manager has asked for, oldest first, so last() belongs to the
    // watch started most recently.
    QList<std::function<void()>> ticks;
};

// Builds a prompt that notes "credential" in events each time it is asked and then gives the same
// result, so the length of events is the number of dialogs a user would have seen. An empty result
// answers without a credential. Both events and requests are used by reference and must outlive
// the prompt.
CredentialPrompt answering(QStringList &events, std::optional<CredentialPromptResult> result,
                           QList<CredentialPromptRequest> *requests = nullptr)
{
    return
        [&events, result, requests](const CredentialPromptRequest &request, PromptAnswer answer) {
            events << QStringLiteral("credential");
            if (requests)
                *requests << request;
            // Answers from a later turn of the event loop, as a real dialog does, and not from
            // inside the manager's own call. The answer and the result are copied because the
            // prompt has returned by then.
            QTimer::singleShot(0, [answer, result] { answer(result); });
        };
}

// Gives each entry as its name and the number of its compare status, such as "sized.txt:3". In the
// expectations below 0 is the same on both sides, 1 only on the right, 2 only on the left and 3
// different.
QStringList names(const DirEntryList &entries)
{
    QStringList out;
    for (const DirEntry &entry : entries)
        out << entry.name + QLatin1Char(':') + QString::number(int(entry.status));
    // In name order, whatever order the server listed them in.
    out.sort();
    return out;
}

} // namespace

TEST_F(ManagerProtocolsTest, AnSshSideAsksForItsCredentialThenForTheUnknownHostKey)
{
    if (peer("SSHD_PORT").isEmpty())
        GTEST_SKIP() << "no sshd peer (run under scripts/test)";
    // A temporary folder is open to its owner alone. The chmod lets the account that logs in
    // through sshd read it, which need not be the account running the test.
    QTemporaryDir files;
    ::chmod(QFile::encodeName(files.path()).constData(), 0755);
    writeFile(files.filePath(QStringLiteral("side.txt")), "remote side\n");
    const QString side =
        QStringLiteral("scp://%1@127.0.0.1:%2%3")
            .arg(peer("SSHD_USER"), peer("SSHD_PORT"), files.filePath(QStringLiteral("side.txt")));
    // A known_hosts file without entries makes the peer's key an unknown one, so the host key
    // question has to come. Opening the file for writing is enough to create it.
    const QString empty = dir.filePath(QStringLiteral("known_hosts"));
    QFile(empty).open(QIODevice::WriteOnly);
    QStringList events;
    // The note is added on the main thread, where the credential prompt writes to the same list,
    // so the list needs no lock. The worker blocks until that is done, which also fixes the order
    // of the two events. This works only because the prompt runs off the main thread: a blocking
    // queued call to one's own thread deadlocks.
    manager->setHostKeyChecks(knownHostsChecks(
        std::make_shared<KnownHostsStore>(empty), [&events](const HostKeyPromptRequest &) {
            // Runs on the connection's worker, before authentication.
            QMetaObject::invokeMethod(
                qApp, [&events] { events << QStringLiteral("hostKey"); },
                Qt::BlockingQueuedConnection);
            return HostKeyDecision::trustForSession;
        }));
    fetch(side, answering(events, CredentialPromptResult{
                                      SshKeyCredential{peer("SSHD_CLIENT_KEY"), std::nullopt},
                                      RememberScope::session, std::nullopt}));
    // Checks the order and also that each question came exactly once.
    EXPECT_EQ(events, (QStringList{"credential", "hostKey"}));
    EXPECT_EQ(manager->fetchStateOf(side).phase, RemoteFetchPhase::success)
        << manager->fetchStateOf(side).errorMessage.toStdString();
    // value(0) gives an empty string when nothing was fetched, so the comparison fails instead of
    // reading past the end.
    EXPECT_EQ(fetchedLines(*state, side).value(0), QStringLiteral("remote side"));
}

// The password is asked for first, but it leaves only once the host key is accepted: refused,
// sshd's record of the connection ends without a login attempt; accepted, the password
// arrives on the connection whose key was shown.
TEST_F(ManagerProtocolsTest, AnUnknownHostKeyIsShownBeforeAnyPasswordIsSent)
{
    if (peer("SSHD_PORT").isEmpty())
        GTEST_SKIP() << "no sshd peer (run under scripts/test)";
    // Without an account that may log in by password only the refusal is tested. It uses the key
    // login's user and a made-up password, which is enough because nothing may be sent in that
    // case.
    const bool canLogIn = !peer("SSHD_PASSWORD_USER").isEmpty();
    const QString user = canLogIn ? peer("SSHD_PASSWORD_USER") : peer("SSHD_USER");
    QTemporaryDir files;
    ::chmod(QFile::encodeName(files.path()).constData(), 0755);
    writeFile(files.filePath(QStringLiteral("side.txt")), "remote side\n");
    const QString side =
        QStringLiteral("scp://%1@127.0.0.1:%2%3")
            .arg(user, peer("SSHD_PORT"), files.filePath(QStringLiteral("side.txt")));
    const QString empty = dir.filePath(QStringLiteral("known_hosts"));
    QFile(empty).open(QIODevice::WriteOnly);
    const auto password = CredentialPromptResult{
        SshPasswordCredential{canLogIn ? peer("SSHD_PASSWORD") : QStringLiteral("unused")},
        RememberScope::session, std::nullopt};
    // One decision on the host key and what must follow from it. An empty login means that sshd
    // must not have seen any password attempt.
    struct Case
    {
        HostKeyDecision decision;
        RemoteFetchPhase phase;
        QString login; // the log line of the password attempt, up to the port
    };
    QList<Case> cases = {{HostKeyDecision::cancel, RemoteFetchPhase::idle, QString()}};
    if (canLogIn)
        cases.append({HostKeyDecision::trustForSession, RemoteFetchPhase::success,
                      QStringLiteral("Accepted password for %1 from 127.0.0.1 port ").arg(user)});
    else
        std::cerr << "accepted host key not tested: password login needs the sshd peer as root\n";
    for (const Case &c : cases) {
        // A new manager: nothing remembered from the case before.
        manager = tiedManager(*state, nullptr);
        const sshtest::SshdLog log;
        QStringList events;
        int clientPort = 0;
        manager->setHostKeyChecks(
            knownHostsChecks(std::make_shared<KnownHostsStore>(empty),
                             [&events, &clientPort, &c](const HostKeyPromptRequest &) {
                                 // The port is read while the connection waits for this decision
                                 // and is therefore still open. It is the client's end of the
                                 // connection, the number by which sshd's log tells this
                                 // connection from others.
                                 clientPort = sshtest::ownConnectionPort(peer("SSHD_PORT").toInt());
                                 QMetaObject::invokeMethod(
                                     qApp, [&events] { events << QStringLiteral("hostKey"); },
                                     Qt::BlockingQueuedConnection);
                                 return c.decision;
                             }));
        fetch(side, answering(events, password));
        EXPECT_EQ(events, (QStringList{"credential", "hostKey"}));
        // Cancelling at the host key leaves the side idle, not in error.
        EXPECT_EQ(manager->fetchStateOf(side).phase, c.phase)
            << manager->fetchStateOf(side).errorMessage.toStdString();
        // Zero would mean that the prompt never ran or found no connection, and the log lookup
        // below would then prove nothing.
        ASSERT_NE(clientPort, 0);
        const QStringList lines = log.connection(clientPort);
        ASSERT_FALSE(lines.isEmpty()) << "sshd did not log the end of port " << clientPort;
        // A password shows in sshd's lines, and once any login request has come, sshd also
        // names the user in the line that ends the connection.
        const QStringList attempts =
            lines.filter(QRegularExpression(QStringLiteral("password|user ")));
        if (c.login.isEmpty()) {
            EXPECT_TRUE(attempts.isEmpty()) << attempts.join(QLatin1Char('\n')).toStdString();
        } else {
            ASSERT_FALSE(attempts.isEmpty());
            EXPECT_EQ(attempts.first(),
                      c.login + QString::number(clientPort) + QStringLiteral(" ssh2"));
        }
    }
}

TEST_F(ManagerProtocolsTest, FtpAsksWithTheLocationsUserAndAWatchedAnonymousSideNeedsNoDialog)
{
    if (peer("FTP_PORT").isEmpty())
        GTEST_SKIP() << "no FTP peer (run under scripts/test)";
    const QString base = QStringLiteral("ftp://127.0.0.1:") + peer("FTP_PORT");
    QStringList events;
    QList<CredentialPromptRequest> requests;
    // Answered without a credential, since only the request matters here: the user in the location
    // has to reach the prompt, so that a dialog can show it.
    fetch(QStringLiteral("ftp://ops@127.0.0.1:") + peer("FTP_PORT") + QStringLiteral("/x.txt"),
          answering(events, std::nullopt, &requests));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(std::get<FtpSource>(requests[0].source).user, QStringLiteral("ops"));

    // A random name keeps runs against the same server from meeting in one file.
    const QString name = QStringLiteral("w%1.txt").arg(QRandomGenerator::global()->generate());
    // The server's root is a local folder, so the test changes the remote file by writing to the
    // disk directly.
    const QString local = peer("FTP_ROOT") + QStringLiteral("/scratch/") + name;
    writeFile(local, "first\n");
    const QString side = base + QStringLiteral("/scratch/") + name;
    events.clear();
    fetch(side, answering(events, CredentialPromptResult{NoCredential{}, RememberScope::session,
                                                         std::nullopt}));
    ASSERT_EQ(manager->fetchStateOf(side).phase, RemoteFetchPhase::success)
        << manager->fetchStateOf(side).errorMessage.toStdString();
    EXPECT_EQ(events.size(), 1);

    // The new content is 15 bytes against 6 before, so the change shows in the size even if both
    // writes carry the same modification time.
    writeFile(local, "second, longer\n");
    // The interval plays no part, as the fixture's ticker factory drops it. Starting the watch is
    // what adds the tick called on the next line.
    manager->startWatch(side, 60);
    ticks.last()();
    // Nothing reports the end of a fetch started by a tick, so the loop keeps handling events
    // until the new line appears or 15 seconds have passed. The check after it tells the two
    // apart.
    QDeadlineTimer deadline(15000);
    while (fetchedLines(*state, side).value(0) != QLatin1String("second, longer") &&
           !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(fetchedLines(*state, side).value(0), QStringLiteral("second, longer"));
    // Still the one question from the first fetch: the watch used the answer remembered for the
    // session.
    EXPECT_EQ(events.size(), 1);
    QFile::remove(local);
}

TEST_F(ManagerProtocolsTest, AnFtpsCertificateThatDoesNotVerifyEndsTheFetchWithoutAskingAgain)
{
    if (peer("FTP_PORT").isEmpty())
        GTEST_SKIP() << "no FTP peer (run under scripts/test)";
    // The peer's certificate comes from a test authority the system does not
    // trust, and the FTP dialog has no way to trust it.
    const QString side = QStringLiteral("ftps://127.0.0.1:") + peer("FTP_PORT") +
                         peer("FTP_ANON_PREFIX") + QStringLiteral("/pub/a.txt");
    QStringList events;
    fetch(side, answering(events, CredentialPromptResult{NoCredential{}, RememberScope::none,
                                                         std::nullopt}));
    const RemoteFetchState failed = manager->fetchStateOf(side);
    EXPECT_EQ(failed.phase, RemoteFetchPhase::error);
    // The error kind matters besides the phase, because it sets an untrusted certificate apart
    // from a refused login, which another credential could cure.
    EXPECT_EQ(failed.errorKind, RemoteFetchErrorKind::tlsUntrusted)
        << failed.errorMessage.toStdString();
    EXPECT_EQ(events, QStringList{"credential"});
}

TEST_F(ManagerProtocolsTest, ListersOfTwoSftpAndTwoFtpFoldersCompareByEntries)
{
    if (peer("FTP_PORT").isEmpty() || peer("SSHD_PORT").isEmpty())
        GTEST_SKIP() << "needs the sshd and FTP peers (run under scripts/test)";
    // The store already lists the peer's key and no prompt is given, so a key that did not match
    // would fail the listings instead of raising a question.
    manager->setHostKeyChecks(
        knownHostsChecks(std::make_shared<KnownHostsStore>(peer("SSHD_KNOWN_HOSTS"))));
    QStringList events;

    QTemporaryDir left;
    QTemporaryDir right;
    for (const QTemporaryDir *folder : {&left, &right})
        ::chmod(QFile::encodeName(folder->path()).constData(), 0755);
    writeFile(left.filePath(QStringLiteral("same.txt")), "same\n");
    writeFile(right.filePath(QStringLiteral("same.txt")), "same\n");
    writeFile(left.filePath(QStringLiteral("only-left.txt")), "l\n");
    writeFile(right.filePath(QStringLiteral("sized.txt")), "longer\n");
    // "short" and "longer" with their line ends are 6 and 7 bytes. The comparison sees only the
    // two listings, never the content, so the files that should differ need different sizes.
    writeFile(left.filePath(QStringLiteral("sized.txt")), "short\n");
    const auto key = CredentialPromptResult{SshKeyCredential{peer("SSHD_CLIENT_KEY"), std::nullopt},
                                            RememberScope::session, std::nullopt};
    DirEntryList sftpLeft = list(sftpFolder(left), answering(events, key));
    DirEntryList sftpRight = list(sftpFolder(right), answering(events, key));
    // One answer serves the session's later listings of the same server.
    EXPECT_EQ(events.size(), 1);
    // Sets the status on the entries of both lists. Each list keeps its own entries only, so a
    // file missing on the left can be seen only in the right list.
    compareRemoteEntryLists(sftpLeft, sftpRight);
    EXPECT_EQ(names(sftpLeft), (QStringList{"only-left.txt:2", "same.txt:0", "sized.txt:3"}));

    const QString tag = QString::number(QRandomGenerator::global()->generate());
    // Its own folder: the FTP tests count the entries of pub/ while these run.
    const QString root = peer("FTP_ROOT") + QStringLiteral("/scratch/");
    writeFile(root + QStringLiteral("l") + tag + QStringLiteral("/a.txt"), "a\n");
    writeFile(root + QStringLiteral("r") + tag + QStringLiteral("/a.txt"), "a\n");
    writeFile(root + QStringLiteral("r") + tag + QStringLiteral("/b.txt"), "b\n");
    writeFile(root + QStringLiteral("l") + tag + QStringLiteral("/sized.txt"), "short\n");
    writeFile(root + QStringLiteral("r") + tag + QStringLiteral("/sized.txt"), "longer\n");
    const QString base =
        QStringLiteral("ftp://127.0.0.1:") + peer("FTP_PORT") + QStringLiteral("/scratch/");
    // The SFTP part left its question in the list. Cleared, the count below covers the FTP server
    // alone, for which the session has no answer yet.
    events.clear();
    const auto anonymous =
        CredentialPromptResult{NoCredential{}, RememberScope::session, std::nullopt};
    DirEntryList ftpLeft =
        list(base + QStringLiteral("l") + tag + QLatin1Char('/'), answering(events, anonymous));
    DirEntryList ftpRight =
        list(base + QStringLiteral("r") + tag + QLatin1Char('/'), answering(events, anonymous));
    EXPECT_EQ(events.size(), 1);
    compareRemoteEntryLists(ftpLeft, ftpRight);
    // b.txt exists only on the right and so gets 1. The right list is checked here, the left one
    // in the SFTP part, and together they cover all four statuses.
    EXPECT_EQ(names(ftpRight), (QStringList{"a.txt:0", "b.txt:1", "sized.txt:3"}));
    // These folders lie in the server's root and not in a temporary folder, so nothing else
    // removes them.
    QDir(root + QStringLiteral("l") + tag).removeRecursively();
    QDir(root + QStringLiteral("r") + tag).removeRecursively();
}

TEST_F(ManagerProtocolsTest, WithoutAPromptAnUnknownSshHostIsRefused)
{
    if (peer("SSHD_PORT").isEmpty())
        GTEST_SKIP() << "no sshd peer (run under scripts/test)";
    QTemporaryDir files;
    ::chmod(QFile::encodeName(files.path()).constData(), 0755);
    writeFile(files.filePath(QStringLiteral("side.txt")), "remote side\n");
    const QString side =
        QStringLiteral("scp://%1@127.0.0.1:%2%3")
            .arg(peer("SSHD_USER"), peer("SSHD_PORT"), files.filePath(QStringLiteral("side.txt")));
    const QString empty = dir.filePath(QStringLiteral("known_hosts"));
    QFile(empty).open(QIODevice::WriteOnly);
    // The same checks as in the tests above but without a prompt function. With nobody to ask, an
    // unknown key is refused.
    manager->setHostKeyChecks(knownHostsChecks(std::make_shared<KnownHostsStore>(empty)));
    QStringList events;
    fetch(side, answering(events, CredentialPromptResult{
                                      SshKeyCredential{peer("SSHD_CLIENT_KEY"), std::nullopt},
                                      RememberScope::session, std::nullopt}));
    const RemoteFetchState failed = manager->fetchStateOf(side);
    EXPECT_EQ(failed.phase, RemoteFetchPhase::error);
    EXPECT_TRUE(failed.errorMessage.contains(QStringLiteral("is not known")))
        << failed.errorMessage.toStdString();
    // A host-key refusal is no reason to ask for the credential again.
    EXPECT_EQ(events, QStringList{"credential"});
}

TEST_F(ManagerProtocolsTest, AnS3SideAsksFirstAndASessionAnswerServesFetchesAndListings)
{
    if (peer("S3_ENDPOINT").isEmpty())
        GTEST_SKIP() << "no s3rver peer (run under scripts/test)";
    // The region is left empty and there is no session token. The endpoint sends the requests to
    // the local s3rver instead of AWS.
    const CredentialPromptResult keys{AwsKeysCredential{peer("S3_ACCESS_KEY"),
                                                        peer("S3_SECRET_KEY"), QString(),
                                                        std::nullopt, peer("S3_ENDPOINT")},
                                      RememberScope::session, std::nullopt};
    const QString side = QStringLiteral("s3://quorvane/hello.txt");
    QStringList events;
    fetch(side, answering(events, keys));
    // Asked before the first request, which then succeeds.
    EXPECT_EQ(events, QStringList{"credential"});
    ASSERT_EQ(manager->fetchStateOf(side).phase, RemoteFetchPhase::success)
        << manager->fetchStateOf(side).errorMessage.toStdString();
    EXPECT_EQ(fetchedLines(*state, side).value(0), QStringLiteral("hello from s3"));

    // The bucket's other sides and its listings take the session's answer.
    fetch(QStringLiteral("s3://quorvane/logs/top.log"), answering(events, keys));
    DirEntryList left = list(QStringLiteral("s3://quorvane/left/"), answering(events, keys));
    DirEntryList right = list(QStringLiteral("s3://quorvane/right/"), answering(events, keys));
    // One question in all for two fetches and two listings, each of which was given a prompt of
    // its own that could have been asked.
    EXPECT_EQ(events.size(), 1);
    compareRemoteEntryLists(left, right);
    EXPECT_EQ(names(left), (QStringList{"changed.txt:3", "only-left.txt:2", "same.txt:0"}));
    // The left list above cannot show "sub", which exists only on the right, so both lists are
    // checked.
    EXPECT_EQ(names(right), (QStringList{"changed.txt:3", "same.txt:0", "sub:1"}));
}

TEST_F(ManagerProtocolsTest, PublicS3AccessForTheSessionIsNotAskedAgainButDontRememberIs)
{
    // Opening a lister sends nothing, so public buckets need no server here.
    struct Case
    {
        RememberScope scope;
        int asked;
    };
    for (const Case &c : {Case{RememberScope::session, 1}, Case{RememberScope::none, 2}}) {
        SCOPED_TRACE(int(c.scope));
        // A manager of its own for each case, so that an answer remembered for the session in the
        // first case cannot lower the count in the second.
        const std::unique_ptr<RemoteSourceManager> fresh = tiedManager(*state, nullptr);
        QStringList events;
        const CredentialPromptResult publicAccess{NoCredential{}, c.scope, std::nullopt};
        // Two folders of one bucket: with the session scope the answer for the first must serve
        // the second, giving one question, while with none each opening asks, giving two.
        for (const char *location : {"s3://open-bucket/a/", "s3://open-bucket/b/"}) {
            const std::optional<DirectoryListerResult> opened =
                awaitAnswer<DirectoryListerResult>([&](auto answer) {
                    fresh->openDirectoryLister(QString::fromLatin1(location),
                                               answering(events, publicAccess), answer);
                });
            ASSERT_TRUE(opened && opened->lister);
        }
        EXPECT_EQ(events.size(), c.asked);
    }
}

TEST_F(ManagerProtocolsTest, PublicAccessForTheSessionServesLaterFetchesButDontRememberAsksAgain)
{
    if (peer("AZURITE_PORT").isEmpty())
        GTEST_SKIP() << "no azurite peer (run under scripts/test)";
    setAzureTestEndpoint(CloudTestEndpoint{QStringLiteral("http"), QStringLiteral("127.0.0.1"),
                                           peer("AZURITE_PORT").toInt()});
    const QString side = QStringLiteral("az://public/open.txt");
    struct Case
    {
        RememberScope scope;
        int asked;
    };
    for (const Case &c : {Case{RememberScope::session, 1}, Case{RememberScope::none, 2}}) {
        SCOPED_TRACE(int(c.scope));
        manager = tiedManager(*state, nullptr);
        // Public access still names the account. Having neither a shared key nor a SAS token is
        // what makes the request anonymous.
        const CredentialPromptResult publicAccess{
            AzureCredential{peer("AZURITE_ACCOUNT"), std::nullopt, std::nullopt}, c.scope,
            std::nullopt};
        QStringList events;
        // The same side is fetched twice, so only the scope decides whether the second fetch asks
        // again.
        for (int fetchNumber = 0; fetchNumber < 2; ++fetchNumber) {
            fetch(side, answering(events, publicAccess));
            ASSERT_EQ(manager->fetchStateOf(side).phase, RemoteFetchPhase::success)
                << manager->fetchStateOf(side).errorMessage.toStdString();
        }
        EXPECT_EQ(fetchedLines(*state, side).value(0), QStringLiteral("public blob"));
        EXPECT_EQ(events.size(), c.asked);
    }
    // The endpoint is not part of the manager or the fixture, so TearDown does not reset it.
    setAzureTestEndpoint(std::nullopt);
}
