/*
 * Converts between UTF-16 and UTF-8 with a different policy in each direction. toUtf8 is strict
 * and gives none for text it cannot represent, so a path is not silently changed into another one.
 * fromUtf8Lenient gives a result for any bytes and puts U+FFFD where a sequence is broken. Both
 * work one code point at a time and share no state.
 */
#include "shell/core/shell_text.h"

namespace quorvane {

namespace {

constexpr char16_t replacementCharacter = 0xFFFD;

bool isHighSurrogate(char32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(char32_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The lead byte carries the top bits and each following byte six more: U+20AC becomes E2 82 AC.
// The caller must exclude surrogates and values above U+10FFFF, which are not checked here.
void appendUtf8(std::string &out, char32_t code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

void appendUtf16(std::u16string &out, char32_t code)
{
    if (code < 0x10000) {
        out += char16_t(code);
        return;
    }
    // The 20 bits left are split in halves: U+1F600 leaves 0xF600, giving D83D and DE00.
    code -= 0x10000;
    out += char16_t(0xD800 + (code >> 10));
    out += char16_t(0xDC00 + (code & 0x3FF));
}

} // namespace

std::optional<std::string> toUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t unit = text[i];
        if (isHighSurrogate(unit)) {
            // Windows file names may hold an unpaired surrogate, which has no UTF-8 form; the
            // length test comes first so a high surrogate at the end is not read past.
            if (i + 1 >= text.size() || !isLowSurrogate(text[i + 1]))
                return std::nullopt;
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step of i skips the
            // low half just used.
            unit = 0x10000 + ((unit - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
            ++i;
        } else if (isLowSurrogate(unit)) {
            return std::nullopt;
        }
        appendUtf8(out, unit);
    }
    return out;
}

std::u16string fromUtf8Lenient(std::string_view bytes)
{
    std::u16string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char lead = static_cast<unsigned char>(bytes[i]);
        int length = 0;
        char32_t code = 0;
        char32_t minimum = 0;
        if (lead < 0x80) {
            out += char16_t(lead);
            ++i;
            // C0 and C1 could only start overlong forms, and F5 and above would exceed U+10FFFF,
            // so they fall to the replacement branch along with stray continuation bytes.
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
            minimum = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
            minimum = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
            minimum = 0x10000;
        } else {
            out += replacementCharacter;
            ++i;
            continue;
        }
        int taken = 1;
        // For E2 82 41 the loop stops with taken at 2: one replacement is written and 41 is then
        // read as "A". As taken is at least 1, the outer loop moves on.
        while (taken < length && i + taken < bytes.size() &&
               (static_cast<unsigned char>(bytes[i + taken]) & 0xC0) == 0x80) {
            code = (code << 6) | (static_cast<unsigned char>(bytes[i + taken]) & 0x3F);
            ++taken;
        }
        // One replacement per broken sequence, and the byte that broke it is
        // read again as the start of the next one.
        if (taken < length || code < minimum || code > 0x10FFFF ||
            (code >= 0xD800 && code <= 0xDFFF)) {
            out += replacementCharacter;
            i += taken;
            continue;
        }
        appendUtf16(out, code);
        i += taken;
    }
    return out;
}

std::u16string asciiToUtf16(std::string_view ascii)
{
    // Each byte becomes one unit with no decoding, so the input must stay below 0x80.
    return std::u16string(ascii.begin(), ascii.end());
}

} // namespace quorvane
