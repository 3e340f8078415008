/*
 * Lists a remote folder on a worker thread and reports back on the thread of the caller's context
 * object. list starts the worker, which runs listNow; that has sourceFor settle the location
 * before the SFTP listing is made with the stored credential. Exactly one of the two callbacks
 * runs if the context still exists, and neither does once it is gone.
 */
#include "remote/ssh/ssh_directory_lister.h"

#include "remote/ssh/sftp_client.h"

#include <QMetaObject>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace quorvane {

SshDirectoryLister::SshDirectoryLister(SshSource source, RemoteCredential credential,
                                       std::shared_ptr<SshHostKeyCheck> check)
    : m_source(std::move(source))
    , m_credential(std::move(credential))
    , m_check(std::move(check))
{
}

SshSource SshDirectoryLister::sourceFor(const QString &text) const
{
    const std::optional<RemoteSource> parsed = parseRemoteLocation(text);
    const SshSource *ssh = parsed ? std::get_if<SshSource>(&*parsed) : nullptr;
    if (!ssh)
        return m_source;
    // User names are compared exactly and host names without regard to case. With the same user
    // and port, "Files" matches "files", but port 2222 does not match 22.
    if (ssh->user != m_source.user || ssh->host.compare(m_source.host, Qt::CaseInsensitive) != 0 ||
        ssh->port != m_source.port)
        throw RemoteFetchException(RemoteFetchErrorKind::unknown,
                                   QStringLiteral("%1 is not on the server this folder was opened "
                                                  "from")
                                       .arg(text));
    return *ssh;
}

RemoteDirEntryList SshDirectoryLister::listNow(const QString &text) const
{
    // Settled first, so that a location elsewhere throws before the credential is used.
    const SshSource source = sourceFor(text);
    RemoteDirEntryList entries;
    for (const SftpDirEntry &e : listSftpDirectory(source, m_credential, *m_check))
        entries.append(RemoteDirEntry{e.name, e.isDirectory, e.size, e.modified});
    return placedUnder(source, std::move(entries));
}

void SshDirectoryLister::list(const QString &path, QObject *context,
                              std::function<void(RemoteDirEntryList entries)> done,
                              std::function<void(const QString &error)> failed)
{
    // The worker holds copies: the lister may go before the listing ends.
    auto self = std::make_shared<SshDirectoryLister>(m_source, m_credential, m_check);
    // Goes null when the context is destroyed. A null context means the listing still runs but its
    // result is dropped.
    QPointer<QObject> guard(context);
    (void)QtConcurrent::run(
        [self, path, guard, done = std::move(done), failed = std::move(failed)]() mutable {
            // Stays unset on failure. An empty folder still sets it, so that case reaches done
            // with an empty list and not failed.
            std::optional<RemoteDirEntryList> entries;
            QString error;
            try {
                entries = self->listNow(path);
            } catch (const QuorvaneError &e) {
                error = e.message();
            } catch (const std::exception &e) {
                error = QString::fromLocal8Bit(e.what());
            }
            if (!guard)
                return;
            QMetaObject::invokeMethod(
                guard.data(),
                [guard, entries = std::move(entries), error, done = std::move(done),
                 failed = std::move(failed)]() mutable {
                    // Tested again because the context may have been destroyed after the worker
                    // queued this call.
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
