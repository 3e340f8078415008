#include "remote/ssh/ssh_packet_cipher.h"

#include "remote/ssh/ssh_crypto.h"
#include "remote/ssh/ssh_exception.h"
#include "remote/ssh/ssh_wire.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace quorvane {

namespace {

int padTo(int alignedLength, int block)
{
    int padding = block - (alignedLength % block);
    if (padding < 4)
        padding += block;
    return padding;
}

quint32 bigEndian32(const QByteArray &bytes)
{
    return SshWireReader(bytes).readUint32();
}

QByteArray lengthField(quint32 length)
{
    SshWireWriter w;
    w.writeUint32(length);
    return w.toBytes();
}

// padding length byte, payload, random padding
QByteArray paddedPlaintext(const QByteArray &payload, int padding)
{
    QByteArray plain;
    plain.reserve(1 + payload.size() + padding);
    plain.append(char(padding));
    plain.append(payload);
    plain.append(sshcrypto::randomBytes(padding));
    return plain;
}

QByteArray unpad(const QByteArray &plain, const char *badPadding)
{
    const qsizetype m = plain.size() - quint8(plain[0]);
    if (m < 1)
        throw SshFormatError(QString::fromLatin1(badPadding));
    return plain.mid(1, m - 1);
}

QByteArray sequenceNonce(quint32 sequenceNumber)
{
    SshWireWriter w;
    w.writeUint64(sequenceNumber);
    return w.toBytes();
}

const uchar *u(const QByteArray &bytes)
{
    return reinterpret_cast<const uchar *>(bytes.constData());
}

uchar *u(QByteArray &bytes)
{
    return reinterpret_cast<uchar *>(bytes.data());
}

} // namespace

QByteArray NoneCipher::sealPacket(const QByteArray &payload, quint32)
{
    const int padding = paddingLength(int(payload.size()));
    return lengthField(quint32(1 + payload.size() + padding)) + paddedPlaintext(payload, padding);
}

quint32 NoneCipher::packetLength(const QByteArray &lengthBytes, quint32)
{
    return bigEndian32(lengthBytes);
}

QByteArray NoneCipher::openPacket(const QByteArray &, const QByteArray &rest, quint32)
{
    if (rest.isEmpty())
        throw SshFormatError(QStringLiteral("empty SSH packet"));
    return unpad(rest, "bad SSH padding");
}

int NoneCipher::paddingLength(int payloadLength) const
{
    return padTo(payloadLength + 5, 8);
}

struct AesGcmCipher::Context
{
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    ~Context() { EVP_CIPHER_CTX_free(ctx); }
};

AesGcmCipher::AesGcmCipher(const QByteArray &key, const QByteArray &iv)
    : m_ctx(std::make_unique<Context>())
{
    if (iv.size() != 12)
        throw std::invalid_argument(
            ("aes-gcm IV must be 12 bytes, got " + QString::number(iv.size())).toStdString());
    if (key.size() != 16 && key.size() != 32)
        throw std::invalid_argument("aes-gcm key must be 16 or 32 bytes");
    m_fixed = iv.left(4);
    m_counter = SshWireReader(iv.mid(4)).readUint64();
    const EVP_CIPHER *cipher = key.size() == 16 ? EVP_aes_128_gcm() : EVP_aes_256_gcm();
    // The key schedule is set up once; every packet only sets its nonce.
    if (!m_ctx->ctx || EVP_CipherInit_ex(m_ctx->ctx, cipher, nullptr, u(key), nullptr, -1) != 1)
        throw std::runtime_error("OpenSSL: aes-gcm init");
}

AesGcmCipher::~AesGcmCipher() = default;

QByteArray AesGcmCipher::nextNonce()
{
    SshWireWriter w;
    w.writeRaw(m_fixed);
    w.writeUint64(m_counter);
    ++m_counter; // wraps at 2^64 as an unsigned 64-bit number
    return w.toBytes();
}

int AesGcmCipher::paddingLength(int payloadLength) const
{
    return padTo(payloadLength + 1, 16);
}

QByteArray AesGcmCipher::sealPacket(const QByteArray &payload, quint32)
{
    const int padding = paddingLength(int(payload.size()));
    const QByteArray plain = paddedPlaintext(payload, padding);
    const QByteArray aad = lengthField(quint32(plain.size()));
    const QByteArray nonce = nextNonce();
    QByteArray out = aad;
    out.resize(4 + plain.size() + 16);
    int length = 0;
    EVP_CIPHER_CTX *ctx = m_ctx->ctx;
    if (EVP_CipherInit_ex(ctx, nullptr, nullptr, nullptr, u(nonce), 1) != 1 ||
        EVP_CipherUpdate(ctx, nullptr, &length, u(aad), 4) != 1 ||
        EVP_CipherUpdate(ctx, u(out) + 4, &length, u(plain), int(plain.size())) != 1 ||
        EVP_CipherFinal_ex(ctx, u(out) + 4 + length, &length) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, u(out) + 4 + plain.size()) != 1)
        throw std::runtime_error("OpenSSL: aes-gcm seal");
    return out;
}

quint32 AesGcmCipher::packetLength(const QByteArray &lengthBytes, quint32)
{
    return bigEndian32(lengthBytes);
}

QByteArray AesGcmCipher::openPacket(const QByteArray &lengthBytes, const QByteArray &rest, quint32)
{
    if (rest.size() < 17)
        throw SshFormatError(QStringLiteral("short GCM packet"));
    const qsizetype bodyLength = rest.size() - 16;
    QByteArray tag = rest.right(16);
    const QByteArray nonce = nextNonce();
    QByteArray plain(bodyLength, Qt::Uninitialized);
    int length = 0;
    EVP_CIPHER_CTX *ctx = m_ctx->ctx;
    if (EVP_CipherInit_ex(ctx, nullptr, nullptr, nullptr, u(nonce), 0) != 1 ||
        EVP_CipherUpdate(ctx, nullptr, &length, u(lengthBytes), 4) != 1 ||
        EVP_CipherUpdate(ctx, u(plain), &length, u(rest), int(bodyLength)) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, u(tag)) != 1)
        throw std::runtime_error("OpenSSL: aes-gcm open");
    int finalLength = 0;
    if (EVP_CipherFinal_ex(ctx, u(plain) + length, &finalLength) != 1)
        throw SshFormatError(QStringLiteral("GCM authentication failed"));
    return unpad(plain, "bad GCM padding");
}

ChaChaPolyCipher::ChaChaPolyCipher(const QByteArray &key)
{
    if (key.size() != 64)
        throw std::invalid_argument("chacha20-poly1305 needs a 64-byte key");
    m_mainKey = key.left(32);
    m_headerKey = key.mid(32);
}

int ChaChaPolyCipher::paddingLength(int payloadLength) const
{
    return padTo(payloadLength + 1, 8);
}

QByteArray ChaChaPolyCipher::sealPacket(const QByteArray &payload, quint32 sequenceNumber)
{
    const QByteArray nonce = sequenceNonce(sequenceNumber);
    const int padding = paddingLength(int(payload.size()));
    const QByteArray plain = paddedPlaintext(payload, padding);
    QByteArray out = sshcrypto::chacha20(m_headerKey, 0, nonce, lengthField(quint32(plain.size())));
    out.append(sshcrypto::chacha20(m_mainKey, 1, nonce, plain));
    const QByteArray polyKey = sshcrypto::chacha20(m_mainKey, 0, nonce, QByteArray(32, '\0'));
    out.append(sshcrypto::poly1305(polyKey, out));
    return out;
}

quint32 ChaChaPolyCipher::packetLength(const QByteArray &lengthBytes, quint32 sequenceNumber)
{
    return bigEndian32(
        sshcrypto::chacha20(m_headerKey, 0, sequenceNonce(sequenceNumber), lengthBytes));
}

QByteArray ChaChaPolyCipher::openPacket(const QByteArray &lengthBytes, const QByteArray &rest,
                                        quint32 sequenceNumber)
{
    if (rest.size() < 17)
        throw SshFormatError(QStringLiteral("short chacha packet"));
    const QByteArray nonce = sequenceNonce(sequenceNumber);
    const QByteArray body = rest.left(rest.size() - 16);
    const QByteArray polyKey = sshcrypto::chacha20(m_mainKey, 0, nonce, QByteArray(32, '\0'));
    const QByteArray expected = sshcrypto::poly1305(polyKey, lengthBytes + body);
    if (!sshcrypto::constantTimeEquals(expected, rest.right(16)))
        throw SshFormatError(QStringLiteral("chacha20-poly1305 authentication failed"));
    return unpad(sshcrypto::chacha20(m_mainKey, 1, nonce, body), "bad chacha padding");
}

} // namespace quorvane
