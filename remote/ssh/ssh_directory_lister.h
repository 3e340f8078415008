#pragma once

#include "remote/base/remote_credential.h"
#include "remote/base/remote_directory_lister.h"
#include "remote/base/remote_source.h"
#include "remote/ssh/ssh_connection.h"

#include <memory>

namespace quorvane {

// Lists the folders of one SSH location over SFTP, each level on a worker of its own
// connection. It serves its own user, host and port only: a location elsewhere is refused,
// so that its password or key never goes to another server.
class SshDirectoryLister : public RemoteDirectoryLister
{
public:
    // The check is called from the workers, one at a time per listing.
    SshDirectoryLister(SshSource source, RemoteCredential credential,
                       std::shared_ptr<SshHostKeyCheck> check);

    QString location() const override { return m_source.location; }
    void list(const QString &path, QObject *context,
              std::function<void(RemoteDirEntryList entries)> done,
              std::function<void(const QString &error)> failed) override;

    // The location to list for a text: the text parsed, or the lister's own location when
    // it is no SSH location. Throws RemoteFetchException (unknown) for another user, host or
    // port: the kind that brings no credential prompt.
    SshSource sourceFor(const QString &text) const;
    // The listing itself, blocking the calling thread.
    RemoteDirEntryList listNow(const QString &text) const;

private:
    SshSource m_source;
    RemoteCredential m_credential;
    std::shared_ptr<SshHostKeyCheck> m_check;
};

} // namespace quorvane
