/*
 * Turns the raw bytes of the channel files into a path, a port or a token. The parsers share no
 * state and do no file access; unusable content yields an empty result instead of an error.
 */
#include "shell/core/channel_files.h"

#include "shell/core/shell_text.h"

namespace quorvane {

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

} // namespace

std::u16string parseRememberedLeft(std::string_view bytes)
{
    if (bytes.empty() || bytes.size() > maxRememberedLeftBytes)
        return {};
    std::size_t end = bytes.size();
    while (end > 0 && (bytes[end - 1] == '\r' || bytes[end - 1] == '\n' || bytes[end - 1] == ' '))
        --end;
    // Trimming comes before the cut at the zero byte, so spaces in front of that byte stay.
    bytes = bytes.substr(0, end);
    const std::size_t zero = bytes.find('\0');
    if (zero != std::string_view::npos)
        bytes = bytes.substr(0, zero);
    return fromUtf8Lenient(bytes);
}

// Reading stops at the first non-digit and ignores the rest, so "8080\r\n" gives 8080.
std::optional<std::uint16_t> parsePortText(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    const std::size_t start = i;
    std::uint32_t value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        value = value * 10 + std::uint32_t(text[i] - '0');
        // Checked after each digit, so value never exceeds 655359 and cannot wrap.
        if (value > 65535)
            return std::nullopt;
        ++i;
    }
    if (i == start || value == 0)
        return std::nullopt;
    return std::uint16_t(value);
}

std::optional<std::string> parseTokenText(std::string_view text)
{
    std::size_t start = 0;
    std::size_t end = text.size();
    while (start < end && isSpace(text[start]))
        ++start;
    while (end > start && isSpace(text[end - 1]))
        --end;
    if (start == end)
        return std::nullopt;
    return std::string(text.substr(start, end - start));
}

} // namespace quorvane
