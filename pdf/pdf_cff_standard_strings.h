#pragma once

#include <QByteArray>
#include <optional>

namespace quorvane {

constexpr int kCffStandardStringCount = 391;

// The standard string of a string id below 391, else nullptr.
const char *cffStandardString(int sid);
// The string id of a standard string, or none.
std::optional<int> cffStandardStringId(const QByteArray &name);
// The glyph name of a code in StandardEncoding (codes 32 to 251), or nullptr.
const char *standardEncodingName(int code);

} // namespace quorvane
