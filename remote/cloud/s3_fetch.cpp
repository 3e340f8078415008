/*
 * Turns an S3 location and a credential into an HTTP request and passes it to the general request
 * runners. The URL is settled first, because the signature is computed over it; the signed headers
 * and the list of secrets are then added to the same request. Fetch and stat share this path and
 * differ in the HTTP method and the kind of answer. Nothing is kept between calls, so each request
 * resolves its keys and signs anew.
 */
#include "remote/cloud/s3_fetch.h"

#include "remote/cloud/aws_credentials.h"
#include "remote/cloud/aws_signing.h"
#include "remote/cloud/object_store_request.h"

namespace quorvane {

namespace {

RemoteFetchException badAddress(const QString &why)
{
    return RemoteFetchException(RemoteFetchErrorKind::unknown, why);
}

QUrl endpointUrl(const QString &endpoint)
{
    const QString text = endpoint.trimmed();
    // "host:port" alone is taken as https, as users write it.
    QUrl url(text.contains(QStringLiteral("://")) ? text : QStringLiteral("https://") + text);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        throw badAddress(QStringLiteral("The S3 endpoint must be an http or https URL."));
    // Only scheme, host and port matter from here on; a query left in the user's text would end up
    // in the signed URL.
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

// The key after the bucket: "" for the root, else "/" + key.
QUrl s3Url(const S3Source &source, const RemoteCredential &credential, const QString &keyPath)
{
    if (const std::optional<QString> endpoint = customS3Endpoint(credential)) {
        QUrl url = endpointUrl(*endpoint);
        // DecodedMode takes the key literally: a "%20" in a key means those three characters, not
        // a space.
        url.setPath(QLatin1Char('/') + source.bucket + keyPath, QUrl::DecodedMode);
        return url;
    }
    const QString region = s3RequestRegion(credential);
    const QString serviceHost =
        QStringLiteral("s3.") + region + QLatin1Char('.') + QString::fromLatin1(s3ServiceDomain);
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    // A bucket with a "." would break the wildcard certificate's name: such
    // buckets are addressed by path on the regional host.
    if (source.bucket.contains(QLatin1Char('.'))) {
        url.setHost(serviceHost);
        url.setPath(QLatin1Char('/') + source.bucket + keyPath, QUrl::DecodedMode);
    } else {
        url.setHost(source.bucket + QLatin1Char('.') + serviceHost);
        // The bucket is already in the host here, so its root has an empty key path and needs the
        // bare "/".
        url.setPath(keyPath.isEmpty() ? QStringLiteral("/") : keyPath, QUrl::DecodedMode);
    }
    // QUrl leaves the host empty when it is given one it cannot accept, such as a bucket name with
    // a space.
    if (!url.isValid() || url.host().isEmpty())
        throw badAddress(QStringLiteral("The bucket name cannot be used in an S3 address."));
    return url;
}

} // namespace

QUrl objectUri(const S3Source &source, const RemoteCredential &credential)
{
    return s3Url(source, credential, QLatin1Char('/') + source.key);
}

QUrl bucketUri(const S3Source &source, const RemoteCredential &credential)
{
    return s3Url(source, credential, QString());
}

HttpRequest buildS3Request(const QByteArray &method, const QUrl &url,
                           const RemoteCredential &credential, const QString &region,
                           const std::optional<QDateTime> &now)
{
    HttpRequest request;
    request.url = url;
    request.method = method;
    // Returns before any key lookup, so an anonymous request cannot fail for lack of keys.
    if (std::holds_alternative<NoCredential>(credential))
        return request;
    const AwsCredentials keys = resolveAwsCredentials(credential);
    // The signature covers the method and the URL with its query, so neither may change
    // afterwards.
    const AwsSignature signature = signAwsV4(keys.accessKeyId, QString::fromLatin1(method), region,
                                             keys.secretAccessKey, keys.sessionToken, url, now);
    // All of them are bound to this origin: a redirect elsewhere gets none.
    request.authHeaders = signature.headers;
    request.secrets << keys.secretAccessKey;
    if (keys.sessionToken && !keys.sessionToken->isEmpty())
        request.secrets << *keys.sessionToken;
    return request;
}

void fetchS3Object(const S3Source &source, const RemoteCredential &credential,
                   ProgressCallback progress, CancelTokenPtr cancel,
                   RemoteDone<RemoteFetchResult> done)
{
    // Building inside the callable lets its exceptions arise in the runner. The callable refers to
    // the caller's source and credential, so it must run before this function returns.
    fetchBuiltRequest(
        [&] {
            return buildS3Request("GET", objectUri(source, credential), credential,
                                  s3RequestRegion(credential));
        },
        std::move(progress), std::move(cancel), std::move(done));
}

void statS3Object(const S3Source &source, const RemoteCredential &credential,
                  RemoteDone<RemoteStat> done)
{
    statBuiltRequest(
        [&] {
            return buildS3Request("HEAD", objectUri(source, credential), credential,
                                  s3RequestRegion(credential));
        },
        std::move(done));
}

} // namespace quorvane
