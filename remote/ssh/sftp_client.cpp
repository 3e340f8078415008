/*
 * Fetches a file, reads its attributes or lists a directory over SFTP, with a fresh connection for
 * each call. The work runs inside mapped(), which turns an SshException into the fetch error
 * callers expect. SftpConnection::open() builds in a fixed order: logged-in connection, channel,
 * session, SFTP handshake. When the local pointer goes out of scope, normally or by an exception,
 * its destructor closes them again.
 */
#include "remote/ssh/sftp_client.h"

#include "remote/ssh/ssh_auth.h"
#include "remote/ssh/ssh_exception.h"

#include <algorithm>

namespace quorvane {

SftpConnection::SftpConnection(std::unique_ptr<SshConnection> connection)
    : m_connection(std::move(connection))
{
}

SftpConnection::~SftpConnection()
{
    close();
}

std::unique_ptr<SftpConnection> SftpConnection::open(const SshSource &source,
                                                     const RemoteCredential &credential,
                                                     SshHostKeyCheck &check)
{
    // The object exists before its channel does, so a throw in a later step destroys it and
    // close() tidies up whatever was built. Plain new is used because make_unique cannot reach the
    // private constructor.
    std::unique_ptr<SftpConnection> sftp(
        new SftpConnection(connectSshSource(source, credential, check)));
    sftp->m_channel = SshChannel::openSftpSubsystem(sftp->m_connection->transport());
    sftp->m_session = std::make_unique<SftpSession>(*sftp->m_channel);
    sftp->m_session->init();
    return sftp;
}

void SftpConnection::close()
{
    // The channel's closing messages travel over the transport, so they must go out before the
    // connection closes and are skipped once the transport is closed.
    if (m_channel && !m_connection->transport().isClosed())
        m_channel->close();
    m_channel.reset();
    m_session.reset();
    if (m_connection)
        m_connection->close();
}

namespace {

// Runs one operation and maps the SSH errors onto the fetch errors callers know.
template <typename F> auto mapped(const CancelToken *cancel, F &&work) -> decltype(work())
{
    try {
        return work();
    } catch (const SshException &e) {
        // A cancelled readFile() throws an ordinary protocol SshException, so the token goes along
        // to the conversion.
        throw e.toRemoteFetchException(cancel);
    }
}

} // namespace

RemoteFetchResult fetchSftpFile(const SshSource &source, const RemoteCredential &credential,
                                SshHostKeyCheck &check, const ProgressCallback &progress,
                                const CancelTokenPtr &cancel)
{
    return mapped(cancel.get(), [&] {
        auto sftp = SftpConnection::open(source, credential, check);
        const SftpAttrs attrs = sftp->session().stat(source.path);
        if (attrs.isDirectory())
            throw RemoteFetchException(
                RemoteFetchErrorKind::isDirectory,
                QStringLiteral("This path is a directory - open it with a Directory comparison."));
        // Compared as unsigned, before the cast to qint64 below. A file without a reported size
        // passes here and is held to SftpSession::sizeLimit while it is read.
        if (attrs.size && *attrs.size > quint64(remoteSizeLimit))
            throw RemoteFetchException(RemoteFetchErrorKind::tooLarge,
                                       QStringLiteral("File too large"));
        std::optional<qint64> size;
        if (attrs.size)
            size = qint64(*attrs.size);
        auto isCancelled = [&cancel] { return cancel && cancel->isCancelled(); };
        // A total of zero would divide by zero, so it reports nothing. The clamp covers a file
        // that grew after stat(): 150 bytes received of 100 gives 1.0, not 1.5.
        auto report = [&progress](qint64 received, std::optional<qint64> total) {
            if (progress && total && *total > 0)
                progress(std::clamp(double(received) / double(*total), 0.0, 1.0));
        };
        RemoteFetchResult result;
        result.bytes = sftp->session().readFile(source.path, size, isCancelled, report);
        result.contentLength = size;
        result.lastModified = attrs.modified;
        return result;
    });
}

RemoteStat statSftpFile(const SshSource &source, const RemoteCredential &credential,
                        SshHostKeyCheck &check)
{
    return mapped(nullptr, [&] {
        auto sftp = SftpConnection::open(source, credential, check);
        const SftpAttrs attrs = sftp->session().stat(source.path);
        RemoteStat stat;
        stat.lastModified = attrs.modified;
        if (attrs.size)
            stat.size = qint64(*attrs.size);
        return stat;
    });
}

QList<SftpDirEntry> listSftpDirectory(const SshSource &source, const RemoteCredential &credential,
                                      SshHostKeyCheck &check)
{
    return mapped(nullptr, [&] {
        auto sftp = SftpConnection::open(source, credential, check);
        return sftp->session().readDir(source.path);
    });
}

} // namespace quorvane
