/*
 * Runs single FTP operations and hands results and errors to callers in the remote layer's own
 * types. A fetch, stat or listing picks the login and checks the path, then opens its own
 * connection, logs in and talks to the server, turning an FtpException into a RemoteFetchException
 * on the way out. The directory lister runs the blocking listing on a pool thread and delivers the
 * outcome in the thread of the context object.
 */
#include "remote/ftp/ftp_fetch.h"

#include "remote/ftp/ftp_control_connection.h"

#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

namespace quorvane {

namespace {

std::unique_ptr<FtpControlConnection> loggedIn(const FtpSource &source,
                                               const std::pair<QString, QString> &login)
{
    // Owned here until the login succeeds; if login throws, the connection is destroyed before the
    // exception reaches the caller.
    auto connection = FtpControlConnection::connectFtp(source.host, source.port, source.secure);
    connection->login(login.first, login.second);
    return connection;
}

// Paths are checked before anything is sent, so a bad one never reaches a server.
void checkPath(const QString &path)
{
    try {
        checkFtpPath(path);
    } catch (const FtpException &error) {
        throw error.toRemoteFetchException();
    }
}

} // namespace

std::pair<QString, QString> ftpLoginPair(const FtpSource &source,
                                         const RemoteCredential &credential)
{
    // An empty user name falls back to the location's, while the password still comes from the
    // credential: an empty name with password "p" and location user "bob" gives ("bob", "p").
    if (const auto *ftp = std::get_if<FtpCredential>(&credential))
        return {ftp->username.isEmpty() ? source.user : ftp->username, ftp->password};
    if (std::holds_alternative<NoCredential>(credential))
        return {source.user, ftpAnonymousPassword};
    throw RemoteFetchException(RemoteFetchErrorKind::unauthorized,
                               QStringLiteral("FTP requires a username/password or anonymous "
                                              "access."));
}

RemoteFetchResult fetchFtpFile(const FtpSource &source, const RemoteCredential &credential,
                               ProgressCallback progress, CancelTokenPtr cancel)
{
    const auto login = ftpLoginPair(source, credential);
    checkPath(source.path);
    try {
        auto connection = loggedIn(source, login);
        // Tested after the login, so a refused login is reported ahead of it. This exception is
        // not an FtpException and passes the catch below unchanged.
        if (source.isDirectoryPath())
            throw RemoteFetchException(RemoteFetchErrorKind::isDirectory,
                                       QStringLiteral("This path is a directory - open it with a "
                                                      "Directory comparison."));
        const std::optional<qint64> size = connection->size(source.path);
        // Refuses before the transfer starts. A size equal to the limit is accepted, and an
        // unknown size skips the test.
        if (size && *size > remoteSizeLimit)
            throw RemoteFetchException(RemoteFetchErrorKind::tooLarge,
                                       QStringLiteral("File too large"));
        const auto isCancelled = [cancel] { return cancel && cancel->isCancelled(); };
        const auto onProgress = [&progress](qint64 received, qint64 total) {
            // Without a positive total there is no fraction to report. 512 of 2048 bytes gives
            // 0.25; 3000 of 2000 is held at 1.0.
            if (progress && total > 0)
                progress(std::clamp(double(received) / double(total), 0.0, 1.0));
        };
        RemoteFetchResult result;
        result.bytes = connection->retrieve(source.path, size, isCancelled, onProgress);
        result.contentLength = size;
        return result;
    } catch (const FtpException &error) {
        // Passing the token makes a failure after a cancel report as cancelled, not as a broken
        // transfer.
        throw error.toRemoteFetchException(cancel.get());
    }
}

RemoteStat statFtpFile(const FtpSource &source, const RemoteCredential &credential)
{
    const auto login = ftpLoginPair(source, credential);
    checkPath(source.path);
    try {
        auto connection = loggedIn(source, login);
        RemoteStat stat;
        stat.size = connection->size(source.path);
        // Asked over the same login as the size; either field can stay empty.
        stat.lastModified = connection->modificationTime(source.path);
        return stat;
    } catch (const FtpException &error) {
        throw error.toRemoteFetchException();
    }
}

QList<FtpListEntry> listFtpDirectory(const FtpSource &source, const RemoteCredential &credential)
{
    const auto login = ftpLoginPair(source, credential);
    checkPath(source.path);
    try {
        return loggedIn(source, login)->list(source.path);
    } catch (const FtpException &error) {
        throw error.toRemoteFetchException();
    }
}

FtpDirectoryLister::FtpDirectoryLister(FtpSource location, RemoteCredential credential)
    : m_location(std::move(location))
    , m_credential(std::move(credential))
{
}

QString FtpDirectoryLister::location() const
{
    return m_location.location;
}

FtpSource FtpDirectoryLister::sourceFor(const QString &path) const
{
    // The pointer looks into parsed, which lives through the inner test, and the source is
    // returned by value.
    if (const std::optional<RemoteSource> parsed = parseRemoteLocation(path))
        if (const auto *ftp = std::get_if<FtpSource>(&*parsed))
            return *ftp;
    return m_location;
}

RemoteDirEntryList FtpDirectoryLister::listNow(const QString &path) const
{
    const FtpSource source = sourceFor(path);
    return placedUnder(source, listFtpDirectory(source, m_credential));
}

void FtpDirectoryLister::list(const QString &path, QObject *context,
                              std::function<void(RemoteDirEntryList)> done,
                              std::function<void(const QString &)> failed)
{
    QPointer<QObject> guard(context);
    // The worker uses its own copy, so the lister may be destroyed while the listing still runs.
    const FtpDirectoryLister copy = *this;
    QThreadPool::globalInstance()->start([copy, path, guard, done, failed] {
        std::optional<RemoteDirEntryList> entries;
        QString error;
        try {
            entries = copy.listNow(path);
        } catch (const RemoteFetchException &e) {
            error = e.message();
        }
        if (!guard)
            return;
        // Queued, so done or failed runs from the context thread's event loop, not on the worker.
        QMetaObject::invokeMethod(
            guard.data(),
            [guard, done, failed, entries = std::move(entries), error]() mutable {
                if (!guard)
                    return;
                if (entries)
                    done(std::move(*entries));
                else
                    failed(error);
            },
            Qt::QueuedConnection);
    });
}

} // namespace quorvane
