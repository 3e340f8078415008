/*
 * Walks a function body's statement lists from the outside in and returns records in the canonical
 * shape, recording the id of a rewrite when it is applied. The list step looks at neighbours and
 * the list's length: it tries the guard clause on the untouched list, then normalises each
 * statement, then tries to fold a lone if of two returns. The statement step handles one record
 * and comes back to the list step for blocks. Both steps share the depth count and the caller's
 * rule list, so ids come out in the order the rewrites are met. A result equal to its input tells
 * the caller above that nothing changed and the old record can stay.
 */
#include "statement_normaliser.h"

#include "engine/usir_node.h"
#include "front_end_error.h"

namespace quorvane {

namespace {

// Guard-clause chains nest one level per guard; allow more than the parser's bound.
constexpr int kMaxNormaliseDepth = 2 * kMaxNesting;

// A missing branch gives false, so callers can pass an else branch without testing it first.
bool isBlockOfOne(const StmtPtr &s, StmtKind kind)
{
    return s && s->kind == StmtKind::block && s->statements.size() == 1 &&
           s->statements.front()->kind == kind;
}

} // namespace

ParsedExpr negateCondition(const ParsedExpr &c, const QString &negation)
{
    // Negating a negation takes the negation word off instead of adding a second one: "! a" gives
    // "a". The operand is copied, and the copy takes the line span of the whole negation it
    // replaces.
    if (c.negatedOperand) {
        ParsedExpr operand = *c.negatedOperand;
        operand.startLine = c.startLine;
        operand.endLine = c.endLine;
        return operand;
    }
    // The brackets keep the negation over the whole condition: "a" becomes "! a", but "a == b"
    // becomes "! ( a == b )", since "! a == b" would negate a alone.
    ParsedExpr negated = makePlainExpr(c.startLine, c.endLine,
                                       c.singleOperand ? negation + QStringLiteral(" ") + c.text
                                                       : negation + QStringLiteral(" ( ") + c.text +
                                                             QStringLiteral(" )"));
    // Keeping c as the operand lets a second negation return c's own text rather than work on the
    // joined string.
    negated.negatedOperand = std::make_shared<ParsedExpr>(c);
    return negated;
}

StatementNormaliser::StatementNormaliser(NormaliserRules rules, QStringList &ruleList)
    : m_rules(rules)
    , m_ruleList(ruleList)
{
}

StmtList StatementNormaliser::normaliseStatementList(const StmtList &statements, bool functionTail)
{
    NestingGuard guard(m_depth, kMaxNormaliseDepth);
    // This must come before the statements are normalised: if-neg-swap would take away the
    // negation and add an else branch, and the guard would no longer be recognised. At least two
    // statements are needed because the ones after the guard become the then branch. With
    // functionTail set, "if (!a) return; x;" becomes "if (a) { x; }".
    if (m_rules.guardClause && statements.size() >= 2 &&
        statements.front()->kind == StmtKind::ifStmt) {
        if (StmtPtr folded = tryGuardClause(statements, functionTail))
            return {folded};
    }
    StmtList out;
    out.reserve(statements.size());
    for (const StmtPtr &s : statements)
        out.push_back(normaliseStatement(s));
    // The size is tested after normalising, and the fold works on the normalised if, so its
    // branches may already have been swapped.
    if (m_rules.returnIfFold && out.size() == 1 && out.front()->kind == StmtKind::ifStmt) {
        if (StmtPtr folded = tryReturnIfFold(out.front()))
            return {folded};
    }
    return out;
}

StmtPtr StatementNormaliser::normaliseBody(const StmtPtr &body)
{
    // An if without an else passes its null branch through here unchanged.
    return body ? normaliseStatement(body) : body;
}

StmtPtr StatementNormaliser::normaliseStatement(const StmtPtr &s)
{
    NestingGuard guard(m_depth, kMaxNormaliseDepth);
    switch (s->kind) {
    case StmtKind::exprStmt:
    case StmtKind::returnStmt:
        return s;
    case StmtKind::block: {
        // functionTail stays false for a nested block. A bare return inside, say, a loop body
        // leaves the function, while falling off that block goes on with the code around it, so
        // such a guard may not vanish.
        StmtList statements = normaliseStatementList(s->statements);
        // Records are values: where no rewrite reached inside, the record itself serves.
        if (statements == s->statements)
            return s;
        return makeBlockStmt(s->startLine, s->endLine, std::move(statements));
    }
    case StmtKind::whileStmt: {
        for (const QString &id : s->ruleIds)
            recordRule(m_ruleList, id);
        // The break test is looked for in the original body. Normalising first could swap a
        // negated "if (!a) break;" into an if with an else branch, which tryWhileTrueBreak turns
        // down.
        if (m_rules.whileTrueBreak)
            if (StmtPtr rewritten = tryWhileTrueBreak(s))
                return rewritten;
        StmtPtr body = normaliseBody(s->thenBranch);
        if (body == s->thenBranch)
            return s;
        return makeWhileStmt(s->startLine, s->endLine, s->condition, std::move(body), s->ruleIds,
                             s->testsAfterBody);
    }
    case StmtKind::ifStmt: {
        for (const QString &id : s->ruleIds)
            recordRule(m_ruleList, id);
        StmtPtr thenBranch = normaliseBody(s->thenBranch);
        StmtPtr elseBranch = normaliseBody(s->elseBranch);
        if (m_rules.ifNegSwap && s->condition.negatedOperand) {
            recordRule(m_ruleList, QStringLiteral("if-neg-swap"));
            // The swapped if needs a then branch even when there was no else: "if (!a) { x; }"
            // becomes "if (a) { } else { x; }". The empty block sits on the if's first line.
            if (!elseBranch)
                elseBranch = makeBlockStmt(s->startLine, s->startLine, {});
            ParsedExpr operand = *s->condition.negatedOperand;
            return makeIfStmt(s->startLine, s->endLine, operand, elseBranch, thenBranch,
                              s->ruleIds);
        }
        if (thenBranch == s->thenBranch && elseBranch == s->elseBranch)
            return s;
        return makeIfStmt(s->startLine, s->endLine, s->condition, std::move(thenBranch),
                          std::move(elseBranch), s->ruleIds);
    }
    }
    return s;
}

StmtPtr StatementNormaliser::tryGuardClause(const StmtList &statements, bool functionTail)
{
    // The guard has to be a negated if without an else whose block holds a single return. With
    // guardAcceptsValue, "if (!a) return b; c; return d;" becomes "if (a) { c; return d; } else {
    // return b; }".
    const StmtPtr &guard = statements.front();
    if (guard->elseBranch || !guard->condition.negatedOperand ||
        !isBlockOfOne(guard->thenBranch, StmtKind::returnStmt))
        return nullptr;
    const ParsedStmt &ret = *guard->thenBranch->statements.front();
    // A bare return at the function's tail leaves just as falling off the end does, so
    // it may vanish. A returned value stays, as the else branch: the rewrite then keeps
    // what the code does wherever the guard stands.
    if (ret.value ? !m_rules.guardAcceptsValue : !functionTail)
        return nullptr;
    recordRule(m_ruleList, QStringLiteral("guard-clause"));
    const StmtList rest(statements.begin() + 1, statements.end());
    // The rest runs to the same end as the list it came from, so it keeps the same functionTail.
    // Guards in a row therefore nest: "if (!a) return; if (!b) return; x;" gives "if (a) { if (b)
    // { x; } }", with the outer id recorded before the inner one.
    StmtPtr block = makeBlockStmt(rest.front()->startLine, rest.back()->endLine,
                                  normaliseStatementList(rest, functionTail));
    StmtPtr elseBranch = ret.value ? guard->thenBranch : nullptr;
    return makeIfStmt(guard->startLine, rest.back()->endLine, *guard->condition.negatedOperand,
                      block, elseBranch);
}

StmtPtr StatementNormaliser::tryReturnIfFold(const StmtPtr &s)
{
    if (!isBlockOfOne(s->thenBranch, StmtKind::returnStmt) ||
        !isBlockOfOne(s->elseBranch, StmtKind::returnStmt))
        return nullptr;
    const ParsedStmt &thenRet = *s->thenBranch->statements.front();
    const ParsedStmt &elseRet = *s->elseBranch->statements.front();
    // Both returns need a value, since a conditional expression has to yield one on either side.
    if (!thenRet.value || !elseRet.value)
        return nullptr;
    recordRule(m_ruleList, QStringLiteral("return-if-fold"));
    // "if (a) return b; else return c;" becomes "return a ? b : c". The joined text serves
    // languages that show conditionals as plain expressions; the three parts set below let
    // UsirStatementBuilder build an if node from the same record.
    ParsedExpr value =
        makePlainExpr(s->startLine, s->endLine,
                      s->condition.text + QStringLiteral(" ? ") + thenRet.value->text +
                          QStringLiteral(" : ") + elseRet.value->text);
    value.condition = std::make_shared<ParsedExpr>(s->condition);
    value.thenExpr = std::make_shared<ParsedExpr>(*thenRet.value);
    value.elseExpr = std::make_shared<ParsedExpr>(*elseRet.value);
    return makeReturnStmt(s->startLine, s->endLine, value);
}

StmtPtr StatementNormaliser::tryWhileTrueBreak(const StmtPtr &loop)
{
    if (collapseWhitespace(loop->condition.text) != m_rules.trueLiteral)
        return nullptr;
    const StmtPtr &body = loop->thenBranch;
    if (!body || body->kind != StmtKind::block || body->statements.empty())
        return nullptr;
    const StmtPtr &first = body->statements.front();
    if (first->kind != StmtKind::ifStmt || first->elseBranch ||
        !isBlockOfOne(first->thenBranch, StmtKind::exprStmt))
        return nullptr;
    // The statement text may carry its semicolon, so that is removed before the comparison. A
    // labelled "break outer" does not match and stays, as it may leave a different loop.
    QString text = first->thenBranch->statements.front()->text;
    text.remove(QLatin1Char(';'));
    if (text.trimmed() != QLatin1String("break"))
        return nullptr;
    recordRule(m_ruleList, m_rules.whileTrueBreakRule);
    // The loop runs while the break test fails.
    const StmtList rest(body->statements.begin() + 1, body->statements.end());
    // The rest may be empty, which leaves an empty loop body. A continue in it still leads to the
    // same test: it used to reach the break test at the top of the body and now reaches the loop
    // condition.
    StmtPtr newBody = normaliseStatement(makeBlockStmt(body->startLine, body->endLine, rest));
    // "while (true) { if (i > 9) break; f(); }" becomes "while (! ( i > 9 )) { f(); }". If the
    // break test is itself a negation such as "!a", the new condition is just "a".
    return makeWhileStmt(loop->startLine, loop->endLine,
                         negateCondition(first->condition, m_rules.negation), newBody,
                         loop->ruleIds);
}

} // namespace quorvane
