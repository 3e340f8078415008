#pragma once

#include <QString>

#include <vector>

namespace quorvane {

// The text with Java's Unicode escapes ("\u0041", any number of "u") translated, as
// the language does before it reads comments, strings or tokens, so that an escaped
// quote or comment end counts as one. A backslash begins an escape only after an even
// number of backslashes. Escaped line breaks become carriage returns: they end a line
// comment as a line break does but leave the lines as the file has them. When
// `writtenAt` is given, (*writtenAt)[i] is where the i-th character was written, and
// one last entry holds the text's length.
QString translateJavaUnicodeEscapes(const QString &text, std::vector<int> *writtenAt = nullptr);

} // namespace quorvane
