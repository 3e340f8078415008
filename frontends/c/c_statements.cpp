// The statement level of the C and C++ parser: function bodies, the loop and branch
// forms it rewrites and marks with rule ids, and the expressions of conditions and
// returned values.
#include "c_parser.h"

#include "frontends/common/front_end_error.h"

#include <tuple>

namespace quorvane {

namespace {

StmtPtr wrapInBlock(const StmtPtr &s)
{
    if (s->kind == StmtKind::block)
        return s;
    return makeBlockStmt(s->startLine, s->endLine, {s});
}

bool isJumpWord(const QString &w)
{
    static const QStringList words = {QStringLiteral("break"), QStringLiteral("continue"),
                                      QStringLiteral("goto"),  QStringLiteral("switch"),
                                      QStringLiteral("case"),  QStringLiteral("default"),
                                      QStringLiteral("try"),   QStringLiteral("catch"),
                                      QStringLiteral("throw"), QStringLiteral("else")};
    return words.contains(w);
}

} // namespace

StmtList CParser::parseStatementsOf(TokenList body)
{
    // Errors are not swallowed here: a body cut short would let a changed function
    // pass for an unchanged one, so the whole item fails instead.
    CParser inner(std::move(body), m_cpp, m_depth);
    StmtList statements;
    while (!inner.isAtEnd())
        inner.appendNextStatement(statements);
    return statements;
}

void CParser::appendNextStatement(StmtList &statements)
{
    const int before = m_pos;
    StmtPtr s = parseStatement();
    keepStatement(statements, before, std::move(s));
}

StmtPtr CParser::parseStatement()
{
    if (isAtEnd())
        return nullptr;
    NestingGuard guard(m_depth);
    const int line = current().line;
    if (isDirective()) {
        StmtPtr s = makeExprStmt(line, current().lastLine(), current().text);
        advance();
        return s;
    }
    if (is(TokKind::lbrace))
        return parseBlock();
    if (is(TokKind::semi)) {
        advance();
        return makeExprStmt(line, line, QStringLiteral(";"));
    }
    if (is(TokKind::keyword)) {
        const QString &w = current().text;
        if (w == QLatin1String("if"))
            return parseIf();
        if (w == QLatin1String("while"))
            return parseWhile();
        if (w == QLatin1String("do"))
            return parseDoWhile();
        if (w == QLatin1String("for"))
            return parseFor();
        if (w == QLatin1String("return"))
            return parseReturn();
        if (isJumpWord(w))
            return parseExpressionStatement(line, true);
    }
    return parseExpressionStatement(line, false);
}

StmtPtr CParser::parseBlock()
{
    const int start = current().line;
    advance();
    StmtList statements;
    while (!isAtEnd() && !is(TokKind::rbrace))
        appendNextStatement(statements);
    const int end = current().line;
    if (is(TokKind::rbrace))
        advance();
    return makeBlockStmt(start, end, std::move(statements));
}

StmtPtr CParser::parseIf()
{
    const int start = current().line;
    advance();
    ParsedExpr condition;
    if (isKeyword(QStringLiteral("constexpr"))) {
        // Decided at compile time: kept as written, never negated.
        advance();
        const ParsedExpr tested = parseParenCondition();
        condition =
            makePlainExpr(start, tested.endLine,
                          QStringLiteral("constexpr ( ") + tested.text + QStringLiteral(" )"));
    } else {
        condition = parseParenCondition();
    }
    StmtPtr thenBranch = parseStatement();
    if (!thenBranch)
        thenBranch = makeBlockStmt(start, start, {});
    StmtPtr elseBranch;
    if (isKeyword(QStringLiteral("else"))) {
        const int elseLine = current().line;
        advance();
        elseBranch = parseStatement();
        if (!elseBranch)
            elseBranch = makeBlockStmt(elseLine, elseLine, {});
    }
    const int end = elseBranch ? elseBranch->endLine : thenBranch->endLine;
    QStringList ids;
    if (thenBranch->kind != StmtKind::block) {
        thenBranch = wrapInBlock(thenBranch);
        recordRule(ids, QStringLiteral("if-noblock"));
    }
    if (elseBranch && elseBranch->kind != StmtKind::block) {
        elseBranch = wrapInBlock(elseBranch);
        recordRule(ids, QStringLiteral("if-noblock"));
    }
    return makeIfStmt(start, end, std::move(condition), std::move(thenBranch),
                      std::move(elseBranch), std::move(ids));
}

StmtPtr CParser::parseWhile()
{
    const int start = current().line;
    advance();
    ParsedExpr condition = parseParenCondition();
    StmtPtr body = parseStatement();
    if (!body)
        body = makeBlockStmt(start, start, {});
    QStringList ids;
    if (body->kind != StmtKind::block) {
        body = wrapInBlock(body);
        ids.append(QStringLiteral("while-noblock"));
    }
    return makeWhileStmt(start, body->endLine, std::move(condition), body, std::move(ids));
}

StmtPtr CParser::parseDoWhile()
{
    const int start = current().line;
    advance();
    StmtPtr body = parseStatement();
    if (!body)
        body = makeBlockStmt(start, start, {});
    ParsedExpr condition = makePlainExpr(start, start, QStringLiteral("true"));
    if (isKeyword(QStringLiteral("while"))) {
        advance();
        condition = parseParenCondition();
    }
    const int end = current().line;
    if (is(TokKind::semi))
        advance();
    // The test stays after the body: the body runs once before the first test.
    return makeWhileStmt(start, end, std::move(condition), wrapInBlock(body),
                         {QStringLiteral("do-while→while")}, true);
}

StmtPtr CParser::parseFor()
{
    const int start = current().line;
    advance();
    int headerFrom = m_pos;
    int headerTo = m_pos;
    if (is(TokKind::lparen)) {
        std::tie(headerFrom, headerTo) = enterParenGroup();
        if (is(TokKind::rparen))
            advance();
    }
    StmtPtr body = parseStatement();
    if (!body)
        body = makeBlockStmt(start, start, {});
    body = wrapInBlock(body);

    // The header stays the loop's test, so that a changed bound or step is a change.
    // Only a header that holds nothing but a test, "for (; c;)", is that while loop;
    // "for (;;)" is "while (true)".
    std::vector<int> semis;
    int depth = 0;
    for (int i = headerFrom; i < headerTo; ++i) {
        const TokKind k = at(i).kind;
        if (isOpenBracket(k))
            ++depth;
        else if (isCloseBracket(k))
            --depth;
        else if (depth == 0 && k == TokKind::semi)
            semis.push_back(i);
    }
    ParsedExpr condition;
    const int headerEnd = headerTo > headerFrom ? at(headerTo - 1).line : start;
    if (semis.size() == 2 && semis[0] == headerFrom && semis[1] + 1 == headerTo) {
        condition = semis[1] > semis[0] + 1
                        ? buildExpressionRecord(semis[0] + 1, semis[1], at(semis[0] + 1).line,
                                                at(semis[1] - 1).line)
                        : makePlainExpr(start, start, QStringLiteral("true"));
    } else {
        condition = makePlainExpr(at(headerFrom).line, headerEnd, joinTokens(headerFrom, headerTo));
    }
    return makeWhileStmt(start, body->endLine, std::move(condition), body,
                         {QStringLiteral("for-c→while")});
}

StmtPtr CParser::parseReturn()
{
    const int start = current().line;
    advance();
    if (is(TokKind::semi)) {
        const int end = current().line;
        advance();
        return makeReturnStmt(start, end, std::nullopt);
    }
    const int from = m_pos;
    ParsedExpr value = parseExpression();
    int end = value.endLine;
    if (is(TokKind::semi)) {
        end = current().line;
        advance();
    }
    if (m_pos == from || value.text.isEmpty())
        return makeReturnStmt(start, end, std::nullopt);
    return makeReturnStmt(start, end, std::move(value));
}

StmtPtr CParser::parseExpressionStatement(int line, bool jump)
{
    const int from = m_pos;
    int depth = 0;
    while (!isAtEnd()) {
        if (is(TokKind::lbrace)) {
            ++depth;
            advance();
        } else if (is(TokKind::rbrace)) {
            if (depth == 0)
                break;
            advance();
            if (--depth == 0 && jump)
                break;
        } else if (is(TokKind::lparen)) {
            skipBalanced(TokKind::lparen, TokKind::rparen);
        } else if (is(TokKind::lbracket) && !jump) {
            skipBalanced(TokKind::lbracket, TokKind::rbracket);
        } else if (is(TokKind::semi) && depth == 0) {
            advance();
            break;
        } else {
            advance();
        }
    }
    const int end = m_pos > from ? at(m_pos - 1).lastLine() : line;
    return makeExprStmt(line, end, joinTokens(from, m_pos));
}

ParsedExpr CParser::parseExpression()
{
    const int from = m_pos;
    const int line = current().line;
    int depth = 0;
    while (!isAtEnd()) {
        const TokKind k = current().kind;
        if (isOpenBracket(k)) {
            ++depth;
        } else if (isCloseBracket(k)) {
            if (depth == 0)
                break;
            --depth;
        } else if ((k == TokKind::semi || k == TokKind::comma) && depth == 0) {
            break;
        }
        advance();
    }
    const int end = m_pos > from ? at(m_pos - 1).lastLine() : line;
    return buildExpressionRecord(from, m_pos, line, end);
}

std::pair<int, int> CParser::enterParenGroup()
{
    advance();
    const int from = m_pos;
    int depth = 1;
    while (!isAtEnd()) {
        if (is(TokKind::lparen))
            ++depth;
        else if (is(TokKind::rparen) && --depth == 0)
            break;
        advance();
    }
    return {from, m_pos};
}

} // namespace quorvane
