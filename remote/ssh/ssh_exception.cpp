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
    return QStringLiteral("SshErrorKind.protocol");
}

SshException::SshException(SshErrorKind kind, const QString &message)
    : QuorvaneError(QStringLiteral("SshException"), sshErrorKindName(kind), message)
    , m_kind(kind)
{
}

SshHostKeyPromptCancelled::SshHostKeyPromptCancelled()
    : SshException(SshErrorKind::hostKey, QStringLiteral("host key not trusted"))
{
}

SshFormatError::SshFormatError(const QString &message)
    : QuorvaneError(QStringLiteral("FormatException"), QStringLiteral("format"), message)
{
}

} // namespace quorvane
