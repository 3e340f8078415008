#include "remote/ssh/ssh_connection.h"
#include "remote/ssh/ssh_exception.h"
#include "remote/ssh/ssh_kex.h"
#include "remote/ssh/ssh_wire.h"

#include "tests/remote/hostile_peer.h"
#include "tests/remote/ssh/ssh_test_support.h"
#include "tests/remote/ssh/sshd_peer.h"

#include <gtest/gtest.h>

using namespace quorvane;
using sshtest::sshdPeer;

namespace {

// Accepts every host key and remembers the last one.
class AcceptingCheck : public SshHostKeyCheck
{
public:
    void verify(const QString &host, int port, const SshHostKey &key) override
    {
        seenHost = host;
        seenPort = port;
        seen = key;
        ++calls;
    }
    QString seenHost;
    int seenPort = 0;
    SshHostKey seen;
    int calls = 0;
};

class RefusingCheck : public SshHostKeyCheck
{
public:
    void verify(const QString &, int, const SshHostKey &) override
    {
        throw SshException(SshErrorKind::hostKey, QStringLiteral("refused by the test"));
    }
};

int peerPort(const char *variant)
{
    return sshdPeer(variant).toInt();
}

#define REQUIRE_SSHD()                                                                             \
    if (sshdPeer("PORT").isEmpty())                                                                \
    GTEST_SKIP() << "no local sshd peer (run under scripts/test, which starts scripts/peers)"

// SERVICE_REQUEST "ssh-userauth" answered by SERVICE_ACCEPT, then thousands of protected
// packets both ways: IGNORE packets the server drops and unknown messages it answers with
// UNIMPLEMENTED naming our sequence number.
void exerciseProtectedTransport(SshTransport &t)
{
    t.sendPacket(SshServiceRequest{QStringLiteral("ssh-userauth")}.encode());
    const QByteArray accept = t.readPacket();
    ASSERT_EQ(quint8(accept.at(0)), sshmsg::serviceAccept);
    EXPECT_EQ(SshServiceAccept::decode(accept).serviceName, QStringLiteral("ssh-userauth"));

    for (int batch = 0; batch < 20; ++batch) {
        QList<quint32> expected;
        for (int i = 0; i < 100; ++i) {
            t.sendPacket(QByteArray(1, char(sshmsg::ignore)) + QByteArray((i * 37) % 700, 'i'));
            expected << t.sendSequenceNumber();
            t.sendPacket(QByteArray(1, char(150)) + QByteArray(i % 40, 'u'));
        }
        for (quint32 seq : expected) {
            const QByteArray reply = t.readPacket();
            ASSERT_EQ(quint8(reply.at(0)), sshmsg::unimplemented);
            ASSERT_EQ(SshUnimplemented::decode(reply).sequenceNumber, seq);
        }
    }
    EXPECT_GT(t.receiveSequenceNumber(), 2000u);
}

} // namespace

TEST(SshAgainstSshd, eachCipherAndHostKeyAlgorithm)
{
    REQUIRE_SSHD();
    struct Case
    {
        const char *variant;
        const char *cipher;
        const char *hostKeyAlgorithm;
        const char *fingerprint;
    };
    const Case cases[] = {
        {"PORT", "aes256-gcm@openssh.com", "ssh-ed25519", "ED25519_FINGERPRINT"},
        {"PORT_AES256_GCM", "aes256-gcm@openssh.com", "ssh-ed25519", "ED25519_FINGERPRINT"},
        {"PORT_AES128_GCM", "aes128-gcm@openssh.com", "ssh-ed25519", "ED25519_FINGERPRINT"},
        {"PORT_CHACHA20_POLY1305", "chacha20-poly1305@openssh.com", "ssh-ed25519",
         "ED25519_FINGERPRINT"},
        {"PORT_ED25519", "aes256-gcm@openssh.com", "ssh-ed25519", "ED25519_FINGERPRINT"},
        {"PORT_RSA_SHA2_256", "aes256-gcm@openssh.com", "rsa-sha2-256", "RSA_FINGERPRINT"},
        {"PORT_RSA_SHA2_512", "aes256-gcm@openssh.com", "rsa-sha2-512", "RSA_FINGERPRINT"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.variant);
        AcceptingCheck check;
        auto connection = connectSsh(QStringLiteral("127.0.0.1"), peerPort(c.variant), check);
        const SshKexResult &kex = connection->kex();
        EXPECT_TRUE(
            connection->transport().serverVersion().startsWith(QLatin1String("SSH-2.0-OpenSSH")));
        EXPECT_EQ(kex.cipherNames.clientToServer, QString::fromLatin1(c.cipher));
        EXPECT_EQ(kex.cipherNames.serverToClient, QString::fromLatin1(c.cipher));
        EXPECT_EQ(kex.hostKeyAlgorithm, QString::fromLatin1(c.hostKeyAlgorithm));
        EXPECT_EQ(kex.sessionId.size(), 32);
        // The peer speaks the strict exchange: both counters restarted at NEWKEYS,
        // which the server's UNIMPLEMENTED replies below confirm packet by packet.
        EXPECT_TRUE(kex.strictKex);
        EXPECT_EQ(check.calls, 1);
        EXPECT_EQ(check.seenHost, QStringLiteral("127.0.0.1"));
        EXPECT_EQ(check.seenPort, peerPort(c.variant));
        EXPECT_EQ(hostKeyFingerprint(check.seen.blob), sshdPeer(c.fingerprint));
        exerciseProtectedTransport(connection->transport());
        connection->close();
        EXPECT_TRUE(connection->transport().isClosed());
    }
}

TEST(SshAgainstSshd, serversWithoutCommonAlgorithmsAreRefused)
{
    REQUIRE_SSHD();
    struct Case
    {
        const char *variant;
        const char *error;
    };
    const Case cases[] = {
        {"PORT_CTR_ONLY", "no common c2s cipher"},
        {"PORT_NO_CURVE25519", "no common key-exchange algorithm"},
    };
    for (const Case &c : cases) {
        AcceptingCheck check;
        try {
            connectSsh(QStringLiteral("127.0.0.1"), peerPort(c.variant), check);
            ADD_FAILURE() << c.variant;
        } catch (const SshException &e) {
            EXPECT_EQ(e.kind(), SshErrorKind::protocol);
            EXPECT_EQ(e.message(), QString::fromLatin1(c.error)) << c.variant;
        }
        EXPECT_EQ(check.calls, 0);
    }
}

TEST(SshAgainstSshd, aRefusedHostKeyEndsTheConnectionWithTheChecksError)
{
    REQUIRE_SSHD();
    RefusingCheck check;
    try {
        connectSsh(QStringLiteral("127.0.0.1"), peerPort("PORT"), check);
        ADD_FAILURE();
    } catch (const SshException &e) {
        EXPECT_EQ(e.kind(), SshErrorKind::hostKey);
        EXPECT_EQ(e.message(), QStringLiteral("refused by the test"));
    }
}

TEST(SshAgainstSshd, linesBeforeTheIdentificationAreSkipped)
{
    REQUIRE_SSHD();
    sshtest::PreambleServer server("Welcome to the test server\r\nsecond line\n\r\n",
                                   peerPort("PORT"));
    AcceptingCheck check;
    auto connection = connectSsh(QStringLiteral("127.0.0.1"), server.port(), check);
    EXPECT_TRUE(connection->transport().serverVersion().startsWith(QLatin1String("SSH-2.0-")));
    EXPECT_EQ(check.calls, 1);
}

// Servers that never finish the handshake, or feed it a byte at a time, are cut off.
TEST(SshConnect, endlessAndTricklingServers)
{
    struct Case
    {
        const char *mode;
        int idleTimeoutMs;
        int handshakeTimeoutMs;
        SshErrorKind kind;
        QString message;
    };
    const Case cases[] = {
        {"ssh-lines", 30000, 30000, SshErrorKind::protocol,
         QStringLiteral("the server sent more than 1024 lines and no SSH identification")},
        {"ssh-trickle", 30000, 1500, SshErrorKind::timeout,
         QStringLiteral("the server did not complete the handshake within 1.5 s")},
        {"ssh-trickle", 3000, 60000, SshErrorKind::timeout,
         QStringLiteral("the server sends too slowly: one read took over 3 s")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        testpeer::HostilePeer server(QLatin1String(c.mode));
        ASSERT_NE(server.port(), 0) << "python3 is needed for the test peers";
        AcceptingCheck check;
        SshConnectOptions options;
        options.idleTimeoutMs = c.idleTimeoutMs;
        options.handshakeTimeoutMs = c.handshakeTimeoutMs;
        try {
            connectSsh(QStringLiteral("127.0.0.1"), server.port(), check, options);
            ADD_FAILURE();
        } catch (const SshException &e) {
            EXPECT_EQ(e.kind(), c.kind);
            EXPECT_EQ(e.message(), c.message);
        }
    }
}

TEST(SshConnect, versionLinesAndSocketFailures)
{
    struct Case
    {
        QByteArray preamble;
        int target; // 0: keep the socket open, -1: close it after the preamble
        SshErrorKind kind;
        QString message;
    };
    const Case cases[] = {
        {"SSH-1.5-OldServer\r\n", 0, SshErrorKind::protocol,
         QStringLiteral("unsupported server version: SSH-1.5-OldServer")},
        {"hello\r\n" + QByteArray(300, 'x'), 0, SshErrorKind::protocol,
         QStringLiteral("banner line too long")},
        {"SSH-2.0-cut", -1, SshErrorKind::connection,
         QStringLiteral("connection closed by remote host")},
        {"SSH-2.0-silent\r\n", 0, SshErrorKind::timeout,
         QStringLiteral("the server sent nothing for 1 s")},
    };
    for (const Case &c : cases) {
        sshtest::PreambleServer server(c.preamble, c.target);
        AcceptingCheck check;
        SshConnectOptions options;
        options.idleTimeoutMs = 1000;
        try {
            connectSsh(QStringLiteral("127.0.0.1"), server.port(), check, options);
            ADD_FAILURE() << c.preamble.left(20).constData();
        } catch (const SshException &e) {
            EXPECT_EQ(e.kind(), c.kind) << c.preamble.left(20).constData();
            EXPECT_EQ(e.message(), c.message);
        }
    }
    // Nobody listens on a port just freed.
    int freePort = 0;
    {
        sshtest::PreambleServer probe({}, 0);
        freePort = probe.port();
    }
    AcceptingCheck check;
    try {
        connectSsh(QStringLiteral("127.0.0.1"), freePort, check);
        ADD_FAILURE();
    } catch (const SshException &e) {
        EXPECT_EQ(e.kind(), SshErrorKind::connection);
        EXPECT_FALSE(e.message().isEmpty());
    }
}
