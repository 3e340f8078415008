/*
 * Lets the SSH tests see a connection from the server's side and put a relay in front of it. A
 * test builds an SshdLog before it connects, so that the stored offset lies before the lines it
 * wants, asks for its own port while the connection is established, and then waits for the log to
 * say that this port's connection ended. PreambleServer works apart from that: its thread accepts
 * one client and relays until either end closes or the destructor sets the stop flag.
 */
#include "tests/remote/ssh/sshd_peer.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quorvane::sshtest {

QString sshdPeer(const char *name)
{
    return QString::fromLocal8Bit(qgetenv((QByteArray("QUORVANE_PEER_SSHD_") + name).constData()));
}

// Joins two kernel tables on the socket inode: the descriptor links tell which sockets this
// process holds, the TCP table which addresses each inode connects. The port alone would not do,
// since another process may be connected to the same server.
int ownConnectionPort(int remotePort)
{
    QSet<QByteArray> sockets;
    if (DIR *fds = ::opendir("/proc/self/fd")) {
        while (const dirent *entry = ::readdir(fds)) {
            char target[64];
            const QByteArray link = QByteArray("/proc/self/fd/") + entry->d_name;
            const ssize_t n = ::readlink(link.constData(), target, sizeof target);
            const QByteArray text(target, n > 0 ? int(n) : 0);
            // In "socket:[12345]" the prefix has 8 characters and the bracket 1, so 14 - 9 = 5
            // characters from position 8 give the inode 12345.
            if (text.startsWith("socket:[") && text.endsWith(']'))
                sockets.insert(text.mid(8, text.size() - 9));
        }
        ::closedir(fds);
    }
    // sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode
    QFile table(QStringLiteral("/proc/self/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray remote = QByteArray("0100007F:") +
                              QByteArray::number(remotePort, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // State 01 means established and field 9 is the inode. The size test comes first because
        // the piece after the last line break is empty.
        if (fields.size() > 9 && fields[2] == remote && fields[3] == "01" &&
            sockets.contains(fields[9]))
            return fields[1].mid(fields[1].indexOf(':') + 1).toInt(nullptr, 16);
    }
    return 0;
}

// Only the current size is kept, so older lines about a reused port number are skipped. A missing
// file counts as size 0.
SshdLog::SshdLog()
    : m_start(QFile(sshdPeer("LOG")).size())
{
}

QStringList SshdLog::connection(int clientPort) const
{
    const QRegularExpression ofPort(QStringLiteral("\\bport %1\\b").arg(clientPort));
    const QRegularExpression ended(
        QStringLiteral("^(Connection closed by|Connection reset by|Disconnected from|Read error "
                       "from remote host) "));
    const QDeadlineTimer deadline(10000);
    // Each pass reads again from the stored offset into a new list, so a retry repeats no lines.
    do {
        QFile log(sshdPeer("LOG"));
        if (log.open(QIODevice::ReadOnly) && log.seek(m_start)) {
            // Whole lines only: sshd may be writing the last one.
            QByteArray text = log.readAll();
            // Without any line break lastIndexOf gives -1, the length becomes 0 and nothing is
            // parsed in this pass.
            text.truncate(text.lastIndexOf('\n') + 1);
            QStringList lines;
            for (const QByteArray &bytes : text.split('\n')) {
                // With -e sshd ends its lines with CR LF.
                const QString line = QString::fromUtf8(bytes).trimmed();
                if (!line.contains(ofPort))
                    continue;
                lines << line;
                if (line.contains(ended))
                    return lines;
            }
        }
        QThread::msleep(50);
    } while (!deadline.hasExpired());
    return {};
}

PreambleServer::PreambleServer(QByteArray preamble, int targetPort)
    : m_preamble(std::move(preamble))
    , m_targetPort(targetPort)
{
    m_listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed port lets the kernel choose a free one, which getsockname reports. If a step
    // fails, no thread starts and port() stays 0.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    if (::bind(m_listenFd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
        ::listen(m_listenFd, 1) != 0 ||
        ::getsockname(m_listenFd, reinterpret_cast<sockaddr *>(&addr), &length) != 0)
        return;
    m_port = ntohs(addr.sin_port);
    m_thread = std::thread([this] { run(); });
}

PreambleServer::~PreambleServer()
{
    // The flag has to be set before the join, or run() would go on polling. The listening socket
    // is closed after it because the thread may still be using it.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_listenFd >= 0)
        ::close(m_listenFd);
}

void PreambleServer::run()
{
    pollfd listen{m_listenFd, POLLIN, 0};
    while (!m_stop && ::poll(&listen, 1, 100) == 0) {
    }
    if (m_stop)
        return;
    const int client = ::accept(m_listenFd, nullptr, nullptr);
    if (client < 0)
        return;
    ::send(client, m_preamble.constData(), size_t(m_preamble.size()), MSG_NOSIGNAL);
    if (m_targetPort < 0) {
        ::close(client);
        return;
    }
    int target = -1;
    if (m_targetPort > 0) {
        target = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(quint16(m_targetPort));
        if (::connect(target, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
            ::close(target);
            target = -1;
        }
    }
    pollfd fds[2] = {{client, POLLIN, 0}, {target, POLLIN, 0}};
    char buffer[65536];
    while (!m_stop) {
        if (::poll(fds, target >= 0 ? 2 : 1, 100) <= 0)
            continue;
        bool done = false;
        for (int i = 0; i < 2 && !done; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = ::recv(fds[i].fd, buffer, sizeof buffer, 0);
            // Zero bytes mean that this end closed and a negative count an error; both end the
            // relay. With no target the client's bytes are read and dropped, which is how its
            // leaving is noticed.
            if (n <= 0 || target < 0) {
                done = n <= 0;
                continue;
            }
            ::send(fds[1 - i].fd, buffer, size_t(n), MSG_NOSIGNAL);
        }
        if (done)
            break;
    }
    ::close(client);
    if (target >= 0)
        ::close(target);
}

} // namespace quorvane::sshtest
