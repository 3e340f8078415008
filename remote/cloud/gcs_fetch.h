#pragma once

#include "remote/base/remote_credential.h"
#include "remote/base/remote_fetch.h"
#include "remote/base/remote_source.h"
#include "remote/http/http_fetch.h"

#include <QByteArray>
#include <QString>

namespace quorvane {

// The host of the Cloud Storage JSON API.
inline constexpr const char *gcsApiHost = "storage.googleapis.com";

// UTF-8 with every byte but ASCII letters, digits and - _ . ! ~ * ' ( ) as
// "%XX": a nested name's "/" becomes %2F, so the name is one path segment.
QString gcsComponentEncode(const QString &text);
// The media download of the object (or its HEAD), with the bearer token when
// the credential has a non-empty one.
HttpRequest buildGcsRequest(const QByteArray &method, const GcsSource &source,
                            const RemoteCredential &credential);

void fetchGcsObject(const GcsSource &source, const RemoteCredential &credential,
                    ProgressCallback progress, CancelTokenPtr cancel,
                    RemoteDone<RemoteFetchResult> done);
// The watch's probe: HEAD of the media download.
void statGcsObject(const GcsSource &source, const RemoteCredential &credential,
                   RemoteDone<RemoteStat> done);

} // namespace quorvane
