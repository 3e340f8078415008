#pragma once

#include <QByteArray>

#include <memory>

namespace quorvane {

// The protection of one direction of one connection. The AEAD kinds keep state (the GCM
// invocation counter) or key on the sequence number, so each direction has its own object.
class SshPacketCipher
{
public:
    virtual ~SshPacketCipher() = default;

    // The bytes to send for one payload: length, padding length, payload, padding, tag.
    virtual QByteArray sealPacket(const QByteArray &payload, quint32 sequenceNumber) = 0;
    // The packet length from the first four received bytes.
    virtual quint32 packetLength(const QByteArray &lengthBytes, quint32 sequenceNumber) = 0;
    // The payload of a received packet; rest is everything after the length field.
    // Malformed or forged packets throw SshFormatError.
    virtual QByteArray openPacket(const QByteArray &lengthBytes, const QByteArray &rest,
                                  quint32 sequenceNumber) = 0;
    virtual int tagLength() const = 0;
    virtual int paddingLength(int payloadLength) const = 0;
};

class NoneCipher : public SshPacketCipher
{
public:
    QByteArray sealPacket(const QByteArray &payload, quint32 sequenceNumber) override;
    quint32 packetLength(const QByteArray &lengthBytes, quint32 sequenceNumber) override;
    QByteArray openPacket(const QByteArray &lengthBytes, const QByteArray &rest,
                          quint32 sequenceNumber) override;
    int tagLength() const override { return 0; }
    int paddingLength(int payloadLength) const override;
};

// AES-GCM as RFC 5647 frames it: the length travels in clear as additional data, the
// nonce is a fixed field and a 64-bit invocation counter that every packet advances.
class AesGcmCipher : public SshPacketCipher
{
public:
    AesGcmCipher(const QByteArray &key, const QByteArray &iv);
    ~AesGcmCipher() override;

    QByteArray sealPacket(const QByteArray &payload, quint32 sequenceNumber) override;
    quint32 packetLength(const QByteArray &lengthBytes, quint32 sequenceNumber) override;
    QByteArray openPacket(const QByteArray &lengthBytes, const QByteArray &rest,
                          quint32 sequenceNumber) override;
    int tagLength() const override { return 16; }
    int paddingLength(int payloadLength) const override;

    quint64 invocationCounter() const { return m_counter; }

private:
    QByteArray nextNonce();

    struct Context;
    std::unique_ptr<Context> m_ctx;
    QByteArray m_fixed;
    quint64 m_counter = 0;
};

// OpenSSH's chacha20-poly1305: the header key hides the length, the main key encrypts the
// body and keys Poly1305; the nonce is the sequence number.
class ChaChaPolyCipher : public SshPacketCipher
{
public:
    explicit ChaChaPolyCipher(const QByteArray &key);

    QByteArray sealPacket(const QByteArray &payload, quint32 sequenceNumber) override;
    quint32 packetLength(const QByteArray &lengthBytes, quint32 sequenceNumber) override;
    QByteArray openPacket(const QByteArray &lengthBytes, const QByteArray &rest,
                          quint32 sequenceNumber) override;
    int tagLength() const override { return 16; }
    int paddingLength(int payloadLength) const override;

private:
    QByteArray m_mainKey;
    QByteArray m_headerKey;
};

} // namespace quorvane
