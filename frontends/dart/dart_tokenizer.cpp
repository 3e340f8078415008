#include "dart_tokenizer.h"

#include "frontends/common/front_end_error.h"
#include "frontends/common/source_scanner.h"

#include <algorithm>

namespace quorvane {

namespace {

const ScanSyntax &dartSyntax()
{
    static const KeywordSet keywords = makeKeywordSet(
        {"class",   "mixin",    "extension",  "enum",     "typedef",  "import",   "export",
         "library", "part",     "if",         "else",     "for",      "while",    "do",
         "return",  "var",      "const",      "final",    "late",     "void",     "dynamic",
         "static",  "abstract", "factory",    "get",      "set",      "operator", "new",
         "super",   "this",     "null",       "true",     "false",    "try",      "catch",
         "finally", "throw",    "switch",     "case",     "default",  "break",    "continue",
         "assert",  "with",     "implements", "extends",  "on",       "as",       "is",
         "await",   "async",    "sync",       "yield",    "in",       "of",       "show",
         "hide",    "external", "covariant",  "required", "deferred", "Function"});
    static const OperatorTable operators(
        "!= && &= & || |= | -- -= -> - ... .. /= / <<= << <= < == >>= >>> >> >= > ?"
        "?= ?"
        "? ?. ~/= ~/ ~~ ~= ~ %% %= % ** *= * ++ += + ^^ ^= ^",
        {{"!", TokKind::bang},
         {";", TokKind::semi},
         {"@", TokKind::at},
         {"=>", TokKind::arrow},
         {"?", TokKind::question}});
    static const ScanSyntax syntax{
        .keywords = &keywords,
        .operators = &operators,
        .numbers = {.radixLetters = "xX", .radixNeedsDigit = true, .exponentNeedsDigit = true},
        .dollarInWords = true,
        .nestedComments = true,
        .quotes = false,
    };
    return syntax;
}

bool isQuote(char16_t c)
{
    return c == u'\'' || c == u'"';
}

// Dart's own additions: raw strings and the code of interpolations inside strings.
class DartScanner : public SourceScanner
{
public:
    explicit DartScanner(const QString &text)
        : SourceScanner(text, dartSyntax())
    {
    }

    int interpolationDepth() const { return m_maxInterpolation; }

private:
    bool scanSpecial(char16_t c) override
    {
        if (!isQuote(c) && !(c == u'r' && isQuote(at(m_pos + 1))))
            return false;
        const int from = m_pos;
        const int line = m_line;
        string(0);
        addToken(TokKind::string, from, line);
        return true;
    }

    // One string literal from its "r" or opening quote. A raw string has no escapes and
    // no interpolations, and may be triple-quoted as well.
    void string(int depth)
    {
        const bool raw = m_src[m_pos] == u'r';
        if (raw)
            ++m_pos;
        const char16_t q = m_src[m_pos];
        if (at(m_pos + 1) == q && at(m_pos + 2) == q) {
            m_pos += 3;
            scanTripleQuoted(q, !raw);
            return;
        }
        ++m_pos;
        while (m_pos < m_n) {
            const char16_t c = m_src[m_pos];
            if (c == u'\n')
                return; // unclosed: the literal ends with its line
            if (c == q) {
                ++m_pos;
                return;
            }
            if (raw) {
                ++m_pos;
            } else if (c == u'\\') {
                skipEscape();
            } else if (c == u'$' && at(m_pos + 1) == u'{') {
                m_pos += 2;
                interpolation(depth + 1);
            } else {
                ++m_pos;
            }
        }
    }

    // The code of a "${…}" up to its closing brace. Strings inside it are read as
    // strings, so that their braces and quotes do not end it; past the nesting bound
    // only the braces are counted, which keeps the scan flat.
    void interpolation(int depth)
    {
        m_maxInterpolation = std::max(m_maxInterpolation, depth);
        const bool flat = depth > kMaxNesting;
        int braces = 1;
        while (m_pos < m_n) {
            const char16_t c = m_src[m_pos];
            if (c == u'{') {
                ++braces;
            } else if (c == u'}') {
                ++m_pos;
                if (--braces == 0)
                    return;
                continue;
            } else if (!flat && (isQuote(c) || (c == u'r' && isQuote(at(m_pos + 1)) &&
                                                (m_pos == 0 || !isWordChar(m_src[m_pos - 1]))))) {
                string(depth);
                continue;
            } else if (c == u'\n') {
                ++m_line;
            }
            ++m_pos;
        }
    }

    int m_maxInterpolation = 0;
};

} // namespace

TokenList tokenizeDart(const QString &text, int *interpolationDepth)
{
    DartScanner scanner(text);
    TokenList tokens = scanner.run();
    if (interpolationDepth)
        *interpolationDepth = scanner.interpolationDepth();
    return tokens;
}

} // namespace quorvane
