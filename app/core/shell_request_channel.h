#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace quorvane {

// The local request channel between a running instance and its senders (a
// second instance handing over a merge, the Explorer extension).
//
// The running instance listens on 127.0.0.1 and keeps three files in the
// per-user folder: the port file (decimal port, nothing else), the token file
// (a random token made at every start, 64 hex digits, readable by the user
// only) and a lock file held while it listens. A sender connects and writes one
// JSON object and a line feed: `action` ("open" or "merge"), `left`, `right`
// (and `base`, `output` for a merge), `nonce` (32 fresh random bytes in hex) and
// `mac`, the HMAC-SHA-256 of the request under the token. The token itself never
// goes over the connection, so whoever answers on a stale port learns nothing
// with which to pass for the listener. The listener reads at most one line of at
// most maxShellRequestBytes bytes and answers one line: {"ok":true,"mac":M}, M
// the MAC of the nonce, when it took the request, else {"ok":false}. For a
// merge it keeps the connection and later writes one outcome line
// {"code":C,"mac":M2}, M2 the MAC of the nonce and the code; the sender exits
// with C.

inline constexpr int maxShellRequestBytes = 64 * 1024;
inline constexpr int shellRequestTokenBytes = 32;
inline constexpr int shellRequestNonceBytes = 32;
// The code a handed-off merge ends with when nothing better is known: its tab
// was closed, or the running instance stopped, before a clean save.
inline constexpr int unfinishedMergeCode = 1;

// The channel's files in the per-user folder; none when there is no such
// folder, and then the channel is off.
struct ShellChannelFiles
{
    QString portFile;  // "quorvane_port.txt"
    QString tokenFile; // "quorvane_token.txt"
    QString lockFile;  // "quorvane_channel.lock"
};
std::optional<ShellChannelFiles> shellChannelFiles();

enum class ShellAction { open, merge };

struct ShellRequest
{
    ShellAction action = ShellAction::open;
    QString left;
    QString right;
    QString base;   // merge only
    QString output; // merge only

    bool operator==(const ShellRequest &) const = default;
};

// A path as a request carries it: the listener's working folder is not the
// sender's, so a local path must be absolute (on this system, or a Windows
// path with its drive or share). Remote locations go as they are.
bool isRequestPath(const QString &path);
// The path made absolute against this process's working folder, without
// folding ".." (a link in the path would make that another file); remote
// locations and absolute paths unchanged.
QString absoluteRequestPath(const QString &path);
// The request with every path it carries made absolute.
ShellRequest withAbsolutePaths(ShellRequest request);

// Random bytes from the system's generator, as lower-case hex.
QByteArray randomHex(int byteCount);

// The request line (JSON text and "\n") with its nonce and MAC. Open requests
// carry `action`, `left`, `right`; merge requests `action`, `base`, `left`,
// `right`, `output`; both then `nonce` and `mac`.
QByteArray encodeRequestLine(const ShellRequest &request, const QByteArray &nonce,
                             const QByteArray &token);

struct ReceivedShellRequest
{
    ShellRequest request; // members as sent, not trimmed
    QByteArray nonce;
};
// The request of a line made with this token; none for anything malformed
// (not UTF-8, not a JSON object, a member that is not a string, no nonce) or
// whose MAC does not match.
std::optional<ReceivedShellRequest> verifiedRequestLine(const QByteArray &line,
                                                        const QByteArray &token);

// {"ok":true,"mac":M} or {"ok":false}.
QByteArray encodeAcknowledgementLine(bool accepted, const QByteArray &token,
                                     const QByteArray &nonce);
// True only for {"ok":true} whose MAC is the nonce's under the token.
bool acknowledgementVerified(const QByteArray &line, const QByteArray &token,
                             const QByteArray &nonce);

QByteArray encodeOutcomeLine(int code, const QByteArray &token, const QByteArray &nonce);
// The code of an outcome line whose MAC matches; none otherwise.
std::optional<int> verifiedOutcome(const QByteArray &line, const QByteArray &token,
                                   const QByteArray &nonce);

// Reads the port file: digits (surrounding white space allowed) of a port in
// 1..65535; none otherwise.
std::optional<quint16> readPortFile(const QString &path);
// The token file's content without surrounding white space; none when unreadable.
std::optional<QByteArray> readTokenFile(const QString &path);

} // namespace quorvane
