#include "remote/ssh/blowfish.h"
#include "remote/ssh/ssh_crypto.h"
#include "remote/ssh/ssh_exception.h"
#include "remote/ssh/ssh_private_key.h"
#include "remote/ssh/ssh_wire.h"

#include "tests/remote/ssh/ssh_test_support.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quorvane;
using sshtest::hex;
using sshtest::thrownMessage;

namespace {

quint32 word(const QByteArray &bytes, int at)
{
    return quint32(quint8(bytes[at])) << 24 | quint32(quint8(bytes[at + 1])) << 16 |
           quint32(quint8(bytes[at + 2])) << 8 | quint32(quint8(bytes[at + 3]));
}

// A key made by Debian's ssh-keygen in a temporary folder; empty when it is not installed.
QString makeKey(const QTemporaryDir &dir, const QString &name, const QStringList &options)
{
    const QString path = dir.filePath(name);
    QProcess keygen;
    keygen.start(QStringLiteral("ssh-keygen"),
                 QStringList{QStringLiteral("-q"), QStringLiteral("-C"), QStringLiteral("test"),
                             QStringLiteral("-f"), path} +
                     options);
    if (!keygen.waitForFinished(60000) || keygen.exitCode() != 0)
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QByteArray publicBlobOf(const QTemporaryDir &dir, const QString &name)
{
    QFile file(dir.filePath(name + QStringLiteral(".pub")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QByteArray::fromBase64(file.readAll().split(' ').value(1));
}

#define REQUIRE_KEYGEN()                                                                           \
    if (QStandardPaths::findExecutable(QStringLiteral("ssh-keygen")).isEmpty())                    \
    GTEST_SKIP() << "ssh-keygen is not installed (openssh-client, scripts/setup)"

} // namespace

// Schneier's published vectors: key, plaintext, ciphertext.
TEST(Blowfish, publishedVectors)
{
    struct Case
    {
        const char *key, *plain, *cipher;
    };
    const Case cases[] = {
        {"0000000000000000", "0000000000000000", "4ef997456198dd78"},
        {"ffffffffffffffff", "ffffffffffffffff", "51866fd5b85ecb8a"},
        {"3000000000000000", "1000000000000001", "7d856f9a613063f2"},
        {"0123456789abcdef", "1111111111111111", "61f9c3802281b096"},
        {"fedcba9876543210", "0123456789abcdef", "0aceab0fc6a0a28d"},
    };
    for (const Case &c : cases) {
        Blowfish bf;
        bf.expandKey(hex(c.key));
        const QByteArray plain = hex(c.plain);
        quint32 l = word(plain, 0), r = word(plain, 4);
        bf.encryptBlock(l, r);
        const QByteArray expected = hex(c.cipher);
        EXPECT_EQ(l, word(expected, 0)) << c.key;
        EXPECT_EQ(r, word(expected, 4)) << c.key;
    }
}

// 48 bytes take two 32-byte blocks; with one round each block is one bcrypt hash, and
// block one fills the even positions, block two the odd ones.
TEST(BcryptPbkdf, interleavesTheBlocksOfA48ByteKey)
{
    const QByteArray password("correct horse"), salt = hex("0102030405060708090a0b0c0d0e0f10");
    const QByteArray key = bcryptPbkdf(password, salt, 48, 1);
    ASSERT_EQ(key.size(), 48);
    const QByteArray sha2pass = sshcrypto::sha512(password);
    const QByteArray first = bcryptHash(sha2pass, sshcrypto::sha512(salt + hex("00000001")));
    const QByteArray second = bcryptHash(sha2pass, sshcrypto::sha512(salt + hex("00000002")));
    for (int i = 0; i < 24; ++i) {
        EXPECT_EQ(key[2 * i], first[i]) << i;
        EXPECT_EQ(key[2 * i + 1], second[i]) << i;
    }
    EXPECT_NE(bcryptPbkdf(password, salt, 48, 2), key);
    EXPECT_THROW(bcryptPbkdf(password, salt, 0, 1), std::invalid_argument);
    EXPECT_THROW(bcryptPbkdf(password, salt, 32, 0), std::invalid_argument);
}

// Every kind ssh-keygen writes: the key parses, and its signature verifies under the public
// key of the .pub file.
TEST(OpenSshPrivateKey, readsKeysMadeBySshKeygen)
{
    REQUIRE_KEYGEN();
    struct Case
    {
        const char *name;
        QStringList options;
        std::optional<QString> passphrase;
    };
    const QString secret = QStringLiteral("pässwörd 1");
    const Case cases[] = {
        {"ed25519_plain", {"-t", "ed25519", "-N", ""}, std::nullopt},
        {"ed25519_aes256", {"-t", "ed25519", "-N", secret, "-Z", "aes256-ctr"}, secret},
        {"ed25519_aes192", {"-t", "ed25519", "-N", secret, "-Z", "aes192-ctr"}, secret},
        {"ed25519_aes128", {"-t", "ed25519", "-N", secret, "-Z", "aes128-ctr"}, secret},
        {"rsa_plain", {"-t", "rsa", "-b", "2048", "-N", ""}, QStringLiteral("ignored")},
        {"rsa_aes256", {"-t", "rsa", "-b", "2048", "-N", secret, "-Z", "aes256-ctr"}, secret},
        {"rsa_aes192", {"-t", "rsa", "-b", "2048", "-N", secret, "-Z", "aes192-ctr"}, secret},
        {"rsa_aes128", {"-t", "rsa", "-b", "2048", "-N", secret, "-Z", "aes128-ctr"}, secret},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        const QString text = makeKey(dir, QString::fromLatin1(c.name), c.options);
        ASSERT_FALSE(text.isEmpty()) << c.name;
        const SshPrivateKey key = parseOpenSshPrivateKey(text, c.passphrase);
        const QByteArray publicBlob = publicBlobOf(dir, QString::fromLatin1(c.name));
        EXPECT_EQ(key.publicKeyBlob, publicBlob) << c.name;

        const QByteArray data("data to sign");
        SshWireReader signature(key.signBlob(data));
        EXPECT_EQ(signature.readString(), key.algorithm);
        const QByteArray raw = signature.readBytes();
        SshWireReader blob(publicBlob);
        if (blob.readString() == QLatin1String("ssh-ed25519")) {
            EXPECT_EQ(key.algorithm, QStringLiteral("ssh-ed25519"));
            EXPECT_TRUE(sshcrypto::ed25519Verify(blob.readBytes(), data, raw)) << c.name;
        } else {
            EXPECT_EQ(key.algorithm, QStringLiteral("rsa-sha2-256"));
            const QByteArray e = blob.readMpint(), n = blob.readMpint();
            const QByteArray em = sshcrypto::rsaPublicOperation(n, e, raw);
            ASSERT_EQ(em.size(), sshcrypto::bigIntByteLength(n)) << c.name;
            EXPECT_TRUE(em.endsWith(sshcrypto::sha256(data))) << c.name;
            EXPECT_TRUE(em.startsWith(hex("0001ffff"))) << c.name;
        }
    }
}

TEST(OpenSshPrivateKey, refusals)
{
    REQUIRE_KEYGEN();
    QTemporaryDir dir;
    const QString secret = QStringLiteral("right one");
    const QString protectedKey = makeKey(dir, QStringLiteral("protected"),
                                         {"-t", "ed25519", "-N", secret, "-Z", "aes256-ctr"});
    const QString ecdsa = makeKey(dir, QStringLiteral("ecdsa"), {"-t", "ecdsa", "-N", ""});
    const QString pem =
        makeKey(dir, QStringLiteral("pem"), {"-t", "rsa", "-b", "2048", "-N", "", "-m", "PEM"});
    const QString plain = makeKey(dir, QStringLiteral("plain"), {"-t", "ed25519", "-N", ""});
    ASSERT_FALSE(protectedKey.isEmpty() || ecdsa.isEmpty() || pem.isEmpty() || plain.isEmpty());

    const QString begin = QStringLiteral("-----BEGIN OPENSSH PRIVATE KEY-----\n");
    const QString end = QStringLiteral("\n-----END OPENSSH PRIVATE KEY-----\n");
    const QString wrongMagic =
        begin + QString::fromLatin1(QByteArray("openssh-key-v2\0xxxxxxxx", 23).toBase64()) + end;
    struct Case
    {
        const char *what;
        QString text;
        std::optional<QString> passphrase;
        QString message;
    };
    const QString wrongPassphrase =
        QStringLiteral("Could not decrypt the private key - wrong passphrase, or corrupt key.");
    const Case cases[] = {
        {"wrong passphrase", protectedKey, QStringLiteral("wrong one"), wrongPassphrase},
        {"no passphrase", protectedKey, std::nullopt,
         QStringLiteral("This private key is encrypted; a passphrase is required.")},
        {"empty passphrase", protectedKey, QString(),
         QStringLiteral("This private key is encrypted; a passphrase is required.")},
        {"ecdsa", ecdsa, std::nullopt,
         QStringLiteral("Unsupported key type \"ecdsa-sha2-nistp256\". Only ed25519 and RSA keys "
                        "are supported (or use password authentication).")},
        {"pkcs1", pem, std::nullopt,
         QStringLiteral("Classic PEM keys are not supported. Convert to the OpenSSH ed25519 "
                        "format with: ssh-keygen -p -m RFC4716 (or generate -t ed25519).")},
        {"pkcs1 beside an openssh key", plain + pem, std::nullopt,
         QStringLiteral("Classic PEM keys are not supported. Convert to the OpenSSH ed25519 "
                        "format with: ssh-keygen -p -m RFC4716 (or generate -t ed25519).")},
        {"no armour", QStringLiteral("ssh-ed25519 AAAA"), std::nullopt,
         QStringLiteral("Unrecognised private-key format.")},
        {"bad base64", begin + QStringLiteral("b3Blbn*NzaC1rZXktdjEA") + end, std::nullopt,
         QStringLiteral("Private key is not valid base64.")},
        {"wrong magic", wrongMagic, std::nullopt, QStringLiteral("Not an OpenSSH private key.")},
        {"truncated",
         begin + QString::fromLatin1(QByteArray("openssh-key-v1\0\0\0", 17).toBase64()) + end,
         std::nullopt, QStringLiteral("SSH packet truncated")},
    };
    for (const Case &c : cases) {
        QString message;
        try {
            parseOpenSshPrivateKey(c.text, c.passphrase);
        } catch (const SshException &e) {
            EXPECT_EQ(e.kind(), SshErrorKind::auth) << c.what;
            message = e.message();
        } catch (const SshFormatError &e) {
            message = e.message();
        }
        EXPECT_EQ(message, c.message) << c.what;
    }
}
