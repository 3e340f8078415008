#pragma once

#include "remote/base/remote_fetch.h"

#include "engine/quorvane_error.h"

#include <optional>

namespace quorvane {

enum class FtpErrorKind { connection, auth, notFound, timeout, protocol, isDirectory };

// "FtpErrorKind.connection" and so on.
QString ftpErrorKindName(FtpErrorKind kind);

// The error every layer of the FTP client throws; it stays inside the remote layer.
class FtpException : public QuorvaneError
{
public:
    FtpException(FtpErrorKind kind, const QString &message);
    FtpErrorKind kind() const { return m_kind; }

    // Set when a TLS handshake failed because the server's certificate did not verify,
    // so callers can tell an untrusted server from one that is not there.
    bool certificateUntrusted = false;
    std::optional<QString> certificateSha256;
    std::optional<QString> certificateSubject;

    // (cancelled, "Cancelled") when the token is cancelled, else the kind mapped with
    // this message.
    RemoteFetchException toRemoteFetchException(const CancelToken *cancel = nullptr) const;

private:
    FtpErrorKind m_kind;
};

} // namespace quorvane
