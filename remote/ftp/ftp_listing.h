#pragma once

#include "remote/base/remote_dir_entry.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace quorvane {

using FtpListEntry = RemoteDirEntry;

// "YYYYMMDDHHMMSS" (anything after the fourteenth character ignored) in UTC; none
// for a shorter text or a part that is no number.
std::optional<QDateTime> parseFtpTimestamp(const QString &text);
// Machine listings: "fact=value;fact=value; name" lines.
QList<FtpListEntry> parseMlsdListing(const QString &text);
// "ls -l" style listings as most servers send for LIST.
QList<FtpListEntry> parseUnixListing(const QString &text);

} // namespace quorvane
