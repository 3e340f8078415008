/*
 * Turns JavaScript or TypeScript text into tokens by adding script rules to the shared
 * SourceScanner. scanSpecial handles "/", backticks, "#" and the round and square brackets, and
 * returns false for whatever it leaves to the base scanner. A "/" and a line break mean different
 * things depending on what precedes them, so both decisions look back at the tokens already added.
 * Bracket state covers what the last token alone cannot tell. tokenizeScript makes a new scanner
 * for each text, so no state passes from one to the next.
 */
#include "script_tokenizer.h"

#include "engine/structural_rules.h"
#include "frontends/common/front_end_error.h"

namespace quorvane {

namespace {

// The keywords that can be the last word of a statement. After "return" a line break may end the
// statement, while after "const" or "else" it continues.
bool endsStatementWord(const QString &w)
{
    static const KeywordSet words = makeKeywordSet(
        {"return", "break", "continue", "this", "super", "null", "true", "false", "undefined"});
    return words.contains(w);
}

// After the ")" that closes one of these headers a statement begins, so a "/" there opens a
// regular expression, as in "if (a) /b/.test(c)".
bool opensStatementHeader(const QString &w)
{
    return w == QLatin1String("if") || w == QLatin1String("while") || w == QLatin1String("for");
}

ScanSyntax scriptSyntax(const KeywordSet &keywords)
{
    static const OperatorTable operators(
        ">>>= !== === <<= >>> >>= &&= ||= **= ?"
        "?= ... != == << <= >> >= && &= || |= ** *= ++ += -- -= %= ^= /= ?"
        "? ?. < > & | * + - % ^ / ~",
        {{"=>", TokKind::arrow},
         {"!", TokKind::bang},
         {"?", TokKind::question},
         {";", TokKind::semi},
         {"@", TokKind::at}});
    return ScanSyntax{
        .keywords = &keywords,
        .operators = &operators,
        .numbers = wordRadixNumbers("xXoObB", "n"),
        .dollarInWords = true,
        .nonAsciiInWords = true,
    };
}

// The script languages' own additions: the semicolons a line break inserts, regular
// expression literals, template literals and private names.
class ScriptScanner : public SourceScanner
{
public:
    ScriptScanner(const QString &text, const KeywordSet &keywords)
        : SourceScanner(text, scriptSyntax(keywords), 5)
    {
    }

private:
    // Inside "(" or "[" an expression is still open, so a line break there ends nothing.
    bool lineBreakEndsStatement() const override { return m_depth == 0 && statementEnds(); }

    // Judges by the last token alone: an operand or a closing bracket can end a statement. After a
    // ";" the answer is false, so blank lines ask for no second one.
    bool statementEnds() const
    {
        if (m_tokens.empty())
            return false;
        const SourceToken &t = m_tokens.back();
        switch (t.kind) {
        case TokKind::keyword:
            return endsStatementWord(t.text);
        case TokKind::ident:
        case TokKind::number:
        case TokKind::string:
        case TokKind::regex:
        case TokKind::rparen:
        case TokKind::rbracket:
        case TokKind::rbrace:
            return true;
        // "i++" can end a line, but "a +" still waits for its right operand.
        case TokKind::op:
            return t.text == QLatin1String("++") || t.text == QLatin1String("--");
        default:
            return false;
        }
    }

    // After "." a word is a property name, an operand, whatever keyword it spells.
    bool lastIsPropertyName() const
    {
        return m_tokens.size() >= 2 && m_tokens[m_tokens.size() - 2].kind == TokKind::dot;
    }

    // Whether a "/" here opens a regular-expression literal, judged by the token before
    // it: an operand (a name, a literal, a closing bracket of an expression) is followed
    // by a division, anything else by an operand.
    bool regexAllowed() const
    {
        if (m_tokens.empty())
            return true;
        const SourceToken &t = m_tokens.back();
        switch (t.kind) {
        case TokKind::keyword:
            // In "x.in / 2" the word "in" is a property name, so the "/" divides.
            return !lastIsPropertyName() && regexMayFollowScriptWord(t.text);
        case TokKind::rparen:
            // The condition of if, while or for is followed by a statement.
            return m_lastParenClosedHeader;
        case TokKind::lbrace:
        case TokKind::rbrace:
        case TokKind::lparen:
        case TokKind::lbracket:
        case TokKind::semi:
        case TokKind::comma:
        case TokKind::dot:
        case TokKind::colon:
        case TokKind::question:
        case TokKind::arrow:
        case TokKind::eq:
        case TokKind::bang:
        case TokKind::at:
        case TokKind::op:
        case TokKind::other:
            return true;
        default:
            return false;
        }
    }

    // The end of a regular-expression literal opened at start, or -1.
    int scanRegex(int start) const
    {
        // A "/" inside a character class does not close the literal: in "/[/]/g" from index 0, the
        // slash at 2 is passed over, the one at 4 closes, and the flag moves the end to 6. Two
        // slashes in a row would match as an empty literal, so comments must be consumed before
        // this is called.
        int i = start + 1;
        bool inClass = false;
        while (i < m_n) {
            const char16_t c = m_src[i];
            if (c == u'\n')
                return -1;
            if (c == u'\\') {
                // An escaped line break still breaks the literal.
                if (at(i + 1) == u'\n')
                    return -1;
                i += 2;
                continue;
            }
            if (c == u'[')
                inClass = true;
            else if (c == u']')
                inClass = false;
            else if (c == u'/' && !inClass) {
                ++i;
                while (i < m_n && isWordChar(m_src[i]))
                    ++i;
                return i;
            }
            ++i;
        }
        return -1;
    }

    // A template literal from its backtick, with the code of its "${…}" parts.
    void scanTemplate(int nesting)
    {
        // Each template inside a "${" part is one more recursive call, so the limit bounds the
        // stack that a text can use.
        if (nesting > kMaxNesting)
            fail(QStringLiteral("template literals nested too deep"));
        ++m_pos;
        while (m_pos < m_n) {
            const char16_t c = m_src[m_pos];
            if (c == u'\\') {
                skipEscape();
                continue;
            }
            if (c == u'`') {
                ++m_pos;
                return;
            }
            if (c == u'$' && at(m_pos + 1) == u'{') {
                m_pos += 2;
                // Starts at 1 for the "${" just passed. In "${ {a: 1}.a }" it goes 1, 2, 1, 0, and
                // the last "}" resumes the template text. Strings and inner templates are scanned
                // whole, so a brace in them is not counted.
                int depth = 1;
                while (m_pos < m_n && depth > 0) {
                    const char16_t e = m_src[m_pos];
                    if (e == u'"' || e == u'\'') {
                        scanQuoted();
                    } else if (e == u'`') {
                        scanTemplate(nesting + 1);
                    } else {
                        depth += e == u'{' ? 1 : e == u'}' ? -1 : 0;
                        m_line += e == u'\n' ? 1 : 0;
                        ++m_pos;
                    }
                }
                continue;
            }
            if (c == u'\n')
                ++m_line;
            ++m_pos;
        }
    }

    bool scanSpecial(char16_t c) override
    {
        // Saved before scanning, because a template moves m_line past its line breaks and the
        // token must carry the line it starts on.
        const int start = m_pos;
        const int line = m_line;
        switch (c) {
        case u'/': {
            const int end = regexAllowed() ? scanRegex(m_pos) : -1;
            // Nothing has been consumed yet, so a "/" that opens no complete literal is left to
            // the base scanner.
            if (end < 0)
                return false;
            addToken(TokKind::regex, start, end, line);
            m_pos = end;
            return true;
        }
        case u'`':
            scanTemplate(0);
            addToken(TokKind::string, start, line);
            return true;
        case u'#':
            if (!isWordStart(at(m_pos + 1)))
                return false;
            ++m_pos;
            while (m_pos < m_n && isWordChar(m_src[m_pos]))
                ++m_pos;
            addToken(TokKind::ident, start, line);
            return true;
        case u'(':
            ++m_depth;
            // Must run before scanOperator adds the "(", while the last token is still the word in
            // front of it. "obj.if(x)" is an ordinary call, hence the property test.
            m_parenOpensHeader.push_back(
                !m_tokens.empty() && m_tokens.back().kind == TokKind::keyword &&
                opensStatementHeader(m_tokens.back().text) && !lastIsPropertyName());
            break;
        case u'[':
            ++m_depth;
            break;
        case u')':
        case u']':
            // An unmatched closer must not take the depth below zero, or the test for depth 0
            // would fail at later line breaks.
            if (m_depth > 0)
                --m_depth;
            if (c == u')') {
                // In "if (f(a)) /x/" the stack holds true, then false. The inner ")" pops false
                // and the outer one pops true, so the "/" after it opens a literal.
                m_lastParenClosedHeader = !m_parenOpensHeader.empty() && m_parenOpensHeader.back();
                if (!m_parenOpensHeader.empty())
                    m_parenOpensHeader.pop_back();
            }
            break;
        default:
            return false;
        }
        // Brackets reach this point with only their state updated; their token is still to be
        // added.
        scanOperator();
        return true;
    }

    // Counts open "(" and "[" together; braces leave it unchanged.
    int m_depth = 0;
    // One entry per open "(": whether it opened the header of if, while or for.
    std::vector<bool> m_parenOpensHeader;
    // Read only when the last token is a ")", so it describes that bracket and no earlier one.
    bool m_lastParenClosedHeader = false;
};

} // namespace

// Built on the first call and kept for the whole run, so the scanner can hold its address.
const KeywordSet &javaScriptKeywords()
{
    static const KeywordSet set = makeKeywordSet(
        {"function",   "class",     "extends", "return", "var",     "let",   "const",   "if",
         "else",       "for",       "while",   "do",     "switch",  "case",  "default", "break",
         "continue",   "throw",     "try",     "catch",  "finally", "new",   "delete",  "typeof",
         "instanceof", "in",        "of",      "void",   "this",    "super", "null",    "true",
         "false",      "undefined", "import",  "export", "from",    "as",    "async",   "await",
         "yield",      "static",    "get",     "set"});
    return set;
}

// Extends the JavaScript set, so a word such as "interface" is a keyword only when the caller
// passes this set.
const KeywordSet &typeScriptKeywords()
{
    static const KeywordSet set =
        makeKeywordSet({"interface", "type", "enum", "namespace", "declare", "abstract",
                        "implements", "readonly", "public", "private", "protected"},
                       javaScriptKeywords());
    return set;
}

// The scanner refers to the keyword set by address, so the set must live until run() returns.
TokenList tokenizeScript(const QString &text, const KeywordSet &keywords)
{
    return ScriptScanner(text, keywords).run();
}

} // namespace quorvane
