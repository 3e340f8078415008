/*
 * Builds the records that parsers fill their trees with. Each statement maker takes a fresh
 * mutable record from one helper, sets the fields its kind uses and returns it as a pointer to
 * const, so a record can be shared between trees once it has left its maker. Expressions are plain
 * values instead, which the caller may go on filling.
 */
#include "parsed_records.h"

namespace quorvane {

namespace {

// Returns a non-const pointer so that the makers can still write to the record; their StmtPtr
// return type closes that access.
std::shared_ptr<ParsedStmt> stmt(StmtKind kind, int startLine, int endLine)
{
    auto s = std::make_shared<ParsedStmt>();
    s->kind = kind;
    s->startLine = startLine;
    s->endLine = endLine;
    return s;
}

} // namespace

StmtPtr makeBlockStmt(int startLine, int endLine, StmtList statements)
{
    auto s = stmt(StmtKind::block, startLine, endLine);
    s->statements = std::move(statements);
    return s;
}

StmtPtr makeIfStmt(int startLine, int endLine, ParsedExpr condition, StmtPtr thenBranch,
                   StmtPtr elseBranch, QStringList ruleIds)
{
    auto s = stmt(StmtKind::ifStmt, startLine, endLine);
    s->condition = std::move(condition);
    s->thenBranch = std::move(thenBranch);
    s->elseBranch = std::move(elseBranch);
    s->ruleIds = std::move(ruleIds);
    return s;
}

// The loop body goes into thenBranch, so code that walks branches meets it there.
StmtPtr makeWhileStmt(int startLine, int endLine, ParsedExpr condition, StmtPtr body,
                      QStringList ruleIds, bool testsAfterBody)
{
    auto s = stmt(StmtKind::whileStmt, startLine, endLine);
    s->condition = std::move(condition);
    s->thenBranch = std::move(body);
    s->ruleIds = std::move(ruleIds);
    s->testsAfterBody = testsAfterBody;
    return s;
}

StmtPtr makeReturnStmt(int startLine, int endLine, std::optional<ParsedExpr> value)
{
    auto s = stmt(StmtKind::returnStmt, startLine, endLine);
    s->value = std::move(value);
    return s;
}

StmtPtr makeExprStmt(int startLine, int endLine, QString text)
{
    auto s = stmt(StmtKind::exprStmt, startLine, endLine);
    s->text = std::move(text);
    return s;
}

// Leaves every sub-expression pointer null, so isConditional() is false until a caller sets the
// parts.
ParsedExpr makePlainExpr(int startLine, int endLine, QString text)
{
    ParsedExpr e;
    e.startLine = startLine;
    e.endLine = endLine;
    e.text = std::move(text);
    return e;
}

void recordRule(QStringList &rules, const QString &id)
{
    if (!rules.contains(id))
        rules.append(id);
}

} // namespace quorvane
