#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvane {

// SHA-256 and its HMAC, small enough to live in the extension, which links
// nothing but the system.
std::array<std::uint8_t, 32> sha256(std::string_view message);
std::array<std::uint8_t, 32> hmacSha256(std::string_view key, std::string_view message);

std::string toLowerHex(std::string_view bytes);
std::string hmacSha256Hex(std::string_view key, std::string_view message);

} // namespace quorvane
