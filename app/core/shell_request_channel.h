#pragma once

#include "app/core/merge_request.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace quorvane {

// The local request channel between a running instance and its senders (a
// second instance, the Explorer extension).
//
// The running instance listens on 127.0.0.1 and writes two files into the
// per-user runtime folder, both readable by the user only: the port file
// (decimal port, nothing else) and the token file (a random token made at every
// start, 64 hex digits). A sender connects, writes one JSON object and a line
// feed: members `action` ("open" or "merge"), `left`, `right` (and `base`,
// `output` for a merge), and `token`. The listener reads at most one line of at
// most maxShellRequestBytes bytes, answers one line {"ok":true} when it took the
// request or {"ok":false} when it refused it, and closes the connection.

inline constexpr int maxShellRequestBytes = 64 * 1024;
inline constexpr int shellRequestTokenBytes = 32;

// The per-user folder for the program's own runtime files, created with mode
// 0700 when missing: the runtime location (XDG_RUNTIME_DIR on Linux), the
// per-user temporary folder on Windows.
QString shellRuntimeFolder();
QString portFilePath();  // "quorvane_port.txt" in that folder
QString tokenFilePath(); // "quorvane_token.txt" in that folder

// One request line (JSON text and "\n"), members in the documented order.
QByteArray encodeMergeRequestLine(const MergeRequest &request, const QString &token);
QByteArray encodeOpenRequestLine(const QString &left, const QString &right, const QString &token);

// The acknowledgement line of the listener.
QByteArray encodeAcknowledgementLine(bool accepted);
// True only for a well-formed acknowledgement that says the request was taken.
bool acknowledgementAccepted(const QByteArray &line);

// Reads the port file: digits (surrounding white space allowed) of a port in
// 1..65535; none otherwise.
std::optional<quint16> readPortFile(const QString &path);
// The token file's content without surrounding white space; none when unreadable.
std::optional<QString> readTokenFile(const QString &path);

} // namespace quorvane
