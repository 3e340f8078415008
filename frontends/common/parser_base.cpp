#include "parser_base.h"

#include "front_end_error.h"

namespace quorvane {

ParserBase::ParserBase(TokenList tokens)
    : m_tokens(std::move(tokens))
{
    if (m_tokens.empty() || m_tokens.back().kind != TokKind::eof) {
        const int line = m_tokens.empty() ? 1 : m_tokens.back().line;
        m_tokens.push_back(SourceToken{TokKind::eof, QString(), line});
    }
}

const SourceToken &ParserBase::at(int index) const
{
    if (index < 0)
        return m_tokens.front();
    if (index >= static_cast<int>(m_tokens.size()))
        return m_tokens.back();
    return m_tokens[index];
}

void ParserBase::advance()
{
    if (!isAtEnd())
        ++m_pos;
}

const SourceToken &ParserBase::peekNext() const
{
    return at(m_pos + 1);
}

bool ParserBase::isKeyword(const QString &word) const
{
    return current().kind == TokKind::keyword && current().text == word;
}

bool ParserBase::isText(TokKind kind, const QString &text) const
{
    return current().kind == kind && current().text == text;
}

void ParserBase::skipBalanced(TokKind open, TokKind close)
{
    if (!is(open))
        return;
    advance();
    int depth = 1;
    while (depth > 0 && !isAtEnd()) {
        if (is(open))
            ++depth;
        else if (is(close))
            --depth;
        advance();
    }
}

QString ParserBase::joinTokens(int from, int to) const
{
    QString out;
    const int end = std::min(to, static_cast<int>(m_tokens.size()));
    for (int i = std::max(from, 0); i < end; ++i) {
        if (m_tokens[i].kind == TokKind::eof)
            break;
        if (i > from)
            out.append(QLatin1Char(' '));
        out.append(m_tokens[i].text);
    }
    return out;
}

QString ParserBase::textOutside(int from, int to,
                                const std::vector<std::pair<int, int>> &ranges) const
{
    QString out;
    int i = from;
    size_t r = 0;
    while (i < to) {
        while (r < ranges.size() && ranges[r].second <= i)
            ++r;
        if (r < ranges.size() && ranges[r].first <= i) {
            i = ranges[r].second;
            continue;
        }
        const SourceToken &t = at(i);
        if (t.kind == TokKind::eof)
            break;
        if (!out.isEmpty())
            out.append(QLatin1Char(' '));
        out.append(t.text);
        ++i;
    }
    return out;
}

TokenList ParserBase::collectBlockTokens()
{
    TokenList body;
    if (!is(TokKind::lbrace)) {
        body.push_back(SourceToken{TokKind::eof, QString(), current().line});
        return body;
    }
    advance();
    int depth = 1;
    int endLine = -1;
    while (!isAtEnd()) {
        if (is(TokKind::lbrace)) {
            ++depth;
        } else if (is(TokKind::rbrace) && --depth == 0) {
            endLine = current().line;
            advance();
            break;
        }
        body.push_back(current());
        advance();
    }
    if (endLine < 0)
        endLine = body.empty() ? current().line : body.back().line;
    body.push_back(SourceToken{TokKind::eof, QString(), endLine});
    return body;
}

bool passesAcceptanceGate(int parsed, int failed)
{
    const int total = parsed + failed;
    return total < 1 || static_cast<double>(failed) / total <= 0.1;
}

int sourceLineCount(const QString &text)
{
    return text.isEmpty() ? 0 : 1 + static_cast<int>(text.count(QLatin1Char('\n')));
}

namespace {

bool isOpen(TokKind k);
bool isClose(TokKind k);

} // namespace

bool nestsTooDeep(const TokenList &tokens)
{
    int depth = 0;
    for (const SourceToken &t : tokens) {
        if (isOpen(t.kind)) {
            if (++depth > kMaxNesting)
                return true;
        } else if (isClose(t.kind) && depth > 0) {
            --depth;
        }
    }
    return false;
}

namespace {

bool isOpen(TokKind k)
{
    return k == TokKind::lparen || k == TokKind::lbracket || k == TokKind::lbrace;
}

bool isClose(TokKind k)
{
    return k == TokKind::rparen || k == TokKind::rbracket || k == TokKind::rbrace;
}

// The index after the bracket group opening at i, or -1 when it does not close
// before to.
int afterGroup(const TokenList &tokens, int i, int to)
{
    int depth = 0;
    for (int j = i; j < to; ++j) {
        if (isOpen(tokens[j].kind))
            ++depth;
        else if (isClose(tokens[j].kind) && --depth == 0)
            return j + 1;
    }
    return -1;
}

bool isMemberName(const SourceToken &t)
{
    return t.kind == TokKind::ident || t.kind == TokKind::keyword;
}

} // namespace

bool isSingleOperand(const TokenList &tokens, int from, int to)
{
    if (from >= to || to > static_cast<int>(tokens.size()))
        return false;
    const SourceToken &first = tokens[from];
    int i = from;
    if (first.kind == TokKind::lparen) {
        i = afterGroup(tokens, from, to);
        if (i < 0)
            return false;
    } else if (first.kind == TokKind::ident ||
               (first.kind == TokKind::keyword &&
                (first.text == QLatin1String("this") || first.text == QLatin1String("super") ||
                 first.text == QLatin1String("self")))) {
        i = from + 1;
    } else {
        return false;
    }
    while (i < to) {
        const SourceToken &t = tokens[i];
        const bool access = t.kind == TokKind::dot || t.kind == TokKind::coloncolon ||
                            (t.kind == TokKind::op && t.text == QLatin1String("?."));
        if (access) {
            if (i + 1 >= to)
                return false;
            const SourceToken &next = tokens[i + 1];
            if (isMemberName(next)) {
                i += 2;
                continue;
            }
            // "?." may also open a call or an index.
            if (t.kind == TokKind::op &&
                (next.kind == TokKind::lparen || next.kind == TokKind::lbracket)) {
                ++i;
                continue;
            }
            return false;
        }
        if (t.kind == TokKind::lparen || t.kind == TokKind::lbracket) {
            i = afterGroup(tokens, i, to);
            if (i < 0)
                return false;
            continue;
        }
        return false;
    }
    return true;
}

} // namespace quorvane
