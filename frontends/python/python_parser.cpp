#include "python_parser.h"

#include "frontends/common/front_end_error.h"
#include "frontends/common/shared_line_digest.h"

#include <algorithm>

namespace quorvane {

namespace {

bool isLayout(TokKind k)
{
    return k == TokKind::newline || k == TokKind::indent || k == TokKind::dedent;
}

bool isKeywordToken(const SourceToken &t, const char *word)
{
    return t.kind == TokKind::keyword && t.text == QLatin1String(word);
}

// Statements whose header ends with a ":" and opens a body of their own; the
// statements with rules of their own (if, while, for) are read apart.
bool opensCompound(const SourceToken &t, const SourceToken &next)
{
    if (t.kind == TokKind::keyword) {
        static const QStringList words = {
            QStringLiteral("try"),  QStringLiteral("with"),   QStringLiteral("else"),
            QStringLiteral("elif"), QStringLiteral("except"), QStringLiteral("finally"),
            QStringLiteral("def"),  QStringLiteral("class"),  QStringLiteral("async"),
            QStringLiteral("if"),   QStringLiteral("while"),  QStringLiteral("for")};
        return words.contains(t.text);
    }
    // The soft keywords: "match x:" and "case p:", not "match = 1" or "match(x)".
    return t.kind == TokKind::ident &&
           (t.text == QLatin1String("match") || t.text == QLatin1String("case")) &&
           next.kind != TokKind::eq && next.kind != TokKind::colon && next.kind != TokKind::dot &&
           next.kind != TokKind::newline;
}

} // namespace

PythonParser::PythonParser(TokenList tokens)
    : ParserBase(std::move(tokens))
{
}

// ---------------------------------------------------------------------------------
// Items

std::vector<ParsedDecl> PythonParser::parseItems()
{
    std::vector<ParsedDecl> items;
    std::vector<std::pair<int, int>> itemTokens;
    // Module-level code that declares nothing (calls, if and try headers, loops) is
    // kept as runs of lines, each line with the depth of the blocks around it, so
    // that its lines compare as tokens too and a declaration moved into or out of
    // such a block is a change.
    int depth = 0;
    ParsedDecl run;
    int runFrom = -1;
    int runTo = -1;
    const auto flushRun = [&] {
        if (runFrom < 0)
            return;
        items.push_back(std::move(run));
        itemTokens.emplace_back(runFrom, runTo);
        run = ParsedDecl();
        runFrom = -1;
    };
    while (true) {
        while (isLayout(current().kind)) {
            if (is(TokKind::indent))
                ++depth;
            else if (is(TokKind::dedent))
                depth = std::max(0, depth - 1);
            advance();
        }
        if (isAtEnd())
            break;
        const int before = m_pos;
        try {
            if (std::optional<ParsedDecl> item = parseItem()) {
                flushRun();
                item->blockDepth = depth;
                items.push_back(std::move(*item));
                itemTokens.emplace_back(before, m_pos);
                countParsed();
            } else if (m_pos == before) {
                advance();
            } else {
                const QString line =
                    QString::number(depth) + QLatin1Char(' ') + visibleText(before, m_pos);
                if (runFrom < 0) {
                    runFrom = before;
                    run.kind = DeclKind::moduleCodeDecl;
                    run.startLine = at(before).line;
                    run.text = line;
                } else {
                    run.text += QLatin1Char('\n') + line;
                }
                run.endLine = lastTextLine(before, m_pos, at(before).line);
                runTo = m_pos;
            }
        } catch (const FrontEndError &) {
            // The failed item goes whole, its indented body included: read as items,
            // its inner lines would pass for a module that parsed.
            countFailed();
            m_pos = before;
            flushRun();
            skipLine();
            skipIndentedBlock();
            if (m_pos == before)
                advance();
        }
    }
    flushRun();
    // The digest reads only tokens that stand in the text: the layout tokens of a
    // neighbouring block carry the line of the next logical line.
    TokenList visible;
    std::vector<int> visibleBefore; // per token: how many visible tokens precede it
    visible.reserve(m_tokens.size());
    visibleBefore.reserve(m_tokens.size() + 1);
    for (const SourceToken &t : m_tokens) {
        visibleBefore.push_back(static_cast<int>(visible.size()));
        if (!isLayout(t.kind))
            visible.push_back(t);
    }
    visibleBefore.push_back(static_cast<int>(visible.size()));
    const SharedLineDigest lines(visible);
    for (size_t i = 0; i < items.size(); ++i)
        items[i].sharedLineDigest = lines.of(visibleBefore[size_t(itemTokens[i].first)],
                                             visibleBefore[size_t(itemTokens[i].second)],
                                             items[i].startLine, items[i].endLine);
    return items;
}

std::optional<ParsedDecl> PythonParser::parseItem()
{
    const int fromPos = m_pos;
    const int itemStart = current().line;
    const QStringList decorators = parseDecorators();
    if (isAtEnd())
        return std::nullopt;
    const int start = current().line;
    if (isKeyword(QStringLiteral("async")))
        advance();
    std::optional<ParsedDecl> decl;
    if (isKeyword(QStringLiteral("def"))) {
        decl = parseFunction(start);
    } else if (isKeyword(QStringLiteral("class"))) {
        decl = parseClass(start);
    } else if (isKeyword(QStringLiteral("import")) || isKeyword(QStringLiteral("from"))) {
        decl = parseImport(start);
    } else if (is(TokKind::ident)) {
        decl = parseVariable(start);
    }
    if (!decl) {
        // A module-level statement declares nothing: the item loop keeps it as module code.
        skipToLineEnd();
        return std::nullopt;
    }
    addDecorators(*decl, decorators);
    decl->startLine = itemStart; // a declaration starts at its first decorator
    finishDecl(*decl, fromPos);
    return decl;
}

void PythonParser::finishDecl(ParsedDecl &decl, int fromPos) const
{
    decl.endLine = std::max(decl.endLine, lastTextLine(fromPos, m_pos, decl.startLine));
    if (decl.kind == DeclKind::functionDecl || decl.kind == DeclKind::classDecl) {
        std::sort(decl.innerRanges.begin(), decl.innerRanges.end());
        decl.text = textOutside(fromPos, m_pos, decl.innerRanges);
    }
}

QStringList PythonParser::parseDecorators()
{
    QStringList out;
    while (is(TokKind::at)) {
        advance();
        QString text;
        while (!isAtEnd() && !is(TokKind::newline) && !is(TokKind::lparen)) {
            text += current().text;
            advance();
        }
        skipBalanced(TokKind::lparen, TokKind::rparen);
        out.append(text);
        if (!is(TokKind::newline))
            break;
        skipBlankLines();
    }
    return out;
}

void PythonParser::addDecorators(ParsedDecl &decl, const QStringList &decorators)
{
    if (decl.kind != DeclKind::functionDecl && decl.kind != DeclKind::classDecl)
        return;
    for (const QString &decorator : decorators)
        decl.annotations.append(collapseWhitespace(decorator));
}

ParsedDecl PythonParser::startDeclaration(DeclKind kind, int start)
{
    advance(); // "def" or "class"
    ParsedDecl d = makeDecl(kind, start);
    d.nameLine = start;
    d.endLine = start;
    takeName(d);
    return d;
}

ParsedDecl PythonParser::parseFunction(int start)
{
    ParsedDecl d = startDeclaration(DeclKind::functionDecl, start);
    skipBalanced(TokKind::lparen, TokKind::rparen);
    skipToHeaderColon();
    if (is(TokKind::colon)) {
        advance();
        const int bodyFrom = m_pos;
        auto [end, statements] = parseBlock(start);
        d.endLine = end;
        d.statements = std::move(statements);
        d.innerRanges.emplace_back(bodyFrom, m_pos);
    }
    return d;
}

ParsedDecl PythonParser::parseClass(int start)
{
    ParsedDecl d = startDeclaration(DeclKind::classDecl, start);
    skipToHeaderColon();
    if (is(TokKind::colon)) {
        advance();
        parseClassBody(d);
    }
    return d;
}

void PythonParser::parseClassBody(ParsedDecl &d)
{
    const int bodyFrom = m_pos;
    if (!is(TokKind::newline)) {
        // A body on the header line: its statements, as in a function.
        auto [end, statements] = parseBlock(d.startLine);
        d.endLine = end;
        for (StmtPtr &s : statements)
            d.members.push_back(statementEntry(std::move(s)));
        d.innerRanges.emplace_back(bodyFrom, m_pos);
        return;
    }
    d.endLine = current().line;
    advance();
    if (is(TokKind::indent)) {
        advance();
        while (!isAtEnd() && !is(TokKind::dedent)) {
            if (is(TokKind::newline)) {
                advance();
                continue;
            }
            const int before = m_pos;
            // Member errors reach the item loop: a class that lost a member must not
            // pass for an unchanged one.
            if (std::optional<ParsedDecl> member = parseClassMember()) {
                finishDecl(*member, before);
                d.endLine = std::max(d.endLine, member->endLine);
                d.members.push_back(std::move(*member));
            } else if (m_pos == before) {
                advance();
            }
        }
        accept(TokKind::dedent);
    }
    d.innerRanges.emplace_back(bodyFrom, m_pos);
}

ParsedDecl PythonParser::statementEntry(StmtPtr statement)
{
    ParsedDecl entry = makeDecl(DeclKind::statementDecl, statement->startLine);
    entry.endLine = statement->endLine;
    entry.statements = {std::move(statement)};
    return entry;
}

std::optional<ParsedDecl> PythonParser::parseClassMember()
{
    const int fromPos = m_pos;
    const int fromLine = current().line;
    const QStringList decorators = parseDecorators();
    if (isAtEnd() || is(TokKind::dedent))
        return std::nullopt;
    const int start = current().line;
    if (isKeyword(QStringLiteral("async")) && isKeywordToken(peekNext(), "def"))
        advance();
    std::optional<ParsedDecl> decl;
    if (isKeyword(QStringLiteral("def")))
        decl = parseFunction(start);
    else if (isKeyword(QStringLiteral("class")))
        decl = parseClass(start);
    else if (is(TokKind::ident) && decorators.isEmpty())
        decl = parseVariable(start);
    if (decl) {
        addDecorators(*decl, decorators);
        decl->startLine = fromLine;
        return decl;
    }
    // Any other statement of the class body (a docstring, an import, a call, an if
    // block with its nested blocks) is read whole and kept in its place.
    m_pos = fromPos;
    StmtPtr s = parseStatement();
    if (!s)
        return std::nullopt;
    return statementEntry(std::move(s));
}

std::optional<ParsedDecl> PythonParser::parseVariable(int start)
{
    const int namePos = m_pos;
    const QString name = current().text;
    advance();
    int valueFrom = -1;
    while (valueFrom < 0) {
        const TokKind k = current().kind;
        if (k == TokKind::eq) {
            valueFrom = m_pos;
        } else if (k == TokKind::colon && peekNext().kind != TokKind::newline &&
                   peekNext().kind != TokKind::eof) {
            valueFrom = m_pos;
        } else if (k == TokKind::dot) {
            advance();
            if (!is(TokKind::ident))
                break;
            advance();
        } else if (k == TokKind::lbracket) {
            skipBalanced(TokKind::lbracket, TokKind::rbracket);
        } else if (k == TokKind::comma || k == TokKind::ident) {
            advance();
        } else {
            break;
        }
    }
    if (valueFrom < 0) {
        m_pos = namePos;
        return std::nullopt;
    }
    while (!isAtEnd() && !is(TokKind::newline))
        advance();
    ParsedDecl d = makeDecl(DeclKind::variableDecl, start);
    d.name = name;
    // The value runs from the "=" or ":"; what stands between the name and it (an
    // attribute, a subscript, more targets) goes first, so that no token is lost.
    d.text = joinTokens(namePos + 1, m_pos).trimmed();
    d.endLine = lastTextLine(namePos, m_pos, start);
    accept(TokKind::newline);
    return d;
}

ParsedDecl PythonParser::parseImport(int start)
{
    const int from = m_pos;
    while (!isAtEnd() && !is(TokKind::newline))
        advance();
    ParsedDecl d = makeDecl(DeclKind::importDecl, start);
    d.importPath = joinTokens(from, m_pos).trimmed();
    d.endLine = lastTextLine(from, m_pos, start);
    accept(TokKind::newline);
    return d;
}

// ---------------------------------------------------------------------------------
// Blocks and statements

std::pair<int, StmtList> PythonParser::parseBlock(int headerLine)
{
    StmtList statements;
    int end = headerLine;
    const auto append = [&](StmtPtr s) {
        end = std::max(end, s->endLine);
        statements.push_back(std::move(s));
    };
    if (is(TokKind::newline)) {
        advance();
        if (!is(TokKind::indent))
            return {end, std::move(statements)};
        advance();
        readStatementsToDedent(statements, end);
        return {end, std::move(statements)};
    }
    // Statements on the header line: the body ends with that logical line.
    while (!isAtEnd() && !is(TokKind::dedent)) {
        if (is(TokKind::newline)) {
            advance();
            break;
        }
        const int before = m_pos;
        if (StmtPtr s = parseStatement())
            append(std::move(s));
        else if (m_pos == before)
            advance();
        if (at(m_pos - 1).kind == TokKind::newline)
            break;
    }
    return {end, std::move(statements)};
}

StmtPtr PythonParser::parseSuite(int start)
{
    if (is(TokKind::colon)) {
        advance();
        auto [end, statements] = parseBlock(start);
        return makeBlockStmt(start, end, std::move(statements));
    }
    // A header without its ":" keeps what follows on its line as text.
    const int from = m_pos;
    const int end = skipToLineEnd();
    int to = m_pos;
    while (to > from && isLayout(at(to - 1).kind))
        --to;
    StmtList statements;
    if (to > from)
        statements.push_back(makeExprStmt(at(from).line, end, joinTokens(from, to)));
    return makeBlockStmt(start, end, std::move(statements));
}

StmtPtr PythonParser::parseStatement()
{
    if (isAtEnd() || is(TokKind::dedent))
        return nullptr;
    if (is(TokKind::newline) || isStatementSeparator()) {
        advance();
        return nullptr;
    }
    NestingGuard guard(m_depth);
    if (is(TokKind::indent))
        return parseIndentedBlock();
    if (is(TokKind::keyword)) {
        const QString &w = current().text;
        if (w == QLatin1String("if"))
            return parseIf();
        if (w == QLatin1String("while"))
            return parseWhile();
        if (w == QLatin1String("for") ||
            (w == QLatin1String("async") && isKeywordToken(peekNext(), "for")))
            return parseFor();
        if (w == QLatin1String("return"))
            return parseReturn();
    }
    return parseSimpleStatement();
}

StmtPtr PythonParser::parseIndentedBlock()
{
    // Indentation that no header opened: its lines are kept as a block of their own.
    const int start = current().line;
    advance();
    StmtList statements;
    int end = start;
    readStatementsToDedent(statements, end);
    return makeBlockStmt(start, end, std::move(statements));
}

void PythonParser::readStatementsToDedent(StmtList &statements, int &end)
{
    while (!isAtEnd() && !is(TokKind::dedent)) {
        const int before = m_pos;
        if (StmtPtr s = parseStatement()) {
            end = std::max(end, s->endLine);
            statements.push_back(std::move(s));
        } else if (m_pos == before) {
            advance();
        }
    }
    accept(TokKind::dedent);
}

StmtPtr PythonParser::parseIf()
{
    const int start = current().line;
    advance();
    ParsedExpr condition = parseCondition();
    StmtPtr thenBranch = parseSuite(start);
    StmtPtr elseBranch;
    const int mark = m_pos;
    while (is(TokKind::newline))
        advance();
    if (isKeyword(QStringLiteral("elif"))) {
        // Each link of an elif chain is one level deeper.
        NestingGuard guard(m_depth);
        elseBranch = parseIf();
    } else if (isKeyword(QStringLiteral("else"))) {
        advance();
        elseBranch = parseSuite(current().line);
    } else {
        m_pos = mark;
    }
    const int end = elseBranch ? elseBranch->endLine : thenBranch->endLine;
    return makeIfStmt(start, std::max(end, condition.endLine), std::move(condition),
                      std::move(thenBranch), std::move(elseBranch));
}

StmtPtr PythonParser::parseWhile()
{
    const int start = current().line;
    const int from = m_pos;
    advance();
    ParsedExpr condition = parseCondition();
    const int headerTo = is(TokKind::colon) ? m_pos + 1 : m_pos;
    StmtPtr body = parseSuite(start);
    const int end = body->endLine;
    // An else clause runs when the test fails, never after a break: such a loop is
    // kept as written, so that no rewrite of its test or its breaks applies.
    int next = m_pos;
    while (at(next).kind == TokKind::newline)
        ++next;
    if (isKeywordToken(at(next), "else")) {
        StmtPtr header = makeExprStmt(start, condition.endLine, joinTokens(from, headerTo));
        return makeBlockStmt(start, end, {header, body});
    }
    return makeWhileStmt(start, end, std::move(condition), std::move(body));
}

StmtPtr PythonParser::parseFor()
{
    // The loop's target and iterable stay as its condition, with the keywords that
    // tell it from a while loop's test.
    const int start = current().line;
    const int from = m_pos;
    skipToHeaderColon();
    ParsedExpr header =
        makePlainExpr(start, lastTextLine(from, m_pos, start), joinTokens(from, m_pos));
    StmtPtr body = parseSuite(start);
    const int end = body->endLine;
    return makeWhileStmt(start, end, std::move(header), std::move(body),
                         {QStringLiteral("for-in→while")});
}

StmtPtr PythonParser::parseReturn()
{
    const int start = current().line;
    advance();
    if (isAtEnd() || is(TokKind::newline) || is(TokKind::dedent) || isStatementSeparator()) {
        endSimpleStatement();
        return makeReturnStmt(start, start, std::nullopt);
    }
    ParsedExpr value = parseExpressionToEnd();
    const int end = value.endLine;
    endSimpleStatement();
    return makeReturnStmt(start, end, std::move(value));
}

StmtPtr PythonParser::parseSimpleStatement()
{
    const int start = current().line;
    const int from = m_pos;
    const bool compound = opensCompound(current(), peekNext());
    int lambdas = 0;
    advanceToTopLevel([&](const SourceToken &t) {
        if (t.kind == TokKind::newline || t.kind == TokKind::dedent || isStatementSeparator())
            return true;
        if (t.kind == TokKind::keyword && t.text == QLatin1String("lambda")) {
            ++lambdas;
        } else if (t.kind == TokKind::colon) {
            if (lambdas > 0)
                --lambdas;
            else if (compound && peekNext().kind != TokKind::eq)
                return true;
        }
        return false;
    });
    if (compound && is(TokKind::colon)) {
        // A header with its body: the body's statements are read like any other, so
        // no line of a nested block is lost (a def, class, try, with or match).
        advance();
        StmtPtr header =
            makeExprStmt(start, lastTextLine(from, m_pos, start), joinTokens(from, m_pos));
        auto [end, statements] = parseBlock(start);
        if (statements.empty())
            return header;
        StmtPtr body = makeBlockStmt(start, end, std::move(statements));
        return makeBlockStmt(start, std::max(end, header->endLine), {header, body});
    }
    const int to = m_pos;
    StmtPtr s = makeExprStmt(start, lastTextLine(from, to, start), joinTokens(from, to));
    endSimpleStatement();
    return s;
}

bool PythonParser::isStatementSeparator() const
{
    return current().kind == TokKind::other && current().text == QLatin1String(";");
}

void PythonParser::endSimpleStatement()
{
    if (isStatementSeparator()) {
        advance();
        // "a; " at the end of a line: the line's newline ends the statement list.
        accept(TokKind::newline);
        return;
    }
    accept(TokKind::newline);
}

// ---------------------------------------------------------------------------------
// Expressions

ParsedExpr PythonParser::expressionOver(int from, int to, int fallbackLine)
{
    const int startLine = from < to ? at(from).line : fallbackLine;
    return buildExpression(from, to, startLine, lastTextLine(from, to, startLine));
}

ParsedExpr PythonParser::parseCondition()
{
    const int fallback = current().line;
    const int from = m_pos;
    // ":=" is an assignment inside the condition, not the end of the header.
    advanceToTopLevel([&](const SourceToken &t) {
        return t.kind == TokKind::newline ||
               (t.kind == TokKind::colon && peekNext().kind != TokKind::eq);
    });
    return expressionOver(from, m_pos, fallback);
}

ParsedExpr PythonParser::parseExpressionToEnd()
{
    const int fallback = current().line;
    const int from = m_pos;
    advanceToTopLevel([&](const SourceToken &t) {
        return t.kind == TokKind::newline || t.kind == TokKind::dedent || isCloseBracket(t.kind) ||
               isStatementSeparator();
    });
    return expressionOver(from, m_pos, fallback);
}

ParsedExpr PythonParser::buildExpression(int from, int to, int startLine, int endLine)
{
    return buildExpression(from, to, startLine, endLine, false);
}

ParsedExpr PythonParser::buildExpression(int from, int to, int startLine, int endLine,
                                         bool knownPlain)
{
    NestingGuard guard(m_depth);
    if (from >= to)
        return makePlainExpr(startLine, endLine, QString());
    // The outermost conditional "a if c else b": the first "if" after the start and
    // the "else" after it, at bracket depth 0. A lambda or a comprehension's "for"
    // before them owns what follows.
    int depth = 0;
    int ifAt = -1;
    int elseAt = -1;
    bool booleanOperator = false;
    // The operand of a "not" is known to hold no such operator: no second scan.
    for (int i = from; i < to && elseAt < 0 && !knownPlain; ++i) {
        const SourceToken &t = at(i);
        if (isOpenBracket(t.kind)) {
            ++depth;
        } else if (isCloseBracket(t.kind)) {
            --depth;
        } else if (depth == 0 && t.kind == TokKind::keyword) {
            if (t.text == QLatin1String("if") && i > from && ifAt < 0)
                ifAt = i;
            else if (t.text == QLatin1String("else") && ifAt >= 0)
                elseAt = i;
            else if (t.text == QLatin1String("lambda") ||
                     (t.text == QLatin1String("for") && ifAt < 0))
                break;
            else if (t.text == QLatin1String("and") || t.text == QLatin1String("or"))
                booleanOperator = true;
        } else if (depth == 0 && (t.kind == TokKind::comma || t.kind == TokKind::colon)) {
            booleanOperator = true; // a tuple or a walrus: "not" binds to its first part
        }
    }
    if (ifAt >= 0 && elseAt >= 0) {
        const int i = ifAt;
        const int k = elseAt;
        auto lineAt = [&](int index) { return at(index).line; };
        auto thenPart = std::make_shared<ParsedExpr>(
            buildExpression(from, i, startLine, lineAt(std::max(from, std::min(i - 1, to - 1)))));
        auto condition = std::make_shared<ParsedExpr>(
            buildExpression(i + 1, k, lineAt(i + 1 < to ? i + 1 : i),
                            lineAt(std::max(i + 1, std::min(k - 1, to - 1)))));
        auto elsePart = std::make_shared<ParsedExpr>(
            buildExpression(k + 1, to, lineAt(k + 1 < to ? k + 1 : k), endLine));
        ParsedExpr e = makePlainExpr(startLine, endLine, joinTokens(from, to));
        e.condition = std::move(condition);
        e.thenExpr = std::move(thenPart);
        e.elseExpr = std::move(elsePart);
        return e;
    }
    // "not" binds looser than comparisons and tighter than "and" and "or": it negates
    // the whole condition only when no such operator follows at the top level.
    std::shared_ptr<ParsedExpr> operand;
    if (isKeywordToken(at(from), "not") && from + 1 < to && !booleanOperator &&
        !(ifAt >= 0 && elseAt < 0)) {
        // "not (c)" negates c: the operand is taken without the parentheses that hold
        // it whole, unless they make a tuple.
        const int inner = parenthesisedWhole(from + 1, to);
        if (inner > 0)
            operand = std::make_shared<ParsedExpr>(
                buildExpression(from + 2, to - 1, at(from + 2).line, at(to - 2).line, false));
        else
            operand = std::make_shared<ParsedExpr>(
                buildExpression(from + 1, to, at(from + 1).line, endLine, true));
    }
    ParsedExpr e = makePlainExpr(startLine, endLine, joinTokens(from, to));
    e.singleOperand = isSingleOperand(m_tokens, from, to);
    e.negatedOperand = std::move(operand);
    return e;
}

int PythonParser::parenthesisedWhole(int from, int to) const
{
    if (to - from < 3 || at(from).kind != TokKind::lparen || at(to - 1).kind != TokKind::rparen)
        return 0;
    int depth = 0;
    for (int i = from; i < to; ++i) {
        const TokKind k = at(i).kind;
        if (isOpenBracket(k)) {
            ++depth;
        } else if (isCloseBracket(k)) {
            if (--depth == 0 && i != to - 1)
                return 0;
        } else if (depth == 1 && k == TokKind::comma) {
            return 0;
        }
    }
    return to - from - 2;
}

// ---------------------------------------------------------------------------------
// Skipping

void PythonParser::skipToHeaderColon()
{
    advanceToTopLevel([](const SourceToken &t) {
        return t.kind == TokKind::colon || t.kind == TokKind::newline;
    });
}

void PythonParser::skipLine()
{
    while (!isAtEnd() && !is(TokKind::newline))
        advance();
    accept(TokKind::newline);
}

int PythonParser::skipToLineEnd()
{
    const int from = m_pos;
    while (!isAtEnd() && !is(TokKind::newline) && !is(TokKind::dedent))
        advance();
    const int end = lastTextLine(from, m_pos, current().line);
    accept(TokKind::newline);
    return end;
}

void PythonParser::skipIndentedBlock()
{
    if (!is(TokKind::indent))
        return;
    int depth = 0;
    while (!isAtEnd()) {
        if (is(TokKind::indent)) {
            ++depth;
        } else if (is(TokKind::dedent) && --depth == 0) {
            advance();
            return;
        }
        advance();
    }
}

void PythonParser::skipBlankLines()
{
    while (isLayout(current().kind))
        advance();
}

QString PythonParser::visibleText(int from, int to) const
{
    QString out;
    for (int i = from; i < to; ++i) {
        const SourceToken &t = at(i);
        if (isLayout(t.kind) || t.kind == TokKind::eof)
            continue;
        if (!out.isEmpty())
            out.append(QLatin1Char(' '));
        out.append(t.text);
    }
    return out;
}

int PythonParser::lastTextLine(int from, int to, int fallback) const
{
    for (int i = to - 1; i >= from; --i) {
        const SourceToken &t = at(i);
        if (isLayout(t.kind) || t.kind == TokKind::eof)
            continue;
        return std::max(fallback, t.line + lineFeedsIn(t.text));
    }
    return fallback;
}

} // namespace quorvane
