#pragma once

#include <QString>
#include <optional>

namespace quorvane {

// The kind of an archive by its name: "zip", "jar", "tar.gz", "tgz", "gz",
// "tar" or "tar.bz2". Throws ArchiveError (invalidArgument) for a name
// without an extension or with another one.
QString archiveKindFromPath(const QString &path);

// Only ZIP and JAR archives are written back.
bool isRepackableArchiveKind(const QString &kind);

// Where an entry name lands below the extraction folder: its segments joined
// with "/" after "." and ".." are resolved, empty for the folder itself.
// None when the name is absolute, has a drive or root prefix ("C:/x", "C:x",
// "\\server\x") or climbs above the folder; "/" and "\" both separate.
std::optional<QString> safeArchiveEntryPath(const QString &name);

} // namespace quorvane
