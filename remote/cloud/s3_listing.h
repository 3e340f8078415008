#pragma once

#include "remote/http/http_fetch.h"
#include "remote/remote_credential.h"
#include "remote/remote_fetch.h"
#include "remote/remote_source.h"
#include "views/folder/remote_directory_lister.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace quorvane {

// One entry of a remote listing.
struct RemoteDirEntry
{
    QString name;
    bool isDir = false;
    std::optional<qint64> size;
    std::optional<QDateTime> modified; // UTC
    friend bool operator==(const RemoteDirEntry &, const RemoteDirEntry &) = default;
};

// One page of a ListObjectsV2 answer.
struct S3ListPage
{
    QList<RemoteDirEntry> entries; // the folders first, then the objects
    std::optional<QString> nextContinuationToken;
};

// A server that never stops handing out continuation tokens cannot keep a
// listing running without end: past these, the listing fails.
inline constexpr int s3ListPageLimit = 1000;
inline constexpr int s3ListEntryLimit = 200000;

// The key as a folder prefix: "" stays "", anything else ends with "/".
QString normalizeS3Prefix(const QString &key);
// The text of the first element of that name, as it stands; none when missing.
std::optional<QString> firstXmlTagText(const QString &xml, const QString &tag);
// Names relative to the prefix; the folder's own marker object is left out.
S3ListPage parseS3ListResponse(const QString &xml, const QString &prefix);
// A signed GET of the bucket's root listing one level below the location's
// prefix. Throws RemoteFetchException as buildS3Request does.
HttpRequest buildS3ListRequest(const S3Source &source, const RemoteCredential &credential,
                               const std::optional<QString> &continuationToken,
                               const std::optional<QDateTime> &now = std::nullopt);
// Every entry of the prefix, page after page in the order the server gave them.
void listS3Prefix(const S3Source &source, const RemoteCredential &credential,
                  RemoteDone<QList<RemoteDirEntry>> done);

// Lists the folders of one S3 location for the folder screen. Requests run on
// the event loop of the thread that calls list.
class S3DirectoryLister : public RemoteDirectoryLister
{
public:
    S3DirectoryLister(S3Source source, RemoteCredential credential);

    QString location() const override { return m_source.location; }
    void list(const QString &path, QObject *context, std::function<void(DirEntryList entries)> done,
              std::function<void(const QString &error)> failed) override;

    // The path parsed when it is an S3 location, else the lister's own.
    S3Source sourceFor(const QString &path) const;

private:
    S3Source m_source;
    RemoteCredential m_credential;
};

// The entries as folder-tree entries below the listed location.
DirEntryList s3DirEntries(const S3Source &listed, const QList<RemoteDirEntry> &entries);

} // namespace quorvane
