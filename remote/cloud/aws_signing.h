#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <optional>

namespace quorvane {

// Signature Version 4 for S3 requests without a body. Every step is its own
// function so that the canonical forms can be checked against the published
// examples one by one.

// UTF-8, every byte but ASCII letters, digits and "-", ".", "_", "~" as "%XX"
// (upper-case hexadecimal): "/" inside a segment or a query value becomes %2F.
QString awsUriEncode(const QString &text);
// The URL's path ("/" when empty) with each segment decoded once and encoded
// with awsUriEncode, so that no segment is encoded twice.
QString canonicalUriPath(const QUrl &url);
// The decoded query parameters (one value per name), each name and value
// encoded, sorted by name and then value, joined with "&"; empty without query.
QString canonicalQueryString(const QUrl &url);
// The key of one day, region and the s3 service.
QByteArray deriveAwsSigningKey(const QString &secretAccessKey, const QString &dateStamp,
                               const QString &region);
// 20240131T235959Z
QString formatAmzDate(const QDateTime &time);

// The lower-case hexadecimal SHA-256 of no bytes: every request here has no body.
inline constexpr const char *emptyPayloadSha256 =
    "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// One signed request: the headers to add and the steps that led to them.
struct AwsSignature
{
    // In the order they are sent: Authorization, x-amz-date,
    // x-amz-content-sha256, host and the session token when there is one.
    QList<QPair<QByteArray, QByteArray>> headers;
    QString canonicalRequest;
    QString stringToSign;
    QByteArray signingKey;
    QString authorization;
};

// Signs a request for the URL at the given time (the current time when none).
AwsSignature signAwsV4(const QString &accessKeyId, const QString &method, const QString &region,
                       const QString &secretAccessKey, const std::optional<QString> &sessionToken,
                       const QUrl &url, const std::optional<QDateTime> &now = std::nullopt);

} // namespace quorvane
