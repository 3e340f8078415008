#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace quorvane {

// An expression the statement records keep: a condition or a returned value.
// Lines are 1-based.
struct ParsedExpr
{
    int startLine = 1;
    int endLine = 1;
    QString text; // the tokens' texts joined by single spaces
    // Set together for a top-level conditional "c ? a : b".
    std::shared_ptr<const ParsedExpr> condition;
    std::shared_ptr<const ParsedExpr> thenExpr;
    std::shared_ptr<const ParsedExpr> elseExpr;
    // Set when a leading "!" applies to the whole expression.
    std::shared_ptr<const ParsedExpr> negatedOperand;
    // One name, call or member chain, or one parenthesised group: "!" before it
    // negates the whole expression without parentheses.
    bool singleOperand = false;

    bool isConditional() const { return condition && thenExpr && elseExpr; }
};

enum class StmtKind { block, ifStmt, whileStmt, returnStmt, exprStmt };

struct ParsedStmt;
using StmtPtr = std::shared_ptr<const ParsedStmt>;
using StmtList = std::vector<StmtPtr>;

// One statement of a function body: BlockStmt, IfStmt, WhileStmt, ReturnStmt or
// ExprStmt, told apart by kind. Records are values: built once, shared, never changed.
struct ParsedStmt
{
    StmtKind kind = StmtKind::exprStmt;
    int startLine = 1;
    int endLine = 1;
    StmtList statements;             // block
    ParsedExpr condition;            // if, while
    StmtPtr thenBranch;              // if; the body of a while
    StmtPtr elseBranch;              // if, may be null
    std::optional<ParsedExpr> value; // return
    QString text;                    // expression statement
    QStringList ruleIds;             // if, while: rewrites the parser made
    // A loop that tests after its body (do-while): the tree keeps the order, since
    // such a loop runs its body once more than a while on the same condition.
    bool testsAfterBody = false;
};

StmtPtr makeBlockStmt(int startLine, int endLine, StmtList statements);
StmtPtr makeIfStmt(int startLine, int endLine, ParsedExpr condition, StmtPtr thenBranch,
                   StmtPtr elseBranch, QStringList ruleIds = {});
StmtPtr makeWhileStmt(int startLine, int endLine, ParsedExpr condition, StmtPtr body,
                      QStringList ruleIds = {}, bool testsAfterBody = false);
StmtPtr makeReturnStmt(int startLine, int endLine, std::optional<ParsedExpr> value);
StmtPtr makeExprStmt(int startLine, int endLine, QString text);

ParsedExpr makePlainExpr(int startLine, int endLine, QString text);

// Appends id unless it is already there (rule lists keep first-use order).
void recordRule(QStringList &rules, const QString &id);

} // namespace quorvane
