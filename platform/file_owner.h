#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace quorvane {

// Whether the file belongs to the user running the program. Files the program
// keeps for itself are ignored when someone else planted them.
bool isOwnedByCurrentUser(const QString &path);

// Writes the file atomically, readable and writable by the owner only from the
// first byte on. Returns the error text, or none on success.
std::optional<QString> writeOwnerOnlyFile(const QString &path, const QByteArray &content);

// Creates the file empty when it is missing and limits it to its owner (0600),
// so that a later atomic rewrite, which keeps the permissions of the file it
// replaces, stays private too. False when that fails.
bool makeOwnerOnlyFile(const QString &path);

} // namespace quorvane
