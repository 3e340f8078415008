#include "rust_tokenizer.h"

#include <QSet>

namespace quorvane {

namespace {

const QSet<QString> &rustKeywords()
{
    static const QSet<QString> words = {
        QStringLiteral("as"),    QStringLiteral("async"),  QStringLiteral("await"),
        QStringLiteral("break"), QStringLiteral("const"),  QStringLiteral("continue"),
        QStringLiteral("crate"), QStringLiteral("dyn"),    QStringLiteral("else"),
        QStringLiteral("enum"),  QStringLiteral("extern"), QStringLiteral("false"),
        QStringLiteral("fn"),    QStringLiteral("for"),    QStringLiteral("if"),
        QStringLiteral("impl"),  QStringLiteral("in"),     QStringLiteral("let"),
        QStringLiteral("loop"),  QStringLiteral("match"),  QStringLiteral("mod"),
        QStringLiteral("move"),  QStringLiteral("mut"),    QStringLiteral("pub"),
        QStringLiteral("ref"),   QStringLiteral("return"), QStringLiteral("self"),
        QStringLiteral("Self"),  QStringLiteral("static"), QStringLiteral("struct"),
        QStringLiteral("super"), QStringLiteral("trait"),  QStringLiteral("true"),
        QStringLiteral("type"),  QStringLiteral("union"),  QStringLiteral("unsafe"),
        QStringLiteral("use"),   QStringLiteral("where"),  QStringLiteral("while")};
    return words;
}

bool isIdentStart(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_';
}

bool isIdentChar(QChar c)
{
    const char16_t u = c.unicode();
    return isIdentStart(c) || (u >= '0' && u <= '9');
}

class Scanner
{
public:
    explicit Scanner(const QString &text)
        : m_text(text)
        , m_n(static_cast<int>(text.size()))
    {
    }

    TokenList run()
    {
        while (m_i < m_n)
            step();
        m_out.push_back(SourceToken{TokKind::eof, QString(), m_line});
        return std::move(m_out);
    }

private:
    QChar at(int i) const { return i < m_n ? m_text[i] : QChar(); }

    void emit(TokKind kind, int from, int line)
    {
        m_out.push_back(SourceToken{kind, m_text.mid(from, m_i - from), line});
    }

    void step()
    {
        const QChar c = m_text[m_i];
        const char16_t u = c.unicode();
        if (u == '\n') {
            ++m_line;
            ++m_i;
            return;
        }
        if (u == ' ' || u == '\t' || u == '\r') {
            ++m_i;
            return;
        }
        if (u == '/' && at(m_i + 1) == QLatin1Char('/')) {
            while (m_i < m_n && m_text[m_i] != QLatin1Char('\n'))
                ++m_i;
            return;
        }
        if (u == '/' && at(m_i + 1) == QLatin1Char('*')) {
            blockComment();
            return;
        }
        if (u == 'r' && rawStringOrIdent(m_i, m_i + 1))
            return;
        if (u == 'b' && byteLiteral())
            return;
        if (u == '"') {
            quoted(m_i, m_i, QLatin1Char('"'));
            return;
        }
        if (u == '\'') {
            apostrophe();
            return;
        }
        if (isDigit(c)) {
            number();
            return;
        }
        if (isIdentStart(c)) {
            const int from = m_i;
            while (m_i < m_n && isIdentChar(m_text[m_i]))
                ++m_i;
            const QString word = m_text.mid(from, m_i - from);
            const TokKind kind = rustKeywords().contains(word) ? TokKind::keyword : TokKind::ident;
            m_out.push_back(SourceToken{kind, word, m_line});
            return;
        }
        punctuation();
    }

    void blockComment()
    {
        m_i += 2;
        int depth = 1;
        while (m_i < m_n && depth > 0) {
            const QChar c = m_text[m_i];
            if (c == QLatin1Char('/') && at(m_i + 1) == QLatin1Char('*')) {
                ++depth;
                m_i += 2;
            } else if (c == QLatin1Char('*') && at(m_i + 1) == QLatin1Char('/')) {
                --depth;
                m_i += 2;
            } else {
                if (c == QLatin1Char('\n'))
                    ++m_line;
                ++m_i;
            }
        }
    }

    // At "r" (from, or the "b" before it), with next at the character after the "r": a
    // raw string, a raw identifier (only after a plain "r"), or false for a plain word.
    bool rawStringOrIdent(int from, int next, bool mayBeIdent = true)
    {
        if (at(next) == QLatin1Char('"')) {
            rawString(from, next, 0);
            return true;
        }
        if (at(next) != QLatin1Char('#'))
            return false;
        int hashes = 0;
        while (at(next + hashes) == QLatin1Char('#'))
            ++hashes;
        if (at(next + hashes) == QLatin1Char('"')) {
            rawString(from, next + hashes, hashes);
            return true;
        }
        if (mayBeIdent && hashes == 1 && isIdentStart(at(next + 1))) {
            m_i = next + 1;
            while (m_i < m_n && isIdentChar(m_text[m_i]))
                ++m_i;
            emit(TokKind::ident, from, m_line);
            return true;
        }
        return false;
    }

    bool byteLiteral()
    {
        const QChar next = at(m_i + 1);
        if (next == QLatin1Char('"')) {
            quoted(m_i, m_i + 1, QLatin1Char('"'));
            return true;
        }
        if (next == QLatin1Char('\'')) {
            quoted(m_i, m_i + 1, QLatin1Char('\''));
            return true;
        }
        if (next == QLatin1Char('r') && m_i + 2 < m_n) {
            const QChar third = at(m_i + 2);
            if (third == QLatin1Char('"') || third == QLatin1Char('#'))
                return rawStringOrIdent(m_i, m_i + 2, false);
        }
        return false;
    }

    // from: the literal's first character; open: its opening quote.
    void quoted(int from, int open, QChar close)
    {
        const int line = m_line;
        m_i = open + 1;
        while (m_i < m_n) {
            const QChar c = m_text[m_i];
            if (c == close) {
                ++m_i;
                break;
            }
            if (c == QLatin1Char('\n')) {
                if (close == QLatin1Char('\''))
                    break;
                ++m_line;
                ++m_i;
                continue;
            }
            if (c == QLatin1Char('\\') && m_i + 1 < m_n) {
                if (m_text[m_i + 1] == QLatin1Char('\n'))
                    ++m_line;
                m_i += 2;
                continue;
            }
            ++m_i;
        }
        emit(TokKind::string, from, line);
    }

    void rawString(int from, int open, int hashes)
    {
        const int line = m_line;
        m_i = open + 1;
        while (m_i < m_n) {
            const QChar c = m_text[m_i];
            if (c == QLatin1Char('\n'))
                ++m_line;
            ++m_i;
            if (c != QLatin1Char('"'))
                continue;
            int run = 0;
            while (run < hashes && at(m_i + run) == QLatin1Char('#'))
                ++run;
            if (run == hashes) {
                m_i += run;
                break;
            }
        }
        emit(TokKind::string, from, line);
    }

    void apostrophe()
    {
        const QChar next = at(m_i + 1);
        if (next != QLatin1Char('\\') && isIdentStart(next)) {
            if (at(m_i + 2) == QLatin1Char('\'')) {
                const int from = m_i;
                m_i += 3;
                emit(TokKind::string, from, m_line);
                return;
            }
            // A lifetime or a loop label: kept, since it says which borrow or loop is meant.
            const int from = m_i;
            ++m_i;
            while (m_i < m_n && isIdentChar(m_text[m_i]))
                ++m_i;
            emit(TokKind::ident, from, m_line);
            return;
        }
        quoted(m_i, m_i, QLatin1Char('\''));
    }

    void number()
    {
        const int from = m_i;
        const QChar second = at(m_i + 1);
        if (m_text[m_i] == QLatin1Char('0') &&
            (second == QLatin1Char('x') || second == QLatin1Char('X') ||
             second == QLatin1Char('b') || second == QLatin1Char('B') ||
             second == QLatin1Char('o') || second == QLatin1Char('O'))) {
            m_i += 2;
            while (m_i < m_n && (isHexDigit(m_text[m_i]) || m_text[m_i] == QLatin1Char('_')))
                ++m_i;
        } else {
            auto digits = [&] {
                while (m_i < m_n && (isDigit(m_text[m_i]) || m_text[m_i] == QLatin1Char('_')))
                    ++m_i;
            };
            digits();
            if (at(m_i) == QLatin1Char('.') && isDigit(at(m_i + 1))) {
                ++m_i;
                digits();
            }
            if (at(m_i) == QLatin1Char('e') || at(m_i) == QLatin1Char('E')) {
                ++m_i;
                if (at(m_i) == QLatin1Char('+') || at(m_i) == QLatin1Char('-'))
                    ++m_i;
                while (m_i < m_n && isDigit(m_text[m_i]))
                    ++m_i;
            }
        }
        while (m_i < m_n && isIdentChar(m_text[m_i]))
            ++m_i;
        emit(TokKind::number, from, m_line);
    }

    void take(int length, TokKind kind)
    {
        const int from = m_i;
        m_i += length;
        emit(kind, from, m_line);
    }

    void punctuation()
    {
        const char16_t c = m_text[m_i].unicode();
        const QChar n1 = at(m_i + 1);
        const QChar n2 = at(m_i + 2);
        const bool eqNext = n1 == QLatin1Char('=');
        switch (c) {
        case '!':
            return eqNext ? take(2, TokKind::op) : take(1, TokKind::bang);
        case '#':
            return take(1, TokKind::hash);
        case '%':
        case '*':
        case '+':
        case '^':
            return take(eqNext ? 2 : 1, TokKind::op);
        case '~':
        case '@':
            return take(1, TokKind::op);
        case '&':
        case '|':
            return take(n1 == m_text[m_i] || eqNext ? 2 : 1, TokKind::op);
        case '(':
            return take(1, TokKind::lparen);
        case ')':
            return take(1, TokKind::rparen);
        case '[':
            return take(1, TokKind::lbracket);
        case ']':
            return take(1, TokKind::rbracket);
        case '{':
            return take(1, TokKind::lbrace);
        case '}':
            return take(1, TokKind::rbrace);
        case ',':
            return take(1, TokKind::comma);
        case ';':
            return take(1, TokKind::semi);
        case '-':
            if (n1 == QLatin1Char('>'))
                return take(2, TokKind::arrow);
            return take(eqNext ? 2 : 1, TokKind::op);
        case '.':
            if (n1 == QLatin1Char('.')) {
                const bool three = n2 == QLatin1Char('.') || n2 == QLatin1Char('=');
                return take(three ? 3 : 2, TokKind::op);
            }
            return take(1, TokKind::dot);
        case '/':
            return take(eqNext ? 2 : 1, TokKind::op);
        case ':':
            return n1 == QLatin1Char(':') ? take(2, TokKind::coloncolon) : take(1, TokKind::colon);
        case '<':
        case '>':
            if (n1 == m_text[m_i])
                return take(n2 == QLatin1Char('=') ? 3 : 2, TokKind::op);
            return take(eqNext ? 2 : 1, TokKind::op);
        case '=':
            if (n1 == QLatin1Char('>'))
                return take(2, TokKind::fatarrow);
            return eqNext ? take(2, TokKind::op) : take(1, TokKind::eq);
        case '?':
            return take(1, TokKind::question);
        default:
            return take(1, TokKind::other);
        }
    }

    const QString &m_text;
    const int m_n;
    int m_i = 0;
    int m_line = 1;
    TokenList m_out;
};

} // namespace

TokenList tokenizeRust(const QString &text)
{
    return Scanner(text).run();
}

} // namespace quorvane
