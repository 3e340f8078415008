#pragma once

#include "remote/base/remote_credential.h"
#include "remote/base/remote_fetch.h"
#include "remote/base/remote_source.h"
#include "remote/ssh/sftp_session.h"
#include "remote/ssh/ssh_connection.h"

#include <QList>

#include <memory>

namespace quorvane {

// An authenticated connection with its SFTP session; closing it (or destroying it) closes
// the channel and then the connection.
class SftpConnection
{
public:
    static std::unique_ptr<SftpConnection>
    open(const SshSource &source, const RemoteCredential &credential, SshHostKeyCheck &check);
    ~SftpConnection();

    SshConnection &connection() { return *m_connection; }
    SftpSession &session() { return *m_session; }
    void close();

private:
    explicit SftpConnection(std::unique_ptr<SshConnection> connection);

    std::unique_ptr<SshConnection> m_connection;
    std::unique_ptr<SshChannel> m_channel;
    std::unique_ptr<SftpSession> m_session;
};

// Each opens its own connection, does its work and closes it, also on failure; every error
// leaves as a RemoteFetchException. They block the calling thread (a worker).
RemoteFetchResult fetchSftpFile(const SshSource &source, const RemoteCredential &credential,
                                SshHostKeyCheck &check, const ProgressCallback &progress = {},
                                const CancelTokenPtr &cancel = {});
RemoteStat statSftpFile(const SshSource &source, const RemoteCredential &credential,
                        SshHostKeyCheck &check);
QList<SftpDirEntry> listSftpDirectory(const SshSource &source, const RemoteCredential &credential,
                                      SshHostKeyCheck &check);

} // namespace quorvane
