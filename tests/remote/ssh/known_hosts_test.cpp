#include "remote/ssh/known_hosts.h"
#include "remote/ssh/ssh_crypto.h"
#include "remote/ssh/ssh_exception.h"
#include "remote/ssh/ssh_wire.h"

#include "tests/remote/ssh/ssh_test_support.h"
#include "tests/remote/ssh/sshd_peer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quorvane;
using sshtest::sshdPeer;

namespace {

// A temporary HOME whose .ssh/known_hosts holds the given text; the old HOME comes back
// at the end.
class TemporaryHome
{
public:
    explicit TemporaryHome(const QString &knownHosts)
        : m_dir(QDir::tempPath() + QStringLiteral("/quorvane_home_XXXXXX"))
        , m_oldHome(qgetenv("HOME"))
        , m_hadHome(qEnvironmentVariableIsSet("HOME"))
    {
        QDir(m_dir.path()).mkpath(QStringLiteral(".ssh"));
        QFile file(m_dir.path() + QStringLiteral("/.ssh/known_hosts"));
        if (file.open(QIODevice::WriteOnly))
            file.write(knownHosts.toUtf8());
        qputenv("HOME", m_dir.path().toLocal8Bit());
    }
    ~TemporaryHome()
    {
        if (m_hadHome)
            qputenv("HOME", m_oldHome);
        else
            qunsetenv("HOME");
    }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome;
    bool m_hadHome;
};

QString readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QByteArray ed25519Blob(char fill)
{
    SshWireWriter w;
    w.writeString(QStringLiteral("ssh-ed25519"));
    w.writeBytes(QByteArray(32, fill));
    return w.toBytes();
}

QString base64(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

#define REQUIRE_SSHD()                                                                             \
    if (sshdPeer("PORT").isEmpty())                                                                \
    GTEST_SKIP() << "no local sshd peer (run under scripts/test, which starts scripts/peers)"

} // namespace

TEST(KnownHostsPatterns, matchLikeOpenSsh)
{
    struct Case
    {
        const char *patterns;
        const char *name;
        bool match;
    };
    const Case cases[] = {
        {"example.com", "example.com", true},
        {"EXAMPLE.com", "example.com", true},
        {"other.org,example.com", "example.com", true},
        {"*.example.com", "www.example.com", true},
        {"*.example.com", "example.com", false},
        {"w?w.example.com", "www.example.com", true},
        {"*", "[example.com]:2222", true},
        {"*.example.com,!bad.example.com", "bad.example.com", false},
        {"*.example.com,!bad.example.com", "good.example.com", true},
        {"!bad.example.com", "good.example.com", false}, // a negation alone names nobody
        {"[example.com]:2222", "[example.com]:2222", true},
        {"[example.com]:2222", "example.com", false},
        {"example.com", "[example.com]:2222", false},
        {"[example.com]:*", "[example.com]:2222", true},
        // Written by ssh-keygen -H for example.com and [example.com]:2222.
        {"|1|dqWCG02cde2BeD+fmYlYtEBBn8c=|Pbm3knTqDKWdeXpo/EjJcREgtqM=", "example.com", true},
        {"|1|dqWCG02cde2BeD+fmYlYtEBBn8c=|Pbm3knTqDKWdeXpo/EjJcREgtqM=", "example.org", false},
        {"|1|a/AYlpVT7LKP4jxzPDeGjz7rPQ0=|cWNLaAEC6PK14Zp5u/jWNfqkyLA=", "[example.com]:2222",
         true},
        {"|1|a/AYlpVT7LKP4jxzPDeGjz7rPQ0=|cWNLaAEC6PK14Zp5u/jWNfqkyLA=", "example.com", false},
        {"|1|bad|hash", "example.com", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(
            knownHostsPatternsMatch(QString::fromLatin1(c.patterns), QString::fromLatin1(c.name)),
            c.match)
            << c.patterns << " ~ " << c.name;
    EXPECT_EQ(knownHostsName(QStringLiteral("Example.COM"), 22), QStringLiteral("example.com"));
    EXPECT_EQ(knownHostsName(QStringLiteral("example.com"), 2222),
              QStringLiteral("[example.com]:2222"));
}

TEST(KnownHostsFile, linesMarkersAndTheHomeFolder)
{
    const QString key = base64(ed25519Blob('k'));
    const QString text = QStringLiteral("# comment\n\n   \nbroken-line\n"
                                        "host.one,host.two ssh-ed25519 %1 user@box\r\n"
                                        "@revoked host.one ssh-ed25519 %1\r"
                                        "@cert-authority *.example.com ssh-ed25519 %1\n"
                                        "@unknown host.one ssh-ed25519 %1\n"
                                        "host.three ssh-ed25519 !!notbase64!!\n"
                                        "[host.four]:2200 ecdsa-sha2-nistp256 %1\n")
                             .arg(key);
    TemporaryHome home(text);
    const KnownHostsFile file = KnownHostsFile::load(KnownHostsFile::defaultPath());
    ASSERT_EQ(file.lines().size(), 4);
    EXPECT_EQ(file.linesFor(QStringLiteral("host.two"), 22).size(), 1);
    EXPECT_EQ(file.linesFor(QStringLiteral("host.one"), 22).size(), 2); // plain and revoked
    EXPECT_EQ(file.linesFor(QStringLiteral("host.one"), 2222).size(), 0);
    EXPECT_EQ(file.linesFor(QStringLiteral("www.example.com"), 22).size(), 0); // CA only
    EXPECT_EQ(file.linesFor(QStringLiteral("host.three"), 22).size(), 0);
    EXPECT_EQ(file.linesFor(QStringLiteral("host.four"), 2200).first().keyType,
              QStringLiteral("ecdsa-sha2-nistp256"));
    EXPECT_EQ(KnownHostsFile::defaultPath(),
              QDir::toNativeSeparators(home.path() + QStringLiteral("/.ssh/known_hosts")));

    // Without HOME the file is found under USERPROFILE.
    qunsetenv("HOME");
    qputenv("USERPROFILE", home.path().toLocal8Bit());
    EXPECT_EQ(KnownHostsFile::defaultPath(),
              QDir::toNativeSeparators(home.path() + QStringLiteral("/.ssh/known_hosts")));
    qunsetenv("USERPROFILE");
    EXPECT_TRUE(KnownHostsFile::defaultPath().isEmpty());
    EXPECT_TRUE(KnownHostsFile::load(QStringLiteral("/nonexistent/known_hosts")).lines().isEmpty());
}

TEST(KnownHostsAgainstSshd, fileEntriesDecide)
{
    REQUIRE_SSHD();
    const QString port = sshdPeer("PORT");
    const QString host = QStringLiteral("[127.0.0.1]:") + port;
    const QString ed = sshdPeer("ED25519_BLOB"), rsa = sshdPeer("RSA_BLOB");
    const QString edFp = sshdPeer("ED25519_FINGERPRINT");
    const QString other = base64(ed25519Blob('o'));
    const QString ecdsa = base64(QByteArray("\0\0\0\x13"
                                            "ecdsa-sha2-nistp256 and more",
                                            32));
    const QString changed = QStringLiteral("host key for 127.0.0.1:%1 has changed (expected %2, "
                                           "got %3); refusing to connect");
    const QString unknown = QStringLiteral("host key for 127.0.0.1:%1 is not known (%2); add it "
                                           "to known_hosts to connect")
                                .arg(port, edFp);
    struct Case
    {
        const char *name;
        QString knownHosts;
        QString error;     // empty: accepted
        QString algorithm; // negotiated host-key algorithm when accepted
    };
    const Case cases[] = {
        {"keyscan plain", readText(sshdPeer("KNOWN_HOSTS")), {}, QStringLiteral("ssh-ed25519")},
        {"keyscan hashed",
         readText(sshdPeer("KNOWN_HOSTS_HASHED")),
         {},
         QStringLiteral("ssh-ed25519")},
        {"port 22 only", QStringLiteral("127.0.0.1 ssh-ed25519 ") + ed, unknown, {}},
        {"wildcard",
         QStringLiteral("[127.0.0.?]:%1 ssh-ed25519 %2").arg(port, ed),
         {},
         QStringLiteral("ssh-ed25519")},
        {"star", QStringLiteral("* ssh-ed25519 ") + ed, {}, QStringLiteral("ssh-ed25519")},
        {"negated",
         QStringLiteral("[127.0.0.*]:%1,!%2 ssh-ed25519 %3").arg(port, host, ed),
         unknown,
         {}},
        {"two keys",
         QStringLiteral("%1 ssh-ed25519 %2\n%1 ssh-ed25519 %3\n").arg(host, other, ed),
         {},
         QStringLiteral("ssh-ed25519")},
        {"revoked",
         QStringLiteral("%1 ssh-ed25519 %2\n@revoked %1 ssh-ed25519 %2\n").arg(host, ed),
         QStringLiteral("host key for 127.0.0.1:%1 is revoked (%2); refusing to connect")
             .arg(port, edFp),
         {}},
        {"changed",
         QStringLiteral("%1 ssh-ed25519 %2").arg(host, other),
         changed.arg(port, hostKeyFingerprint(ed25519Blob('o')), edFp),
         {}},
        // Not a change: a key of a type this client cannot check makes the host unknown.
        {"only an unverifiable type",
         QStringLiteral("%1 ecdsa-sha2-nistp256 %2").arg(host, ecdsa),
         QStringLiteral("known_hosts lists 127.0.0.1:%1 only with key types this client cannot "
                        "verify (ecdsa-sha2-nistp256); the server offered ssh-ed25519 %2; add "
                        "that key to known_hosts to connect")
             .arg(port, edFp),
         {}},
        {"an unverifiable type beside a changed key",
         QStringLiteral("%1 ecdsa-sha2-nistp256 %2\n%1 ssh-ed25519 %3").arg(host, ecdsa, other),
         changed.arg(port, hostKeyFingerprint(ed25519Blob('o')), edFp),
         {}},
        {"an unverifiable type beside the RSA key",
         QStringLiteral("%1 ecdsa-sha2-nistp256 %2\n%1 ssh-rsa %3").arg(host, ecdsa, rsa),
         {},
         QStringLiteral("rsa-sha2-512")},
        {"rsa only",
         QStringLiteral("%1 ssh-rsa %2").arg(host, rsa),
         {},
         QStringLiteral("rsa-sha2-512")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryHome home(c.knownHosts);
        KnownHostsStore store;
        KnownHostsCheck check(store); // no prompt
        try {
            auto connection = connectSsh(QStringLiteral("127.0.0.1"), port.toInt(), check);
            EXPECT_TRUE(c.error.isEmpty()) << "accepted";
            EXPECT_EQ(connection->kex().hostKeyAlgorithm, c.algorithm);
        } catch (const SshException &e) {
            EXPECT_EQ(e.kind(), SshErrorKind::hostKey);
            EXPECT_EQ(e.message(), c.error);
            EXPECT_FALSE(e.message().contains(QLatin1Char('=')));
        }
    }
}

TEST(KnownHostsAgainstSshd, unknownHostsAndThePrompt)
{
    REQUIRE_SSHD();
    const int port = sshdPeer("PORT").toInt();
    const QString edFp = sshdPeer("ED25519_FINGERPRINT");
    TemporaryHome home(QString{});
    KnownHostsStore store;
    QList<HostKeyPromptRequest> asked;
    HostKeyDecision answer = HostKeyDecision::trustForSession;
    KnownHostsCheck prompting(store, [&](const HostKeyPromptRequest &request) {
        asked << request;
        return answer;
    });

    // Cancelled: nothing is remembered.
    answer = HostKeyDecision::cancel;
    EXPECT_THROW(connectSsh(QStringLiteral("127.0.0.1"), port, prompting),
                 SshHostKeyPromptCancelled);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(asked[0].port, port);
    EXPECT_EQ(asked[0].keyType, QStringLiteral("ssh-ed25519"));
    EXPECT_EQ(asked[0].fingerprint, edFp);

    // Known only by a key of another type: asked like an unknown host, with the types.
    {
        TemporaryHome ecdsaHome(QStringLiteral("[127.0.0.1]:%1 ecdsa-sha2-nistp256 %2\n")
                                    .arg(port)
                                    .arg(sshdPeer("ECDSA_BLOB")));
        KnownHostsStore ecdsaStore;
        QList<HostKeyPromptRequest> ecdsaAsked;
        KnownHostsCheck ecdsaCheck(ecdsaStore, [&](const HostKeyPromptRequest &request) {
            ecdsaAsked << request;
            return HostKeyDecision::trustForSession;
        });
        EXPECT_NO_THROW(connectSsh(QStringLiteral("127.0.0.1"), port, ecdsaCheck));
        EXPECT_NO_THROW(connectSsh(QStringLiteral("127.0.0.1"), port, ecdsaCheck));
        ASSERT_EQ(ecdsaAsked.size(), 1);
        EXPECT_EQ(ecdsaAsked[0].fingerprint, edFp);
        EXPECT_EQ(ecdsaAsked[0].otherKnownKeyTypes,
                  QStringList{QStringLiteral("ecdsa-sha2-nistp256")});
    }

    // Trusted for the run: the second connection asks nobody.
    answer = HostKeyDecision::trustForSession;
    EXPECT_NO_THROW(connectSsh(QStringLiteral("127.0.0.1"), port, prompting));
    EXPECT_NO_THROW(connectSsh(QStringLiteral("127.0.0.1"), port, prompting));
    EXPECT_EQ(asked.size(), 2);
    // Trust lives in memory only: known_hosts stays as it was.
    EXPECT_TRUE(readText(home.path() + QStringLiteral("/.ssh/known_hosts")).isEmpty());

    // Another key for the same host and port within the run is refused, prompt or not.
    const SshHostKey rsaKey =
        parseHostKeyBlob(QByteArray::fromBase64(sshdPeer("RSA_BLOB").toLatin1()));
    const HostKeyPrompt prompt = [&](const HostKeyPromptRequest &r) {
        asked << r;
        return HostKeyDecision::trustForSession;
    };
    try {
        store.verify(QStringLiteral("127.0.0.1"), port, rsaKey, &prompt);
        ADD_FAILURE();
    } catch (const SshException &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("host key for 127.0.0.1:%1 has changed (expected %2, got %3); "
                                 "refusing to connect")
                      .arg(port)
                      .arg(edFp, sshdPeer("RSA_FINGERPRINT")));
    }
    EXPECT_EQ(asked.size(), 2);

    // Without a prompt an unknown host is refused with the not-known text.
    KnownHostsStore fresh;
    KnownHostsCheck silent(fresh);
    try {
        connectSsh(QStringLiteral("127.0.0.1"), port, silent);
        ADD_FAILURE();
    } catch (const SshException &e) {
        EXPECT_EQ(e.kind(), SshErrorKind::hostKey);
        EXPECT_EQ(e.message(), QStringLiteral("host key for 127.0.0.1:%1 is not known (%2); add "
                                              "it to known_hosts to connect")
                                   .arg(port)
                                   .arg(edFp));
    }
}
