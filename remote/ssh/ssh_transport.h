#pragma once

#include "remote/ssh/ssh_host_key.h"
#include "remote/ssh/ssh_kex.h"
#include "remote/ssh/ssh_packet_cipher.h"
#include "remote/ssh/ssh_socket_reader.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace quorvane {

// What the one key exchange of a connection yields; the ciphers are not yet installed.
struct SshKexResult
{
    std::unique_ptr<SshPacketCipher> clientToServer;
    std::unique_ptr<SshPacketCipher> serverToClient;
    SshNegotiatedCiphers cipherNames;
    QString hostKeyAlgorithm;
    QByteArray sessionId; // the exchange hash H
    SshHostKey hostKey;
};

// One SSH connection at the packet level: a cipher and a sequence number per direction
// over a byte stream. A DISCONNECT from the server surfaces here as an SshException.
class SshTransport
{
public:
    using WriteAction = std::function<void(const QByteArray &)>;
    using CloseAction = std::function<void()>;

    // Received packets may not be longer than this (plus the tag).
    static constexpr quint32 maxPacketLength = 1048576;

    SshTransport(WriteAction write, CloseAction close);
    ~SshTransport();
    SshTransport(const SshTransport &) = delete;
    SshTransport &operator=(const SshTransport &) = delete;

    SshSocketReader &reader() { return m_reader; }

    void sendPacket(const QByteArray &payload);
    // The next payload that is neither IGNORE nor DEBUG.
    QByteArray readPacket();
    void installCiphers(std::unique_ptr<SshPacketCipher> send,
                        std::unique_ptr<SshPacketCipher> receive);
    void close();
    bool isClosed() const { return m_closed; }

    void exchangeVersions();
    // curve25519-sha256 with the host-key algorithms offered in this order.
    SshKexResult keyExchange(const QStringList &hostKeyAlgorithms);

    QString clientVersion() const { return m_clientVersion; }
    QString serverVersion() const { return m_serverVersion; }
    quint32 sendSequenceNumber() const { return m_sendSequence; }
    quint32 receiveSequenceNumber() const { return m_receiveSequence; }
    // Lets a test start both counters just below their wrap.
    void resumeSequenceNumbers(quint32 send, quint32 receive);

private:
    WriteAction m_write;
    CloseAction m_closeAction;
    SshSocketReader m_reader;
    std::unique_ptr<SshPacketCipher> m_sendCipher;
    std::unique_ptr<SshPacketCipher> m_receiveCipher;
    quint32 m_sendSequence = 0;
    quint32 m_receiveSequence = 0;
    bool m_closed = false;
    bool m_keysInstalled = false;
    QString m_clientVersion = QStringLiteral("SSH-2.0-Quorvane");
    QString m_serverVersion;
};

} // namespace quorvane
