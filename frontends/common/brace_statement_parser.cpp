/*
 * Parses the statements of brace languages from a token list and brings them to a few common
 * shapes. Statement lists and blocks call appendNextStatement, which calls parseStatement; that
 * tries the language's own forms first, then blocks and the known keywords, and keeps the rest as
 * text. All three loop forms become while statements, unbraced branches and bodies are wrapped in
 * blocks, and rule names record such changes. The methods share the position m_pos and move it
 * forward, while m_forms holds the differences between languages.
 */
#include "brace_statement_parser.h"

#include "front_end_error.h"

#include <algorithm>

namespace quorvane {

// The statement must not be null. A block is returned as it is, so wrapping twice does no harm.
StmtPtr wrapInBlock(const StmtPtr &s)
{
    if (s->kind == StmtKind::block)
        return s;
    return makeBlockStmt(s->startLine, s->endLine, {s});
}

BraceStatementParser::BraceStatementParser(TokenList tokens, int depth, StatementForms forms)
    : ParserBase(std::move(tokens))
    , m_forms(forms)
{
    m_depth = depth;
}

bool BraceStatementParser::atTryClause() const
{
    return isKeyword(QStringLiteral("catch")) || isKeyword(QStringLiteral("finally"));
}

int BraceStatementParser::lastLineOf(int from, int to, int fallback) const
{
    // The range excludes "to", so an empty one has no last token and the caller's line is used.
    if (to <= from)
        return fallback;
    const SourceToken &last = at(to - 1);
    const int breaks = lineFeedsIn(last.text);
    switch (m_forms.lastLine) {
    case StatementForms::LastLine::tokenLine:
        return last.line;
    case StatementForms::LastLine::textLines:
        return last.line + breaks;
    case StatementForms::LastLine::tokenLastLine:
        return last.lastLine();
    }
    return last.line;
}

void BraceStatementParser::finishDecl(ParsedDecl &decl, int from,
                                      std::vector<std::pair<int, int>> ranges) const
{
    // The end line can only grow here, so the closing line set by readBody is not pulled back.
    decl.endLine = std::max(decl.endLine, lastLineOf(from, m_pos, decl.endLine));
    // Sorted so that the ranges to leave out are in source order, whatever order the callers added
    // them in.
    std::sort(ranges.begin(), ranges.end());
    decl.text = textOutside(from, m_pos, ranges);
}

void BraceStatementParser::readBody(ParsedDecl &decl, std::vector<std::pair<int, int>> &ranges)
{
    const int open = m_pos;
    TokenList body = collectBlockTokens();
    // Read before the list is moved away below. The list must not be empty; its last token gives
    // the end line.
    decl.endLine = body.back().line;
    // The range starts at the opening brace, so the declaration's text leaves out the body with
    // its braces.
    ranges.emplace_back(open, m_pos);
    decl.statements = parseStatementsOf(std::move(body));
}

void BraceStatementParser::readBodyInPlace(ParsedDecl &decl,
                                           std::vector<std::pair<int, int>> &ranges)
{
    const int open = m_pos;
    // parseStatementList stops only at isAtEnd(), so readBlockInPlace must make the end of the
    // block count as the end of the input.
    decl.endLine = readBlockInPlace([&] { decl.statements = parseStatementList(); });
    ranges.emplace_back(open, m_pos);
}

// Stops after a ";" outside braces or after the "}" that closes the first block. In "void f() { if
// (a) { b; } } int c;" the depth goes 1, 2, 1, the last brace is consumed, and "int" is next. A
// "}" met at depth 0 belongs to the enclosing body and is left there.
void BraceStatementParser::skipMember()
{
    int depth = 0;
    while (!isAtEnd()) {
        if (is(TokKind::lbrace)) {
            ++depth;
        } else if (is(TokKind::rbrace)) {
            if (depth == 0)
                return;
            if (depth == 1) {
                advance();
                return;
            }
            --depth;
        } else if (is(TokKind::semi) && depth == 0) {
            advance();
            return;
        }
        advance();
    }
}

// Stops in front of the ";" or "}", which the caller still has to consume.
void BraceStatementParser::skipToDeclarationEnd()
{
    advanceToTopLevel(
        [](const SourceToken &t) { return t.kind == TokKind::semi || t.kind == TokKind::rbrace; });
}

StmtList BraceStatementParser::parseStatementList()
{
    StmtList statements;
    while (!isAtEnd())
        appendNextStatement(statements);
    return statements;
}

void BraceStatementParser::appendNextStatement(StmtList &statements)
{
    // parseStatement can return null without moving, for example at a stray "}". The loops that
    // call this method end only if keepStatement gets past such a token, and the start position is
    // what it has to detect that.
    const int before = m_pos;
    StmtPtr s = parseStatement();
    keepStatement(statements, before, std::move(s));
}

StmtPtr BraceStatementParser::parseStatement()
{
    if (isAtEnd())
        return nullptr;
    NestingGuard guard(m_depth);
    const int start = current().line;
    // Asked first, so that a language can claim a statement before the shared forms see it.
    if (StmtPtr own = parseOwnStatement(start))
        return own;
    if (is(TokKind::lbrace))
        return parseBlock();
    // An empty statement is kept as text, so the body of "while (x);" is this ";" and not the
    // statement that follows.
    if (is(TokKind::semi)) {
        advance();
        return makeExprStmt(start, start, QStringLiteral(";"));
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
    }
    return scanStatement(start, statementEndsWithBlock());
}

StmtPtr BraceStatementParser::parseSingleStatement(int fallbackLine)
{
    // Never returns null, so callers can use the result unchecked. In "if (a) }" the missing
    // branch becomes an empty block on the given line.
    StmtPtr s = parseStatement();
    return s ? s : makeBlockStmt(fallbackLine, fallbackLine, {});
}

StmtPtr BraceStatementParser::parseBlock()
{
    const int start = current().line;
    advance();
    StmtList statements;
    while (!isAtEnd() && !is(TokKind::rbrace))
        appendNextStatement(statements);
    // Read before the brace is consumed; in an unclosed block it is the line of the token that
    // ended the input.
    const int end = current().line;
    accept(TokKind::rbrace);
    return makeBlockStmt(start, end, std::move(statements));
}

StmtPtr BraceStatementParser::parseIf()
{
    const int a = current().line;
    advance();
    ParsedExpr condition;
    if (m_forms.constexprIf && isKeyword(QStringLiteral("constexpr"))) {
        // Decided at compile time: kept as written, never negated.
        advance();
        const ParsedExpr tested = parseParenCondition();
        condition = makePlainExpr(
            a, tested.endLine, QStringLiteral("constexpr ( ") + tested.text + QStringLiteral(" )"));
    } else {
        condition = parseParenCondition();
    }
    StmtPtr thenBranch = parseSingleStatement(a);
    StmtPtr elseBranch;
    if (isKeyword(QStringLiteral("else"))) {
        const int elseLine = current().line;
        advance();
        elseBranch = parseSingleStatement(elseLine);
    }
    // Taken before the branches may be swapped, so that it remains the line of the branch written
    // last.
    const int end = elseBranch ? elseBranch->endLine : thenBranch->endLine;
    QStringList ids;
    if (thenBranch->kind != StmtKind::block) {
        thenBranch = wrapInBlock(thenBranch);
        recordRule(ids, QStringLiteral("if-noblock"));
    }
    // With elseIfStaysBare an "else if" remains a direct if statement, so a chain gains no extra
    // block at each step.
    if (elseBranch && elseBranch->kind != StmtKind::block &&
        !(m_forms.elseIfStaysBare && elseBranch->kind == StmtKind::ifStmt)) {
        elseBranch = wrapInBlock(elseBranch);
        recordRule(ids, QStringLiteral("if-noblock"));
    }
    // Only a "!" that negates the whole condition swaps the branches.
    if (swapsNegatedIf() && condition.negatedOperand) {
        // "if (!a) x(); else y();" becomes a test of "a" with y() in the then branch and x() in
        // the else branch. Without an else, the new then branch is an empty block on the line of
        // the "if".
        recordRule(ids, QStringLiteral("if-neg-swap"));
        ParsedExpr operand = *condition.negatedOperand;
        StmtPtr newThen = elseBranch ? elseBranch : makeBlockStmt(a, a, {});
        return makeIfStmt(a, end, std::move(operand), std::move(newThen), std::move(thenBranch),
                          std::move(ids));
    }
    return makeIfStmt(a, end, std::move(condition), std::move(thenBranch), std::move(elseBranch),
                      std::move(ids));
}

StmtPtr BraceStatementParser::parseWhile()
{
    const int a = current().line;
    advance();
    ParsedExpr condition = parseParenCondition();
    StmtPtr body = parseSingleStatement(a);
    QStringList ids;
    if (body->kind != StmtKind::block) {
        body = wrapInBlock(body);
        // The body is wrapped in either case; the flag decides only whether the change is
        // recorded.
        if (m_forms.marksUnbracedWhile)
            ids.append(QStringLiteral("while-noblock"));
    }
    return makeWhileStmt(a, body->endLine, std::move(condition), body, std::move(ids));
}

StmtPtr BraceStatementParser::parseDoWhile()
{
    const int a = current().line;
    advance();
    StmtPtr body = wrapInBlock(parseSingleStatement(a));
    // Stands if no "while" follows the body, so that the loop still has a condition.
    ParsedExpr condition = makePlainExpr(a, a, QStringLiteral("true"));
    if (isKeyword(QStringLiteral("while"))) {
        advance();
        condition = parseParenCondition();
    }
    const int end = current().line;
    accept(TokKind::semi);
    return makeWhileStmt(a, end, std::move(condition), body, {QStringLiteral("do-while→while")},
                         true);
}

StmtPtr BraceStatementParser::parseFor()
{
    const int a = current().line;
    advance();
    // The header is kept as token indexes, which stay valid while the body is parsed after it.
    const auto [headerFrom, headerTo] = readForHeader();
    StmtPtr body = wrapInBlock(parseSingleStatement(a));
    const std::optional<QString> forEach = forEachRule(headerFrom, headerTo);
    // Its initialisation, update and loop variable are part of what the loop does.
    std::vector<int> semis;
    findAtTopLevel(headerFrom, headerTo, [&](int i) {
        if (at(i).kind == TokKind::semi)
            semis.push_back(i);
        return false;
    });
    ParsedExpr condition;
    // Only a header with nothing before the first ";" and nothing after the second is reduced to
    // its condition. "for (; i < n;)" with tokens from 10 to 15 has its semicolons at 10 and 14,
    // so tokens 11 to 13 form the condition; "for (;;)" gives "true". Any other header is kept
    // whole as text.
    if (!forEach && semis.size() == 2 && semis[0] == headerFrom && semis[1] == headerTo - 1) {
        condition = semis[1] > semis[0] + 1
                        ? buildExpressionRecord(semis[0] + 1, semis[1], at(semis[0] + 1).line,
                                                at(semis[1] - 1).line)
                        : makePlainExpr(a, a, QStringLiteral("true"));
    } else {
        const int first = headerTo > headerFrom ? at(headerFrom).line : a;
        condition = makePlainExpr(first, lastLineOf(headerFrom, headerTo, a),
                                  joinTokens(headerFrom, headerTo));
    }
    return makeWhileStmt(a, body->endLine, std::move(condition), body,
                         {forEach.value_or(QStringLiteral("for-c→while"))});
}

std::pair<int, int> BraceStatementParser::readForHeader()
{
    // Without a "(" the header is an empty range and nothing is consumed.
    if (!is(TokKind::lparen))
        return {m_pos, m_pos};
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
    // The index of the closing bracket, taken before it is consumed, so that the range leaves it
    // out.
    const int to = m_pos;
    accept(TokKind::rparen);
    return {from, to};
}

StmtPtr BraceStatementParser::parseReturn()
{
    const int a = current().line;
    advance();
    // A "}" also ends a return without a value and is left for the enclosing block.
    if (is(TokKind::semi) || is(TokKind::rbrace) || isAtEnd()) {
        const int end = is(TokKind::semi) || m_forms.bareReturnEndsAtNext ? current().line : a;
        accept(TokKind::semi);
        return makeReturnStmt(a, end, std::nullopt);
    }
    ParsedExpr value = parseExpression();
    int end = value.endLine;
    if (is(TokKind::semi)) {
        if (m_forms.returnEndsAtSemicolon)
            end = current().line;
        advance();
    }
    // A stray closing bracket after "return" leaves no value.
    if (value.text.isEmpty())
        return makeReturnStmt(a, end, std::nullopt);
    return makeReturnStmt(a, end, std::move(value));
}

StmtPtr BraceStatementParser::scanStatement(int startLine, bool endsWithBlock)
{
    const int from = m_pos;
    // A try statement runs on through its clauses.
    const bool isTry = isKeyword(QStringLiteral("try"));
    int depth = 0;
    while (!isAtEnd()) {
        if (is(TokKind::lbrace)) {
            ++depth;
        } else if (is(TokKind::rbrace)) {
            // This brace closes the enclosing block, so it ends the statement without being
            // consumed.
            if (depth == 0)
                break;
            advance();
            // With endsWithBlock the outermost "}" ends the statement; otherwise "a = {1, 2};"
            // goes on to its semicolon. A try goes on while atTryClause() finds another clause.
            if (--depth == 0 && endsWithBlock && !(isTry && atTryClause()))
                break;
            continue;
        } else if (is(TokKind::lparen)) {
            // Skipped as one unit, so the semicolons in "run([] { a(); b(); });" do not end the
            // statement.
            skipBalanced(TokKind::lparen, TokKind::rparen);
            continue;
        } else if (is(TokKind::lbracket)) {
            skipBalanced(TokKind::lbracket, TokKind::rbracket);
            continue;
        } else if (is(TokKind::semi) && depth == 0) {
            advance();
            break;
        } else if (depth == 0 && !endsWithBlock && m_forms.strayCloserEndsStatement &&
                   isCloseBracket(current().kind)) {
            break;
        }
        advance();
    }
    // Nothing was consumed, so there is no statement to report.
    if (m_pos == from)
        return nullptr;
    return makeExprStmt(startLine, lastLineOf(from, m_pos, startLine), statementText(from, m_pos));
}

ParsedExpr BraceStatementParser::parseExpression()
{
    const int from = m_pos;
    const int a = current().line;
    // The token that stops the scan is not consumed. A comma inside brackets, as in "f(a, b)", is
    // not at the top level and does not end the expression.
    advanceToTopLevel([&](const SourceToken &t) {
        return isCloseBracket(t.kind) || t.kind == TokKind::semi ||
               (m_forms.commaEndsExpression && t.kind == TokKind::comma);
    });
    return expressionRecord(from, m_pos, a, lastLineOf(from, m_pos, a));
}

} // namespace quorvane
