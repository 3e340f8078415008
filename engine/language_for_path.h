#pragma once

#include <QString>
#include <optional>

namespace quorvane {

// The language id of a path by the text after its last "." (in any path component),
// or none for an extension the program does not know.
std::optional<QString> languageForPath(const QString &path);

// True for the languages the structural comparison has front ends for.
bool isSemanticLanguage(const QString &language);
bool isSemanticLanguage(const std::optional<QString> &language);

} // namespace quorvane
