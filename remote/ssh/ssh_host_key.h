#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvane {

struct RsaPublicKey
{
    QByteArray n; // modulus, unsigned big-endian
    QByteArray e; // public exponent

    int byteLength() const;
    // RSASSA-PKCS1-v1_5 verification; a signature of the wrong length, one not below n
    // or one over other data gives false.
    bool verifyPkcs1(const QString &hashName, const QByteArray &data,
                     const QByteArray &signature) const;
};

// The server's host key as received in the key exchange.
struct SshHostKey
{
    QByteArray blob;                 // the key bytes K_S, input of the fingerprint
    QByteArray ed25519;              // 32 bytes when an Ed25519 key
    std::optional<RsaPublicKey> rsa; // set when an RSA key

    // "ssh-ed25519" or "ssh-rsa".
    QString keyType() const;
    // The signature must carry the negotiated host-key algorithm's name: "ssh-ed25519",
    // "rsa-sha2-256" or "rsa-sha2-512". SHA-1 "ssh-rsa" signatures are refused.
    bool verifySignature(const QByteArray &signatureBlob, const QByteArray &data,
                         const QString &algorithm) const;
};

SshHostKey parseHostKeyBlob(const QByteArray &blob);

// "SHA256:" and the unpadded base64 of the SHA-256 of the blob, as OpenSSH shows it.
QString hostKeyFingerprint(const QByteArray &blob);

// The key type a host-key algorithm signs with ("rsa-sha2-512" -> "ssh-rsa").
QString hostKeyTypeOfAlgorithm(const QString &algorithm);

QByteArray emsaPkcs1v15Encode(const QByteArray &hash, const QString &hashName, int encodedLength);
QByteArray i2osp(const QByteArray &magnitude, int length);

} // namespace quorvane
