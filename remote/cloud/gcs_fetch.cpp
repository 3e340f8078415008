/*
 * Builds the Cloud Storage download or HEAD request for one object and hands it to the shared
 * request helpers. Bucket and object name are encoded before they enter the path, and a bearer
 * token is added only when the credential has one; otherwise the request is anonymous.
 */
#include "remote/cloud/gcs_fetch.h"

#include "remote/cloud/cloud_test_endpoints.h"
#include "remote/cloud/object_store_request.h"

namespace quorvane {

QString gcsComponentEncode(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "!~*'()"));
}

HttpRequest buildGcsRequest(const QByteArray &method, const GcsSource &source,
                            const RemoteCredential &credential)
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(QString::fromLatin1(gcsApiHost));
    // Only scheme, host and port are replaced; path and query stay the same for a test endpoint. A
    // port of -1 means none is written.
    if (const std::optional<CloudTestEndpoint> test = gcsTestEndpoint()) {
        url.setScheme(test->scheme);
        url.setHost(test->host);
        url.setPort(test->port);
    }
    // Strict mode takes the path as already encoded. Object "a/b c" stays "a%2Fb%20c"; decoded
    // mode would encode the percent signs again, giving "%252F".
    url.setPath(QStringLiteral("/storage/v1/b/") +
                    QString::fromLatin1(QUrl::toPercentEncoding(source.bucket)) +
                    QStringLiteral("/o/") + gcsComponentEncode(source.object),
                QUrl::StrictMode);
    // Without this parameter the API answers with the object's metadata as JSON instead of its
    // content.
    url.setQuery(QStringLiteral("alt=media"));

    HttpRequest request;
    request.url = url;
    request.method = method;
    if (const auto *gcs = std::get_if<GcsCredential>(&credential);
        gcs && !gcs->bearerToken.isEmpty()) {
        request.authHeaders = {{"Authorization", "Bearer " + gcs->bearerToken.toUtf8()}};
        request.secrets << gcs->bearerToken;
    }
    return request;
}

void fetchGcsObject(const GcsSource &source, const RemoteCredential &credential,
                    ProgressCallback progress, CancelTokenPtr cancel,
                    RemoteDone<RemoteFetchResult> done)
{
    fetchBuiltRequest([&] { return buildGcsRequest("GET", source, credential); },
                      std::move(progress), std::move(cancel), std::move(done));
}

void statGcsObject(const GcsSource &source, const RemoteCredential &credential,
                   RemoteDone<RemoteStat> done)
{
    statBuiltRequest([&] { return buildGcsRequest("HEAD", source, credential); }, std::move(done));
}

} // namespace quorvane
