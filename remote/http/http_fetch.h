#pragma once

#include "remote/base/remote_credential.h"
#include "remote/base/remote_fetch.h"
#include "remote/base/remote_source.h"
#include "remote/http/http_client.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QUrl>
#include <memory>

namespace quorvane {

// One prepared HTTP request. Authentication headers are kept apart from the
// others: they go only to the request's own origin (scheme, host, port), never
// to the origin a redirect leads to.
struct HttpRequest
{
    QUrl url;
    QByteArray method = "GET";
    QList<QPair<QByteArray, QByteArray>> headers;
    QList<QPair<QByteArray, QByteArray>> authHeaders;
    // Texts that must not appear in an error message (header values, keys).
    QList<QString> secrets;
};

// Redirects followed per request; never from https to http.
inline constexpr int httpRedirectLimit = 5;

// Sets the authentication headers of the credential on the request.
void applyHttpAuth(HttpRequest &request, const RemoteCredential &credential);

// Sends the request and reads the body (size limit, progress, cancellation,
// time-outs); closes the client in every case.
void sendHttpRequest(std::unique_ptr<HttpClient> client, HttpRequest request,
                     ProgressCallback progress, CancelTokenPtr cancel,
                     RemoteDone<RemoteFetchResult> done);

// GET of the location's URL with the credential's headers.
void fetchHttpFile(const HttpSource &source, const RemoteCredential &credential,
                   const std::optional<TlsPolicy> &policy, ProgressCallback progress,
                   CancelTokenPtr cancel, RemoteDone<RemoteFetchResult> done);

// A probe: the stat of the answer; none when allowFallback is on and the server
// refuses the method (405, 501).
void sendStatRequest(std::unique_ptr<HttpClient> client, HttpRequest request, bool allowFallback,
                     RemoteDone<std::optional<RemoteStat>> done);
// HEAD, and a one-byte ranged GET where HEAD is refused.
void statHttpFile(const HttpSource &source, const RemoteCredential &credential,
                  const std::optional<TlsPolicy> &policy, RemoteDone<RemoteStat> done);
// A prepared HEAD request of an object store, with the system's trust.
void statHttpRequest(HttpRequest request, RemoteDone<RemoteStat> done);

// Any error as a remote fetch error: a RemoteFetchException stays as it is.
RemoteFetchException toRemoteFetchException(const std::exception &error);

// The three HTTP-date forms (IMF-fixdate, RFC 850, asctime) in UTC; none for
// other text.
std::optional<QDateTime> parseHttpDate(const QString &text);

// An error text without secrets: URLs lose passwords and their query, and the
// given secret values are masked.
QString errorTextWithoutSecrets(const QString &text, const QList<QString> &secrets);

} // namespace quorvane
