#include "c_tokenizer.h"

#include <QHash>
#include <QStringView>

namespace quorvane {

namespace {

const char *const kCWords[] = {
    "auto",     "break",  "case",   "char",     "const",      "continue",     "default",  "do",
    "double",   "else",   "enum",   "extern",   "float",      "for",          "goto",     "if",
    "inline",   "int",    "long",   "register", "restrict",   "return",       "short",    "signed",
    "sizeof",   "static", "struct", "switch",   "typedef",    "union",        "unsigned", "void",
    "volatile", "while",  "_Bool",  "_Complex", "_Imaginary", "_Thread_local"};

const char *const kCppExtra[] = {
    "class",         "namespace",    "template",    "typename",     "using",
    "public",        "private",      "protected",   "virtual",      "override",
    "final",         "operator",     "friend",      "explicit",     "constexpr",
    "consteval",     "constinit",    "mutable",     "noexcept",     "new",
    "delete",        "this",         "nullptr",     "bool",         "true",
    "false",         "wchar_t",      "char16_t",    "char32_t",     "char8_t",
    "try",           "catch",        "throw",       "decltype",     "typeid",
    "static_assert", "thread_local", "concept",     "requires",     "co_await",
    "co_return",     "co_yield",     "static_cast", "dynamic_cast", "reinterpret_cast",
    "const_cast"};

CKeywordSet makeSet(bool cpp)
{
    CKeywordSet set;
    for (const char *w : kCWords)
        set.insert(QString::fromLatin1(w));
    if (cpp)
        for (const char *w : kCppExtra)
            set.insert(QString::fromLatin1(w));
    return set;
}

bool isWordChar(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'_';
}

bool isSuffix(char16_t c)
{
    return c == u'F' || c == u'L' || c == u'U' || c == u'f' || c == u'l' || c == u'u';
}

class CTokenizer
{
public:
    CTokenizer(const QString &text, const CKeywordSet &keywords, bool cppMode)
        : m_src(reinterpret_cast<const char16_t *>(text.constData()))
        , m_n(static_cast<int>(text.size()))
        , m_keywords(keywords)
        , m_cpp(cppMode)
    {
    }

    TokenList run()
    {
        m_tokens.reserve(static_cast<size_t>(m_n / 5) + 1);
        while (m_pos < m_n)
            step();
        m_tokens.push_back(SourceToken{TokKind::eof, QString(), m_line, m_line, QString()});
        return std::move(m_tokens);
    }

private:
    char16_t at(int i) const { return i < m_n ? m_src[i] : u'\0'; }

    void addToken(TokKind kind, const QString &text) { m_tokens.push_back({kind, text, m_line}); }

    // One shared string per distinct word or operator: they repeat, and a copy of a
    // shared string is only a reference.
    const QString &intern(int from, int to)
    {
        const QStringView view(m_src + from, to - from);
        auto it = m_interned.find(view);
        if (it == m_interned.end()) {
            it = m_interned.insert(view, view.toString());
        }
        return *it;
    }

    void step()
    {
        const char16_t c = m_src[m_pos];
        if (c == u' ' || c == u'\t' || c == u'\r') {
            ++m_pos;
            return;
        }
        if (c == u'\n') {
            ++m_pos;
            ++m_line;
            m_lineStart = true;
            return;
        }
        if (c == u'/' && at(m_pos + 1) == u'/') {
            while (m_pos < m_n && m_src[m_pos] != u'\n')
                ++m_pos;
            return;
        }
        if (c == u'/' && at(m_pos + 1) == u'*') {
            skipBlockComment();
            return;
        }
        if (c == u'#' && m_lineStart) {
            directive();
            return;
        }
        m_lineStart = false;
        if (c == u'"' || c == u'\'') {
            literal(c);
            return;
        }
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_') {
            int end = m_pos + 1;
            while (end < m_n && isWordChar(m_src[end]))
                ++end;
            const QString &word = intern(m_pos, end);
            addToken(m_keywords.contains(word) ? TokKind::keyword : TokKind::ident, word);
            m_pos = end;
            return;
        }
        if (isDigit(c)) {
            number();
            return;
        }
        punctuation(c);
    }

    void skipBlockComment()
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

    void literal(char16_t quote)
    {
        const int from = m_pos;
        const int line = m_line;
        ++m_pos;
        while (m_pos < m_n) {
            const char16_t d = m_src[m_pos];
            if (d == quote) {
                ++m_pos;
                break;
            }
            if (d == u'\n')
                break;
            if (d == u'\\' && m_pos + 1 < m_n) {
                if (m_src[m_pos + 1] == u'\n')
                    ++m_line;
                m_pos += 2;
                continue;
            }
            ++m_pos;
        }
        m_tokens.push_back({TokKind::string, QStringView(m_src + from, m_pos - from).toString(),
                            line, m_line > line ? m_line : 0, QString()});
    }

    void number()
    {
        const int from = m_pos;
        const char16_t x = at(m_pos + 1);
        if (m_src[m_pos] == u'0' && (x == u'x' || x == u'X' || x == u'b' || x == u'B')) {
            m_pos += 2;
            while (m_pos < m_n && isHexDigit(m_src[m_pos]))
                ++m_pos;
        } else {
            while (m_pos < m_n && isDigit(m_src[m_pos]))
                ++m_pos;
            if (at(m_pos) == u'.' && isDigit(at(m_pos + 1))) {
                ++m_pos;
                while (m_pos < m_n && isDigit(m_src[m_pos]))
                    ++m_pos;
            }
            if (at(m_pos) == u'e' || at(m_pos) == u'E') {
                ++m_pos;
                if (at(m_pos) == u'+' || at(m_pos) == u'-')
                    ++m_pos;
                while (m_pos < m_n && isDigit(m_src[m_pos]))
                    ++m_pos;
            }
        }
        while (m_pos < m_n && isSuffix(m_src[m_pos]))
            ++m_pos;
        addToken(TokKind::number, intern(from, m_pos));
    }

    void punctuation(char16_t c)
    {
        TokKind kind = TokKind::op;
        int len = 1;
        const char16_t d = at(m_pos + 1);
        switch (c) {
        case u'(':
            kind = TokKind::lparen;
            break;
        case u')':
            kind = TokKind::rparen;
            break;
        case u'[':
            kind = TokKind::lbracket;
            break;
        case u']':
            kind = TokKind::rbracket;
            break;
        case u'{':
            kind = TokKind::lbrace;
            break;
        case u'}':
            kind = TokKind::rbrace;
            break;
        case u',':
            kind = TokKind::comma;
            break;
        case u';':
            kind = TokKind::semi;
            break;
        case u'?':
            kind = TokKind::question;
            break;
        case u'!':
            if (d == u'=')
                len = 2;
            else
                kind = TokKind::bang;
            break;
        case u'=':
            if (d == u'=')
                len = 2;
            else
                kind = TokKind::eq;
            break;
        case u'%':
        case u'*':
        case u'+':
        case u'^':
        case u'&':
        case u'|':
            if (d == c || d == u'=')
                len = 2;
            break;
        case u'-':
            if (d == u'-' || d == u'=' || d == u'>')
                len = 2;
            break;
        case u'<':
        case u'>':
            if (d == c)
                len = at(m_pos + 2) == u'=' ? 3 : 2;
            else if (d == u'=')
                len = 2;
            break;
        case u'/':
            if (d == u'=')
                len = 2;
            break;
        case u'#':
            if (d == u'#')
                len = 2;
            break;
        case u'.':
            if (d == u'.' && at(m_pos + 2) == u'.')
                len = 3;
            else
                kind = TokKind::dot;
            break;
        case u':':
            if (m_cpp && d == u':') {
                len = 2;
                kind = TokKind::coloncolon;
            } else {
                kind = TokKind::colon;
            }
            break;
        case u'~':
            break;
        default:
            kind = TokKind::other;
            break;
        }
        addToken(kind, intern(m_pos, m_pos + len));
        m_pos += len;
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
            if (c == u'"' || c == u'\'') {
                const int from = m_pos++;
                while (m_pos < m_n && m_src[m_pos] != c && m_src[m_pos] != u'\n') {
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
        const int endLine = m_line > line ? m_line : 0;
        const QString written =
            QLatin1Char('#') + word + (body.isEmpty() ? QString() : QLatin1Char(' ') + body);
        if (word == QLatin1String("include")) {
            QString target;
            if (body.startsWith(QLatin1Char('<'))) {
                const int close = body.indexOf(QLatin1Char('>'));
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

    const char16_t *m_src;
    int m_n;
    const CKeywordSet &m_keywords;
    bool m_cpp;
    int m_pos = 0;
    int m_line = 1;
    bool m_lineStart = true;
    TokenList m_tokens;
    QHash<QStringView, QString> m_interned;
};

} // namespace

const CKeywordSet &cKeywords()
{
    static const CKeywordSet set = makeSet(false);
    return set;
}

const CKeywordSet &cppKeywords()
{
    static const CKeywordSet set = makeSet(true);
    return set;
}

bool isCIdentStart(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u'_';
}

TokenList tokenizeC(const QString &text, const CKeywordSet &keywords, bool cppMode)
{
    return CTokenizer(text, keywords, cppMode).run();
}

} // namespace quorvane
