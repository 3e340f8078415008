/*
 * Builds the SSH errors and translates them for callers outside the SSH layer. An SshException
 * carries its kind twice: as a name handed to the base class, and as the enum value that
 * toRemoteFetchException maps to a fetch error kind.
 */
#include "remote/ssh/ssh_exception.h"

namespace quorvane {

QString sshErrorKindName(SshErrorKind kind)
{
    switch (kind) {
    case SshErrorKind::connection:
        return QStringLiteral("SshErrorKind.connection");
    case SshErrorKind::hostKey:
        return QStringLiteral("SshErrorKind.hostKey");
    case SshErrorKind::auth:
        return QStringLiteral("SshErrorKind.auth");
    case SshErrorKind::protocol:
        return QStringLiteral("SshErrorKind.protocol");
    case SshErrorKind::notFound:
        return QStringLiteral("SshErrorKind.notFound");
    case SshErrorKind::timeout:
        return QStringLiteral("SshErrorKind.timeout");
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new kind is not handled.
    return QStringLiteral("SshErrorKind.protocol");
}

SshException::SshException(SshErrorKind kind, const QString &message)
    : QuorvaneError(QStringLiteral("SshException"), sshErrorKindName(kind), message)
    , m_kind(kind)
{
}

RemoteFetchException SshException::toRemoteFetchException(const CancelToken *cancel) const
{
    // Cancellation outranks the kind, so a connection error raised while the token is cancelled is
    // reported as cancelled. The cast needs the original object: catch by reference, since a copy
    // made as SshException loses the derived type.
    if ((cancel && cancel->isCancelled()) || dynamic_cast<const SshHostKeyPromptCancelled *>(this))
        return RemoteFetchException::cancelled();
    RemoteFetchErrorKind kind = RemoteFetchErrorKind::unknown;
    switch (m_kind) {
    case SshErrorKind::connection:
        kind = RemoteFetchErrorKind::connectionRefused;
        break;
    case SshErrorKind::hostKey:
        kind = RemoteFetchErrorKind::hostKeyMismatch;
        break;
    case SshErrorKind::auth:
        kind = RemoteFetchErrorKind::unauthorized;
        break;
    case SshErrorKind::protocol:
        kind = RemoteFetchErrorKind::unknown;
        break;
    case SshErrorKind::notFound:
        kind = RemoteFetchErrorKind::notFound;
        break;
    case SshErrorKind::timeout:
        kind = RemoteFetchErrorKind::timeout;
        break;
    }
    return RemoteFetchException(kind, message());
}

// Has the hostKey kind, yet the type test in toRemoteFetchException catches it before the switch
// can report a mismatch.
SshHostKeyPromptCancelled::SshHostKeyPromptCancelled()
    : SshException(SshErrorKind::hostKey, QStringLiteral("host key not trusted"))
{
}

// Derives from QuorvaneError directly, so a handler for SshException does not catch it.
SshFormatError::SshFormatError(const QString &message)
    : QuorvaneError(QStringLiteral("FormatException"), QStringLiteral("format"), message)
{
}

} // namespace quorvane
