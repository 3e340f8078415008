#pragma once

#include "remote/base/remote_credential.h"
#include "remote/base/remote_fetch.h"
#include "remote/base/remote_source.h"
#include "remote/ftp/ftp_listing.h"

#include "remote/base/remote_directory_lister.h"

#include <QList>
#include <QString>
#include <utility>

namespace quorvane {

// What anonymous logins send as the password, the same for every server.
inline const QString ftpAnonymousPassword = QStringLiteral("anonymous@");

// The (user, password) a credential logs in with; throws RemoteFetchException
// (unauthorized) for a credential kind FTP cannot use.
std::pair<QString, QString> ftpLoginPair(const FtpSource &source,
                                         const RemoteCredential &credential);

// These block the thread they run on (a worker) and throw RemoteFetchException. Every
// call opens its own control connection, logs in and quits.
RemoteFetchResult fetchFtpFile(const FtpSource &source, const RemoteCredential &credential,
                               ProgressCallback progress = {}, CancelTokenPtr cancel = {});
RemoteStat statFtpFile(const FtpSource &source, const RemoteCredential &credential);
// One level of the folder the location names, in the server's order.
QList<FtpListEntry> listFtpDirectory(const FtpSource &source, const RemoteCredential &credential);

// Lists FTP folders for the folder screen, each on a worker of its own.
class FtpDirectoryLister : public RemoteDirectoryLister
{
public:
    FtpDirectoryLister(FtpSource location, RemoteCredential credential);

    QString location() const override;
    void list(const QString &path, QObject *context, std::function<void(RemoteDirEntryList)> done,
              std::function<void(const QString &)> failed) override;

    // The location a listed path names: the path itself when it is an FTP location,
    // else the lister's own.
    FtpSource sourceFor(const QString &path) const;
    // The same on the calling thread; throws RemoteFetchException.
    RemoteDirEntryList listNow(const QString &path) const;

private:
    FtpSource m_location;
    RemoteCredential m_credential;
};

} // namespace quorvane
