#pragma once

#include "remote/base/remote_credential.h"
#include "remote/base/remote_dir_entry.h"
#include "remote/base/remote_directory_lister.h"
#include "remote/base/remote_fetch.h"
#include "remote/base/remote_source.h"
#include "remote/http/http_fetch.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace quorvane {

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

// Gathers the pages of one listing in order and ends it where a server would
// keep it going: past the caps or on a continuation token seen before.
class S3ListCollector
{
public:
    explicit S3ListCollector(int pageLimit = s3ListPageLimit, int entryLimit = s3ListEntryLimit);
    // The token of the next page, none when the listing is complete. Throws
    // RemoteFetchException (unknown) past a cap or for a repeated token.
    std::optional<QString> add(S3ListPage page);
    QList<RemoteDirEntry> take() { return std::move(m_entries); }

private:
    int m_pageLimit;
    int m_entryLimit;
    int m_pages = 0;
    QList<RemoteDirEntry> m_entries;
    QSet<QString> m_tokens;
};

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
    void list(const QString &path, QObject *context,
              std::function<void(RemoteDirEntryList entries)> done,
              std::function<void(const QString &error)> failed) override;

    // The path parsed when it is an S3 location, else the lister's own.
    S3Source sourceFor(const QString &path) const;

private:
    S3Source m_source;
    RemoteCredential m_credential;
};

} // namespace quorvane
