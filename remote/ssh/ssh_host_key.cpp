/*
 * Parses host-key blobs, names and fingerprints them, and verifies signatures made with them.
 * parseHostKeyBlob fills either the RSA or the Ed25519 part of a key, and the presence of the RSA
 * part later decides which check verifySignature runs. RSA signatures are verified by building the
 * expected padded block and comparing it whole with the recovered one. Parsing reports bad input
 * by throwing, whereas verification answers false.
 */
#include "remote/ssh/ssh_host_key.h"

#include "remote/ssh/ssh_crypto.h"
#include "remote/ssh/ssh_exception.h"
#include "remote/ssh/ssh_wire.h"

#include <stdexcept>

namespace quorvane {

namespace {

// DigestInfo prefixes of RFC 8017 section 9.2, note 1.
QByteArray digestInfoPrefix(const QString &hashName)
{
    if (hashName == QLatin1String("sha1"))
        return QByteArray::fromHex("3021300906052b0e03021a05000414");
    if (hashName == QLatin1String("sha256"))
        return QByteArray::fromHex("3031300d060960864801650304020105000420");
    if (hashName == QLatin1String("sha512"))
        return QByteArray::fromHex("3051300d060960864801650304020305000440");
    throw std::invalid_argument(("unsupported hash " + hashName).toStdString());
}

// Ties a signature algorithm's name on the wire to the hash name that digestByName and
// digestInfoPrefix understand.
struct RsaSignatureAlgorithm
{
    const char *name;
    const char *hash;
};

// "ssh-rsa" (SHA-1) is deliberately absent: this client never offers it.
constexpr RsaSignatureAlgorithm rsaSignatureAlgorithms[] = {
    {"rsa-sha2-512", "sha512"},
    {"rsa-sha2-256", "sha256"},
};

} // namespace

int RsaPublicKey::byteLength() const
{
    return sshcrypto::bigIntByteLength(n);
}

bool RsaPublicKey::verifyPkcs1(const QString &hashName, const QByteArray &data,
                               const QByteArray &signature) const
{
    const int k = byteLength();
    // The signature must be exactly as long as the modulus; one with its leading zeros stripped is
    // refused.
    if (k == 0 || signature.size() != k)
        return false;
    try {
        const QByteArray em = sshcrypto::rsaPublicOperation(n, e, signature);
        if (em.isEmpty())
            return false;
        // Comparing whole blocks leaves no padding or DigestInfo to parse in data from the peer. A
        // modulus too short for the hash makes the encoder throw, which ends as false below.
        const QByteArray expected =
            emsaPkcs1v15Encode(sshcrypto::digestByName(hashName, data), hashName, k);
        return sshcrypto::constantTimeEquals(em, expected);
    } catch (const std::exception &) {
        return false;
    }
}

QString SshHostKey::keyType() const
{
    return rsa ? QStringLiteral("ssh-rsa") : QStringLiteral("ssh-ed25519");
}

bool SshHostKey::verifySignature(const QByteArray &signatureBlob, const QByteArray &data,
                                 const QString &algorithm) const
{
    QString name;
    QByteArray signature;
    try {
        SshWireReader r(signatureBlob);
        name = r.readString();
        signature = r.readBytes();
    } catch (const SshFormatError &) {
        return false;
    }
    // The name inside the blob must be the algorithm the caller expects, so the signer cannot
    // switch to another one.
    if (name != algorithm)
        return false;
    if (rsa) {
        for (const auto &entry : rsaSignatureAlgorithms) {
            if (name == QLatin1String(entry.name))
                return rsa->verifyPkcs1(QString::fromLatin1(entry.hash), data, signature);
        }
        // Reached for an RSA key with a name outside the table, "ssh-rsa" included.
        return false;
    }
    if (name != QLatin1String("ssh-ed25519") || signature.size() != 64)
        return false;
    return sshcrypto::ed25519Verify(ed25519, data, signature);
}

SshHostKey parseHostKeyBlob(const QByteArray &blob)
{
    SshWireReader r(blob);
    const QString type = r.readString();
    SshHostKey key;
    // The full blob is kept beside the parsed fields.
    key.blob = blob;
    if (type == QLatin1String("ssh-ed25519")) {
        key.ed25519 = r.readBytes();
        if (key.ed25519.size() != 32)
            throw SshFormatError(
                QStringLiteral("bad ed25519 host key length: %1").arg(key.ed25519.size()));
        return key;
    }
    if (type == QLatin1String("ssh-rsa")) {
        RsaPublicKey rsa;
        // The wire order is exponent first, then modulus; swapping the two reads would still parse
        // but give a wrong key.
        rsa.e = r.readMpint();
        rsa.n = r.readMpint();
        key.rsa = rsa;
        return key;
    }
    throw SshFormatError(QStringLiteral("unsupported host-key type: ") + type);
}

QString hostKeyFingerprint(const QByteArray &blob)
{
    // 32 hash bytes make 44 base64 characters, the last of them "=", so 43 remain.
    QByteArray text = sshcrypto::sha256(blob).toBase64(QByteArray::OmitTrailingEquals);
    return QStringLiteral("SHA256:") + QString::fromLatin1(text);
}

QString hostKeyTypeOfAlgorithm(const QString &algorithm)
{
    // One RSA key serves both hash variants, so "rsa-sha2-256" and "rsa-sha2-512" map to the same
    // key type. Other algorithms share their key type's name.
    if (algorithm.startsWith(QLatin1String("rsa-sha2-")))
        return QStringLiteral("ssh-rsa");
    return algorithm;
}

QByteArray emsaPkcs1v15Encode(const QByteArray &hash, const QString &hashName, int encodedLength)
{
    const QByteArray t = digestInfoPrefix(hashName) + hash;
    // The 3 stands for the bytes 00 01 in front and the 00 after the padding. For a 256-byte
    // modulus with SHA-256, the prefix and hash take 19 + 32 = 51 bytes, which leaves 202 bytes of
    // FF. Fewer than 8 is an error.
    const int padding = encodedLength - int(t.size()) - 3;
    if (padding < 8)
        throw std::invalid_argument("intended encoded message length too short");
    return QByteArray("\x00\x01", 2) + QByteArray(padding, char(0xFF)) + QByteArray(1, '\0') + t;
}

QByteArray i2osp(const QByteArray &magnitude, int length)
{
    // Keeps the low-order bytes: a 33-byte number with a leading zero fits 32 bytes unchanged. A
    // shorter one gets zeros in front, so 3 bytes at length 5 gain two.
    if (magnitude.size() >= length)
        return magnitude.right(length);
    return QByteArray(length - int(magnitude.size()), '\0') + magnitude;
}

} // namespace quorvane
