#pragma once

#include <QString>
#include <optional>

namespace quorvane {

// Space, tab, line feed, vertical tab, form feed or carriage return.
bool isAsciiSpace(QChar c);

// The last non-empty segment of a path split at "/" and "\".
QString pathBaseName(const QString &path);

// A URL of one of the remote schemes, or the user@host: form.
bool isRemoteLocation(const QString &text);
// The two halves of that test, for the location parser, on an already trimmed
// text: the remote scheme it begins with, in lower case (empty when none), and
// whether it begins with user@host: or user@[address]:.
QString remoteSchemeOf(const QString &trimmed);
bool beginsWithUserAtHost(const QString &trimmed);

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
