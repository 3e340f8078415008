#pragma once

#include <QByteArray>

#include <array>

namespace quorvane {

namespace blowfishconst {
extern const quint32 initialP[18];
extern const quint32 initialS0[256];
extern const quint32 initialS1[256];
extern const quint32 initialS2[256];
extern const quint32 initialS3[256];
} // namespace blowfishconst

// The Blowfish block cipher with the salted key schedule of bcrypt ("eksblowfish"), which
// the key derivation of protected OpenSSH key files needs and OpenSSL does not offer.
class Blowfish
{
public:
    Blowfish() { init(); }

    // Back to the initial state (the digits of pi).
    void init();
    void expandKeyWithSalt(const QByteArray &salt, const QByteArray &key);
    void expandKey(const QByteArray &key);
    void encryptBlock(quint32 &left, quint32 &right) const;

private:
    quint32 f(quint32 x) const;

    std::array<quint32, 18> m_p{};
    std::array<std::array<quint32, 256>, 4> m_s{};
};

// OpenSSH's bcrypt_hash: 32 bytes from the SHA-512 digests of password and salt.
QByteArray bcryptHash(const QByteArray &sha2pass, const QByteArray &sha2salt);
// OpenSSH's bcrypt_pbkdf; throws std::invalid_argument for rounds or a length below 1.
QByteArray bcryptPbkdf(const QByteArray &password, const QByteArray &salt, int keyLength,
                       int rounds);

} // namespace quorvane
