#pragma once

#include "remote/remote_credential.h"
#include "remote/remote_directory_lister.h"
#include "remote/remote_fetch.h"
#include "remote/remote_source.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <functional>
#include <memory>

namespace quorvane {

// The clients of the protocols that live in libraries above the remote core (SSH and
// FTP). The program installs them once at start-up, the window with its host-key
// prompt and the command line without one; a kind left empty fails as unavailable.
// The fetch and stat calls block the thread they run on (a worker) and throw
// RemoteFetchException; a lister lists on workers of its own.
struct RemoteProtocolClients
{
    std::function<RemoteFetchResult(const SshSource &, const RemoteCredential &,
                                    const ProgressCallback &, const CancelTokenPtr &)>
        fetchSsh;
    std::function<RemoteStat(const SshSource &, const RemoteCredential &)> statSsh;
    std::function<std::unique_ptr<RemoteDirectoryLister>(const SshSource &,
                                                         const RemoteCredential &)>
        openSshLister;

    std::function<RemoteFetchResult(const FtpSource &, const RemoteCredential &,
                                    const ProgressCallback &, const CancelTokenPtr &)>
        fetchFtp;
    std::function<RemoteStat(const FtpSource &, const RemoteCredential &)> statFtp;
    std::function<std::unique_ptr<RemoteDirectoryLister>(const FtpSource &,
                                                         const RemoteCredential &)>
        openFtpLister;
};

void installRemoteProtocolClients(RemoteProtocolClients clients);
// A copy of what is installed (safe from any thread).
RemoteProtocolClients remoteProtocolClients();

// The error of a kind whose client this program does not have.
RemoteFetchException remoteProtocolUnavailable(const QString &protocol);

// Runs blocking remote work on the shared thread pool and hands its outcome to
// `done` on the thread of `context`, only while the context exists.
template <typename T>
void runRemoteWork(QObject *context, std::function<T()> work, RemoteDone<T> done)
{
    QPointer<QObject> guard(context);
    QThreadPool::globalInstance()->start(
        [guard, work = std::move(work), done = std::move(done)]() mutable {
            std::optional<RemoteOutcome<T>> outcome;
            try {
                outcome.emplace(work());
            } catch (const RemoteFetchException &e) {
                outcome.emplace(e);
            } catch (const QuorvaneError &e) {
                outcome.emplace(RemoteFetchException(RemoteFetchErrorKind::unknown, e.message()));
            } catch (const std::exception &e) {
                outcome.emplace(RemoteFetchException(RemoteFetchErrorKind::unknown,
                                                     QString::fromLocal8Bit(e.what())));
            }
            if (!guard)
                return;
            QMetaObject::invokeMethod(
                guard.data(),
                [guard, done = std::move(done), outcome = std::move(*outcome)]() mutable {
                    if (guard)
                        done(std::move(outcome));
                },
                Qt::QueuedConnection);
        });
}

} // namespace quorvane
