#include "python_tokenizer.h"

#include <vector>

namespace quorvane {

namespace {

constexpr int kTabStop = 8;

bool isIdentStart(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c > 127;
}

bool isIdentChar(char16_t c)
{
    return isIdentStart(c) || (c >= u'0' && c <= u'9');
}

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

class PythonTokenizer
{
public:
    explicit PythonTokenizer(const QString &text)
        : m_text(text)
        , m_src(reinterpret_cast<const char16_t *>(text.constData()))
        , m_n(static_cast<int>(text.size()))
    {
    }

    TokenList run()
    {
        m_tokens.reserve(static_cast<size_t>(m_n / 4) + 1);
        while (true) {
            if (m_atLineStart && m_depth == 0 && !startLogicalLine())
                break;
            if (m_pos >= m_n)
                break;
            step();
        }
        if (!m_tokens.empty() && m_tokens.back().kind != TokKind::newline)
            addToken(TokKind::newline, QString(), m_line);
        for (size_t i = 1; i < m_indents.size(); ++i)
            addToken(TokKind::dedent, QString(), m_line);
        addToken(TokKind::eof, QString(), m_line);
        return std::move(m_tokens);
    }

private:
    char16_t at(int i) const { return i < m_n ? m_src[i] : u'\0'; }

    void addToken(TokKind kind, QString text, int line)
    {
        m_tokens.push_back(SourceToken{kind, std::move(text), line});
    }

    void emitSlice(TokKind kind, int from, int line)
    {
        addToken(kind, m_text.mid(from, m_pos - from), line);
    }

    // Measures the indentation of the next logical line, passing blank and
    // comment-only lines; false at the end of the text.
    bool startLogicalLine()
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
                while (m_pos < m_n && m_src[m_pos] != u'\n')
                    ++m_pos;
                continue;
            } else {
                applyIndentation(width);
                m_atLineStart = false;
                return true;
            }
            ++m_pos;
        }
        return false;
    }

    void applyIndentation(int width)
    {
        if (width > m_indents.back()) {
            m_indents.push_back(width);
            addToken(TokKind::indent, QString(), m_line);
            return;
        }
        while (m_indents.size() > 1 && width < m_indents.back()) {
            m_indents.pop_back();
            addToken(TokKind::dedent, QString(), m_line);
        }
        // A dedent to a width never opened: that width becomes the level.
        if (width > m_indents.back())
            m_indents.back() = width;
    }

    void step()
    {
        const char16_t c = m_src[m_pos];
        switch (c) {
        case u'\n':
            if (m_depth == 0) {
                addToken(TokKind::newline, QString(), m_line);
                m_atLineStart = true;
            }
            ++m_line;
            ++m_pos;
            return;
        case u' ':
        case u'\t':
        case u'\r':
        case u'\f':
            ++m_pos;
            return;
        case u'#':
            while (m_pos < m_n && m_src[m_pos] != u'\n')
                ++m_pos;
            return;
        case u'\\':
            continuation();
            return;
        default:
            break;
        }
        if (startsString()) {
            scanString();
            return;
        }
        if (isIdentStart(c)) {
            scanWord();
            return;
        }
        if (isDigit(c)) {
            scanNumber();
            return;
        }
        scanPunctuation();
    }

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

    // At most two prefix letters directly followed by a quote.
    bool startsString() const
    {
        int i = m_pos;
        for (int k = 0; k < 2 && isPrefixLetter(at(i)); ++k)
            ++i;
        return isQuote(at(i));
    }

    void scanString()
    {
        const int from = m_pos;
        const int line = m_line;
        while (!isQuote(m_src[m_pos]))
            ++m_pos;
        const char16_t q = m_src[m_pos];
        if (at(m_pos + 1) == q && at(m_pos + 2) == q && m_pos + 2 < m_n) {
            m_pos += 3;
            scanTripleQuoted(q);
        } else {
            ++m_pos;
            scanSingleQuoted(q);
        }
        emitSlice(TokKind::string, from, line);
    }

    void scanTripleQuoted(char16_t q)
    {
        while (m_n - m_pos >= 3) {
            const char16_t c = m_src[m_pos];
            if (c == q && m_src[m_pos + 1] == q && m_src[m_pos + 2] == q) {
                m_pos += 3;
                return;
            }
            if (c == u'\\') {
                if (m_src[m_pos + 1] == u'\n')
                    ++m_line;
                m_pos += 2;
                continue;
            }
            if (c == u'\n')
                ++m_line;
            ++m_pos;
        }
        // Unterminated: the literal runs to the end of the text.
        while (m_pos < m_n) {
            if (m_src[m_pos] == u'\n')
                ++m_line;
            ++m_pos;
        }
    }

    void scanSingleQuoted(char16_t q)
    {
        while (m_pos < m_n) {
            const char16_t c = m_src[m_pos];
            if (c == q) {
                ++m_pos;
                return;
            }
            if (c == u'\n')
                return; // cut off by the line break, which stays
            if (c == u'\\' && m_pos + 1 < m_n) {
                if (m_src[m_pos + 1] == u'\n')
                    ++m_line;
                m_pos += 2;
                continue;
            }
            ++m_pos;
        }
    }

    void scanWord()
    {
        const int from = m_pos;
        while (m_pos < m_n && isIdentChar(m_src[m_pos]))
            ++m_pos;
        QString word = m_text.mid(from, m_pos - from);
        const TokKind kind = pythonKeywords().contains(word) ? TokKind::keyword : TokKind::ident;
        addToken(kind, std::move(word), m_line);
    }

    void scanNumber()
    {
        const int from = m_pos;
        const char16_t next = at(m_pos + 1);
        if (m_src[m_pos] == u'0' &&
            (next == u'x' || next == u'X' || next == u'o' || next == u'b')) {
            m_pos += 2;
            while (m_pos < m_n && isIdentChar(m_src[m_pos]))
                ++m_pos;
            emitSlice(TokKind::number, from, m_line);
            return;
        }
        auto digits = [&] {
            while (m_pos < m_n && (isDigit(m_src[m_pos]) || m_src[m_pos] == u'_'))
                ++m_pos;
        };
        digits();
        if (at(m_pos) == u'.') {
            ++m_pos;
            digits();
        }
        if (at(m_pos) == u'e' || at(m_pos) == u'E') {
            ++m_pos;
            if (at(m_pos) == u'+' || at(m_pos) == u'-')
                ++m_pos;
            while (m_pos < m_n && isDigit(m_src[m_pos]))
                ++m_pos;
        }
        emitSlice(TokKind::number, from, m_line);
    }

    void single(TokKind kind)
    {
        ++m_pos;
        emitSlice(kind, m_pos - 1, m_line);
    }

    void scanPunctuation()
    {
        const int from = m_pos;
        const char16_t c = m_src[m_pos];
        const char16_t next = at(m_pos + 1);
        switch (c) {
        case u'(':
            ++m_depth;
            return single(TokKind::lparen);
        case u'[':
            ++m_depth;
            return single(TokKind::lbracket);
        case u'{':
            ++m_depth;
            return single(TokKind::lbrace);
        case u')':
            m_depth = std::max(0, m_depth - 1);
            return single(TokKind::rparen);
        case u']':
            m_depth = std::max(0, m_depth - 1);
            return single(TokKind::rbracket);
        case u'}':
            m_depth = std::max(0, m_depth - 1);
            return single(TokKind::rbrace);
        case u',':
            return single(TokKind::comma);
        case u':':
            return single(TokKind::colon);
        case u'@':
            return single(TokKind::at);
        case u'.':
            if (next == u'.' && at(m_pos + 2) == u'.') {
                m_pos += 3;
                return emitSlice(TokKind::op, from, m_line);
            }
            return single(TokKind::dot);
        case u'=':
            if (next == u'=') {
                m_pos += 2;
                return emitSlice(TokKind::op, from, m_line);
            }
            return single(TokKind::eq);
        case u'!':
        case u'%':
        case u'&':
        case u'*':
        case u'+':
        case u'/':
        case u'^':
        case u'|':
        case u'~':
            m_pos += (next == c || next == u'=') ? 2 : 1;
            return emitSlice(TokKind::op, from, m_line);
        case u'-':
            m_pos += (next == u'>' || next == u'=') ? 2 : 1;
            return emitSlice(TokKind::op, from, m_line);
        case u'<':
        case u'>':
            m_pos += (next == c || next == u'=') ? 2 : 1;
            return emitSlice(TokKind::op, from, m_line);
        default:
            return single(TokKind::other);
        }
    }

    const QString &m_text;
    const char16_t *m_src;
    const int m_n;
    int m_pos = 0;
    int m_line = 1;
    int m_depth = 0;
    bool m_atLineStart = true;
    std::vector<int> m_indents{0};
    TokenList m_tokens;
};

} // namespace

const QSet<QString> &pythonKeywords()
{
    static const QSet<QString> words = {
        QStringLiteral("def"),     QStringLiteral("class"),    QStringLiteral("import"),
        QStringLiteral("from"),    QStringLiteral("return"),   QStringLiteral("if"),
        QStringLiteral("elif"),    QStringLiteral("else"),     QStringLiteral("for"),
        QStringLiteral("while"),   QStringLiteral("in"),       QStringLiteral("not"),
        QStringLiteral("and"),     QStringLiteral("or"),       QStringLiteral("is"),
        QStringLiteral("None"),    QStringLiteral("True"),     QStringLiteral("False"),
        QStringLiteral("break"),   QStringLiteral("continue"), QStringLiteral("pass"),
        QStringLiteral("raise"),   QStringLiteral("try"),      QStringLiteral("except"),
        QStringLiteral("finally"), QStringLiteral("with"),     QStringLiteral("as"),
        QStringLiteral("lambda"),  QStringLiteral("yield"),    QStringLiteral("async"),
        QStringLiteral("await"),   QStringLiteral("global"),   QStringLiteral("nonlocal"),
        QStringLiteral("del"),     QStringLiteral("assert")};
    return words;
}

TokenList tokenizePython(const QString &text)
{
    return PythonTokenizer(text).run();
}

} // namespace quorvane
