/*
 * Checks the small parsers that turn file contents into a remembered path, a port and a token, and
 * the strict conversion from UTF-16 to UTF-8. Bad input is answered with a value, not an
 * exception: the path parser gives an empty path and the others an empty optional.
 */
#include "shell/core/channel_files.h"
#include "shell/core/shell_text.h"

#include <gtest/gtest.h>

using namespace quorvane;

namespace {

TEST(ShellChannelFiles, rememberedLeftIsReadLikeTheMenuNeedsIt)
{
    using namespace std::string_literals;
    // One byte above this limit drops the input whole; a cut path would be a different path.
    const std::string biggest(maxRememberedLeftBytes, 'a');
    struct Case
    {
        const char *what;
        std::string bytes;
        std::u16string path;
    };
    // Spaces, CR and LF are trimmed at the end only, tabs nowhere, and a zero byte ends the text.
    // In the invalid row FF, the C3 cut off by "(" and the unfinished E2 82 give one U+FFFD each,
    // while the overlong C0 AF gives two.
    const Case cases[] = {
        {"empty", "", u""},
        {"one byte", "a", u"a"},
        {"65,536 bytes", biggest, std::u16string(maxRememberedLeftBytes, u'a')},
        {"65,537 bytes", biggest + "a", u""},
        {"CR LF", "C:\\x.txt\r\n", u"C:\\x.txt"},
        {"mixed tail", "C:\\x y \n\r \r\n  ", u"C:\\x y"},
        {"only white space", " \r\n ", u""},
        {"leading spaces stay", "  C:\\x", u"  C:\\x"},
        {"tabs stay", "C:\\x\t", u"C:\\x\t"},
        {"zero byte", "C:\\a\0b"s, u"C:\\a"},
        {"zero first", "\0C:\\a"s, u""},
        {"UTF-8", "C:\\\xC3\xBC\xE6\x96\x87\xF0\x9F\x98\x80", u"C:\\\u00fc\u6587\U0001F600"},
        {"invalid UTF-8", "C:\\\xFF\xC3(\xE2\x82", u"C:\\\uFFFD\uFFFD(\uFFFD"},
        {"overlong", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseRememberedLeft(c.bytes), c.path) << c.what;
}

TEST(ShellChannelFiles, portAndTokenParsing)
{
    struct PortCase
    {
        std::string text;
        std::optional<std::uint16_t> port;
    };
    // Digits are read up to the first other character, so "4242 trailing" is 4242. The value
    // 99999999999 does not fit 32 bits and must not wrap round into the range 1 to 65535.
    const PortCase ports[] = {
        {"1", 1},
        {"65535", 65535},
        {" \r\n 4242\n", 4242},
        {"4242 trailing", 4242},
        {"0", std::nullopt},
        {"65536", std::nullopt},
        {"99999999999", std::nullopt},
        {"", std::nullopt},
        {"text", std::nullopt},
        {"-1", std::nullopt},
    };
    for (const PortCase &c : ports)
        EXPECT_EQ(parsePortText(c.text), c.port) << c.text;

    const std::string token(64, 'f');
    EXPECT_EQ(parseTokenText(token), token);
    EXPECT_EQ(parseTokenText(" " + token + "\r\n"), token);
    EXPECT_EQ(parseTokenText(" \n"), std::nullopt);
    EXPECT_EQ(parseTokenText(""), std::nullopt);
}

TEST(ShellText, utf8RefusesWhatItCannotHold)
{
    EXPECT_EQ(toUtf8(u"C:\\\u00fc\U0001F600"), "C:\\\xC3\xBC\xF0\x9F\x98\x80");
    EXPECT_EQ(toUtf8(u""), "");
    // Each string has one unpaired surrogate: a high one at the end, a low one at the start, a
    // high one before a complete pair. The conversion refuses the whole text instead of replacing
    // that unit.
    for (const std::u16string &broken :
         {std::u16string(u"a") + char16_t(0xD800), std::u16string(1, char16_t(0xDC00)) + u"a",
          std::u16string{char16_t(0xD800), char16_t(0xD800), char16_t(0xDC00)}})
        EXPECT_EQ(toUtf8(broken), std::nullopt);
}

} // namespace
