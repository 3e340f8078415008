/*
 * Names the kinds of remote failure and builds the exception and the stat value that the remote
 * layer passes on. The exception's constructor calls remoteFetchErrorKindName to give its base
 * class a qualified name such as "RemoteFetchErrorKind.timeout", so a new kind needs a case in
 * that switch.
 */
#include "remote/base/remote_fetch.h"

namespace quorvane {

QString remoteFetchErrorKindName(RemoteFetchErrorKind kind)
{
    switch (kind) {
    case RemoteFetchErrorKind::cancelled:
        return QStringLiteral("cancelled");
    case RemoteFetchErrorKind::connectionRefused:
        return QStringLiteral("connectionRefused");
    case RemoteFetchErrorKind::hostKeyMismatch:
        return QStringLiteral("hostKeyMismatch");
    case RemoteFetchErrorKind::isDirectory:
        return QStringLiteral("isDirectory");
    case RemoteFetchErrorKind::notFound:
        return QStringLiteral("notFound");
    case RemoteFetchErrorKind::timeout:
        return QStringLiteral("timeout");
    case RemoteFetchErrorKind::tlsUntrusted:
        return QStringLiteral("tlsUntrusted");
    case RemoteFetchErrorKind::tooLarge:
        return QStringLiteral("tooLarge");
    case RemoteFetchErrorKind::unauthorized:
        return QStringLiteral("unauthorized");
    case RemoteFetchErrorKind::unknown:
        return QStringLiteral("unknown");
    }
    // Reached only by a value outside the enumerators. The switch has no default label, so a
    // compiler can warn about a kind without a case.
    return QStringLiteral("unknown");
}

RemoteFetchException::RemoteFetchException(RemoteFetchErrorKind kind, const QString &message,
                                           std::optional<int> httpStatus)
    : KindedError("RemoteFetchException", kind, message,
                  QStringLiteral("RemoteFetchErrorKind.") + remoteFetchErrorKindName(kind))
    , m_httpStatus(httpStatus)
{
}

RemoteFetchException RemoteFetchException::cancelled()
{
    return RemoteFetchException(RemoteFetchErrorKind::cancelled, QStringLiteral("Cancelled"));
}

RemoteFetchException RemoteFetchException::timedOut()
{
    return RemoteFetchException(RemoteFetchErrorKind::timeout, QStringLiteral("Request timed out"));
}

// The size comes from contentLength, not from the bytes read, so it stays none when contentLength
// is none, even if bytes holds data.
RemoteStat RemoteStat::fromFetchResult(const RemoteFetchResult &result)
{
    return RemoteStat{result.etag, result.lastModified, result.contentLength};
}

} // namespace quorvane
