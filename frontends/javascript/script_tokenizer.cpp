#include "script_tokenizer.h"

#include "engine/structural_rules.h"
#include "frontends/common/front_end_error.h"

#include <QHash>
#include <QStringView>
#include <cstring>

namespace quorvane {

namespace {

const char *const kJavaScriptWords[] = {
    "function",   "class",     "extends", "return", "var",     "let",   "const",   "if",
    "else",       "for",       "while",   "do",     "switch",  "case",  "default", "break",
    "continue",   "throw",     "try",     "catch",  "finally", "new",   "delete",  "typeof",
    "instanceof", "in",        "of",      "void",   "this",    "super", "null",    "true",
    "false",      "undefined", "import",  "export", "from",    "as",    "async",   "await",
    "yield",      "static",    "get",     "set"};

const char *const kTypeScriptExtra[] = {"interface", "type",     "enum",       "namespace",
                                        "declare",   "abstract", "implements", "readonly",
                                        "public",    "private",  "protected"};

bool isWordChar(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'_' || c == u'$' || c > 127;
}

bool endsStatementWord(const QString &w)
{
    static const QSet<QString> words = {
        QStringLiteral("return"), QStringLiteral("break"), QStringLiteral("continue"),
        QStringLiteral("this"),   QStringLiteral("super"), QStringLiteral("null"),
        QStringLiteral("true"),   QStringLiteral("false"), QStringLiteral("undefined")};
    return words.contains(w);
}

bool opensStatementHeader(const QString &w)
{
    return w == QLatin1String("if") || w == QLatin1String("while") || w == QLatin1String("for");
}

class ScriptTokenizer
{
public:
    ScriptTokenizer(const QString &text, const KeywordSet &keywords)
        : m_text(text)
        , m_src(reinterpret_cast<const char16_t *>(text.constData()))
        , m_n(static_cast<int>(text.size()))
        , m_keywords(keywords)
    {
    }

    TokenList run()
    {
        m_tokens.reserve(static_cast<size_t>(m_n / 5) + 1);
        while (m_pos < m_n)
            step();
        if (m_depth == 0 && statementEnds())
            emitToken(TokKind::semi, QStringLiteral(";"), m_line);
        emitToken(TokKind::eof, QString(), m_line);
        return std::move(m_tokens);
    }

private:
    char16_t at(int i) const { return i < m_n ? m_src[i] : u'\0'; }

    void emitToken(TokKind kind, QString text, int line)
    {
        m_tokens.push_back(SourceToken{kind, std::move(text), line});
    }

    void emitSlice(TokKind kind, int from, int to, int line)
    {
        emitToken(kind, intern(from, to).text, line);
    }

    // One shared string per distinct token text: names and operators repeat, and a
    // copy of a shared string is only a reference. Words remember their kind.
    struct Interned
    {
        QString text;
        TokKind wordKind;
    };

    const Interned &intern(int from, int to)
    {
        const QStringView view(m_src + from, to - from);
        auto it = m_interned.find(view);
        if (it == m_interned.end()) {
            QString text = view.toString();
            const TokKind kind = m_keywords.contains(text) ? TokKind::keyword : TokKind::ident;
            it = m_interned.insert(view, Interned{std::move(text), kind});
        }
        return *it;
    }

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

    // A quoted string from the quote at i; stops before an LF. Returns the end.
    int scanQuoted(int i)
    {
        const char16_t quote = m_src[i];
        ++i;
        while (i < m_n) {
            const char16_t c = m_src[i];
            if (c == u'\\') {
                if (i + 1 < m_n && m_src[i + 1] == u'\n')
                    ++m_line;
                i += 2;
                continue;
            }
            if (c == u'\n')
                return i;
            ++i;
            if (c == quote)
                return i;
        }
        return m_n;
    }

    // A template literal from the backtick at i; returns the position after it.
    int scanTemplate(int i, int nesting)
    {
        if (nesting > kMaxNesting)
            throw FrontEndError(FrontEndErrorKind::tooDeep,
                                QStringLiteral("template literals nested too deep"));
        ++i;
        while (i < m_n) {
            const char16_t c = m_src[i];
            if (c == u'\n') {
                ++m_line;
                ++i;
            } else if (c == u'\\') {
                if (i + 1 < m_n && m_src[i + 1] == u'\n')
                    ++m_line;
                i += 2;
            } else if (c == u'`') {
                return i + 1;
            } else if (c == u'$' && at(i + 1) == u'{') {
                i += 2;
                int depth = 1;
                while (i < m_n && depth > 0) {
                    const char16_t e = m_src[i];
                    if (e == u'{') {
                        ++depth;
                        ++i;
                    } else if (e == u'}') {
                        --depth;
                        ++i;
                    } else if (e == u'\n') {
                        ++m_line;
                        ++i;
                    } else if (e == u'"' || e == u'\'') {
                        i = scanQuoted(i);
                    } else if (e == u'`') {
                        i = scanTemplate(i, nesting + 1);
                    } else {
                        ++i;
                    }
                }
            } else {
                ++i;
            }
        }
        return std::min(i, m_n);
    }

    int scanNumber(int i) const
    {
        const char16_t next = at(i + 1);
        if (m_src[i] == u'0' && (next == u'x' || next == u'X' || next == u'o' || next == u'O' ||
                                 next == u'b' || next == u'B')) {
            i += 2;
            while (i < m_n && isWordChar(m_src[i]))
                ++i;
        } else {
            while (i < m_n && (isDigit(m_src[i]) || m_src[i] == u'_'))
                ++i;
            if (at(i) == u'.') {
                ++i;
                while (i < m_n && (isDigit(m_src[i]) || m_src[i] == u'_'))
                    ++i;
            }
            if (at(i) == u'e' || at(i) == u'E') {
                ++i;
                if (at(i) == u'+' || at(i) == u'-')
                    ++i;
                while (i < m_n && isDigit(m_src[i]))
                    ++i;
            }
        }
        if (at(i) == u'n')
            ++i;
        return i;
    }

    bool startsWith(int i, const char *s) const
    {
        for (int k = 0; s[k]; ++k)
            if (at(i + k) != static_cast<char16_t>(s[k]))
                return false;
        return true;
    }

    // Longest operator of the table at i, with its kind.
    std::pair<int, TokKind> punctuation(int i) const
    {
        struct Entry
        {
            const char *text;
            TokKind kind;
        };
        static const Entry table[] = {{">>>=", TokKind::op},
                                      {"!==", TokKind::op},
                                      {"===", TokKind::op},
                                      {"<<=", TokKind::op},
                                      {">>>", TokKind::op},
                                      {">>=", TokKind::op},
                                      {"&&=", TokKind::op},
                                      {"||=", TokKind::op},
                                      {"**=", TokKind::op},
                                      {"?"
                                       "?=",
                                       TokKind::op},
                                      {"...", TokKind::op},
                                      {"!=", TokKind::op},
                                      {"=>", TokKind::arrow},
                                      {"==", TokKind::op},
                                      {"<<", TokKind::op},
                                      {"<=", TokKind::op},
                                      {">>", TokKind::op},
                                      {">=", TokKind::op},
                                      {"&&", TokKind::op},
                                      {"&=", TokKind::op},
                                      {"||", TokKind::op},
                                      {"|=", TokKind::op},
                                      {"**", TokKind::op},
                                      {"*=", TokKind::op},
                                      {"++", TokKind::op},
                                      {"+=", TokKind::op},
                                      {"--", TokKind::op},
                                      {"-=", TokKind::op},
                                      {"%=", TokKind::op},
                                      {"^=", TokKind::op},
                                      {"/=", TokKind::op},
                                      {"?"
                                       "?",
                                       TokKind::op},
                                      {"?.", TokKind::op},
                                      {"!", TokKind::bang},
                                      {"=", TokKind::eq},
                                      {"<", TokKind::op},
                                      {">", TokKind::op},
                                      {"&", TokKind::op},
                                      {"|", TokKind::op},
                                      {"*", TokKind::op},
                                      {"+", TokKind::op},
                                      {"-", TokKind::op},
                                      {"%", TokKind::op},
                                      {"^", TokKind::op},
                                      {"/", TokKind::op},
                                      {"?", TokKind::question},
                                      {".", TokKind::dot},
                                      {"~", TokKind::op},
                                      {",", TokKind::comma},
                                      {";", TokKind::semi},
                                      {":", TokKind::colon},
                                      {"@", TokKind::at}};
        for (const Entry &e : table)
            if (startsWith(i, e.text))
                return {static_cast<int>(std::strlen(e.text)), e.kind};
        return {0, TokKind::other};
    }

    void step()
    {
        const char16_t c = m_src[m_pos];
        const int start = m_pos;
        if (c == u'\n') {
            if (m_depth == 0 && statementEnds())
                emitToken(TokKind::semi, QStringLiteral(";"), m_line);
            ++m_line;
            ++m_pos;
            return;
        }
        if (c == u'\t' || c == u'\r' || c == u' ') {
            ++m_pos;
            return;
        }
        if (c == u'/' && at(m_pos + 1) == u'/') {
            while (m_pos < m_n && m_src[m_pos] != u'\n')
                ++m_pos;
            return;
        }
        if (c == u'/' && at(m_pos + 1) == u'*') {
            m_pos += 2;
            while (m_pos < m_n && !(m_src[m_pos] == u'*' && at(m_pos + 1) == u'/')) {
                if (m_src[m_pos] == u'\n')
                    ++m_line;
                ++m_pos;
            }
            m_pos = std::min(m_pos + 2, m_n);
            return;
        }
        if (c == u'/' && regexAllowed()) {
            const int end = scanRegex(m_pos);
            if (end > 0) {
                emitSlice(TokKind::regex, start, end, m_line);
                m_pos = end;
                return;
            }
        }
        if (c == u'"' || c == u'\'') {
            const int line = m_line;
            const int end = scanQuoted(m_pos);
            emitSlice(TokKind::string, start, end, line);
            m_pos = end;
            return;
        }
        if (c == u'`') {
            const int line = m_line;
            const int end = scanTemplate(m_pos, 0);
            emitSlice(TokKind::string, start, end, line);
            m_pos = end;
            return;
        }
        if (c == u'#' && isWordChar(at(m_pos + 1)) && !isDigit(at(m_pos + 1))) {
            int i = m_pos + 1;
            while (i < m_n && isWordChar(m_src[i]))
                ++i;
            emitSlice(TokKind::ident, start, i, m_line);
            m_pos = i;
            return;
        }
        if (isDigit(c)) {
            const int end = scanNumber(m_pos);
            emitSlice(TokKind::number, start, end, m_line);
            m_pos = end;
            return;
        }
        if (isWordChar(c)) {
            int i = m_pos;
            while (i < m_n && isWordChar(m_src[i]))
                ++i;
            const Interned &word = intern(start, i);
            emitToken(word.wordKind, word.text, m_line);
            m_pos = i;
            return;
        }
        switch (c) {
        case u'(':
            ++m_depth;
            m_parenOpensHeader.push_back(
                !m_tokens.empty() && m_tokens.back().kind == TokKind::keyword &&
                opensStatementHeader(m_tokens.back().text) && !lastIsPropertyName());
            emitSlice(TokKind::lparen, start, start + 1, m_line);
            ++m_pos;
            return;
        case u'[':
            ++m_depth;
            emitSlice(TokKind::lbracket, start, start + 1, m_line);
            ++m_pos;
            return;
        case u')':
        case u']':
            if (m_depth > 0)
                --m_depth;
            if (c == u')') {
                m_lastParenClosedHeader = !m_parenOpensHeader.empty() && m_parenOpensHeader.back();
                if (!m_parenOpensHeader.empty())
                    m_parenOpensHeader.pop_back();
            }
            emitSlice(c == u')' ? TokKind::rparen : TokKind::rbracket, start, start + 1, m_line);
            ++m_pos;
            return;
        case u'{':
            emitSlice(TokKind::lbrace, start, start + 1, m_line);
            ++m_pos;
            return;
        case u'}':
            emitSlice(TokKind::rbrace, start, start + 1, m_line);
            ++m_pos;
            return;
        default:
            break;
        }
        const auto [length, kind] = punctuation(m_pos);
        if (length > 0) {
            emitSlice(kind, start, start + length, m_line);
            m_pos += length;
            return;
        }
        emitSlice(TokKind::other, start, start + 1, m_line);
        ++m_pos;
    }

    const QString &m_text;
    const char16_t *m_src;
    int m_n;
    const KeywordSet &m_keywords;
    int m_pos = 0;
    int m_line = 1;
    int m_depth = 0;
    // One entry per open "(": whether it opened the header of if, while or for.
    std::vector<bool> m_parenOpensHeader;
    bool m_lastParenClosedHeader = false;
    TokenList m_tokens;
    QHash<QStringView, Interned> m_interned;
};

KeywordSet makeSet(bool typeScript)
{
    KeywordSet set;
    for (const char *w : kJavaScriptWords)
        set.insert(QString::fromLatin1(w));
    if (typeScript)
        for (const char *w : kTypeScriptExtra)
            set.insert(QString::fromLatin1(w));
    return set;
}

} // namespace

const KeywordSet &javaScriptKeywords()
{
    static const KeywordSet set = makeSet(false);
    return set;
}

const KeywordSet &typeScriptKeywords()
{
    static const KeywordSet set = makeSet(true);
    return set;
}

TokenList tokenizeScript(const QString &text, const KeywordSet &keywords)
{
    return ScriptTokenizer(text, keywords).run();
}

} // namespace quorvane
