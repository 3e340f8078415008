#include "java_tokenizer.h"

#include <QSet>

namespace quorvane {

namespace {

const QSet<QString> &javaKeywords()
{
    static const QSet<QString> words = [] {
        const char *const list[] = {
            "class",        "interface",  "enum",     "record",   "package",    "import",
            "extends",      "implements", "permits",  "sealed",   "non-sealed", "public",
            "private",      "protected",  "static",   "final",    "abstract",   "native",
            "synchronized", "transient",  "volatile", "strictfp", "default",    "void",
            "var",          "if",         "else",     "for",      "while",      "do",
            "switch",       "case",       "return",   "break",    "continue",   "try",
            "catch",        "finally",    "throw",    "throws",   "new",        "this",
            "super",        "null",       "true",     "false",    "instanceof", "assert",
            "yield"};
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

class JavaTokenizer
{
public:
    explicit JavaTokenizer(const QString &text)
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
        } else if (c == u'"' && at(m_pos + 1) == u'"' && at(m_pos + 2) == u'"') {
            textBlock();
        } else if (c == u'"' || c == u'\'') {
            quoted(c);
        } else if (isIdentStart(c)) {
            word();
        } else if (isDigit(c)) {
            number();
        } else {
            punctuation(c);
        }
    }

    void blockComment()
    {
        m_pos += 2;
        while (m_pos < m_n) {
            if (m_src[m_pos] == u'*' && at(m_pos + 1) == u'/') {
                m_pos += 2;
                return;
            }
            if (m_src[m_pos] == u'\n')
                ++m_line;
            ++m_pos;
        }
    }

    // Skips the character after a backslash, counting a line feed it may be.
    void escaped()
    {
        ++m_pos;
        if (m_pos < m_n) {
            if (m_src[m_pos] == u'\n')
                ++m_line;
            ++m_pos;
        }
    }

    void textBlock()
    {
        const int from = m_pos;
        const int line = m_line;
        m_pos += 3;
        while (m_pos < m_n) {
            const char16_t c = m_src[m_pos];
            if (c == u'\\') {
                escaped();
            } else if (c == u'"' && at(m_pos + 1) == u'"' && at(m_pos + 2) == u'"') {
                m_pos += 3;
                break;
            } else {
                if (c == u'\n')
                    ++m_line;
                ++m_pos;
            }
        }
        emit(TokKind::string, from, line);
    }

    void quoted(char16_t quote)
    {
        const int from = m_pos;
        const int line = m_line;
        ++m_pos;
        while (m_pos < m_n) {
            const char16_t c = m_src[m_pos];
            if (c == u'\\') {
                escaped();
            } else if (c == quote) {
                ++m_pos;
                break;
            } else if (c == u'\n') {
                break; // unclosed: the literal ends with its line
            } else {
                ++m_pos;
            }
        }
        emit(TokKind::string, from, line);
    }

    void word()
    {
        const int from = m_pos;
        while (m_pos < m_n && isIdentChar(m_src[m_pos]))
            ++m_pos;
        const QStringView w(m_src + from, m_pos - from);
        if (w == u"non" && at(m_pos) == u'-' &&
            QStringView(m_src + m_pos, std::min(7, m_n - m_pos)) == u"-sealed" &&
            !isIdentChar(at(m_pos + 7))) {
            m_pos += 7;
            emit(TokKind::keyword, from, m_line);
            return;
        }
        emit(javaKeywords().contains(w.toString()) ? TokKind::keyword : TokKind::ident, from,
             m_line);
    }

    void digits(bool hex)
    {
        while (m_pos < m_n &&
               ((hex ? isHexDigit(m_src[m_pos]) : isDigit(m_src[m_pos])) || m_src[m_pos] == u'_'))
            ++m_pos;
    }

    void number()
    {
        const int from = m_pos;
        const char16_t next = at(m_pos + 1);
        if (m_src[m_pos] == u'0' &&
            (next == u'x' || next == u'X' || next == u'b' || next == u'B')) {
            m_pos += 2;
            digits(true);
        } else {
            digits(false);
            if (at(m_pos) == u'.' && isDigit(at(m_pos + 1))) {
                ++m_pos;
                digits(false);
            }
            if (at(m_pos) == u'e' || at(m_pos) == u'E') {
                ++m_pos;
                if (at(m_pos) == u'+' || at(m_pos) == u'-')
                    ++m_pos;
                digits(false);
            }
        }
        const char16_t s = at(m_pos);
        if (s == u'D' || s == u'F' || s == u'L' || s == u'd' || s == u'f' || s == u'l')
            ++m_pos;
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
        case u'%':
        case u'*':
        case u'+':
        case u'^':
            return take(TokKind::op, n1 == c || n1 == u'=' ? 2 : 1);
        case u'~':
            return take(TokKind::op, 1);
        case u'&':
        case u'|':
            return take(TokKind::op, n1 == c || n1 == u'=' ? 2 : 1);
        case u'-':
            if (n1 == u'>')
                return take(TokKind::arrow, 2);
            return take(TokKind::op, n1 == u'-' || n1 == u'=' ? 2 : 1);
        case u'.':
            if (n1 == u'.' && n2 == u'.')
                return take(TokKind::op, 3);
            return take(TokKind::dot, 1);
        case u'/':
            return take(TokKind::op, n1 == u'=' ? 2 : 1);
        case u':':
            return n1 == u':' ? take(TokKind::op, 2) : take(TokKind::colon, 1);
        case u'<':
            if (n1 == u'<')
                return take(TokKind::op, n2 == u'=' ? 3 : 2);
            return take(TokKind::op, n1 == u'=' ? 2 : 1);
        case u'>':
            if (n1 == u'>' && n2 == u'>')
                return take(TokKind::op, 3);
            if (n1 == u'>')
                return take(TokKind::op, n2 == u'=' ? 3 : 2);
            return take(TokKind::op, n1 == u'=' ? 2 : 1);
        case u'=':
            return n1 == u'=' ? take(TokKind::op, 2) : take(TokKind::eq, 1);
        case u'?':
            return take(TokKind::question, 1);
        case u'@':
            return take(TokKind::at, 1);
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
        case u';':
            return take(TokKind::semi, 1);
        default:
            return take(TokKind::other, 1);
        }
    }

    const QString &m_text;
    const char16_t *m_src;
    int m_n;
    int m_pos = 0;
    int m_line = 1;
    TokenList m_tokens;
};

} // namespace

TokenList tokenizeJava(const QString &text)
{
    return JavaTokenizer(text).run();
}

} // namespace quorvane
