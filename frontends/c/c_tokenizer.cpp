/*
 * Turns C or C++ text into a token list by adding directives, line splices and quoted literals to
 * the shared SourceScanner. tokenizeC runs one CScanner, whose syntax record picks the operator
 * table and whose overrides handle line breaks, special characters and the end of the text.
 * Whether a "#" opens a directive depends on m_lineStartTokens, which lineBreak sets and a splice
 * makes unmatchable until the next line break. A splice may also change the last token already
 * stored, by scanning the joined text with a second CScanner.
 */
#include "c_tokenizer.h"

#include <QStringView>

namespace quorvane {

namespace {

ScanSyntax cSyntax(const CKeywordSet &keywords, bool cppMode)
{
    static const char *const ops = "!= == %% %= % ** *= * ++ += + ^^ ^= ^ && &= & || |= | -- -= -> "
                                   "- <<= << <= < >>= >> >= > /= / ## # ... ~";
    // Both tables are static because the returned record holds only a pointer to one of them; a
    // local table would be gone before the scan starts. The keyword set is held by pointer too and
    // must outlive the scanner.
    static const OperatorTable cOperators(
        ops, {{"?", TokKind::question}, {"!", TokKind::bang}, {";", TokKind::semi}});
    static const OperatorTable cppOperators(
        ops, {{"?", TokKind::question}, {"!", TokKind::bang}, {";", TokKind::semi}},
        {{"::", TokKind::coloncolon}});
    return ScanSyntax{
        .keywords = &keywords,
        .operators = cppMode ? &cppOperators : &cOperators,
        .numbers = {.suffixes = "FLUflu", .repeatSuffixes = true},
        .lineSplices = true,
        .specialStarts = "#\\\"'",
    };
}

// C's own additions: directive lines, and literals that say on which line they end.
class CScanner : public SourceScanner
{
public:
    CScanner(const QString &text, const CKeywordSet &keywords, bool cppMode)
        : SourceScanner(text, cSyntax(keywords, cppMode), 5)
        , m_keywords(keywords)
        , m_cpp(cppMode)
    {
    }

private:
    void lineBreak() override
    {
        SourceScanner::lineBreak();
        // If a line begins with 7 tokens stored and a "#" is met while there are still 7, nothing
        // but blanks or comments came before it on that line.
        m_lineStartTokens = m_tokens.size();
    }

    void finish() override
    {
        m_tokens.push_back(SourceToken{TokKind::eof, QString(), m_line, m_line, QString()});
    }

    bool scanSpecial(char16_t c) override
    {
        // Only blanks and comments before a directive's "#" on its line.
        if (c == u'#' && m_tokens.size() == m_lineStartTokens) {
            directive();
            return true;
        }
        if (const int length = spliceAt(m_pos)) {
            // No token count equals this value, so a "#" on the joined line is not taken for a
            // directive.
            m_lineStartTokens = size_t(-1);
            splice(length);
            return true;
        }
        // False leaves the character to the base scanner, for example a "#" in the middle of a
        // line.
        if (c != u'"' && c != u'\'')
            return false;
        const int from = m_pos;
        const int line = m_line;
        scanQuoted();
        m_tokens.push_back({TokKind::string, QStringView(m_src + from, m_pos - from).toString(),
                            line, m_line > line ? m_line : 0, QString()});
        return true;
    }

    // A backslash ending a line joins the lines before the text is read as tokens: a
    // word, number or operator split by one is read again with the text after it.
    void splice(int length)
    {
        // The position of the backslash, where the token before must end if the two lines are to
        // be joined.
        const int at = m_pos;
        m_pos += length;
        ++m_line;
        // A blank or a line feed after the splice separates the tokens, so there is nothing to
        // join.
        if (m_tokens.empty() || m_pos >= m_n || isBlank(m_src[m_pos]) || m_src[m_pos] == u'\n')
            return;
        SourceToken &before = m_tokens.back();
        const int size = int(before.text.size());
        // Literals and directives are never extended. The size test must come before the
        // comparison, which would otherwise start ahead of the source. The comparison fails if a
        // blank stands between the token and the backslash, and the two then stay separate.
        if (before.kind == TokKind::string || before.kind == TokKind::ppBlock ||
            before.kind == TokKind::ppDefine || before.kind == TokKind::ppInclude ||
            before.text.startsWith(QLatin1Char('#')) || size > at ||
            QStringView(m_src + at - size, size) != before.text)
            return;
        // The look-ahead is bounded to 64 characters, so a splice before a long unbroken run does
        // not copy all of it.
        int end = m_pos;
        while (end < m_n && end - m_pos < 64 && m_src[end] != u'\n' && !isBlank(m_src[end]))
            ++end;
        const QString joined = before.text + QStringView(m_src + m_pos, end - m_pos).toString();
        // For "re", a splice and "turn;", the joined text is "return;" and its first token is the
        // keyword "return". That is 6 characters against the 2 already read, so the position moves
        // on by 4 and the ";" is read next.
        const SourceToken first = CScanner(joined, m_keywords, m_cpp).run().front();
        // The join counts only if the first token grew. With "a" before the splice and "+b" after
        // it, the first token is still "a", and the "+" is left for the normal scan.
        if (first.kind == TokKind::eof || first.kind == TokKind::string ||
            first.text.size() <= size || !first.text.startsWith(before.text))
            return;
        m_pos += int(first.text.size()) - size;
        before = SourceToken{first.kind, first.text, before.line};
    }

    // The rest of a directive line from the position: comments become one space, white
    // space and escaped line breaks collapse to one space, literals stay as written.
    // Stops before the line feed that ends the directive.
    QString directiveBody()
    {
        QString out;
        bool space = false;
        auto put = [&](QStringView part) {
            if (space && !out.isEmpty())
                out.append(QLatin1Char(' '));
            space = false;
            out.append(part);
        };
        while (m_pos < m_n) {
            const char16_t c = m_src[m_pos];
            if (c == u'\n')
                break;
            // Tested before the blanks below, and the line is counted here because the line feed
            // is skipped without lineBreak. The step is 3 characters with a carriage return and 2
            // without.
            if (c == u'\\' &&
                (at(m_pos + 1) == u'\n' || (at(m_pos + 1) == u'\r' && at(m_pos + 2) == u'\n'))) {
                m_pos += at(m_pos + 1) == u'\r' ? 3 : 2;
                ++m_line;
                space = true;
                continue;
            }
            if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\f' || c == u'\v') {
                ++m_pos;
                space = true;
                continue;
            }
            if (c == u'/' && at(m_pos + 1) == u'/') {
                while (m_pos < m_n && m_src[m_pos] != u'\n')
                    ++m_pos;
                break;
            }
            if (c == u'/' && at(m_pos + 1) == u'*') {
                skipBlockComment();
                space = true;
                continue;
            }
            // Copied whole, so that "//" or a run of spaces inside a literal is neither dropped
            // nor collapsed. An unclosed quote, as in "#error don't", runs to the end of the line.
            if (c == u'"' || c == u'\'') {
                const int from = m_pos++;
                while (m_pos < m_n && m_src[m_pos] != c && m_src[m_pos] != u'\n') {
                    // The character after a backslash is stepped over, so an escaped quote does
                    // not close the literal; a line feed still stops it.
                    if (m_src[m_pos] == u'\\' && m_pos + 1 < m_n && m_src[m_pos + 1] != u'\n')
                        ++m_pos;
                    ++m_pos;
                }
                if (at(m_pos) == c)
                    ++m_pos;
                put(QStringView(m_src + from, m_pos - from));
                continue;
            }
            put(QStringView(m_src + m_pos, 1));
            ++m_pos;
        }
        return out;
    }

    void directive()
    {
        const int line = m_line;
        ++m_pos;
        while (at(m_pos) == u' ' || at(m_pos) == u'\t')
            ++m_pos;
        const int wordFrom = m_pos;
        while (m_pos < m_n && isWordChar(m_src[m_pos]))
            ++m_pos;
        const QString word = QStringView(m_src + wordFrom, m_pos - wordFrom).toString();
        QString body = directiveBody();
        // Must follow directiveBody, which advances m_line over continuations.
        const int endLine = m_line > line ? m_line : 0;
        const QString written =
            QLatin1Char('#') + word + (body.isEmpty() ? QString() : QLatin1Char(' ') + body);
        if (word == QLatin1String("include")) {
            QString target;
            if (body.startsWith(QLatin1Char('<'))) {
                const int close = body.indexOf(QLatin1Char('>'));
                // For "<stdio.h>" the closing bracket is at 8, so 7 characters from index 1 give
                // "stdio.h". Without a closer the rest of the body is taken, and an include that
                // names a macro leaves the target empty.
                target = body.mid(1, close < 0 ? -1 : close - 1);
            } else if (body.startsWith(QLatin1Char('"'))) {
                const int close = body.indexOf(QLatin1Char('"'), 1);
                target = body.mid(1, close < 0 ? -1 : close - 1);
            }
            m_tokens.push_back({TokKind::ppInclude, written, line, endLine, target});
            return;
        }
        if (word == QLatin1String("define")) {
            int nameEnd = 0;
            while (nameEnd < body.size() && isWordChar(body.at(nameEnd).unicode()))
                ++nameEnd;
            QString value = body.mid(nameEnd);
            // Tested before trimming, while the space still shows: "F(a) a" leaves "(a) a" and is
            // function-like, "N (1)" leaves " (1)" and is not.
            const bool functionLike = value.startsWith(QLatin1Char('('));
            value = value.trimmed();
            // An object-like macro whose value opens with "(" keeps the space that tells
            // it from a function-like one.
            if (!functionLike && value.startsWith(QLatin1Char('(')))
                value.prepend(QLatin1Char(' '));
            m_tokens.push_back({TokKind::ppDefine, written, line, endLine, value});
            return;
        }
        m_tokens.push_back({TokKind::ppBlock, written, line, endLine, QString()});
    }

    const CKeywordSet &m_keywords;
    const bool m_cpp;
    // The number of tokens when the line began; none after a backslash joined it to
    // the one before.
    size_t m_lineStartTokens = 0;
};

} // namespace

const CKeywordSet &cKeywords()
{
    static const CKeywordSet set = makeKeywordSet(
        {"auto",     "break",      "case",         "char",   "const",    "continue", "default",
         "do",       "double",     "else",         "enum",   "extern",   "float",    "for",
         "goto",     "if",         "inline",       "int",    "long",     "register", "restrict",
         "return",   "short",      "signed",       "sizeof", "static",   "struct",   "switch",
         "typedef",  "union",      "unsigned",     "void",   "volatile", "while",    "_Bool",
         "_Complex", "_Imaginary", "_Thread_local"});
    return set;
}

const CKeywordSet &cppKeywords()
{
    // Built on top of cKeywords(), so a word added there becomes a C++ keyword as well.
    static const CKeywordSet set = makeKeywordSet(
        {"class",         "namespace",    "template",    "typename",     "using",
         "public",        "private",      "protected",   "virtual",      "override",
         "final",         "operator",     "friend",      "explicit",     "constexpr",
         "consteval",     "constinit",    "mutable",     "noexcept",     "new",
         "delete",        "this",         "nullptr",     "bool",         "true",
         "false",         "wchar_t",      "char16_t",    "char32_t",     "char8_t",
         "try",           "catch",        "throw",       "decltype",     "typeid",
         "static_assert", "thread_local", "concept",     "requires",     "co_await",
         "co_return",     "co_yield",     "static_cast", "dynamic_cast", "reinterpret_cast",
         "const_cast"},
        cKeywords());
    return set;
}

bool isCIdentStart(QChar c)
{
    // ASCII letters and the underscore alone; a digit or an accented letter is refused.
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u'_';
}

TokenList tokenizeC(const QString &text, const CKeywordSet &keywords, bool cppMode)
{
    // The mode selects only the operator table. C++ callers must pass cppKeywords() as well, or
    // words such as "class" are not read as keywords.
    return CScanner(text, keywords, cppMode).run();
}

} // namespace quorvane
