#pragma once

#include "remote/base/remote_fetch.h"

#include "engine/quorvane_error.h"

namespace quorvane {

enum class SshErrorKind { connection, hostKey, auth, protocol, notFound, timeout };

// "SshErrorKind.connection" and so on.
QString sshErrorKindName(SshErrorKind kind);

// The error every layer of the SSH client throws. It stays inside the remote layer, which
// maps it onto the fetch error its callers know.
class SshException : public QuorvaneError
{
public:
    SshException(SshErrorKind kind, const QString &message);
    SshErrorKind kind() const { return m_kind; }
    // The fetch error the callers of the remote layer know: (cancelled, "Cancelled")
    // when the fetch's token is cancelled (or the host-key prompt was), else the kind
    // mapped with this message.
    RemoteFetchException toRemoteFetchException(const CancelToken *cancel = nullptr) const;

private:
    SshErrorKind m_kind;
};

// The user dismissed the prompt for an unknown host key: the operation ends quietly, the
// way a cancelled credential prompt ends it.
class SshHostKeyPromptCancelled : public SshException
{
public:
    SshHostKeyPromptCancelled();
};

// Malformed bytes from the peer ("SSH packet truncated", bad UTF-8, unknown key types).
// The packet layer turns one raised while opening a packet into a protocol error.
class SshFormatError : public QuorvaneError
{
public:
    explicit SshFormatError(const QString &message);
};

} // namespace quorvane
