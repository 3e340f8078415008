/*
 * Builds the GET or HEAD request for one Azure blob and passes it on to be sent. buildAzureRequest
 * settles the address first, then the authorisation: a SAS token goes into the query, otherwise a
 * shared key signs the finished path and the x-ms- headers, otherwise the request stays anonymous.
 * The builder reports bad credentials by throwing; fetchAzureBlob and statAzureBlob run it inside
 * the shared request helpers, which turn that into an answer to the callback.
 */
#include "remote/cloud/azure_blob_fetch.h"

#include "remote/cloud/cloud_test_endpoints.h"
#include "remote/cloud/object_store_request.h"

#include <QLocale>
#include <QMessageAuthenticationCode>
#include <QUrlQuery>
#include <algorithm>

namespace quorvane {

namespace {

// The eleven standard headers of the scheme (Content-Encoding to Range) are
// never set here: each stands as an empty line.
constexpr int azureStandardHeaderCount = 11;

// The base address to which the container and blob are appended. Account "acct" is normally part
// of the host, with an empty path; with a test endpoint it is the path "/acct" instead.
QUrl blobServiceUrl(const QString &account)
{
    QUrl url;
    if (const std::optional<CloudTestEndpoint> test = azureTestEndpoint()) {
        url.setScheme(test->scheme);
        url.setHost(test->host);
        url.setPort(test->port);
        url.setPath(QLatin1Char('/') + account, QUrl::DecodedMode);
        return url;
    }
    url.setScheme(QStringLiteral("https"));
    url.setHost(account + QLatin1Char('.') + QString::fromLatin1(azureBlobServiceDomain));
    return url;
}

QByteArray decodedSharedKey(const QString &key)
{
    // The strict option reports a stray character as an error instead of skipping it, which would
    // yield a different key and a signature the server refuses.
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        key.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Empty text decodes without an error, so a key of blanks alone needs its own test.
    if (!decoded || key.trimmed().isEmpty())
        throw RemoteFetchException(RemoteFetchErrorKind::unknown,
                                   QStringLiteral("The Azure shared key is not valid Base64."));
    return decoded.decoded;
}

} // namespace

QString azureAccountName(const AzureBlobSource &, const RemoteCredential &credential)
{
    if (const auto *azure = std::get_if<AzureCredential>(&credential))
        return azure->account;
    // An empty name also stands for a credential of another kind; buildAzureRequest relies on this
    // to refuse both cases with one check.
    return QString();
}

QString formatRfc1123Date(const QDateTime &time)
{
    // The C locale keeps day and month names English whatever the user's language. GMT is literal
    // text, hence the conversion to UTC.
    return QLocale::c().toString(time.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
}

QString azureStringToSign(const QString &method, const QString &account, const QString &requestPath,
                          const QList<QPair<QByteArray, QByteArray>> &headers)
{
    // The x-ms- headers are signed in lower case and sorted by name, so callers may pass them in
    // whatever order and case they like; other headers are left out of the signature.
    QList<QPair<QString, QString>> msHeaders;
    for (const auto &[name, value] : headers) {
        const QString lower = QString::fromLatin1(name).toLower();
        if (lower.startsWith(QLatin1String("x-ms-")))
            msHeaders.append({lower, QString::fromUtf8(value).trimmed()});
    }
    std::stable_sort(msHeaders.begin(), msHeaders.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList canonicalHeaders;
    for (const auto &[name, value] : msHeaders)
        canonicalHeaders << name + QLatin1Char(':') + value;

    // The method and eleven empty entries put twelve newlines between "GET" and the first x-ms-
    // header; a wrong count makes the signature invalid.
    QStringList parts{method};
    for (int i = 0; i < azureStandardHeaderCount; ++i)
        parts << QString();
    parts << canonicalHeaders.join(QLatin1Char('\n'));
    // The account comes before the path even when the path already starts with it:
    // "/acct/box/a.txt" on the public service, "/acct/acct/box/a.txt" on a test endpoint. Query
    // parameters are not added, as the shared key branch leaves the URL without any.
    parts << QLatin1Char('/') + account + requestPath;
    return parts.join(QLatin1Char('\n'));
}

QString azureSharedKeySignature(const QString &method, const QString &account,
                                const QByteArray &sharedKey, const QString &requestPath,
                                const QList<QPair<QByteArray, QByteArray>> &headers)
{
    const QByteArray signature = QMessageAuthenticationCode::hash(
        azureStringToSign(method, account, requestPath, headers).toUtf8(), sharedKey,
        QCryptographicHash::Sha256);
    return QStringLiteral("SharedKey ") + account + QLatin1Char(':') +
           QString::fromLatin1(signature.toBase64());
}

HttpRequest buildAzureRequest(const QByteArray &method, const AzureBlobSource &source,
                              const RemoteCredential &credential,
                              const std::optional<QDateTime> &now)
{
    const QString account = azureAccountName(source, credential);
    if (account.isEmpty())
        throw RemoteFetchException(RemoteFetchErrorKind::unauthorized,
                                   QStringLiteral("Azure Blob requires a storage account name."));
    // This cannot throw: a non-empty account comes only from an AzureCredential.
    const AzureCredential &azure = std::get<AzureCredential>(credential);

    HttpRequest request;
    request.method = method;
    request.secrets = credentialSecrets(credential);
    QUrl url = blobServiceUrl(account);
    // Decoded mode treats the names as plain text, so a "%" in a blob name is sent as "%25", while
    // a "/" still separates folders.
    url.setPath(url.path(QUrl::FullyDecoded) + QLatin1Char('/') + source.container +
                    QLatin1Char('/') + source.blob,
                QUrl::DecodedMode);
    // QUrl clears a host it cannot accept, so an account name with unsuitable characters shows up
    // here.
    if (!url.isValid() || url.host().isEmpty())
        throw RemoteFetchException(
            RemoteFetchErrorKind::unknown,
            QStringLiteral("The storage account name cannot be used in an Azure address."));

    // A non-empty SAS token wins over a shared key. It carries its own signature, so this branch
    // returns without date, version or Authorization headers.
    if (azure.sasToken && !azure.sasToken->isEmpty()) {
        QString token = azure.sasToken->trimmed();
        // Tokens are often copied with their leading "?", which setQuery would otherwise keep as
        // part of the first parameter's name.
        if (token.startsWith(QLatin1Char('?')))
            token.remove(0, 1);
        url.setQuery(token, QUrl::TolerantMode);
        // The signature may appear decoded or encoded in a server's text.
        const QString sig =
            QUrlQuery(token).queryItemValue(QStringLiteral("sig"), QUrl::FullyDecoded);
        if (!sig.isEmpty())
            request.secrets << sig
                            << QUrlQuery(token).queryItemValue(QStringLiteral("sig"),
                                                               QUrl::FullyEncoded);
        request.url = url;
        return request;
    }
    request.url = url;
    if (azure.sharedKey && !azure.sharedKey->isEmpty()) {
        const QByteArray key = decodedSharedKey(*azure.sharedKey);
        // The headers are set before the signature is made because it covers them; an x-ms- header
        // added later would be sent unsigned and the request refused.
        request.headers = {
            {"x-ms-date",
             formatRfc1123Date(now.value_or(QDateTime::currentDateTimeUtc())).toLatin1()},
            {"x-ms-version", azureServiceVersion},
        };
        request.authHeaders = {
            {"Authorization", azureSharedKeySignature(QString::fromLatin1(method), account, key,
                                                      url.path(QUrl::FullyEncoded), request.headers)
                                  .toUtf8()},
        };
    }
    return request;
}

void fetchAzureBlob(const AzureBlobSource &source, const RemoteCredential &credential,
                    ProgressCallback progress, CancelTokenPtr cancel,
                    RemoteDone<RemoteFetchResult> done)
{
    // Capturing by reference is sound because the builder runs before fetchBuiltRequest returns,
    // not later with the answer.
    fetchBuiltRequest([&] { return buildAzureRequest("GET", source, credential); },
                      std::move(progress), std::move(cancel), std::move(done));
}

void statAzureBlob(const AzureBlobSource &source, const RemoteCredential &credential,
                   RemoteDone<RemoteStat> done)
{
    statBuiltRequest([&] { return buildAzureRequest("HEAD", source, credential); },
                     std::move(done));
}

} // namespace quorvane
