#pragma once

#include "remote/base/remote_credential.h"
#include "remote/base/remote_fetch.h"
#include "remote/base/remote_source.h"
#include "remote/http/http_fetch.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

namespace quorvane {

// The blob service of an account: https://<account>.blob.core.windows.net.
inline constexpr const char *azureBlobServiceDomain = "blob.core.windows.net";
inline constexpr const char *azureServiceVersion = "2021-08-06";

// The account of an AzureCredential, else empty.
QString azureAccountName(const AzureBlobSource &source, const RemoteCredential &credential);
// "Sun, 06 Nov 1994 08:49:37 GMT"
QString formatRfc1123Date(const QDateTime &time);
// What the SharedKey scheme signs for such a request: the method, eleven empty
// lines for the standard headers, the x-ms- headers and the resource.
QString azureStringToSign(const QString &method, const QString &account, const QString &requestPath,
                          const QList<QPair<QByteArray, QByteArray>> &headers);
// The SharedKey Authorization value of a request without body and without any
// of the standard headers; requestPath is the URL's path as sent.
QString azureSharedKeySignature(const QString &method, const QString &account,
                                const QByteArray &sharedKey, const QString &requestPath,
                                const QList<QPair<QByteArray, QByteArray>> &headers);
// A request without body, authorised by the credential's SAS token or shared
// key, or anonymous for a public container. Throws RemoteFetchException
// (unauthorized) without an account and (unknown) for a shared key that is no
// Base64.
HttpRequest buildAzureRequest(const QByteArray &method, const AzureBlobSource &source,
                              const RemoteCredential &credential,
                              const std::optional<QDateTime> &now = std::nullopt);

void fetchAzureBlob(const AzureBlobSource &source, const RemoteCredential &credential,
                    ProgressCallback progress, CancelTokenPtr cancel,
                    RemoteDone<RemoteFetchResult> done);
// The watch's probe: HEAD of the blob.
void statAzureBlob(const AzureBlobSource &source, const RemoteCredential &credential,
                   RemoteDone<RemoteStat> done);

} // namespace quorvane
