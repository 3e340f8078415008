#pragma once

#include "remote/base/remote_scheme.h"

#include <QString>
#include <optional>

namespace quorvane {

// The last non-empty segment of a path split at "/" and "\".
QString pathBaseName(const QString &path);

bool isArchivePath(const QString &path);
bool isXlsxPath(const QString &path);
bool isPdfPath(const QString &path);
bool isImagePath(const QString &path);
bool isDocxPath(const QString &path);

// The short label of a side in tab titles.
QString tabLabelForPath(const QString &path);

// A local file counts as text by its name; only a name without extension makes
// it look at the file's content.
bool isTextPath(const QString &path);
// The answer by the name alone; none when only the content can tell (a name
// without extension), which reads the file and so belongs in a worker.
std::optional<bool> isTextPathByName(const QString &path);

} // namespace quorvane
