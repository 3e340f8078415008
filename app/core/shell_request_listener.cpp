/*
 * Accepts requests from other local processes over a loopback TCP socket and hands them to two
 * callbacks. start takes the lock, opens a port and publishes the token and port in files. A
 * connection then passes through handleConnection, which collects one line, decideLine, which
 * checks it without side effects, and finish, which answers and calls the callback. An accepted
 * merge stays in m_pendingMerges until sendOutcome writes its code or the sender disconnects. stop
 * undoes all this and is also the clean-up path when start fails halfway.
 */
#include "app/core/shell_request_listener.h"

#include "platform/file_owner.h"

#include <QFile>
#include <QLockFile>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace quorvane {

namespace {

// Counted once from the moment a connection is taken; incoming bytes do not restart it, so a slow
// trickle of data is cut off too.
constexpr int connectionIdleMs = 10000;

// Used for the token file as well as the port file, so a failure of either is reported as
// portFile.
void writeChannelFile(const QString &path, const QByteArray &content)
{
    if (const std::optional<QString> error = writeOwnerOnlyFile(path, content))
        throw ShellRequestError(ShellRequestErrorKind::portFile, QStringLiteral("cannot write ") +
                                                                     path + QStringLiteral(": ") +
                                                                     *error);
}

// What one connection has read so far.
struct Connection
{
    QByteArray buffer;
    // Set once the line is taken or found too long, so that later data cannot lead to a second
    // decision.
    bool done = false;
    // A child of the socket, so it is freed together with it.
    QTimer *idle = nullptr;
};

} // namespace

QString shellRequestErrorKindName(ShellRequestErrorKind kind)
{
    switch (kind) {
    case ShellRequestErrorKind::listen:
        return QStringLiteral("listen");
    case ShellRequestErrorKind::portFile:
        return QStringLiteral("portFile");
    case ShellRequestErrorKind::noFolder:
        return QStringLiteral("noFolder");
    case ShellRequestErrorKind::taken:
        return QStringLiteral("taken");
    }
    // Reached only by a value outside the enumeration. With no default label, a compiler can warn
    // when a new kind has no case.
    return QString();
}

ShellRequestListener::ShellRequestListener(QObject *parent)
    : QObject(parent)
{
}

ShellRequestListener::~ShellRequestListener()
{
    stop();
}

void ShellRequestListener::start(OpenCallback onOpen, MergeCallback onMerge)
{
    // A restart must first give up this object's own lock, or tryLock below would fail against it
    // and report the channel as taken.
    stop();
    m_files = shellChannelFiles();
    if (!m_files)
        throw ShellRequestError(ShellRequestErrorKind::noFolder,
                                QStringLiteral("no private per-user folder for the channel"));
    // The lock tells a later start that this instance is alive, so it leaves
    // the files alone; a lock left by a process that has ended counts as free.
    auto lock = std::make_unique<QLockFile>(m_files->lockFile);
    // Zero switches off expiry by age, so an instance that runs for days keeps its lock.
    lock->setStaleLockTime(0);
    // No waiting: a start against a held lock is refused at once instead of blocking the thread.
    if (!lock->tryLock(0)) {
        m_files.reset();
        throw ShellRequestError(ShellRequestErrorKind::taken,
                                QStringLiteral("another running instance holds the channel"));
    }
    m_lock = std::move(lock);
    m_onOpen = std::move(onOpen);
    m_onMerge = std::move(onMerge);
    // A new token for each start also lets stop recognise its own files by their content.
    m_token = randomHex(shellRequestTokenBytes);

    m_server = new QTcpServer(this);
    // Port 0 lets the system pick a free port; serverPort gives the real number once listening has
    // begun.
    if (!m_server->listen(QHostAddress::LocalHost, 0)) {
        // Copied before stop deletes the server that holds it.
        const QString error = m_server->errorString();
        stop();
        throw ShellRequestError(ShellRequestErrorKind::listen, error);
    }
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        // One signal can stand for several waiting connections, so they are taken until none is
        // left.
        while (QTcpSocket *socket = m_server->nextPendingConnection())
            handleConnection(socket);
    });

    try {
        // The token first: a sender that finds the new port also finds its token.
        writeChannelFile(m_files->tokenFile, m_token);
        writeChannelFile(m_files->portFile, QByteArray::number(m_server->serverPort()));
    } catch (const ShellRequestError &) {
        // Removes a token file that was already written, closes the port and frees the lock; the
        // caller still gets the original error.
        stop();
        throw;
    }
}

void ShellRequestListener::stop()
{
    // A copy of the keys, because sendOutcome erases from the hash during the loop. This comes
    // before the token is cleared, since the outcome lines are made with it.
    const QList<QTcpSocket *> pending = m_pendingMerges.keys();
    for (QTcpSocket *socket : pending)
        sendOutcome(socket, unfinishedMergeCode);
    // Read before the server is deleted, as port() gives 0 without one.
    const quint16 listened = port();
    // Accepted sockets belong to the listener, not the server, so they survive this and can finish
    // sending.
    delete m_server;
    m_server = nullptr;
    if (m_files && !m_token.isEmpty()) {
        // Only while they are still ours: a later start may have replaced them.
        if (readTokenFile(m_files->tokenFile) == m_token) {
            if (readPortFile(m_files->portFile) == listened)
                QFile::remove(m_files->portFile);
            QFile::remove(m_files->tokenFile);
        }
    }
    m_token.clear();
    m_files.reset();
    // Last, so that another instance can take the channel only after the files have been dealt
    // with.
    m_lock.reset(); // unlocks and removes the lock file
}

quint16 ShellRequestListener::port() const
{
    return m_server ? m_server->serverPort() : 0;
}

// Checks in order: the line against the token, then the two sides, then what the action needs. The
// nonce is filled in as soon as the line is verified, so a later refusal can still be answered
// with it; an unverified line leaves it empty.
ShellRequestListener::Decision ShellRequestListener::decideLine(const QByteArray &line) const
{
    Decision decision;
    const std::optional<ReceivedShellRequest> received = verifiedRequestLine(line, m_token);
    if (!received)
        return decision;
    decision.nonce = received->nonce;
    const ShellRequest &request = received->request;
    const QString left = request.left.trimmed();
    const QString right = request.right.trimmed();
    // A relative path would name a file of this instance's working folder,
    // not the sender's.
    if (!isRequestPath(left) || !isRequestPath(right))
        return decision;
    if (request.action == ShellAction::open) {
        // finish calls m_onOpen without testing it again, so a missing callback has to be refused
        // here. The same holds for m_onMerge below.
        decision.accepted = bool(m_onOpen);
        decision.left = left;
        decision.right = right;
        return decision;
    }
    // Any action other than open is handled as a merge and needs two more absolute paths.
    const QString base = request.base.trimmed();
    const QString output = request.output.trimmed();
    if (!isRequestPath(base) || !isRequestPath(output))
        return decision;
    decision.accepted = bool(m_onMerge);
    // Set even when no merge callback exists, so callers have to test accepted as well.
    decision.isMerge = true;
    decision.merge = MergeRequest{base, left, right, output};
    return decision;
}

void ShellRequestListener::handleConnection(QTcpSocket *socket)
{
    // A pending connection starts as a child of the server and would be deleted with it in stop,
    // before its last bytes are out.
    socket->setParent(this);
    // Shared with the readyRead handler, which keeps it alive as long as that connection exists.
    auto state = std::make_shared<Connection>();
    state->idle = new QTimer(socket);
    state->idle->setSingleShot(true);
    // Aborting emits disconnected, so the handler below does the clean-up here too.
    connect(state->idle, &QTimer::timeout, socket, [socket] { socket->abort(); });
    state->idle->start(connectionIdleMs);

    connect(socket, &QTcpSocket::readyRead, this, [this, socket, state] {
        if (state->done) {
            socket->readAll(); // one request per connection: the rest is not read
            return;
        }
        state->buffer.append(socket->readAll());
        int end = -1;
        // Either character ends the line. With "\r\n" the line stops before the "\r", and the "\n"
        // is dropped with the rest of the buffer.
        for (int i = 0; i < state->buffer.size(); ++i) {
            if (state->buffer.at(i) == '\n' || state->buffer.at(i) == '\r') {
                end = i;
                break;
            }
        }
        // Without a line end, exactly maxShellRequestBytes bytes still wait for more; one byte
        // more ends the reading and leads to a refusal.
        if (end < 0 && state->buffer.size() <= maxShellRequestBytes)
            return;
        state->done = true;
        // A line longer than the cap is refused whole.
        const QByteArray line =
            end >= 0 && end <= maxShellRequestBytes ? state->buffer.left(end) : QByteArray();
        state->buffer.clear();
        const Decision decision = decideLine(line);
        if (decision.accepted && decision.isMerge)
            state->idle->stop(); // a merge may stay open as long as its tab does
        finish(socket, decision);
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        // Once the entry is gone, a merge that ends later finds nothing in sendOutcome and writes
        // nothing. The socket is deleted later because it is still emitting this signal.
        m_pendingMerges.remove(socket);
        socket->deleteLater();
    });
}

void ShellRequestListener::finish(QTcpSocket *socket, const Decision &decision)
{
    socket->write(encodeAcknowledgementLine(decision.accepted, m_token, decision.nonce));
    if (!decision.accepted || !decision.isMerge) {
        // Closes only after the queued answer has been sent. The idle timer keeps running and
        // aborts a close that hangs.
        socket->disconnectFromHost();
        if (decision.accepted)
            m_onOpen(decision.left, decision.right);
        return;
    }
    // Entered before the callback runs, because the callback may report its code at once and
    // sendOutcome ignores sockets that are not listed.
    m_pendingMerges.insert(socket, decision.nonce);
    // The merge can outlast both the listener and the connection, so the finish function holds
    // guarded pointers that turn null when either is deleted.
    const QPointer<ShellRequestListener> self(this);
    const QPointer<QTcpSocket> connection(socket);
    m_onMerge(decision.merge, [self, connection](int code) {
        if (self && connection)
            self->sendOutcome(connection, code);
    });
}

void ShellRequestListener::sendOutcome(QTcpSocket *socket, int code)
{
    const auto found = m_pendingMerges.find(socket);
    if (found == m_pendingMerges.end())
        return;
    // Copied out before the entry is erased. Erasing before writing is what makes a second call
    // for the same socket do nothing.
    const QByteArray nonce = found.value();
    m_pendingMerges.erase(found);
    socket->write(encodeOutcomeLine(code, m_token, nonce));
    // Out before the connection closes, also when the event loop has ended.
    socket->flush();
    socket->disconnectFromHost();
}

} // namespace quorvane
