/*
 * Opens a TCP socket, runs the SSH handshake over it and returns a connection ready for
 * authentication. openSshSocket ties the socket to a transport through closures: one sends, one
 * closes, and a wait action blocks for incoming bytes, which signal handlers also push into the
 * transport's reader. connectSshOver then exchanges versions, agrees on keys, has the host key
 * checked and installs the ciphers, in that order. A failure along the way closes the transport
 * and passes the exception on.
 */
#include "remote/ssh/ssh_connection.h"

#include "remote/ssh/ssh_exception.h"

#include <QTcpSocket>

namespace quorvane {

namespace {

// Write-buffer level above which a send waits for the socket to drain.
constexpr qint64 maxPendingWrite = 4 * 1024 * 1024;

} // namespace

SshConnection::SshConnection(std::unique_ptr<SshTransport> transport, SshKexResult kex,
                             qint64 handshakeLeftMs)
    : m_transport(std::move(transport))
    , m_kex(std::move(kex))
    , m_handshakeLeftMs(handshakeLeftMs)
{
}

SshConnection::~SshConnection()
{
    // After an explicit close() this is a second call, so the transport's close has to bear being
    // repeated.
    close();
}

void SshConnection::close()
{
    if (m_transport)
        m_transport->close();
}

std::unique_ptr<SshTransport> openSshSocket(const QString &host, int port,
                                            const SshConnectOptions &options)
{
    auto socket = std::make_shared<QTcpSocket>();
    socket->connectToHost(host, quint16(port));
    // A wait that ran out becomes a timeout error, while a refused connection or a failed name
    // lookup keeps the socket's own text as a connection error.
    if (!socket->waitForConnected(options.connectTimeoutMs)) {
        if (socket->error() == QAbstractSocket::SocketTimeoutError)
            throw SshException(SshErrorKind::timeout, QStringLiteral("connection timed out"));
        throw SshException(SshErrorKind::connection, socket->errorString());
    }
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);

    const int idle = options.idleTimeoutMs;
    // The closure shares ownership of the socket, which therefore lives as long as the transport
    // can write. With 5 MiB pending it blocks until no more than 4 MiB remain. The idle limit
    // applies to each wait anew, so a slow server that keeps taking bytes does not time out.
    auto write = [socket, idle](const QByteArray &bytes) {
        if (socket->state() != QAbstractSocket::ConnectedState)
            throw SshException(SshErrorKind::connection,
                               QStringLiteral("connection closed by remote host"));
        socket->write(bytes);
        socket->flush();
        while (socket->bytesToWrite() > maxPendingWrite) {
            if (!socket->waitForBytesWritten(idle))
                throw SshException(
                    SshErrorKind::timeout,
                    QStringLiteral("the server took nothing for %1 s").arg(idle / 1000));
        }
    };
    // The handlers go first: abort() can emit signals, and these would otherwise call into the
    // reader during teardown.
    auto close = [socket]() {
        QObject::disconnect(socket.get(), nullptr, nullptr, nullptr);
        socket->abort();
    };
    auto transport = std::make_unique<SshTransport>(write, close);
    SshSocketReader *reader = &transport->reader();
    // The handlers capture a raw pointer because a shared one, stored in the socket's own
    // connections, would keep the socket alive by itself.
    QTcpSocket *raw = socket.get();
    QObject::connect(raw, &QTcpSocket::readyRead, raw,
                     [raw, reader] { reader->add(raw->readAll()); });
    QObject::connect(raw, &QTcpSocket::disconnected, raw, [reader] { reader->onDone(); });
    QObject::connect(raw, &QAbstractSocket::errorOccurred, raw,
                     [raw, reader](QAbstractSocket::SocketError error) {
                         // A wait that ran out is the reader's own time-out, not a failure.
                         if (error == QAbstractSocket::SocketTimeoutError)
                             return;
                         // Bytes that arrived before the error are handed over first, so the
                         // reader sees them ahead of the end or the failure.
                         reader->add(raw->readAll());
                         if (error == QAbstractSocket::RemoteHostClosedError)
                             reader->onDone();
                         else
                             reader->onError(raw->errorString());
                     });
    reader->setWaitAction(
        [raw, reader](int timeoutMs) {
            // Buffered bytes come before the state check, since a socket that is already
            // disconnected may still hold the server's last data.
            if (raw->bytesAvailable() > 0) {
                reader->add(raw->readAll());
                return;
            }
            if (raw->state() != QAbstractSocket::ConnectedState) {
                reader->onDone();
                return;
            }
            // readyRead can fire inside this wait and empty the socket, so the readAll() after it
            // may return nothing even on success, as it does after a time-out.
            raw->waitForReadyRead(timeoutMs);
            reader->add(raw->readAll());
        },
        idle);
    return transport;
}

std::unique_ptr<SshConnection> connectSshOver(std::unique_ptr<SshTransport> transport,
                                              const QString &host, int port, SshHostKeyCheck &check,
                                              int handshakeTimeoutMs)
{
    try {
        SshSocketReader &reader = transport->reader();
        reader.setDeadline(handshakeTimeoutMs);
        transport->exchangeVersions();
        SshKexResult kex =
            transport->keyExchange(sshHostKeyAlgorithms(check.knownKeyTypes(host, port)));
        // The clock stops while the user looks at a host-key prompt.
        const qint64 left = reader.deadlineRemaining();
        // The remainder has to be read before the deadline is lifted. If 4000 of 30000 ms are used
        // by now, about 26000 are left for authentication, however long the check takes.
        reader.setDeadline(-1);
        // Checked after NEWKEYS and before anything protected is sent: a refused key
        // closes the socket without another byte.
        check.verify(host, port, kex.hostKey);
        // The two cipher directions are moved out here, so the key-exchange result stored in the
        // connection no longer carries them in usable form.
        transport->installCiphers(std::move(kex.clientToServer), std::move(kex.serverToClient));
        return std::make_unique<SshConnection>(std::move(transport), std::move(kex), left);
    } catch (...) {
        transport->close();
        throw;
    }
}

std::unique_ptr<SshConnection> connectSsh(const QString &host, int port, SshHostKeyCheck &check,
                                          const SshConnectOptions &options)
{
    return connectSshOver(openSshSocket(host, port, options), host, port, check,
                          options.handshakeTimeoutMs);
}

} // namespace quorvane
