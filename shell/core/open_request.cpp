/*
 * Builds the signed request line for the running application and checks the line it answers with.
 * Both directions depend on the same token and nonce: the request's MAC covers the action, nonce
 * and paths, while the answer's MAC covers the nonce alone. A caller therefore has to keep the
 * nonce it encoded and pass it to acknowledgementVerified. The answer goes through a small strict
 * JSON reader first, and whatever that reader cannot take counts as unverified.
 */
#include "shell/core/open_request.h"

#include "shell/core/hmac_sha256.h"

#include <map>
#include <optional>

namespace quorvane {

namespace {

// The MAC input names every field with its length, in the order the listener
// rebuilds it: action, nonce, base, left, right, output.
std::string requestMacInput(std::string_view left, std::string_view right, std::string_view nonce)
{
    // The lengths keep neighbouring fields apart: left "ab" with right "c" gives "2:ab1:c", while
    // "a" with "bc" gives "1:a2:bc". An unused field still adds "0:", and with a 64-digit nonce
    // the message starts "request4:open64:".
    std::string message = "request";
    const auto add = [&message](std::string_view field) {
        message += std::to_string(field.size());
        message += ':';
        message += field;
    };
    add("open");
    add(nonce);
    add("");
    add(left);
    add(right);
    add("");
    return message;
}

// Every byte is compared even after a mismatch, so the running time does not tell how many leading
// bytes of a MAC were right. Only a difference in length returns early.
bool sameBytes(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

// A reader of the flat objects the listener answers with: string, boolean,
// null and number members. Strings keep their escapes undecoded but for the
// simple ones, which is all a MAC in hex needs.
class FlatObjectReader
{
public:
    // Only a view is kept, so the text must outlive the reader. The position moves forward and is
    // not reset, so one reader serves one read().
    explicit FlatObjectReader(std::string_view text)
        : m_text(text)
    {
    }

    // Member name to its value: a string's content, or the literal itself.
    std::optional<std::map<std::string, std::pair<bool, std::string>>> read()
    {
        // The flag is true for a quoted string and false for a bare literal, which keeps "true" in
        // quotes distinct from the boolean true.
        std::map<std::string, std::pair<bool, std::string>> members;
        skipSpace();
        if (!take('{'))
            return std::nullopt;
        skipSpace();
        if (take('}'))
            return finish(members);
        for (;;) {
            // A comma must be followed by another name, so {"ok":true,} fails here when readString
            // meets the brace.
            skipSpace();
            std::optional<std::string> name = readString();
            skipSpace();
            if (!name || !take(':'))
                return std::nullopt;
            skipSpace();
            std::pair<bool, std::string> value;
            if (peek() == '"') {
                std::optional<std::string> text = readString();
                if (!text)
                    return std::nullopt;
                value = {true, *text};
            } else {
                // A nested object or array ends the read: neither "{" nor "[" is a literal
                // character, so readLiteral takes nothing and returns none.
                std::optional<std::string> literal = readLiteral();
                if (!literal)
                    return std::nullopt;
                value = {false, *literal};
            }
            if (!members.emplace(*name, value).second)
                return std::nullopt; // a repeated member is not trusted either way
            skipSpace();
            if (take('}'))
                return finish(members);
            if (!take(','))
                return std::nullopt;
        }
    }

private:
    std::optional<std::map<std::string, std::pair<bool, std::string>>>
    finish(std::map<std::string, std::pair<bool, std::string>> &members)
    {
        // Trailing white space, such as the line feed, is accepted; any other text after the
        // closing brace rejects the whole answer.
        skipSpace();
        if (m_pos != m_text.size())
            return std::nullopt;
        return members;
    }

    char peek() const { return m_pos < m_text.size() ? m_text[m_pos] : '\0'; }

    bool take(char c)
    {
        // peek() gives '\0' at the end of the text as well as for a real null byte, so the
        // position check keeps the end from being taken as a character.
        if (peek() != c || m_pos >= m_text.size())
            return false;
        ++m_pos;
        return true;
    }

    void skipSpace()
    {
        while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t' ||
                                         m_text[m_pos] == '\r' || m_text[m_pos] == '\n'))
            ++m_pos;
    }

    std::optional<std::string> readString()
    {
        if (!take('"'))
            return std::nullopt;
        std::string out;
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos++];
            if (c == '"')
                return out;
            // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative
            // and be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20)
                return std::nullopt;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (m_pos >= m_text.size())
                return std::nullopt;
            const char escaped = m_text[m_pos++];
            if (escaped == '"' || escaped == '\\' || escaped == '/')
                out += escaped;
            else
                return std::nullopt; // never in an acknowledgement
        }
        return std::nullopt;
    }

    std::optional<std::string> readLiteral()
    {
        const std::size_t start = m_pos;
        // Only the character set is checked, not the grammar, so "tru" or "1-2" also passes; the
        // caller has to compare the literal's text.
        while (m_pos < m_text.size() &&
               ((m_text[m_pos] >= 'a' && m_text[m_pos] <= 'z') ||
                (m_text[m_pos] >= '0' && m_text[m_pos] <= '9') || m_text[m_pos] == '-' ||
                m_text[m_pos] == '+' || m_text[m_pos] == '.' || m_text[m_pos] == 'E'))
            ++m_pos;
        if (m_pos == start)
            return std::nullopt;
        return std::string(m_text.substr(start, m_pos - start));
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
};

} // namespace

bool isAbsoluteWindowsPath(std::u16string_view path)
{
    const auto separator = [](char16_t c) { return c == u'\\' || c == u'/'; };
    // The separator after the colon is required because "C:x" is relative to the current folder of
    // drive C. That path fails the share test below too.
    if (path.size() >= 3 && path[1] == u':' && separator(path[2]))
        return (path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z');
    // The third character must begin a server name, so "\\\x", with three leading backslashes, is
    // refused.
    return path.size() >= 3 && separator(path[0]) && separator(path[1]) && !separator(path[2]);
}

std::string jsonEscape(std::string_view utf8)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(utf8.size());
    for (char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            out += "\\u00";
            out += digits[byte >> 4];
            out += digits[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

std::string encodeOpenRequestLine(std::string_view leftUtf8, std::string_view rightUtf8,
                                  std::string_view nonceHex, std::string_view token)
{
    // The nonce and MAC are inserted without escaping, so the nonce must be plain hex. The paths
    // are escaped for the JSON only; the MAC is taken over their raw UTF-8, which is what the
    // listener has after decoding.
    std::string line = R"({"action":"open","left":")";
    line += jsonEscape(leftUtf8);
    line += R"(","right":")";
    line += jsonEscape(rightUtf8);
    line += R"(","nonce":")";
    line += nonceHex;
    line += R"(","mac":")";
    line += hmacSha256Hex(token, requestMacInput(leftUtf8, rightUtf8, nonceHex));
    line += "\"}\n";
    return line;
}

bool acknowledgementVerified(std::string_view line, std::string_view token,
                             std::string_view nonceHex)
{
    // With an empty token anyone could compute the expected MAC, so no answer proves anything.
    if (token.empty())
        return false;
    const auto members = FlatObjectReader(line).read();
    if (!members)
        return false;
    const auto ok = members->find("ok");
    const auto mac = members->find("mac");
    // The literal true is required, and the MAC must be a quoted string; a missing member or one
    // of the other kind fails.
    if (ok == members->end() || ok->second != std::pair<bool, std::string>{false, "true"} ||
        mac == members->end() || !mac->second.first)
        return false;
    // Since the MAC is over this request's nonce, an acknowledgement recorded from an earlier
    // request does not match.
    return sameBytes(mac->second.second, hmacSha256Hex(token, nonceHex));
}

} // namespace quorvane
