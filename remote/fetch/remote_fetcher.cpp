/*
 * Picks the transport for a remote location by its kind and gives all of them the same callback
 * form. HTTP and cloud requests are passed on with the callback as they are, while the SFTP and
 * FTP calls block and are therefore moved to the shared thread pool. Their results return to the
 * thread of the context object through its event loop. The synchronous variant wraps the
 * asynchronous one in a local event loop. Host-key checks are created on the calling thread before
 * the work is queued.
 */
#include "remote/fetch/remote_fetcher.h"

#include "remote/cloud/cloud_fetch.h"
#include "remote/cloud/s3_listing.h"
#include "remote/ftp/ftp_fetch.h"
#include "remote/http/http_fetch.h"
#include "remote/ssh/sftp_client.h"
#include "remote/ssh/ssh_directory_lister.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

namespace quorvane {

namespace {

// A connection's host-key check that keeps its store alive.
class SharedKnownHostsCheck : public SshHostKeyCheck
{
public:
    SharedKnownHostsCheck(std::shared_ptr<KnownHostsStore> store, HostKeyPrompt prompt)
        : m_store(std::move(store))
        , m_check(*m_store, std::move(prompt))
    {
    }
    QStringList knownKeyTypes(const QString &host, int port) override
    {
        return m_check.knownKeyTypes(host, port);
    }
    void verify(const QString &host, int port, const SshHostKey &key) override
    {
        m_check.verify(host, port, key);
    }

private:
    // Declared before m_check, so that the store exists when the check is built on it and is
    // destroyed only after the check.
    std::shared_ptr<KnownHostsStore> m_store;
    KnownHostsCheck m_check;
};

std::shared_ptr<SshHostKeyCheck> hostKeyCheck(const RemoteTrust &trust)
{
    if (trust.hostKeyChecks)
        return trust.hostKeyChecks();
    // Without a factory from the caller, a default store is opened for this one check and no
    // prompt is given.
    return knownHostsChecks(std::make_shared<KnownHostsStore>())();
}

std::optional<TlsPolicy> tlsPolicy(const RemoteTrust &trust, const HttpSource &http)
{
    // An empty function would throw when called, so its absence is turned into "no policy" here.
    return trust.tlsPolicyFor ? trust.tlsPolicyFor(http.uri.host()) : std::nullopt;
}

// Runs blocking remote work on the shared thread pool and hands its outcome to
// `done` on the thread of `context`, only while the context exists.
template <typename T>
void runRemoteWork(QObject *context, std::function<T()> work, RemoteDone<T> done)
{
    // A weak reference only: running work does not prolong the life of the context.
    QPointer<QObject> guard(context);
    QThreadPool::globalInstance()->start(
        [guard, work = std::move(work), done = std::move(done)]() mutable {
            // Empty until one of the branches below fills it, as the outcome is known only after
            // the work has returned or thrown.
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
            // Posted to the context's event loop, so `done` never runs on the pool thread. That
            // thread needs a running loop for the answer to arrive.
            QMetaObject::invokeMethod(
                guard.data(),
                [guard, done = std::move(done), outcome = std::move(*outcome)]() mutable {
                    if (guard)
                        done(std::move(outcome));
                },
                Qt::QueuedConnection);
        });
}

} // namespace

HostKeyChecks knownHostsChecks(std::shared_ptr<KnownHostsStore> store, HostKeyPrompt prompt)
{
    // Each call makes a new check with its own copy of the prompt, while all of them share the one
    // store.
    return [store = std::move(store), prompt = std::move(prompt)] {
        return std::shared_ptr<SshHostKeyCheck>(
            std::make_shared<SharedKnownHostsCheck>(store, prompt));
    };
}

void fetchRemote(QObject *context, const RemoteSource &source, const RemoteCredential &credential,
                 const RemoteTrust &trust, ProgressCallback progress, CancelTokenPtr cancel,
                 RemoteDone<RemoteFetchResult> done)
{
    if (const auto *http = std::get_if<HttpSource>(&source)) {
        fetchHttpFile(*http, credential, tlsPolicy(trust, *http), std::move(progress),
                      std::move(cancel), std::move(done));
    } else if (const auto *ssh = std::get_if<SshSource>(&source)) {
        // The source, the credential and the check are captured by value, because the caller's
        // references may be gone when the worker starts. The capture also calls the trust's
        // factory here, on the calling thread.
        runRemoteWork<RemoteFetchResult>(
            context,
            [ssh = *ssh, credential, check = hostKeyCheck(trust), progress, cancel] {
                return fetchSftpFile(ssh, credential, *check, progress, cancel);
            },
            std::move(done));
    } else if (const auto *ftp = std::get_if<FtpSource>(&source)) {
        runRemoteWork<RemoteFetchResult>(
            context,
            [ftp = *ftp, credential, progress, cancel] {
                return fetchFtpFile(ftp, credential, progress, cancel);
            },
            std::move(done));
    } else {
        // Whatever is not HTTP, SSH or FTP goes to the cloud code, which receives the whole
        // variant and has to tell its kinds apart. A kind added to RemoteSource lands here unless
        // it gets a branch above.
        fetchCloudObject(source, credential, std::move(progress), std::move(cancel),
                         std::move(done));
    }
}

RemoteFetchResult fetchRemoteNow(const RemoteSource &source, const RemoteCredential &credential,
                                 const RemoteTrust &trust)
{
    std::optional<RemoteOutcome<RemoteFetchResult>> outcome;
    QEventLoop loop;
    QObject context;
    // The callback writes to locals of this function, which is possible because it does not return
    // before the answer is in.
    fetchRemote(&context, source, credential, trust, {}, {},
                [&](RemoteOutcome<RemoteFetchResult> answer) {
                    outcome.emplace(std::move(answer));
                    loop.quit();
                });
    // If the answer came during the call, quit found no running loop, and exec would then wait for
    // an answer that had already been given.
    if (!outcome)
        loop.exec();
    if (auto *error = std::get_if<RemoteFetchException>(&*outcome))
        throw *error;
    return std::get<RemoteFetchResult>(std::move(*outcome));
}

void statRemote(QObject *context, const RemoteSource &source, const RemoteCredential &credential,
                const RemoteTrust &trust, RemoteDone<RemoteStat> done)
{
    if (const auto *http = std::get_if<HttpSource>(&source)) {
        statHttpFile(*http, credential, tlsPolicy(trust, *http), std::move(done));
    } else if (const auto *ssh = std::get_if<SshSource>(&source)) {
        // Chosen as in fetchRemote, but a probe has neither progress nor a cancel token.
        runRemoteWork<RemoteStat>(
            context,
            [ssh = *ssh, credential, check = hostKeyCheck(trust)] {
                return statSftpFile(ssh, credential, *check);
            },
            std::move(done));
    } else if (const auto *ftp = std::get_if<FtpSource>(&source)) {
        runRemoteWork<RemoteStat>(
            context, [ftp = *ftp, credential] { return statFtpFile(ftp, credential); },
            std::move(done));
    } else {
        statCloudObject(source, credential, std::move(done));
    }
}

// Has to name the same kinds as openRemoteLister, which returns null for the rest.
bool isListableRemote(const RemoteSource &source)
{
    return std::holds_alternative<SshSource>(source) || std::holds_alternative<FtpSource>(source) ||
           std::holds_alternative<S3Source>(source);
}

std::unique_ptr<RemoteDirectoryLister> openRemoteLister(const RemoteSource &source,
                                                        const RemoteCredential &credential,
                                                        const RemoteTrust &trust)
{
    if (const auto *ssh = std::get_if<SshSource>(&source))
        return std::make_unique<SshDirectoryLister>(*ssh, credential, hostKeyCheck(trust));
    if (const auto *ftp = std::get_if<FtpSource>(&source))
        return std::make_unique<FtpDirectoryLister>(*ftp, credential);
    if (const auto *s3 = std::get_if<S3Source>(&source))
        return std::make_unique<S3DirectoryLister>(*s3, credential);
    // HTTP locations and the cloud kinds other than S3 end here, so a caller must test the
    // pointer.
    return nullptr;
}

} // namespace quorvane
