#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace quorvane {

// The whole file's bytes, or none on any error (missing, unreadable, a folder).
std::optional<QByteArray> readFileBytesOrNull(const QString &path);

// True when both files have the same length and the same bytes. Reads both in
// fixed-size chunks, so memory stays small whatever the file size. Any error
// (an empty path, a missing or unreadable file) gives false.
bool filesIdentical(const QString &leftPath, const QString &rightPath);

// The same for two files already known to be `size` bytes long each: compares
// their first `size` bytes without measuring them again.
bool fileContentsEqual(const QString &leftPath, const QString &rightPath, qint64 size);
// The same for paths in the system's own form (see nativePathOf). Only regular
// files are opened: anything else compares as unequal.
bool nativeFileContentsEqual(const QByteArray &leftPath, const QByteArray &rightPath, qint64 size);

} // namespace quorvane
