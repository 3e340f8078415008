/*
 * Follows the key exchange from the server's algorithm lists to working packet ciphers. The
 * negotiation tests build a server offer with serverKexInit and match it against the client's own
 * tables, where the client's order decides. The last test recomputes derived keys and the exchange
 * hash by hand from their wire encoding, then passes the same secret and hash to
 * createPacketCipher and checks that two ciphers made from them understand each other.
 */
#include "remote/ssh/ssh_crypto.h"
#include "remote/ssh/ssh_exception.h"
#include "remote/ssh/ssh_kex.h"

#include "tests/remote/ssh/ssh_test_support.h"

#include <gtest/gtest.h>

using namespace quorvane;
using sshtest::hex;
using sshtest::thrownMessage;

namespace {

// The first key-exchange name is one the client does not offer and the second is one it does, so a
// match has to look past the head of the list. RSA stands before Ed25519, the reverse of the
// client's default order.
SshKexInit serverKexInit(QStringList c2s, QStringList s2c)
{
    SshKexInit k;
    k.cookie = QByteArray(16, 'c');
    k.kexAlgorithms = QStringList{QStringLiteral("sntrup761x25519-sha512@openssh.com"),
                                  QStringLiteral("curve25519-sha256")};
    k.serverHostKeyAlgorithms =
        QStringList{QStringLiteral("rsa-sha2-512"), QStringLiteral("ssh-ed25519")};
    k.encryptionClientToServer = std::move(c2s);
    k.encryptionServerToClient = std::move(s2c);
    k.macClientToServer = k.macServerToClient = QStringList{QStringLiteral("umac-64@openssh.com")};
    k.compressionClientToServer = k.compressionServerToClient = QStringList{QStringLiteral("none")};
    // Through the wire form, as the key exchange reads it.
    return SshKexInit::decode(k.encode());
}

const QString aes256 = QStringLiteral("aes256-gcm@openssh.com");
const QString aes128 = QStringLiteral("aes128-gcm@openssh.com");
const QString chacha = QStringLiteral("chacha20-poly1305@openssh.com");
// The client does not offer this one, so a list holding it alone matches nothing.
const QString ctr = QStringLiteral("aes128-ctr");

} // namespace

TEST(SshKex, negotiateCiphersFollowsTheClientsOrderPerDirection)
{
    struct Case
    {
        QStringList c2s, s2c;
        QString wantC2s, wantS2c;
        const char *error;
    };
    // The client's order is aes256, chacha, aes128. In the first row the server lists chacha
    // first, yet aes256 wins; in the third, each direction settles on a different cipher. In the
    // fourth, a usable server-to-client list does not make up for the other direction.
    const Case cases[] = {
        {{chacha, aes256}, {chacha, aes256}, aes256, aes256, nullptr},
        {{chacha, aes128}, {aes128}, chacha, aes128, nullptr},
        {{aes128}, {chacha, ctr}, aes128, chacha, nullptr},
        {{ctr, QStringLiteral("aes256-cbc")}, {aes256}, {}, {}, "no common c2s cipher"},
        {{aes256}, {ctr}, {}, {}, "no common s2c cipher"},
    };
    for (const Case &c : cases) {
        const SshKexInit server = serverKexInit(c.c2s, c.s2c);
        if (c.error) {
            EXPECT_EQ(thrownMessage([&] { negotiateCiphers(server); }),
                      QString::fromLatin1(c.error));
            continue;
        }
        const SshNegotiatedCiphers got = negotiateCiphers(server);
        EXPECT_EQ(got.clientToServer, c.wantC2s);
        EXPECT_EQ(got.serverToClient, c.wantS2c);
    }
}

TEST(SshKex, kexAndHostKeyAlgorithms)
{
    SshKexInit server = serverKexInit({aes256}, {aes256});
    EXPECT_NO_THROW(checkKexAlgorithms(server));
    // The host's known key type goes first, and the server's order does not matter.
    EXPECT_EQ(sshHostKeyAlgorithms(),
              QStringList({QStringLiteral("ssh-ed25519"), QStringLiteral("rsa-sha2-512"),
                           QStringLiteral("rsa-sha2-256")}));
    // A known ssh-rsa key moves both rsa-sha2 names up, because both are signature algorithms for
    // that one key type.
    const QStringList rsaFirst = sshHostKeyAlgorithms({QStringLiteral("ssh-rsa")});
    EXPECT_EQ(rsaFirst, QStringList({QStringLiteral("rsa-sha2-512"), QStringLiteral("rsa-sha2-256"),
                                     QStringLiteral("ssh-ed25519")}));
    // With both key types known there is nothing to prefer, so the default order stands even
    // though ssh-rsa is named first.
    EXPECT_EQ(sshHostKeyAlgorithms({QStringLiteral("ssh-rsa"), QStringLiteral("ssh-ed25519")}),
              sshHostKeyAlgorithms());
    EXPECT_EQ(negotiateHostKeyAlgorithm(sshHostKeyAlgorithms(), server),
              QStringLiteral("ssh-ed25519"));
    EXPECT_EQ(negotiateHostKeyAlgorithm(rsaFirst, server), QStringLiteral("rsa-sha2-512"));

    server.kexAlgorithms = QStringList{QStringLiteral("ecdh-sha2-nistp256")};
    EXPECT_EQ(thrownMessage([&] { checkKexAlgorithms(server); }),
              QStringLiteral("no common key-exchange algorithm"));
    // Rebuilt so that the key-exchange list matches again and only the host-key list can fail. The
    // server's plain ssh-rsa does not count as a match for the rsa-sha2 names.
    server = serverKexInit({aes256}, {aes256});
    server.serverHostKeyAlgorithms =
        QStringList{QStringLiteral("ssh-rsa"), QStringLiteral("ecdsa-sha2-nistp256")};
    EXPECT_EQ(thrownMessage([&] { checkKexAlgorithms(server); }),
              QStringLiteral("no common host-key algorithm (need ed25519 or rsa-sha2)"));
}

TEST(SshKex, clientKexInitOffersTheTables)
{
    const SshKexInit k = SshKexInit::decode(buildKexInit(sshHostKeyAlgorithms()).encode());
    EXPECT_EQ(k.cookie.size(), 16);
    EXPECT_EQ(k.kexAlgorithms, QStringList({QStringLiteral("curve25519-sha256"),
                                            QStringLiteral("curve25519-sha256@libssh.org")}));
    // This order is the client's preference, so changing it also changes the results expected from
    // negotiateCiphers.
    EXPECT_EQ(k.encryptionClientToServer, QStringList({aes256, chacha, aes128}));
    EXPECT_EQ(k.encryptionServerToClient, k.encryptionClientToServer);
    EXPECT_EQ(k.compressionClientToServer, QStringList{QStringLiteral("none")});
    EXPECT_TRUE(k.languagesServerToClient.isEmpty());
    EXPECT_FALSE(k.firstKexPacketFollows);
}

TEST(SshKex, keyDerivationAndExchangeHash)
{
    // K with its top bit set: the mpint carries a leading zero byte.
    const QByteArray k = QByteArray(1, char(0x80)) + QByteArray(31, '\x01');
    const QByteArray h = sshcrypto::sha256("H");
    // The prefix is the length 0x21, or 33, and the zero byte that keeps the 32-byte value
    // positive.
    const QByteArray mpintK = hex("0000002100") + k;
    // Here h serves as both exchange hash and session id. The first block hashes K, H, the letter
    // and the session id; the second replaces the last two with the first block. A 64-byte key is
    // thus two whole SHA-256 outputs, and a 12-byte one is a prefix of the first.
    const QByteArray first = sshcrypto::sha256(mpintK + h + "C" + h);
    const QByteArray second = sshcrypto::sha256(mpintK + h + first);
    EXPECT_EQ(deriveSshKey(k, h, 'C', h, 12), first.left(12));
    EXPECT_EQ(deriveSshKey(k, h, 'C', h, 64), first + second);
    EXPECT_NE(deriveSshKey(k, h, 'D', h, 32), first);

    SshExchangeHashInput in{QStringLiteral("SSH-2.0-Quorvane"),
                            QStringLiteral("SSH-2.0-srv"),
                            "ic",
                            "is",
                            "ks",
                            "qc",
                            "qs",
                            hex("00") + QByteArray(31, '\x7f')};
    // Each field carries a four-byte length. The secret goes in as 32 bytes with a leading zero,
    // but 0x7f has its top bit clear, so the mpint drops that zero and its length is 0x1f, or 31.
    const QByteArray expected = sshcrypto::sha256(
        hex("00000010") + "SSH-2.0-Quorvane" + hex("0000000b") + "SSH-2.0-srv" + hex("00000002") +
        "ic" + hex("00000002") + "is" + hex("00000002") + "ks" + hex("00000002") + "qc" +
        hex("00000002") + "qs" + hex("0000001f") + QByteArray(31, '\x7f'));
    EXPECT_EQ(exchangeHash(in), expected);

    // Each name gets its own cipher kind and key length.
    auto gcm = createPacketCipher(aes128, k, h, h, 'A', 'C');
    // The padding-length byte plus 12 leaves 3 to reach 16, which is below the minimum of 4, so
    // another block is added: 3 + 16 = 19.
    EXPECT_EQ(gcm->paddingLength(12), 19);
    auto cc = createPacketCipher(chacha, k, h, h, 'A', 'C');
    EXPECT_EQ(cc->paddingLength(4), 11);
    auto twin = createPacketCipher(chacha, k, h, h, 'B', 'C'); // the IV letter is unused
    const QByteArray wire = cc->sealPacket("payload", 3);
    EXPECT_EQ(twin->openPacket(wire.left(4), wire.mid(4), 3), QByteArray("payload"));
}
