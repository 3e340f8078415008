/*
 * Keeps one process-wide set of protocol clients behind a mutex. Installing replaces the whole
 * set, and reading hands out a copy made under the lock, so a worker calls its clients without
 * holding the mutex, even while another thread installs a new set.
 */
#include "remote/remote_protocols.h"

#include <QMutex>
#include <QMutexLocker>

namespace quorvane {

namespace {

QMutex &clientsMutex()
{
    static QMutex mutex;
    return mutex;
}

RemoteProtocolClients &installedClients()
{
    static RemoteProtocolClients clients;
    return clients;
}

} // namespace

void installRemoteProtocolClients(RemoteProtocolClients clients)
{
    QMutexLocker lock(&clientsMutex());
    installedClients() = std::move(clients);
}

RemoteProtocolClients remoteProtocolClients()
{
    QMutexLocker lock(&clientsMutex());
    return installedClients();
}

RemoteFetchException remoteProtocolUnavailable(const QString &protocol)
{
    return RemoteFetchException(RemoteFetchErrorKind::unknown,
                                protocol + QStringLiteral(" locations cannot be fetched in this "
                                                          "build of Quorvane"));
}

} // namespace quorvane
