#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <thread>

namespace quorvane::sshtest {

// The value of a QUORVANE_PEER_SSHD_* variable of the sshd peer, or empty.
QString sshdPeer(const char *name);

// The local port of this process's established TCP connection to 127.0.0.1:remotePort, or 0
// when there is none (read from /proc/self/fd and /proc/self/net/tcp).
int ownConnectionPort(int remotePort);

// The main sshd peer's log (QUORVANE_PEER_SSHD_LOG) from the moment of construction on.
class SshdLog
{
public:
    SshdLog();
    // The lines about one client port, up to the one saying that its connection ended; empty
    // when sshd has not said so within 10 s.
    QStringList connection(int clientPort) const;

private:
    qint64 m_start = 0;
};

// A one-connection TCP server on 127.0.0.1 that writes a preamble and then relays to the
// target port; with target 0 it only waits for the client to leave, with -1 it closes at
// once. It stands in for servers that send lines before their identification line.
class PreambleServer
{
public:
    PreambleServer(QByteArray preamble, int targetPort);
    ~PreambleServer();
    int port() const { return m_port; }

private:
    void run();

    QByteArray m_preamble;
    int m_targetPort;
    int m_listenFd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace quorvane::sshtest
