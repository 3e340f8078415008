/*
 * Serves canned HTTP/1.1 responses from a loopback port, so that client code can be tested without
 * a network. A test registers responses by path, points the client at url(), and afterwards reads
 * the recorded heads. The lookup happens once a complete request head has arrived, and a path
 * without an entry gets a 404. Sockets are handled on the event loop of the server's thread, so
 * that loop must turn while the client waits.
 */
#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace quorvane::testing {

// A plain-HTTP server on loopback for tests of code that reads short documents: each
// path answers one canned response (status line, headers and body as given), or nothing
// at all for a path marked silent. It records the request heads it received.
class LoopbackHttpServer : public QTcpServer
{
public:
    // Port 0 lets the system pick a free port, so test programs running side by side do not
    // collide.
    LoopbackHttpServer() { listen(QHostAddress::LocalHost, 0); }

    QUrl base() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(serverPort())); }
    QString url(const QString &path) const { return base().toString() + path; }

    void answer(const QByteArray &path, int status, const QByteArray &body,
                const QByteArray &extraHeaders = {})
    {
        QByteArray response = "HTTP/1.1 " + QByteArray::number(status) + " X\r\n" +
                              "Content-Length: " + QByteArray::number(body.size()) + "\r\n" +
                              "Connection: close\r\n" + extraHeaders + "\r\n" + body;
        m_responses.insert(path, response);
    }
    // The empty array is the mark for silence; answer() cannot produce one, since it writes at
    // least a status line.
    void silent(const QByteArray &path) { m_responses.insert(path, QByteArray()); }

    const QList<QByteArray> &requests() const { return m_requests; }
    int requestCount(const QByteArray &path) const
    {
        // The space after the path keeps "/a" from counting a request for "/ab".
        int n = 0;
        for (const QByteArray &head : m_requests)
            n += head.startsWith("GET " + path + " ");
        return n;
    }

protected:
    void incomingConnection(qintptr handle) override
    {
        auto *socket = new QTcpSocket(this);
        socket->setSocketDescriptor(handle);
        auto *buffer = new QByteArray;
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            // A head may arrive in several pieces, so bytes gather until its blank line.
            const int end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = buffer->left(end);
            m_requests << head;
            const QByteArray path = head.split(' ').value(1);
            const QByteArray response = m_responses.value(path, "HTTP/1.1 404 X\r\n"
                                                                "Content-Length: 0\r\n"
                                                                "Connection: close\r\n\r\n");
            if (response.isEmpty())
                return; // accepts and never answers
            socket->write(response);
            socket->disconnectFromHost();
        });
        connect(socket, &QTcpSocket::disconnected, socket, [socket, buffer] {
            delete buffer;
            socket->deleteLater();
        });
    }

private:
    QHash<QByteArray, QByteArray> m_responses;
    QList<QByteArray> m_requests;
};

} // namespace quorvane::testing
