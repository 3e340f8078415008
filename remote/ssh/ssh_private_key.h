#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace quorvane {

// The numbers of an OpenSSH RSA key, as big-endian magnitudes.
struct RsaPrivateKey
{
    QByteArray n, e, d, p, q, iqmp; // iqmp = q^-1 mod p

    // RSASSA-PKCS1-v1_5 with SHA-256, made by OpenSSL (blinded, and checked before use).
    QByteArray signSha256(const QByteArray &data) const;
};

// A user key read from an OpenSSH private-key file: Ed25519 (its 32-byte seed) or RSA.
struct SshPrivateKey
{
    QString algorithm;        // "ssh-ed25519" or "rsa-sha2-256"
    QByteArray publicKeyBlob; // SSH wire form
    QByteArray ed25519Seed;
    std::optional<RsaPrivateKey> rsa;

    // The SSH signature blob: string algorithm, string signature.
    QByteArray signBlob(const QByteArray &data) const;
};

// Reads an "openssh-key-v1" file; every refusal is an SshException (auth) with a text for
// the user, a field cut short the format error "SSH packet truncated".
SshPrivateKey parseOpenSshPrivateKey(const QString &text, const std::optional<QString> &passphrase);
// The base64 between the armour lines, joined.
QString pemBody(const QString &text);
QByteArray decryptOpenSshPrivateSection(const QString &cipherName, const QString &kdfName,
                                        const QByteArray &kdfOptions, const QByteArray &section,
                                        const std::optional<QString> &passphrase);

} // namespace quorvane
