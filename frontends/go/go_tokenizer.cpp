#include "go_tokenizer.h"

#include <QHash>
#include <QSet>
#include <QStringView>

namespace quorvane {

namespace {

bool isIdentStart(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c >= 128;
}

bool isIdentChar(char16_t c)
{
    return isIdentStart(c) || isDigit(c);
}

const QSet<QString> &goKeywords()
{
    static const QSet<QString> words = {
        QStringLiteral("break"),     QStringLiteral("case"),     QStringLiteral("chan"),
        QStringLiteral("const"),     QStringLiteral("continue"), QStringLiteral("default"),
        QStringLiteral("defer"),     QStringLiteral("else"),     QStringLiteral("fallthrough"),
        QStringLiteral("for"),       QStringLiteral("func"),     QStringLiteral("go"),
        QStringLiteral("goto"),      QStringLiteral("if"),       QStringLiteral("import"),
        QStringLiteral("interface"), QStringLiteral("map"),      QStringLiteral("package"),
        QStringLiteral("range"),     QStringLiteral("return"),   QStringLiteral("select"),
        QStringLiteral("struct"),    QStringLiteral("switch"),   QStringLiteral("type"),
        QStringLiteral("var")};
    return words;
}

class GoTokenizer
{
public:
    explicit GoTokenizer(const QString &text)
        : m_src(reinterpret_cast<const char16_t *>(text.constData()))
        , m_n(static_cast<int>(text.size()))
    {
    }

    TokenList run()
    {
        m_tokens.reserve(static_cast<size_t>(m_n / 4) + 2);
        while (m_pos < m_n)
            step();
        if (goNeedsSemicolon(m_tokens))
            emit(TokKind::semi, semicolon(), m_line);
        emit(TokKind::eof, QString(), m_line);
        return std::move(m_tokens);
    }

private:
    char16_t at(int i) const { return i < m_n ? m_src[i] : u'\0'; }

    void emit(TokKind kind, QString text, int line)
    {
        m_tokens.push_back(SourceToken{kind, std::move(text), line});
    }

    const QString &semicolon()
    {
        static const QString s = QStringLiteral(";");
        return s;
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
            const TokKind kind = goKeywords().contains(text) ? TokKind::keyword : TokKind::ident;
            it = m_interned.insert(view, Interned{std::move(text), kind});
        }
        return *it;
    }

    void emitSlice(TokKind kind, int from, int to, int line)
    {
        emit(kind, intern(from, to).text, line);
    }

    void step()
    {
        const char16_t c = m_src[m_pos];
        if (c == u'\n') {
            if (goNeedsSemicolon(m_tokens))
                emit(TokKind::semi, semicolon(), m_line);
            ++m_line;
            ++m_pos;
            return;
        }
        if (c == u' ' || c == u'\t' || c == u'\r') {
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
            while (m_pos < m_n) {
                if (m_src[m_pos] == u'*' && at(m_pos + 1) == u'/') {
                    m_pos += 2;
                    return;
                }
                if (m_src[m_pos] == u'\n')
                    ++m_line;
                ++m_pos;
            }
            return;
        }
        if (c == u'"' || c == u'\'') {
            quoted(c);
            return;
        }
        if (c == u'`') {
            raw();
            return;
        }
        if (isDigit(c)) {
            number();
            return;
        }
        if (isIdentStart(c)) {
            const int from = m_pos;
            while (m_pos < m_n && isIdentChar(m_src[m_pos]))
                ++m_pos;
            const Interned &word = intern(from, m_pos);
            emit(word.wordKind, word.text, m_line);
            return;
        }
        punctuation(c);
    }

    void quoted(char16_t quote)
    {
        const int from = m_pos;
        const int line = m_line;
        ++m_pos;
        while (m_pos < m_n) {
            const char16_t c = m_src[m_pos];
            if (c == quote) {
                ++m_pos;
                break;
            }
            if (c == u'\n')
                break; // an unclosed literal ends with its line
            if (c == u'\\' && m_pos + 1 < m_n) {
                if (m_src[m_pos + 1] == u'\n')
                    ++m_line;
                m_pos += 2;
                continue;
            }
            ++m_pos;
        }
        emitSlice(TokKind::string, from, m_pos, line);
    }

    void raw()
    {
        const int from = m_pos;
        const int line = m_line;
        ++m_pos;
        while (m_pos < m_n) {
            const char16_t c = m_src[m_pos++];
            if (c == u'`')
                break;
            if (c == u'\n')
                ++m_line;
        }
        emit(TokKind::string, QStringView(m_src + from, m_pos - from).toString(), line);
    }

    void digits()
    {
        while (m_pos < m_n && (isDigit(m_src[m_pos]) || m_src[m_pos] == u'_'))
            ++m_pos;
    }

    void number()
    {
        const int from = m_pos;
        const char16_t second = at(m_pos + 1);
        if (m_src[m_pos] == u'0' && (second == u'x' || second == u'X' || second == u'o' ||
                                     second == u'O' || second == u'b' || second == u'B')) {
            m_pos += 2;
            while (m_pos < m_n && isIdentChar(m_src[m_pos]))
                ++m_pos;
        } else {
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
        }
        if (at(m_pos) == u'i')
            ++m_pos;
        emitSlice(TokKind::number, from, m_pos, m_line);
    }

    void op(TokKind kind, int length)
    {
        emitSlice(kind, m_pos, m_pos + length, m_line);
        m_pos += length;
    }

    void punctuation(char16_t c)
    {
        const char16_t n1 = at(m_pos + 1);
        const char16_t n2 = at(m_pos + 2);
        switch (c) {
        case u'!':
            return n1 == u'=' ? op(TokKind::op, 2) : op(TokKind::bang, 1);
        case u'%':
        case u'*':
        case u'/':
        case u'^':
            return op(TokKind::op, n1 == u'=' ? 2 : 1);
        case u'+':
        case u'-':
            return op(TokKind::op, n1 == c || n1 == u'=' ? 2 : 1);
        case u'&':
            if (n1 == u'&' || n1 == u'=')
                return op(TokKind::op, 2);
            if (n1 == u'^')
                return op(TokKind::op, n2 == u'=' ? 3 : 2);
            return op(TokKind::op, 1);
        case u'|':
            return op(TokKind::op, n1 == u'|' || n1 == u'=' ? 2 : 1);
        case u'.':
            return n1 == u'.' && n2 == u'.' ? op(TokKind::op, 3) : op(TokKind::dot, 1);
        case u':':
            return n1 == u'=' ? op(TokKind::op, 2) : op(TokKind::colon, 1);
        case u'<':
            if (n1 == u'<')
                return op(TokKind::op, n2 == u'=' ? 3 : 2);
            return op(TokKind::op, n1 == u'=' || n1 == u'-' ? 2 : 1);
        case u'>':
            if (n1 == u'>')
                return op(TokKind::op, n2 == u'=' ? 3 : 2);
            return op(TokKind::op, n1 == u'=' ? 2 : 1);
        case u'=':
            return n1 == u'=' ? op(TokKind::op, 2) : op(TokKind::eq, 1);
        case u'(':
            return op(TokKind::lparen, 1);
        case u')':
            return op(TokKind::rparen, 1);
        case u'[':
            return op(TokKind::lbracket, 1);
        case u']':
            return op(TokKind::rbracket, 1);
        case u'{':
            return op(TokKind::lbrace, 1);
        case u'}':
            return op(TokKind::rbrace, 1);
        case u',':
            return op(TokKind::comma, 1);
        case u';':
            return op(TokKind::semi, 1);
        default:
            return op(TokKind::other, 1);
        }
    }

    const char16_t *m_src;
    int m_n;
    int m_pos = 0;
    int m_line = 1;
    TokenList m_tokens;
    QHash<QStringView, Interned> m_interned;
};

} // namespace

bool goNeedsSemicolon(const TokenList &tokens)
{
    if (tokens.empty())
        return false;
    const SourceToken &t = tokens.back();
    switch (t.kind) {
    case TokKind::ident:
    case TokKind::number:
    case TokKind::string:
    case TokKind::rparen:
    case TokKind::rbracket:
    case TokKind::rbrace:
        return true;
    case TokKind::keyword:
        return t.text == QLatin1String("break") || t.text == QLatin1String("continue") ||
               t.text == QLatin1String("fallthrough") || t.text == QLatin1String("return");
    case TokKind::op:
        return t.text == QLatin1String("++") || t.text == QLatin1String("--");
    default:
        return false;
    }
}

TokenList tokenizeGo(const QString &text)
{
    return GoTokenizer(text).run();
}

} // namespace quorvane
