#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

// The small files the extension reads and writes in the user's temporary
// folder, and how their contents are read.

inline constexpr char16_t rememberedLeftFileName[] = u"quorvane_left.txt";
inline constexpr char16_t portFileName[] = u"quorvane_port.txt";
inline constexpr char16_t tokenFileName[] = u"quorvane_token.txt";

inline constexpr std::size_t maxRememberedLeftBytes = 65536;
// A token is 64 hex digits; anything far longer is not one.
inline constexpr std::size_t maxTokenFileBytes = 1024;
inline constexpr std::size_t maxPortFileBytes = 64;

// The remembered path from the file's bytes: empty for 0 or more than
// maxRememberedLeftBytes bytes or only line ends and spaces; trailing CR, LF
// and spaces go, the text ends at a zero byte, and invalid UTF-8 becomes
// U+FFFD.
std::u16string parseRememberedLeft(std::string_view bytes);

// One decimal integer after optional white space, in 1..65535.
std::optional<std::uint16_t> parsePortText(std::string_view text);

// The token without surrounding white space; none when empty.
std::optional<std::string> parseTokenText(std::string_view text);

} // namespace quorvane
