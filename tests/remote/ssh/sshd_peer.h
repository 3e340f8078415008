#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <thread>

namespace quorvane::sshtest {

// The value of a QUORVANE_PEER_SSHD_* variable of the sshd peer, or empty.
QString sshdPeer(const char *name);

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
