/*
 * Gives FTP errors a printable name and converts them to the exception type that callers above the
 * FTP client handle. The constructor keeps the kind twice, as a name in the base error and as the
 * enum value, and the conversion works from the enum value.
 */
#include "remote/ftp/ftp_exception.h"

namespace quorvane {

QString ftpErrorKindName(FtpErrorKind kind)
{
    switch (kind) {
    case FtpErrorKind::connection:
        return QStringLiteral("FtpErrorKind.connection");
    case FtpErrorKind::auth:
        return QStringLiteral("FtpErrorKind.auth");
    case FtpErrorKind::notFound:
        return QStringLiteral("FtpErrorKind.notFound");
    case FtpErrorKind::timeout:
        return QStringLiteral("FtpErrorKind.timeout");
    case FtpErrorKind::protocol:
        return QStringLiteral("FtpErrorKind.protocol");
    case FtpErrorKind::isDirectory:
        return QStringLiteral("FtpErrorKind.isDirectory");
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return QStringLiteral("FtpErrorKind.protocol");
}

FtpException::FtpException(FtpErrorKind kind, const QString &message)
    : QuorvaneError(QStringLiteral("FtpException"), ftpErrorKindName(kind), message)
    , m_kind(kind)
{
}

RemoteFetchException FtpException::toRemoteFetchException(const CancelToken *cancel) const
{
    // Comes first because a cancelled operation can surface as another failure; even a certificate
    // error then reports as cancelled.
    if (cancel && cancel->isCancelled())
        return RemoteFetchException::cancelled();
    // Tested before the kind, since the mapping below would drop the certificate's hash and
    // subject.
    if (certificateUntrusted) {
        RemoteFetchException error(RemoteFetchErrorKind::tlsUntrusted, message());
        error.certificateSha256 = certificateSha256;
        error.certificateSubject = certificateSubject;
        return error;
    }
    RemoteFetchErrorKind kind = RemoteFetchErrorKind::unknown;
    switch (m_kind) {
    case FtpErrorKind::connection:
        kind = RemoteFetchErrorKind::connectionRefused;
        break;
    case FtpErrorKind::auth:
        kind = RemoteFetchErrorKind::unauthorized;
        break;
    case FtpErrorKind::notFound:
        kind = RemoteFetchErrorKind::notFound;
        break;
    case FtpErrorKind::timeout:
        kind = RemoteFetchErrorKind::timeout;
        break;
    // From here on only the message tells a protocol error from other unknown ones.
    case FtpErrorKind::protocol:
        kind = RemoteFetchErrorKind::unknown;
        break;
    case FtpErrorKind::isDirectory:
        kind = RemoteFetchErrorKind::isDirectory;
        break;
    }
    return RemoteFetchException(kind, message());
}

} // namespace quorvane
