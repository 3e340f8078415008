/*
 * Turns a URL and a set of keys into the headers that authorise a body-less S3 request. signAwsV4
 * runs the chain: the canonical request is built from the path, query and host helpers, its hash
 * goes into the string to sign, and a key derived for one day and region signs that string. The
 * steps share no state but must agree on the same date, region and header list, since the server
 * repeats the calculation from what it receives.
 */
#include "remote/cloud/aws_signing.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QUrlQuery>
#include <algorithm>

namespace quorvane {

namespace {

bool isUnreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

QString encodeBytes(const QByteArray &bytes)
{
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        if (isUnreserved(c)) {
            out += QLatin1Char(c);
        } else {
            // A plain char may be negative, so the byte is made unsigned before it indexes the
            // digit table. The UTF-8 byte 0xC3 gives digits 12 and 3, hence "%C3".
            const auto byte = static_cast<unsigned char>(c);
            out += QLatin1Char('%');
            out += QLatin1Char(hex[byte >> 4]);
            out += QLatin1Char(hex[byte & 0xF]);
        }
    }
    return out;
}

QByteArray hmac(const QByteArray &key, const QString &data)
{
    // Qt takes the message first and the key second. The result is the 32 raw bytes, not
    // hexadecimal, because the key derivation feeds them in as the next key.
    return QMessageAuthenticationCode::hash(data.toUtf8(), key, QCryptographicHash::Sha256);
}

QString sha256Hex(const QString &text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

int defaultPortOf(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return 443;
    if (scheme == QLatin1String("http"))
        return 80;
    // No explicit port equals -1, so for other schemes hostHeaderOf writes out whichever port the
    // URL has.
    return -1;
}

QString hostHeaderOf(const QUrl &url)
{
    QString host = url.host(QUrl::FullyEncoded);
    // QUrl returns an IPv6 host without its brackets; they are put back so that a port can follow,
    // as in "[::1]:9000".
    if (host.contains(QLatin1Char(':')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    const int port = url.port();
    if (port >= 0 && port != defaultPortOf(url))
        host += QLatin1Char(':') + QString::number(port);
    return host;
}

} // namespace

QString awsUriEncode(const QString &text)
{
    return encodeBytes(text.toUtf8());
}

QString canonicalUriPath(const QUrl &url)
{
    const QByteArray path = url.path(QUrl::FullyEncoded).toLatin1();
    if (path.isEmpty())
        return QStringLiteral("/");
    // Splitting comes before decoding, so an encoded slash stays inside its segment: "/a%2Fb/c"
    // splits into "", "a%2Fb" and "c" and comes out unchanged. The empty first segment restores
    // the leading slash.
    QStringList segments;
    for (const QByteArray &segment : path.split('/'))
        segments << encodeBytes(QByteArray::fromPercentEncoding(segment));
    return segments.join(QLatin1Char('/'));
}

QString canonicalQueryString(const QUrl &url)
{
    if (!url.hasQuery())
        return QString();
    QList<QPair<QString, QString>> pairs;
    QStringList seen;
    // "+" stays a plus sign: S3 reads only %20 as a space.
    const QUrlQuery query(url.query(QUrl::FullyEncoded));
    for (const auto &[name, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (seen.contains(name))
            continue;
        seen << name;
        pairs.append({awsUriEncode(name), awsUriEncode(value)});
    }
    // Sorting works on the encoded text, the form the signature is defined over.
    // "prefix=a/b&list-type=2" becomes "list-type=2&prefix=a%2Fb", and a bare "acl" becomes
    // "acl=".
    std::sort(pairs.begin(), pairs.end());
    QStringList joined;
    for (const auto &[name, value] : pairs)
        joined << name + QLatin1Char('=') + value;
    return joined.join(QLatin1Char('&'));
}

QByteArray deriveAwsSigningKey(const QString &secretAccessKey, const QString &dateStamp,
                               const QString &region)
{
    // Each HMAC result is the key of the next, in the order date, region, service, terminator. The
    // date is the eight-digit day, and date and region must equal those in the credential scope.
    const QByteArray dateKey = hmac((QStringLiteral("AWS4") + secretAccessKey).toUtf8(), dateStamp);
    const QByteArray regionKey = hmac(dateKey, region);
    const QByteArray serviceKey = hmac(regionKey, QStringLiteral("s3"));
    return hmac(serviceKey, QStringLiteral("aws4_request"));
}

QString formatAmzDate(const QDateTime &time)
{
    // The quoted Z is literal text, not a conversion, so the time has to be moved to UTC first.
    return time.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

AwsSignature signAwsV4(const QString &accessKeyId, const QString &method, const QString &region,
                       const QString &secretAccessKey, const std::optional<QString> &sessionToken,
                       const QUrl &url, const std::optional<QDateTime> &now)
{
    // The clock is read once and the day is cut from that same text, so the scope and x-amz-date
    // cannot fall on different sides of midnight.
    const QString amzDate = formatAmzDate(now.value_or(QDateTime::currentDateTimeUtc()));
    const QString dateStamp = amzDate.left(8);
    const QString payloadHash = QString::fromLatin1(emptyPayloadSha256);

    // Already in code-unit order of their names.
    QList<QPair<QString, QString>> signedHeaders = {
        {QStringLiteral("host"), hostHeaderOf(url)},
        {QStringLiteral("x-amz-content-sha256"), payloadHash},
        {QStringLiteral("x-amz-date"), amzDate},
    };
    const bool withToken = sessionToken && !sessionToken->isEmpty();
    // Appending keeps the name order, as "x-amz-security-token" sorts after "x-amz-date". An empty
    // token counts as none and is neither signed nor sent.
    if (withToken)
        signedHeaders.append({QStringLiteral("x-amz-security-token"), *sessionToken});

    QStringList names;
    QString canonicalHeaders;
    for (const auto &[name, value] : signedHeaders) {
        names << name;
        canonicalHeaders += name + QLatin1Char(':') + value + QLatin1Char('\n');
    }
    const QString signedNames = names.join(QLatin1Char(';'));

    AwsSignature signature;
    // The header block already ends in a newline, so the join leaves the empty line the format
    // requires before the signed names.
    signature.canonicalRequest =
        QStringList{method.toUpper(), canonicalUriPath(url), canonicalQueryString(url),
                    canonicalHeaders, signedNames,           payloadHash}
            .join(QLatin1Char('\n'));
    const QString scope =
        dateStamp + QLatin1Char('/') + region + QStringLiteral("/s3/aws4_request");
    signature.stringToSign = QStringList{QStringLiteral("AWS4-HMAC-SHA256"), amzDate, scope,
                                         sha256Hex(signature.canonicalRequest)}
                                 .join(QLatin1Char('\n'));
    signature.signingKey = deriveAwsSigningKey(secretAccessKey, dateStamp, region);
    const QString hexSignature =
        QString::fromLatin1(hmac(signature.signingKey, signature.stringToSign).toHex());
    signature.authorization = QStringLiteral("AWS4-HMAC-SHA256 Credential=") + accessKeyId +
                              QLatin1Char('/') + scope + QStringLiteral(", SignedHeaders=") +
                              signedNames + QStringLiteral(", Signature=") + hexSignature;

    // These values must be the very ones signed above. The host is read from the first signed
    // header, so that entry has to stay first.
    signature.headers = {
        {"Authorization", signature.authorization.toUtf8()},
        {"x-amz-date", amzDate.toLatin1()},
        {"x-amz-content-sha256", payloadHash.toLatin1()},
        {"host", signedHeaders.first().second.toUtf8()},
    };
    if (withToken)
        signature.headers.append({"x-amz-security-token", sessionToken->toUtf8()});
    return signature;
}

} // namespace quorvane
