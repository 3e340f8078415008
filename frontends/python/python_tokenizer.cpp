/*
 * Turns Python source text into the token list the parser reads, with layout made explicit as
 * tokens. The shared scanner drives the work through overridden hooks: one for line breaks, one
 * for characters Python treats specially and one for the end of the text. A bracket depth and a
 * stack of indentation widths link them: breaks inside brackets yield no layout tokens, while
 * other breaks end the logical line and compare the next line's width with the stack.
 */
#include "python_tokenizer.h"

#include "frontends/common/source_scanner.h"

#include <vector>

namespace quorvane {

namespace {

// A tab advances to the next multiple of this width: from column 3 it adds 5 and reaches 8, from
// column 8 it reaches 16.
constexpr int kTabStop = 8;

bool isPrefixLetter(char16_t c)
{
    switch (c) {
    case u'b':
    case u'B':
    case u'f':
    case u'F':
    case u'r':
    case u'R':
    case u'u':
    case u'U':
        return true;
    default:
        return false;
    }
}

bool isQuote(char16_t c)
{
    return c == u'"' || c == u'\'';
}

const ScanSyntax &pythonSyntax()
{
    static const OperatorTable operators(
        "... == !! != ! %% %= % && &= & ** *= * ++ += + // /= / ^^ ^= ^ || |= | ~~ ~= ~ -> -= - << "
        "<= < >> >= >",
        {{"@", TokKind::at}});
    // Holds pointers to the operator table and keyword set, so both are statics that outlive it.
    // Quotes are off because scanSpecial reads strings itself, prefixes included.
    static const ScanSyntax syntax{
        .keywords = &pythonKeywords(),
        .operators = &operators,
        .numbers = wordRadixNumbers("xXob"),
        .nonAsciiInWords = true,
        .lineComment = u'#',
        .blockComments = false,
        .formFeedIsBlank = true,
        .quotes = false,
    };
    return syntax;
}

// Python's own additions: the layout made visible (a newline token ends each logical
// line, indent and dedent tokens follow the indentation stack), line continuations and
// string prefixes.
class PythonScanner : public SourceScanner
{
public:
    explicit PythonScanner(const QString &text)
        : SourceScanner(text, pythonSyntax())
    {
        // The first line has no line break before it, so its indentation is measured here.
        startLogicalLine();
    }

private:
    // Measures the indentation of the next logical line, passing blank and
    // comment-only lines.
    void startLogicalLine()
    {
        int width = 0;
        while (m_pos < m_n) {
            const char16_t c = m_src[m_pos];
            if (c == u' ') {
                ++width;
            } else if (c == u'\t') {
                width += kTabStop - width % kTabStop;
            } else if (c == u'\f') {
                // A form feed resets the column, as the language's own reader does:
                // a page break never dedents.
                width = 0;
            } else if (c == u'\n') {
                ++m_line;
                width = 0;
            } else if (c == u'\r') {
                width = 0;
            } else if (c == u'#') {
                skipLineComment();
                // Bypasses the step below, so the character where the comment scan stopped is
                // examined too.
                continue;
            } else {
                applyIndentation(width);
                return;
            }
            ++m_pos;
        }
    }

    void applyIndentation(int width)
    {
        if (width > m_indents.back()) {
            m_indents.push_back(width);
            addText(TokKind::indent, QString(), m_line);
            return;
        }
        // One dedent per closed level: with 0, 4, 8 open, width 0 gives two. Width 6 closes only
        // 8, and the level 4 then becomes 6.
        while (m_indents.size() > 1 && width < m_indents.back()) {
            m_indents.pop_back();
            addText(TokKind::dedent, QString(), m_line);
        }
        // A dedent to a width never opened: that width becomes the level.
        if (width > m_indents.back())
            m_indents.back() = width;
    }

    void lineBreak() override
    {
        if (m_depth > 0)
            return SourceScanner::lineBreak();
        // Must precede the next line's measurement, so that the newline token comes before any
        // indent or dedent.
        addText(TokKind::newline, QString(), m_line);
        SourceScanner::lineBreak();
        startLogicalLine();
    }

    void finish() override
    {
        if (!m_tokens.empty() && m_tokens.back().kind != TokKind::newline)
            addText(TokKind::newline, QString(), m_line);
        // Starts at 1 because the bottom level was never opened by an indent token.
        for (size_t i = 1; i < m_indents.size(); ++i)
            addText(TokKind::dedent, QString(), m_line);
        SourceScanner::finish();
    }

    bool scanSpecial(char16_t c) override
    {
        switch (c) {
        case u'\\':
            continuation();
            return true;
        case u'(':
        case u'[':
        case u'{':
            ++m_depth;
            scanOperator();
            return true;
        case u')':
        case u']':
        case u'}':
            // Clamped so that a stray closer cannot cancel the next opener, whose line breaks
            // would then end the logical line.
            m_depth = std::max(0, m_depth - 1);
            scanOperator();
            return true;
        default:
            break;
        }
        // At most two prefix letters directly followed by a quote.
        int i = m_pos;
        // Only looks ahead: for a name such as "bar" no quote follows, m_pos is unmoved and the
        // shared scanner takes over.
        for (int k = 0; k < 2 && isPrefixLetter(at(i)); ++k)
            ++i;
        if (!isQuote(at(i)))
            return false;
        // Saved before the prefix, and the line before the body, since a triple-quoted string may
        // span lines.
        const int from = m_pos;
        const int line = m_line;
        m_pos = i;
        const char16_t q = m_src[m_pos];
        if (at(m_pos + 1) == q && at(m_pos + 2) == q) {
            m_pos += 3;
            scanTripleQuoted(q, true);
        } else {
            scanQuoted();
        }
        addToken(TokKind::string, from, line);
        return true;
    }

    // Consumes the line break itself instead of going through lineBreak, so no newline token
    // appears and the next line's indentation is ignored. Blanks after the backslash are
    // tolerated.
    void continuation()
    {
        ++m_pos;
        while (m_pos < m_n && (m_src[m_pos] == u' ' || m_src[m_pos] == u'\t'))
            ++m_pos;
        if (at(m_pos) == u'\r')
            ++m_pos;
        if (at(m_pos) == u'\n') {
            ++m_line;
            ++m_pos;
        }
    }

    int m_depth = 0;
    // Open widths, strictly increasing; the bottom entry is never popped, so back() is always
    // valid.
    std::vector<int> m_indents{0};
};

} // namespace

const QSet<QString> &pythonKeywords()
{
    static const KeywordSet words = makeKeywordSet(
        {"def",    "class",    "import", "from",  "return", "if",       "elif",    "else",  "for",
         "while",  "in",       "not",    "and",   "or",     "is",       "None",    "True",  "False",
         "break",  "continue", "pass",   "raise", "try",    "except",   "finally", "with",  "as",
         "lambda", "yield",    "async",  "await", "global", "nonlocal", "del",     "assert"});
    return words;
}

TokenList tokenizePython(const QString &text)
{
    return PythonScanner(text).run();
}

} // namespace quorvane
