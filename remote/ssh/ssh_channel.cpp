/*
 * Turns SSH channel messages into a blocking byte stream for the SFTP session. openSftpSubsystem()
 * opens the channel and starts the subsystem; after that read() and write() call pump() whenever
 * they lack data or send window. pump() takes one packet at a time, buffers data and keeps the
 * windows and end flags up to date. There is no thread of its own, so the server's messages are
 * handled only while a caller waits.
 */
#include "remote/ssh/ssh_channel.h"

#include "remote/ssh/ssh_exception.h"
#include "remote/ssh/ssh_transport.h"
#include "remote/ssh/ssh_wire.h"

namespace quorvane {

namespace {

namespace msg {
constexpr quint8 globalRequest = 80;
constexpr quint8 requestFailure = 82;
constexpr quint8 channelOpen = 90;
constexpr quint8 openConfirmation = 91;
constexpr quint8 openFailure = 92;
constexpr quint8 windowAdjust = 93;
constexpr quint8 data = 94;
constexpr quint8 extendedData = 95;
constexpr quint8 eof = 96;
constexpr quint8 close = 97;
constexpr quint8 request = 98;
constexpr quint8 success = 99;
constexpr quint8 failure = 100;
} // namespace msg

// Our number for the channel. The code below skips the channel number of incoming messages without
// comparing it, so a transport must carry just this one channel.
constexpr quint32 localId = 0;

} // namespace

SshChannel::SshChannel(SshTransport &transport)
    : m_transport(transport)
{
}

std::unique_ptr<SshChannel> SshChannel::openSftpSubsystem(SshTransport &transport)
{
    auto channel = std::make_unique<SshChannel>(transport);
    SshWireWriter open;
    open.writeByte(msg::channelOpen);
    open.writeString(QStringLiteral("session"));
    open.writeUint32(localId);
    open.writeUint32(initialWindow);
    open.writeUint32(maxPacket);
    transport.sendPacket(open.toBytes());
    for (;;) {
        SshWireReader r(transport.readPacket());
        const quint8 type = r.readByte();
        if (type == msg::openFailure) {
            r.readUint32();
            const quint32 code = r.readUint32();
            const QString description = r.readString();
            throw SshException(
                SshErrorKind::protocol,
                QStringLiteral("channel open failed (%1): %2").arg(code).arg(description));
        }
        if (type != msg::openConfirmation)
            continue;
        // Our own channel number comes first; the three values after it are the server's number,
        // its window and its largest message.
        r.readUint32();
        channel->m_remoteId = r.readUint32();
        channel->m_remoteWindow = r.readUint32();
        channel->m_remoteMaxPacket = r.readUint32();
        // Nothing could ever be sent on a channel that takes no bytes per message.
        if (channel->m_remoteMaxPacket == 0)
            throw SshException(SshErrorKind::protocol,
                               QStringLiteral("channel open failed (0): maximum packet of 0"));
        break;
    }
    SshWireWriter subsystem;
    subsystem.writeByte(msg::request);
    subsystem.writeUint32(channel->m_remoteId);
    subsystem.writeString(QStringLiteral("subsystem"));
    // Asks for a reply, which the loop below waits for. pump() needs m_remoteId by now, as its own
    // answers are addressed with it.
    subsystem.writeBool(true);
    subsystem.writeString(QStringLiteral("sftp"));
    transport.sendPacket(subsystem.toBytes());
    for (;;) {
        const quint8 type = channel->pump();
        if (type == msg::success)
            break;
        if (type == msg::failure)
            throw SshException(SshErrorKind::protocol,
                               QStringLiteral("server refused the sftp subsystem"));
        // A server that ends the channel without answering has refused as well.
        if (channel->m_eof || channel->m_closed)
            throw SshException(SshErrorKind::protocol,
                               QStringLiteral("server refused the sftp subsystem"));
    }
    return channel;
}

void SshChannel::consumeLocalWindow(quint32 length)
{
    // Stops at zero because the value is unsigned: 300 bytes against a window of 200 would
    // otherwise wrap to a huge number and no refill would follow.
    m_localWindow = length > m_localWindow ? 0 : m_localWindow - length;
    if (m_localWindow >= windowRefillBelow)
        return;
    const quint32 before = m_localWindow;
    SshWireWriter adjust;
    adjust.writeByte(msg::windowAdjust);
    adjust.writeUint32(m_remoteId);
    // Grants just what is missing. If initialWindow were 1000 and windowRefillBelow 500, 300 bytes
    // arriving at a window of 700 would leave 400 and grant 600.
    adjust.writeUint32(initialWindow - m_localWindow);
    m_transport.sendPacket(adjust.toBytes());
    m_localWindow = initialWindow;
    if (onWindowAdjust)
        onWindowAdjust(before, m_localWindow);
}

quint8 SshChannel::pump()
{
    const QByteArray packet = m_transport.readPacket();
    SshWireReader r(packet);
    const quint8 type = r.readByte();
    switch (type) {
    case msg::data: {
        r.readUint32();
        const QByteArray data = r.readBytes();
        if (!data.isEmpty()) {
            // Bytes already read are cut off only once they make up half the buffer, so the
            // remainder is not moved for each packet. With 60 of 100 bytes read, 60 are removed
            // and 40 stay.
            if (m_readPos > 0 && m_readPos >= m_buffer.size() / 2) {
                m_buffer.remove(0, m_readPos);
                m_readPos = 0;
            }
            m_buffer.append(data);
            // The window is charged when data arrives, not when read() takes it.
            consumeLocalWindow(quint32(data.size()));
        }
        break;
    }
    case msg::extendedData: {
        // Discarded, but it took window like any data: the server counts it too.
        r.readUint32();
        r.readUint32();
        const QByteArray data = r.readBytes();
        if (!data.isEmpty())
            consumeLocalWindow(quint32(data.size()));
        break;
    }
    case msg::windowAdjust:
        r.readUint32();
        m_remoteWindow += r.readUint32();
        break;
    case msg::eof:
        m_eof = true;
        break;
    case msg::close:
        m_closed = true;
        break;
    case msg::request: {
        // Requests that want a reply (keep-alives among them) get a failure, so that
        // the server does not wait on us.
        r.readUint32();
        r.readString();
        if (r.readBool()) {
            SshWireWriter reply;
            reply.writeByte(msg::failure);
            reply.writeUint32(m_remoteId);
            m_transport.sendPacket(reply.toBytes());
        }
        break;
    }
    case msg::globalRequest: {
        r.readString();
        if (r.readBool())
            m_transport.sendPacket(QByteArray(1, char(msg::requestFailure)));
        break;
    }
    default:
        break;
    }
    // openSftpSubsystem() needs the type to see success or failure, which have no case above;
    // read() and write() ignore it.
    return type;
}

QByteArray SshChannel::read(qsizetype count)
{
    // The end flags matter only while bytes are lacking. After EOF with 10 bytes unread, read(4)
    // still succeeds and read(20) throws without consuming anything.
    while (unread() < count) {
        if (m_eof || m_closed)
            throw SshException(SshErrorKind::protocol,
                               QStringLiteral("channel closed before enough data"));
        pump();
    }
    const QByteArray bytes = m_buffer.mid(m_readPos, count);
    m_readPos += count;
    if (m_readPos == m_buffer.size()) {
        m_buffer.clear();
        m_readPos = 0;
    }
    return bytes;
}

void SshChannel::write(const QByteArray &bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // Pumping also buffers data that arrives meanwhile, so both sides cannot block each other
        // by sending. Only m_closed stops the wait: after EOF the server sends no more data but
        // can still receive.
        while (m_remoteWindow == 0) {
            if (m_closed)
                throw SshException(SshErrorKind::protocol,
                                   QStringLiteral("channel closed before enough data"));
            pump();
        }
        // With 100000 bytes to send, a window of 40000 and messages of up to 32768, the pieces are
        // 32768 and 7232; then the window is zero and the loop waits. A piece is never empty, as
        // openSftpSubsystem() rejects a maximum of 0.
        const qsizetype piece = std::min<qint64>(
            {bytes.size() - sent, qint64(m_remoteMaxPacket), qint64(m_remoteWindow)});
        SshWireWriter w;
        w.writeByte(msg::data);
        w.writeUint32(m_remoteId);
        w.writeBytes(bytes.mid(sent, piece));
        m_transport.sendPacket(w.toBytes());
        m_remoteWindow -= quint64(piece);
        sent += piece;
    }
}

void SshChannel::close()
{
    // EOF has to come before CLOSE. Each is tried on its own and send errors are swallowed, since
    // this also runs from the destructor of SftpConnection. The server's own CLOSE is not awaited.
    for (quint8 type : {msg::eof, msg::close}) {
        try {
            SshWireWriter w;
            w.writeByte(type);
            w.writeUint32(m_remoteId);
            m_transport.sendPacket(w.toBytes());
        } catch (const std::exception &) {
        }
    }
}

} // namespace quorvane
