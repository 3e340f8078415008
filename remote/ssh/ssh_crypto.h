#pragma once

#include <QByteArray>
#include <QString>

// Thin wrappers over OpenSSL's EVP interfaces: the primitives the SSH client needs, each
// taking and returning plain bytes. Failures inside OpenSSL throw std::runtime_error.
namespace quorvane::sshcrypto {

QByteArray randomBytes(int count);

QByteArray sha1(const QByteArray &data);
QByteArray sha256(const QByteArray &data);
QByteArray sha512(const QByteArray &data);
// "sha1", "sha256" or "sha512"; any other name throws std::invalid_argument.
QByteArray digestByName(const QString &hashName, const QByteArray &data);
QByteArray hmacSha1(const QByteArray &key, const QByteArray &data);

// Compares all bytes before deciding, so the time taken does not tell where they differ.
bool constantTimeEquals(const QByteArray &a, const QByteArray &b);

// ChaCha20 in its original layout: 64-bit block counter, 64-bit nonce (8 bytes).
QByteArray chacha20(const QByteArray &key, quint64 counter, const QByteArray &nonce,
                    const QByteArray &input);
QByteArray poly1305(const QByteArray &key, const QByteArray &message);

// The public key of a 32-byte private scalar, and the shared secret with a peer's key
// (throws when the result is the all-zero value of a low-order point).
QByteArray x25519PublicKey(const QByteArray &privateKey);
QByteArray x25519(const QByteArray &privateKey, const QByteArray &peerPublicKey);

bool ed25519Verify(const QByteArray &publicKey, const QByteArray &message,
                   const QByteArray &signature);

// s^e mod n as exactly modulus-length bytes, or an empty array when s is not below n or
// the numbers are unusable.
QByteArray rsaPublicOperation(const QByteArray &modulus, const QByteArray &exponent,
                              const QByteArray &signature);
int bigIntByteLength(const QByteArray &magnitude);

} // namespace quorvane::sshcrypto
