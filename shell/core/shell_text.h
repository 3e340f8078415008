#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

// The extension keeps text in UTF-16, as the shell hands it over, and writes
// UTF-8 to its files and to the local connection.

// None for text UTF-8 cannot hold (an unpaired surrogate, which NTFS allows in
// names).
std::optional<std::string> toUtf8(std::u16string_view text);
// Invalid sequences become U+FFFD.
std::u16string fromUtf8Lenient(std::string_view bytes);

std::u16string asciiToUtf16(std::string_view ascii);

} // namespace quorvane
