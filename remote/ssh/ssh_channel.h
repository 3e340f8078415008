#pragma once

#include <QByteArray>

#include <functional>
#include <memory>

namespace quorvane {

class SshTransport;

// The one session channel of a connection, with the flow control of both directions.
class SshChannel
{
public:
    static constexpr quint32 initialWindow = 2097152;
    static constexpr quint32 windowRefillBelow = 1048576;
    static constexpr quint32 maxPacket = 32768;

    // Opens a session channel and starts the "sftp" subsystem on it.
    static std::unique_ptr<SshChannel> openSftpSubsystem(SshTransport &transport);

    explicit SshChannel(SshTransport &transport);

    // Handles one incoming message and returns its number.
    quint8 pump();
    // Exactly count bytes of channel data, pumping as long as needed.
    QByteArray read(qsizetype count);
    void write(const QByteArray &bytes);
    // Sends EOF and CLOSE; failures are ignored, the server's CLOSE is not awaited.
    void close();

    qsizetype unread() const { return m_buffer.size() - m_readPos; }
    quint32 localWindow() const { return m_localWindow; }
    // Called with the window before and after every WINDOW_ADJUST this side sends.
    std::function<void(quint32 before, quint32 after)> onWindowAdjust;

private:
    void consumeLocalWindow(quint32 length);

    SshTransport &m_transport;
    quint32 m_remoteId = 0;
    quint64 m_remoteWindow = 0;
    quint32 m_remoteMaxPacket = 0;
    quint32 m_localWindow = initialWindow;
    QByteArray m_buffer;
    qsizetype m_readPos = 0;
    bool m_eof = false;
    bool m_closed = false;
};

} // namespace quorvane
