#include "dart_tokenizer.h"

#include "frontends/common/front_end_error.h"

#include <QSet>
#include <algorithm>

namespace quorvane {

namespace {

const QSet<QString> &dartKeywords()
{
    static const QSet<QString> words = [] {
        const char *const list[] = {
            "class",   "mixin",    "extension",  "enum",     "typedef",  "import",   "export",
            "library", "part",     "if",         "else",     "for",      "while",    "do",
            "return",  "var",      "const",      "final",    "late",     "void",     "dynamic",
            "static",  "abstract", "factory",    "get",      "set",      "operator", "new",
            "super",   "this",     "null",       "true",     "false",    "try",      "catch",
            "finally", "throw",    "switch",     "case",     "default",  "break",    "continue",
            "assert",  "with",     "implements", "extends",  "on",       "as",       "is",
            "await",   "async",    "sync",       "yield",    "in",       "of",       "show",
            "hide",    "external", "covariant",  "required", "deferred", "Function"};
        QSet<QString> set;
        for (const char *w : list)
            set.insert(QString::fromLatin1(w));
        return set;
    }();
    return words;
}

bool isIdentStart(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c == u'$';
}

bool isIdentChar(char16_t c)
{
    return isIdentStart(c) || isDigit(c);
}

bool isQuote(char16_t c)
{
    return c == u'\'' || c == u'"';
}

class DartTokenizer
{
public:
    explicit DartTokenizer(const QString &text)
        : m_text(text)
        , m_src(reinterpret_cast<const char16_t *>(text.constData()))
        , m_n(static_cast<int>(text.size()))
    {
    }

    TokenList run()
    {
        m_tokens.reserve(static_cast<size_t>(m_n / 4) + 1);
        while (m_pos < m_n)
            step();
        m_tokens.push_back(SourceToken{TokKind::eof, QString(), m_line});
        return std::move(m_tokens);
    }

    int interpolationDepth() const { return m_maxInterpolation; }

private:
    char16_t at(int i) const { return i < m_n ? m_src[i] : u'\0'; }

    void emit(TokKind kind, int from, int line)
    {
        m_tokens.push_back(SourceToken{kind, m_text.mid(from, m_pos - from), line});
    }

    void step()
    {
        const char16_t c = m_src[m_pos];
        if (c == u' ' || c == u'\t' || c == u'\r') {
            ++m_pos;
        } else if (c == u'\n') {
            ++m_pos;
            ++m_line;
        } else if (c == u'/' && at(m_pos + 1) == u'/') {
            while (m_pos < m_n && m_src[m_pos] != u'\n')
                ++m_pos;
        } else if (c == u'/' && at(m_pos + 1) == u'*') {
            blockComment();
        } else if (isQuote(c) || (c == u'r' && isQuote(at(m_pos + 1)))) {
            const int from = m_pos;
            const int line = m_line;
            string(0);
            emit(TokKind::string, from, line);
        } else if (isIdentStart(c)) {
            word();
        } else if (isDigit(c)) {
            number();
        } else {
            punctuation(c);
        }
    }

    // Block comments nest.
    void blockComment()
    {
        m_pos += 2;
        int depth = 1;
        while (m_pos < m_n) {
            const char16_t c = m_src[m_pos];
            if (c == u'/' && at(m_pos + 1) == u'*') {
                ++depth;
                m_pos += 2;
            } else if (c == u'*' && at(m_pos + 1) == u'/') {
                m_pos += 2;
                if (--depth == 0)
                    return;
            } else {
                if (c == u'\n')
                    ++m_line;
                ++m_pos;
            }
        }
    }

    // Skips a backslash and the character after it, counting a line feed it may be.
    void escaped()
    {
        ++m_pos;
        if (m_pos < m_n) {
            if (m_src[m_pos] == u'\n')
                ++m_line;
            ++m_pos;
        }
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
            while (m_pos < m_n) {
                const char16_t c = m_src[m_pos];
                if (c == u'\\' && !raw) {
                    escaped();
                } else if (c == q && at(m_pos + 1) == q && at(m_pos + 2) == q) {
                    m_pos += 3;
                    return;
                } else {
                    if (c == u'\n')
                        ++m_line;
                    ++m_pos;
                }
            }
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
                escaped();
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
                                                (m_pos == 0 || !isIdentChar(m_src[m_pos - 1]))))) {
                string(depth);
                continue;
            } else if (c == u'\n') {
                ++m_line;
            }
            ++m_pos;
        }
    }

    void word()
    {
        const int from = m_pos;
        while (m_pos < m_n && isIdentChar(m_src[m_pos]))
            ++m_pos;
        const QString w = m_text.mid(from, m_pos - from);
        m_tokens.push_back(
            SourceToken{dartKeywords().contains(w) ? TokKind::keyword : TokKind::ident, w, m_line});
    }

    void digits(bool hex)
    {
        while (m_pos < m_n && (hex ? isHexDigit(m_src[m_pos]) : isDigit(m_src[m_pos])))
            ++m_pos;
    }

    void number()
    {
        const int from = m_pos;
        const char16_t next = at(m_pos + 1);
        if (m_src[m_pos] == u'0' && (next == u'x' || next == u'X') && isHexDigit(at(m_pos + 2))) {
            m_pos += 2;
            digits(true);
        } else {
            digits(false);
            if (at(m_pos) == u'.' && isDigit(at(m_pos + 1))) {
                ++m_pos;
                digits(false);
            }
            const char16_t e = at(m_pos);
            if (e == u'e' || e == u'E') {
                const char16_t s = at(m_pos + 1);
                const int sign = s == u'+' || s == u'-' ? 1 : 0;
                if (isDigit(at(m_pos + 1 + sign))) {
                    m_pos += 1 + sign;
                    digits(false);
                }
            }
        }
        emit(TokKind::number, from, m_line);
    }

    void take(TokKind kind, int length)
    {
        const int from = m_pos;
        m_pos += length;
        emit(kind, from, m_line);
    }

    void punctuation(char16_t c)
    {
        const char16_t n1 = at(m_pos + 1);
        const char16_t n2 = at(m_pos + 2);
        switch (c) {
        case u'!':
            return n1 == u'=' ? take(TokKind::op, 2) : take(TokKind::bang, 1);
        case u'&':
        case u'|':
            return take(TokKind::op, n1 == c || n1 == u'=' ? 2 : 1);
        case u'(':
            return take(TokKind::lparen, 1);
        case u')':
            return take(TokKind::rparen, 1);
        case u'[':
            return take(TokKind::lbracket, 1);
        case u']':
            return take(TokKind::rbracket, 1);
        case u'{':
            return take(TokKind::lbrace, 1);
        case u'}':
            return take(TokKind::rbrace, 1);
        case u',':
            return take(TokKind::comma, 1);
        case u':':
            return take(TokKind::colon, 1);
        case u';':
            return take(TokKind::semi, 1);
        case u'@':
            return take(TokKind::at, 1);
        case u'-':
            return take(TokKind::op, n1 == u'-' || n1 == u'=' || n1 == u'>' ? 2 : 1);
        case u'.':
            if (n1 == u'.')
                return take(TokKind::op, n2 == u'.' ? 3 : 2);
            return take(TokKind::dot, 1);
        case u'/':
            return take(TokKind::op, n1 == u'=' ? 2 : 1);
        case u'<':
            if (n1 == u'<')
                return take(TokKind::op, n2 == u'=' ? 3 : 2);
            return take(TokKind::op, n1 == u'=' ? 2 : 1);
        case u'=':
            if (n1 == u'>')
                return take(TokKind::arrow, 2);
            return n1 == u'=' ? take(TokKind::op, 2) : take(TokKind::eq, 1);
        case u'>':
            if (n1 == u'>' && (n2 == u'=' || n2 == u'>'))
                return take(TokKind::op, 3);
            return take(TokKind::op, n1 == u'>' || n1 == u'=' ? 2 : 1);
        case u'?':
            if (n1 == u'?')
                return take(TokKind::op, n2 == u'=' ? 3 : 2);
            if (n1 == u'.')
                return take(TokKind::op, 2);
            return take(TokKind::question, 1);
        case u'~':
            if (n1 == u'/')
                return take(TokKind::op, n2 == u'=' ? 3 : 2);
            return take(TokKind::op, n1 == c || n1 == u'=' ? 2 : 1);
        case u'%':
        case u'*':
        case u'+':
        case u'^':
            return take(TokKind::op, n1 == c || n1 == u'=' ? 2 : 1);
        default:
            return take(TokKind::other, 1);
        }
    }

    const QString &m_text;
    const char16_t *m_src;
    int m_n;
    int m_pos = 0;
    int m_line = 1;
    int m_maxInterpolation = 0;
    TokenList m_tokens;
};

} // namespace

TokenList tokenizeDart(const QString &text, int *interpolationDepth)
{
    DartTokenizer tokenizer(text);
    TokenList tokens = tokenizer.run();
    if (interpolationDepth)
        *interpolationDepth = tokenizer.interpolationDepth();
    return tokens;
}

} // namespace quorvane
