#pragma once

#include "remote/ssh/ssh_exception.h"
#include "remote/ssh/ssh_transport.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <memory>

namespace quorvane::sshtest {

inline QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text));
}

// Two transports whose writes land in each other's reader, in one thread: a read that
// finds too little buffered fails as a closed connection.
struct TransportPair
{
    std::unique_ptr<SshTransport> client;
    std::unique_ptr<SshTransport> server;
};

inline TransportPair makeTransportPair()
{
    auto peers = std::make_shared<std::array<SshTransport *, 2>>();
    TransportPair pair;
    pair.client = std::make_unique<SshTransport>(
        [peers](const QByteArray &bytes) { (*peers)[1]->reader().add(bytes); }, [] {});
    pair.server = std::make_unique<SshTransport>(
        [peers](const QByteArray &bytes) { (*peers)[0]->reader().add(bytes); }, [] {});
    (*peers)[0] = pair.client.get();
    (*peers)[1] = pair.server.get();
    return pair;
}

// The message from an exception thrown by f, or an empty text when none was thrown.
template <typename F> QString thrownMessage(F &&f)
{
    try {
        f();
    } catch (const QuorvaneError &e) {
        return e.message();
    }
    return {};
}

} // namespace quorvane::sshtest
