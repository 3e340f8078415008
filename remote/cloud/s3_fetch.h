#pragma once

#include "remote/base/remote_credential.h"
#include "remote/base/remote_fetch.h"
#include "remote/base/remote_source.h"
#include "remote/http/http_fetch.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>
#include <optional>

namespace quorvane {

// The service domain of the default endpoints: bucket.s3.<region>.amazonaws.com.
inline constexpr const char *s3ServiceDomain = "amazonaws.com";

// The URL of the object (path style on a custom endpoint and for bucket names
// with a ".", virtual-host style otherwise). Throws RemoteFetchException
// (unknown) for an endpoint that is no http or https URL or a bucket name no
// host can hold.
QUrl objectUri(const S3Source &source, const RemoteCredential &credential);
// The same for the bucket's root.
QUrl bucketUri(const S3Source &source, const RemoteCredential &credential);

// A request without body for the URL, signed for the region unless the
// credential is NoCredential. Throws RemoteFetchException (unauthorized) for a
// credential S3 cannot use or a default chain that finds no keys.
HttpRequest buildS3Request(const QByteArray &method, const QUrl &url,
                           const RemoteCredential &credential, const QString &region,
                           const std::optional<QDateTime> &now = std::nullopt);

// GET of the object with the system's certificate trust.
void fetchS3Object(const S3Source &source, const RemoteCredential &credential,
                   ProgressCallback progress, CancelTokenPtr cancel,
                   RemoteDone<RemoteFetchResult> done);
// The watch's probe: HEAD of the object.
void statS3Object(const S3Source &source, const RemoteCredential &credential,
                  RemoteDone<RemoteStat> done);

} // namespace quorvane
