/*
 * Lists one level of an S3 bucket by requesting page after page and turning the XML answers into
 * directory entries. Each answer is parsed into a page and handed to a collector, which either
 * names the token for the next request or ends the listing. The listing object is kept alive by
 * the callback of the request in flight. An error on any page discards what was gathered, so the
 * caller receives either the whole listing or one error. The lister at the end carries that
 * outcome over to the event loop of the caller's context object.
 */
#include "remote/cloud/s3_listing.h"

#include "remote/cloud/aws_credentials.h"
#include "remote/cloud/aws_signing.h"
#include "remote/cloud/s3_fetch.h"

#include <QMetaObject>
#include <QPointer>
#include <QRegularExpression>
#include <memory>

namespace quorvane {

namespace {

QRegularExpression xmlPattern(const QString &pattern)
{
    // Lets "." match line breaks too, so that an element is found even when its content is spread
    // over several lines.
    return QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption);
}

// One pass over the five predefined entities, so that "&amp;lt;" gives "&lt;".
QString decodeXmlEntities(const QString &text)
{
    static const QRegularExpression entity(QStringLiteral("&(lt|gt|quot|apos|amp);"));
    QString out;
    // End of the text already copied; each round copies the gap up to the next entity and then its
    // character.
    qsizetype last = 0;
    auto it = entity.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        out += text.mid(last, match.capturedStart() - last);
        const QString name = match.captured(1);
        if (name == QLatin1String("lt"))
            out += QLatin1Char('<');
        else if (name == QLatin1String("gt"))
            out += QLatin1Char('>');
        else if (name == QLatin1String("quot"))
            out += QLatin1Char('"');
        else if (name == QLatin1String("apos"))
            out += QLatin1Char('\'');
        else
            out += QLatin1Char('&');
        last = match.capturedEnd();
    }
    out += text.mid(last);
    return out;
}

// The name below the prefix, without one trailing "/"; empty when nothing is left.
QString relativeName(QString key, const QString &prefix)
{
    // With prefix "a/b/", the key "a/b/c/" gives "c" and "a/b/" gives an empty name. A key that
    // does not start with the prefix keeps its full path.
    if (!prefix.isEmpty() && key.startsWith(prefix))
        key.remove(0, prefix.size());
    if (key.endsWith(QLatin1Char('/')))
        key.chop(1);
    return key;
}

std::optional<QDateTime> parseIsoTime(const QString &text)
{
    QDateTime time = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    // An unreadable time leaves the entry without one instead of failing the whole listing.
    if (!time.isValid())
        return std::nullopt;
    return time.toUTC();
}

RemoteFetchException listingError(const QString &message)
{
    return RemoteFetchException(RemoteFetchErrorKind::unknown, message);
}

// Requests the pages one after the other; owns itself until the last answer.
class S3Listing : public std::enable_shared_from_this<S3Listing>
{
public:
    // The prefix is computed from m_source, as the parameter has been moved from by then. Members
    // are initialized in the order of their declaration, so m_source must stay declared before
    // m_prefix.
    S3Listing(S3Source source, RemoteCredential credential, RemoteDone<QList<RemoteDirEntry>> done)
        : m_source(std::move(source))
        , m_credential(std::move(credential))
        , m_prefix(normalizeS3Prefix(m_source.key))
        , m_done(std::move(done))
    {
    }

    // Without a token this asks for the first page. The object must be owned by a shared_ptr,
    // otherwise shared_from_this throws.
    void requestPage(const std::optional<QString> &token)
    {
        HttpRequest request;
        try {
            // A bad endpoint or missing keys throw here; the error goes to m_done like any network
            // failure, but still within the call of requestPage.
            request = buildS3ListRequest(m_source, m_credential, token);
        } catch (const RemoteFetchException &error) {
            return m_done(error);
        }
        // This copy in the callback is what keeps the listing alive while the request runs, since
        // listS3Prefix drops its own pointer on return.
        auto self = shared_from_this();
        sendHttpRequest(
            createHttpClient(std::nullopt), std::move(request), {}, {},
            [self](RemoteOutcome<RemoteFetchResult> outcome) { self->onPage(std::move(outcome)); });
    }

private:
    void onPage(RemoteOutcome<RemoteFetchResult> outcome)
    {
        if (auto *error = std::get_if<RemoteFetchException>(&outcome))
            return m_done(std::move(*error));
        const QByteArray &body = std::get<RemoteFetchResult>(outcome).bytes;
        const QString text = QString::fromUtf8(body);
        // Decoding replaces invalid bytes by U+FFFD, so encoding the text again no longer gives
        // the received bytes. Without this test, a damaged key would be listed under a name that
        // does not exist.
        if (text.toUtf8() != body)
            return m_done(listingError(QStringLiteral("The S3 listing is not valid UTF-8")));
        std::optional<QString> next;
        try {
            // Both the parsing and the collector's limits are inside the try, since add throws
            // when the listing has to be stopped.
            next = m_pages.add(parseS3ListResponse(text, m_prefix));
        } catch (const RemoteFetchException &error) {
            return m_done(error);
        }
        // take moves the entries out, so it belongs only on this last step.
        if (!next)
            return m_done(m_pages.take());
        requestPage(next);
    }

    S3Source m_source;
    RemoteCredential m_credential;
    QString m_prefix;
    RemoteDone<QList<RemoteDirEntry>> m_done;
    S3ListCollector m_pages;
};

} // namespace

S3ListCollector::S3ListCollector(int pageLimit, int entryLimit)
    : m_pageLimit(pageLimit)
    , m_entryLimit(entryLimit)
{
}

std::optional<QString> S3ListCollector::add(S3ListPage page)
{
    ++m_pages;
    m_entries += page.entries;
    // Checked once the page is appended: with a limit of 200000, exactly that many entries pass
    // and one more throws.
    if (m_entries.size() > m_entryLimit)
        throw listingError(
            QStringLiteral("The S3 listing has more than %1 entries").arg(m_entryLimit));
    const std::optional<QString> &next = page.nextContinuationToken;
    if (!next)
        return std::nullopt;
    // A token seen before would lead back to a page already read, and the requests would go round
    // in a circle.
    if (m_tokens.contains(*next))
        throw listingError(QStringLiteral("The S3 server repeated a continuation token"));
    // Reached only when another page is announced, so a listing of exactly the permitted number of
    // pages still succeeds: with a limit of 1000, page 1000 fails only if it carries a token.
    if (m_pages >= m_pageLimit)
        throw listingError(
            QStringLiteral("The S3 listing has more than %1 pages").arg(m_pageLimit));
    m_tokens.insert(*next);
    return next;
}

QString normalizeS3Prefix(const QString &key)
{
    if (key.isEmpty() || key.endsWith(QLatin1Char('/')))
        return key;
    // Without the final "/", the prefix "a/b" would also select keys such as "a/bc.txt".
    return key + QLatin1Char('/');
}

std::optional<QString> firstXmlTagText(const QString &xml, const QString &tag)
{
    // Escaped so that a "." or the like in the tag stands for itself in the pattern.
    const QString name = QRegularExpression::escape(tag);
    const QRegularExpressionMatch match =
        xmlPattern(QLatin1Char('<') + name + QStringLiteral(">(.*?)</") + name + QLatin1Char('>'))
            .match(xml);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

S3ListPage parseS3ListResponse(const QString &xml, const QString &prefix)
{
    // Requires the enclosing CommonPrefixes element, because the answer also repeats the requested
    // prefix in a Prefix element of its own, which is no folder. The patterns are static so that
    // they are compiled once and not for each page.
    static const QRegularExpression folders =
        xmlPattern(QStringLiteral("<CommonPrefixes>.*?<Prefix>(.*?)</Prefix>.*?</CommonPrefixes>"));
    static const QRegularExpression objects =
        xmlPattern(QStringLiteral("<Contents>(.*?)</Contents>"));
    static const QRegularExpression size = xmlPattern(QStringLiteral("<Size>(.*?)</Size>"));
    static const QRegularExpression keyOf = xmlPattern(QStringLiteral("<Key>(.*?)</Key>"));
    static const QRegularExpression modifiedOf =
        xmlPattern(QStringLiteral("<LastModified>(.*?)</LastModified>"));

    S3ListPage page;
    auto folder = folders.globalMatch(xml);
    while (folder.hasNext()) {
        const QString name =
            relativeName(decodeXmlEntities(folder.next().captured(1).trimmed()), prefix);
        if (!name.isEmpty())
            page.entries.append(RemoteDirEntry{name, true, std::nullopt, std::nullopt});
    }
    auto object = objects.globalMatch(xml);
    while (object.hasNext()) {
        const QString body = object.next().captured(1);
        const QString key = decodeXmlEntities(keyOf.match(body).captured(1));
        // A match without a Key element yields an empty string, so this drops both entries without
        // a key and the folder's own marker, such as "a/b/" when listing "a/b/".
        if (key.isEmpty() || key == prefix)
            continue;
        const QString name = relativeName(key, prefix);
        if (name.isEmpty())
            continue;
        RemoteDirEntry entry{name, false, std::nullopt, std::nullopt};
        const QRegularExpressionMatch sizeMatch = size.match(body);
        // Stays false when the element is missing or is no number, so the size is then left unset.
        // An empty object reports "0" and does get the size 0.
        bool ok = false;
        const qint64 bytes = sizeMatch.hasMatch() ? sizeMatch.captured(1).toLongLong(&ok) : 0;
        if (ok)
            entry.size = bytes;
        const QRegularExpressionMatch modified = modifiedOf.match(body);
        if (modified.hasMatch())
            entry.modified = parseIsoTime(modified.captured(1));
        page.entries.append(entry);
    }
    // A missing element compares unequal to "true", so it ends the listing like "false" does.
    if (firstXmlTagText(xml, QStringLiteral("IsTruncated")) == QStringLiteral("true"))
        page.nextContinuationToken = firstXmlTagText(xml, QStringLiteral("NextContinuationToken"));
    return page;
}

HttpRequest buildS3ListRequest(const S3Source &source, const RemoteCredential &credential,
                               const std::optional<QString> &continuationToken,
                               const std::optional<QDateTime> &now)
{
    // The request addresses the bucket itself; the folder goes into the query and not into the
    // path.
    QUrl url = bucketUri(source, credential);
    const QString prefix = normalizeS3Prefix(source.key);
    // The delimiter makes the server fold deeper keys into one folder entry: for prefix "a/", the
    // keys "a/x.txt" and "a/b/y.txt" come back as the object "a/x.txt" and the common prefix
    // "a/b/".
    QList<QPair<QString, QString>> query = {{QStringLiteral("list-type"), QStringLiteral("2")},
                                            {QStringLiteral("delimiter"), QStringLiteral("/")}};
    if (!prefix.isEmpty())
        query.append({QStringLiteral("prefix"), prefix});
    if (continuationToken)
        query.append({QStringLiteral("continuation-token"), *continuationToken});
    // Encoded as they are signed, so that no server reads a "+" of a token as
    // a space.
    QStringList pairs;
    for (const auto &[name, value] : query)
        pairs << awsUriEncode(name) + QLatin1Char('=') + awsUriEncode(value);
    // The query has to be complete before signing. StrictMode takes the pairs as already encoded.
    url.setQuery(pairs.join(QLatin1Char('&')), QUrl::StrictMode);
    return buildS3Request("GET", url, credential, s3RequestRegion(credential), now);
}

void listS3Prefix(const S3Source &source, const RemoteCredential &credential,
                  RemoteDone<QList<RemoteDirEntry>> done)
{
    std::make_shared<S3Listing>(source, credential, std::move(done))->requestPage(std::nullopt);
}

S3DirectoryLister::S3DirectoryLister(S3Source source, RemoteCredential credential)
    : m_source(std::move(source))
    , m_credential(std::move(credential))
{
}

S3Source S3DirectoryLister::sourceFor(const QString &path) const
{
    // Lets the caller move to another location, even another bucket, while the lister's own
    // credential stays in use. Text that is no S3 location falls back to the starting folder.
    const std::optional<RemoteSource> parsed = parseRemoteLocation(path);
    if (const S3Source *s3 = parsed ? std::get_if<S3Source>(&*parsed) : nullptr)
        return *s3;
    return m_source;
}

void S3DirectoryLister::list(const QString &path, QObject *context,
                             std::function<void(RemoteDirEntryList entries)> done,
                             std::function<void(const QString &error)> failed)
{
    const S3Source listed = sourceFor(path);
    // With a null or deleted context, neither callback runs.
    QPointer<QObject> guard(context);
    listS3Prefix(listed, m_credential,
                 [guard, listed, done = std::move(done),
                  failed = std::move(failed)](RemoteOutcome<QList<RemoteDirEntry>> outcome) {
                     if (!guard)
                         return;
                     // Always later on the context's loop, also for an error
                     // found before any request went out.
                     QMetaObject::invokeMethod(
                         guard.data(),
                         [guard, listed, outcome = std::move(outcome), done, failed] {
                             if (!guard)
                                 return;
                             // Exactly one of the two callbacks is called for an outcome that is
                             // delivered.
                             if (const auto *error = std::get_if<RemoteFetchException>(&outcome))
                                 return failed(error->message());
                             // The names are relative to the folder that was listed, which can
                             // differ from m_source, so the listed source has to be passed along.
                             done(placedUnder(listed, std::get<QList<RemoteDirEntry>>(outcome)));
                         },
                         Qt::QueuedConnection);
                 });
}

} // namespace quorvane
