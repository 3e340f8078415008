#pragma once

#include "remote/ssh/ssh_transport.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace quorvane {

struct SshPrivateKey;

// Decides whether a server's host key may be used. verify returns to accept and throws
// SshException (hostKey) to refuse; knownKeyTypes lets the offer put the key types the
// host is already known by first, so that such a host is checked against its known key.
class SshHostKeyCheck
{
public:
    virtual ~SshHostKeyCheck() = default;
    virtual QStringList knownKeyTypes(const QString &host, int port)
    {
        Q_UNUSED(host);
        Q_UNUSED(port);
        return {};
    }
    virtual void verify(const QString &host, int port, const SshHostKey &key) = 0;
};

struct SshConnectOptions
{
    int connectTimeoutMs = 30000;
    // Once connected, a read that sees no byte for this long fails as a time-out.
    int idleTimeoutMs = SshSocketReader::defaultIdleTimeoutMs;
    // The handshake as a whole (identification, key exchange, authentication) ends
    // within this long; the time the user takes over a host-key prompt does not count.
    int handshakeTimeoutMs = 30000;
};

// A connection whose both directions are protected and whose host key was accepted; not
// yet authenticated. It blocks the thread it runs on (a worker), which must be the thread
// that opened it.
class SshConnection
{
public:
    SshConnection(std::unique_ptr<SshTransport> transport, SshKexResult kex,
                  qint64 handshakeLeftMs = -1);
    ~SshConnection();

    SshTransport &transport() { return *m_transport; }
    const SshKexResult &kex() const { return m_kex; }
    // One attempt with one method, after the "ssh-userauth" service is granted.
    void authenticate(const QString &user, const QString &password);
    void authenticate(const QString &user, const SshPrivateKey &key);
    void close();
    // What is left of the handshake's time for the authentication (-1: no bound).
    qint64 handshakeLeftMs() const { return m_handshakeLeftMs; }

private:
    std::unique_ptr<SshTransport> m_transport;
    SshKexResult m_kex;
    qint64 m_handshakeLeftMs;
};

// A transport over a TCP connection to host and port (TCP_NODELAY on).
std::unique_ptr<SshTransport> openSshSocket(const QString &host, int port,
                                            const SshConnectOptions &options = {});
// Socket, version exchange, key exchange, host-key check and the ciphers installed.
std::unique_ptr<SshConnection> connectSsh(const QString &host, int port, SshHostKeyCheck &check,
                                          const SshConnectOptions &options = {});
// The same over a transport that is already open (a test's own stream, for example).
std::unique_ptr<SshConnection> connectSshOver(std::unique_ptr<SshTransport> transport,
                                              const QString &host, int port, SshHostKeyCheck &check,
                                              int handshakeTimeoutMs = -1);

} // namespace quorvane
