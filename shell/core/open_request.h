#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvane {

// The extension's side of the application's local request channel: one JSON
// line asking to open two paths, carrying a fresh nonce and the MAC of the
// request under the running instance's token, and the one acknowledgement line
// that proves the answer came from that instance.

inline constexpr std::size_t openRequestNonceBytes = 32;

// A Windows path that names its drive or share ("C:\\x", "C:/x", "\\\\server\\x"):
// the running instance does not share the working folder of whoever asks.
bool isAbsoluteWindowsPath(std::u16string_view path);

// JSON string content: backslash, double quote and every character below
// U+0020 escaped, so no path can end the string or the line early.
std::string jsonEscape(std::string_view utf8);

// The request line, its line feed included, for UTF-8 paths.
std::string encodeOpenRequestLine(std::string_view leftUtf8, std::string_view rightUtf8,
                                  std::string_view nonceHex, std::string_view token);

// True only for an object whose `ok` is true and whose `mac` is the nonce's
// MAC under the token. The line feed may or may not be there.
bool acknowledgementVerified(std::string_view line, std::string_view token,
                             std::string_view nonceHex);

} // namespace quorvane
