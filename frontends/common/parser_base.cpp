/*
 * Implements the token cursor that language parsers build on, and the free checks on whole token
 * lists beside it. The skipping methods move m_pos forward and lean on the closing eof token to
 * stop, while the index-based ones read ranges [from, to) and leave the position alone. Expression
 * reading joins the two: parseParenCondition finds a range with the cursor, then
 * buildExpressionRecord splits that range recursively with findConditional and negatedOperand.
 * Text for declarations and statements is joined from token ranges in one allocation.
 */
#include "parser_base.h"

#include "front_end_error.h"

#include <algorithm>
#include <cstring>

namespace quorvane {

ParserBase::ParserBase(TokenList tokens)
    : m_tokens(std::move(tokens))
{
    // current() indexes the list unchecked and the scanning loops stop at eof, so even an empty
    // list needs this token. It takes the line of the last real token, or 1 when there is none.
    if (m_tokens.empty() || m_tokens.back().kind != TokKind::eof) {
        const int line = m_tokens.empty() ? 1 : m_tokens.back().line;
        m_tokens.push_back(SourceToken{TokKind::eof, QString(), line});
    }
}

bool ParserBase::isKeyword(const QString &word) const
{
    return current().kind == TokKind::keyword && current().text == word;
}

bool ParserBase::isText(TokKind kind, const QString &text) const
{
    return current().kind == kind && current().text == text;
}

ParsedDecl ParserBase::makeDecl(DeclKind kind, int startLine)
{
    ParsedDecl d;
    d.kind = kind;
    d.startLine = startLine;
    return d;
}

// items and ranges run in parallel: ranges[i] holds the tokens of items[i], so ranges needs at
// least as many entries as items.
void ParserBase::setSharedLineDigests(std::vector<ParsedDecl> &items,
                                      const std::vector<std::pair<int, int>> &ranges) const
{
    const SharedLineDigest lines(m_tokens);
    for (size_t i = 0; i < items.size(); ++i)
        items[i].sharedLineDigest =
            lines.of(ranges[i].first, ranges[i].second, items[i].startLine, items[i].endLine);
}

// The start line is the caller's to give, since the keyword passed here need not be the
// declaration's first token.
ParsedDecl ParserBase::beginDecl(DeclKind kind, int startLine)
{
    advance();
    return makeDecl(kind, startLine);
}

// Without an identifier the name stays unset and the position does not move, which leaves an
// unnamed declaration valid.
void ParserBase::takeName(ParsedDecl &decl)
{
    if (is(TokKind::ident)) {
        decl.name = current().text;
        advance();
    }
}

// A statement counts only if it consumed tokens. When nothing moved, even a non-null statement is
// dropped and the current token is stored and passed instead, so a loop that calls this always
// gets nearer to eof. A null statement after movement adds nothing.
void ParserBase::keepStatement(StmtList &statements, int before, StmtPtr statement)
{
    if (statement && m_pos > before) {
        statements.push_back(std::move(statement));
    } else if (m_pos == before && !isAtEnd()) {
        statements.push_back(makeExprStmt(current().line, current().line, current().text));
        advance();
    }
}

int ParserBase::endLineBefore(int pos) const
{
    const SourceToken &last = at(pos - 1);
    return std::max(last.lastLine(), last.line + lineFeedsIn(last.text));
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
        // This also passes the close that brought depth to 0, so the position ends after the
        // group.
        advance();
    }
}

// Moves at least one token unless at eof, so callers can loop on it without stalling.
void ParserBase::skipAnyGroup()
{
    if (is(TokKind::lparen))
        skipBalanced(TokKind::lparen, TokKind::rparen);
    else if (is(TokKind::lbracket))
        skipBalanced(TokKind::lbracket, TokKind::rbracket);
    else if (is(TokKind::lbrace))
        skipBalanced(TokKind::lbrace, TokKind::rbrace);
    else
        advance();
}

// Unlike skipAnyGroup, a "{" is passed here as a single token, not as a group.
void ParserBase::skipTypePart()
{
    if (is(TokKind::lparen))
        skipBalanced(TokKind::lparen, TokKind::rparen);
    else if (is(TokKind::lbracket))
        skipBalanced(TokKind::lbracket, TokKind::rbracket);
    else if (isText(TokKind::op, QStringLiteral("<")))
        skipTypeParameters();
    else
        advance();
}

void ParserBase::skipStatement()
{
    int depth = 0;
    while (!isAtEnd()) {
        if (is(TokKind::lbrace)) {
            advance();
            ++depth;
        } else if (is(TokKind::rbrace)) {
            // With no brace opened here, this "}" belongs to the enclosing block and must stay for
            // its reader.
            if (depth == 0)
                return;
            advance();
            // Closing the outermost brace ends the statement: in "x { a; } y" the position stops
            // at y, and the ";" inside is passed because depth is 1 there.
            if (depth == 1)
                return;
            --depth;
        } else if (is(TokKind::semi) && depth == 0) {
            advance();
            return;
        } else {
            advance();
        }
    }
}

namespace {

// One string of the texts forEachText gives, each after a space where it asks for one:
// measured first, so that it is allocated once at its length and written in place.
// Declaration and statement texts are made this way from thousands of tokens.
template <typename ForEachText> QString joinedTexts(ForEachText &&forEachText)
{
    qsizetype length = 0;
    // The callback runs twice, once to measure and once to write, and both runs must give the same
    // texts and spaces; otherwise the second would overrun the buffer or leave part of it
    // uninitialised.
    forEachText([&](const QString &text, bool space) { length += text.size() + (space ? 1 : 0); });
    if (length == 0)
        return QString();
    QString out(length, Qt::Uninitialized);
    QChar *p = out.data();
    forEachText([&](const QString &text, bool space) {
        if (space)
            *p++ = QLatin1Char(' ');
        std::memcpy(static_cast<void *>(p), text.constData(), text.size() * sizeof(QChar));
        p += text.size();
    });
    return out;
}

} // namespace

QString ParserBase::joinTokens(int from, int to) const
{
    return joinedTexts([&](auto &&add) {
        const int end = std::min(to, static_cast<int>(m_tokens.size()));
        for (int i = std::max(from, 0); i < end && m_tokens[i].kind != TokKind::eof; ++i)
            add(m_tokens[i].text, i > from);
    });
}

QString ParserBase::textOutside(int from, int to,
                                const std::vector<std::pair<int, int>> &ranges) const
{
    // The scan state lives inside this lambda so that each of the two passes starts afresh;
    // captured from outside, written would still be true when the second pass begins. With [0, 10)
    // and the range [3, 6), tokens 0 to 2 and 6 to 9 are kept.
    return joinedTexts([&](auto &&add) {
        // A space goes between texts once anything is written.
        bool written = false;
        int i = from;
        size_t r = 0;
        while (i < to) {
            // Drops ranges that end at or before i, empty ones included, so the jump below always
            // moves i forward.
            while (r < ranges.size() && ranges[r].second <= i)
                ++r;
            if (r < ranges.size() && ranges[r].first <= i) {
                i = ranges[r].second;
                continue;
            }
            // No range starts before the next one does: the tokens up to it are kept.
            const int keptTo = r < ranges.size() ? std::min(ranges[r].first, to) : to;
            for (; i < keptTo; ++i) {
                const SourceToken &t = at(i);
                if (t.kind == TokKind::eof)
                    return;
                add(t.text, written);
                written = written || !t.text.isEmpty();
            }
        }
    });
}

TokenList ParserBase::collectBlockTokens()
{
    TokenList body;
    // Even without a block the result ends in eof, so it can be handed to a parser as it is.
    if (!is(TokKind::lbrace)) {
        body.push_back(SourceToken{TokKind::eof, QString(), current().line});
        return body;
    }
    advance();
    int depth = 1;
    int endLine = -1;
    while (!isAtEnd()) {
        if (is(TokKind::lbrace)) {
            // Inner braces are counted and also collected; only the matching "}" is left out of
            // the body.
            ++depth;
        } else if (is(TokKind::rbrace) && --depth == 0) {
            endLine = current().line;
            advance();
            break;
        }
        body.push_back(current());
        advance();
    }
    // No matching "}" was found: the block then ends on its last collected token's line, or on the
    // eof's line when it is empty.
    if (endLine < 0)
        endLine = body.empty() ? current().line : body.back().line;
    body.push_back(SourceToken{TokKind::eof, QString(), endLine});
    return body;
}

// Expects a "{" at open. The loop has no bounds check of its own and relies on the eof token,
// whose index is the result for an unclosed block.
int ParserBase::blockEnd(int open) const
{
    int depth = 0;
    int i = open;
    for (; m_tokens[i].kind != TokKind::eof; ++i) {
        if (m_tokens[i].kind == TokKind::lbrace)
            ++depth;
        else if (m_tokens[i].kind == TokKind::rbrace && --depth == 0)
            break;
    }
    return i;
}

// One failure in 10 items is exactly 0.1 and passes; 2 in 19 is about 0.105 and does not. A text
// with no items at all passes.
bool passesAcceptanceGate(int parsed, int failed)
{
    const int total = parsed + failed;
    return total < 1 || static_cast<double>(failed) / total <= 0.1;
}

// A trailing line feed opens one more line: "a" followed by a line feed counts as 2.
int sourceLineCount(const QString &text)
{
    return text.isEmpty() ? 0 : 1 + lineFeedsIn(text);
}

bool nestsTooDeep(const TokenList &tokens)
{
    int depth = 0;
    // Indentation nests as brackets do where it is syntax. One switch on the kind: this
    // reads every token of the text.
    for (const SourceToken &t : tokens) {
        switch (t.kind) {
        case TokKind::lparen:
        case TokKind::lbracket:
        case TokKind::lbrace:
        case TokKind::indent:
            if (++depth > kMaxNesting)
                return true;
            break;
        case TokKind::rparen:
        case TokKind::rbracket:
        case TokKind::rbrace:
        case TokKind::dedent:
            // A stray closer is ignored rather than taking depth below 0, where it would hide a
            // level of later nesting.
            if (depth > 0)
                --depth;
            break;
        default:
            break;
        }
    }
    return false;
}

namespace {

// The index after the bracket group opening at i, or -1 when it does not close
// before to.
int afterGroup(const TokenList &tokens, int i, int to)
{
    // All bracket kinds share one counter, so the caller must pass an i that stands on an opener;
    // the first token then raises depth to 1.
    int depth = 0;
    for (int j = i; j < to; ++j) {
        if (isOpenBracket(tokens[j].kind))
            ++depth;
        else if (isCloseBracket(tokens[j].kind) && --depth == 0)
            return j + 1;
    }
    return -1;
}

// Keywords count too, since a member after a dot may be spelled like one.
bool isMemberName(const SourceToken &t)
{
    return t.kind == TokKind::ident || t.kind == TokKind::keyword;
}

} // namespace

// "a.b(c)[0]" and "(a + b).c" are single operands; "a + b" is not, because "+" is neither an
// access nor a group. An empty range or one that runs past the list is refused.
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
                            (t.kind == TokKind::op &&
                             (t.text == QLatin1String("?.") || t.text == QLatin1String("->")));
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
                // Only the "?." is passed here; the next round takes the group itself.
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

void ParserBase::skipTypeParameters(bool skipGroups)
{
    if (!isText(TokKind::op, QStringLiteral("<")))
        return;
    advance();
    int depth = 1;
    // Depth may fall below 0, as when ">>" meets a single open "<", so the test is for above 0. In
    // "A<B<C>>" depth goes 1, 2, and ">>" brings it to 0.
    while (depth > 0) {
        // Returns without consuming, so a "<" that was really a comparison cannot swallow the
        // following statement or body.
        if (isAtEnd() || is(TokKind::semi) || is(TokKind::lbrace))
            return;
        if (skipGroups && (is(TokKind::lparen) || is(TokKind::lbracket))) {
            skipAnyGroup();
            continue;
        }
        if (is(TokKind::op)) {
            const QString &t = current().text;
            if (t == QLatin1String("<"))
                ++depth;
            else if (t == QLatin1String(">"))
                depth -= 1;
            else if (t == QLatin1String(">>"))
                depth -= 2;
            else if (t == QLatin1String(">>>"))
                depth -= 3;
        }
        advance();
    }
}

ParsedExpr ParserBase::parseParenCondition()
{
    const int a = current().line;
    if (!is(TokKind::lparen))
        return makePlainExpr(a, a, QString());
    advance();
    const int mark = m_pos;
    int depth = 1;
    while (!isAtEnd()) {
        if (is(TokKind::lparen)) {
            ++depth;
        } else if (is(TokKind::rparen) && --depth == 0) {
            break;
        }
        advance();
    }
    const int to = m_pos;
    // An empty "()" has no inner token to take the line from, so the line of the "(" serves.
    const int end = to > mark ? at(to - 1).line : a;
    accept(TokKind::rparen);
    return buildExpressionRecord(mark, to, a, end);
}

// For "!(a && b)", tokens 0 to 5 with to = 6, the group spans 1 to 6 and the result is {2, 5}, the
// inside alone. "!()" keeps its parentheses, as nothing would be left without them.
std::optional<std::pair<int, int>> ParserBase::negatedOperand(int from, int to,
                                                              bool repeatedBangs) const
{
    if (from >= to || at(from).kind != TokKind::bang)
        return std::nullopt;
    int operand = from + 1;
    while (repeatedBangs && operand < to && at(operand).kind == TokKind::bang)
        ++operand;
    if (!isSingleOperand(m_tokens, operand, to))
        return std::nullopt;
    // Only the first "!" is removed: with repeatedBangs "!!a" gives the range of "!a", which the
    // recursive call then negates in turn.
    int innerFrom = from + 1;
    int innerTo = to;
    // Only a group that spans the whole operand goes: "(a).b" keeps its parentheses.
    if (operand == innerFrom && at(innerFrom).kind == TokKind::lparen && innerTo - innerFrom > 2 &&
        afterGroup(m_tokens, innerFrom, innerTo) == innerTo) {
        ++innerFrom;
        --innerTo;
    }
    return std::pair{innerFrom, innerTo};
}

ParsedExpr ParserBase::buildExpressionRecord(int from, int to, int startLine, int endLine,
                                             ExpressionForms forms)
{
    // The record calls itself for each part of a conditional and each negated operand, so the
    // guard ties every level to m_depth.
    NestingGuard guard(m_depth);
    ParsedExpr e = makePlainExpr(startLine, endLine, statementText(from, to));
    if (from >= to)
        return e;
    e.singleOperand = isSingleOperand(m_tokens, from, to);
    const std::optional<std::pair<int, int>> conditional =
        forms.conditionals ? findConditional(from, to) : std::nullopt;
    // A negation is looked for only where there is no conditional: in "!a ? b : c" the "!" belongs
    // to the condition and is found when that part is read.
    if (!conditional) {
        if (const std::optional<std::pair<int, int>> operand =
                negatedOperand(from, to, forms.repeatedBangs))
            e.negatedOperand = std::make_shared<ParsedExpr>(buildExpressionRecord(
                operand->first, operand->second, at(operand->first).line, endLine, forms));
        return e;
    }
    const auto [q, c] = *conditional;
    // Gives the line of a part's first or last token. A part may be empty, as between "?" and ":"
    // in "a ? : b"; the token at lo then supplies the line, since std::clamp needs its bounds in
    // order.
    auto lineOf = [&](int index, int lo, int hi) {
        if (hi <= lo)
            return at(lo).line;
        return at(std::clamp(index, lo, hi - 1)).line;
    };
    e.condition = std::make_shared<ParsedExpr>(
        buildExpressionRecord(from, q, startLine, lineOf(q - 1, from, q), forms));
    e.thenExpr = std::make_shared<ParsedExpr>(
        buildExpressionRecord(q + 1, c, lineOf(q + 1, q + 1, c), lineOf(c - 1, q + 1, c), forms));
    e.elseExpr = std::make_shared<ParsedExpr>(
        buildExpressionRecord(c + 1, to, lineOf(c + 1, c + 1, to), endLine, forms));
    return e;
}

// In "a ? b ? c : d : e" the second "?" raises nesting to 1, the ":" after c lowers it, and the
// one after d is the match, giving {1, 7}. A chain "a ? b : c ? d : e" matches at {1, 3}, which
// leaves the second conditional whole in the else part.
std::optional<std::pair<int, int>> ParserBase::findConditional(int from, int to) const
{
    int depth = 0;
    int question = -1;
    int nesting = 0;
    for (int i = from; i < to; ++i) {
        const TokKind k = at(i).kind;
        if (isOpenBracket(k)) {
            ++depth;
        } else if (isCloseBracket(k)) {
            --depth;
        } else if (depth == 0) {
            if (k == TokKind::question) {
                if (question < 0)
                    question = i;
                else
                    ++nesting;
            } else if (k == TokKind::colon && question >= 0) {
                if (nesting == 0)
                    return std::make_pair(question, i);
                --nesting;
            }
        }
    }
    return std::nullopt;
}

} // namespace quorvane
