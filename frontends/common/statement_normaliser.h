#pragma once

#include "parsed_records.h"

#include <QStringList>

namespace quorvane {

// Which of the shared rewrites a language applies.
struct NormaliserRules
{
    bool guardClause = true;
    bool guardAcceptsValue = false; // a guard may return a value (kept as the else branch)
    bool ifNegSwap = true;
    bool returnIfFold = true;
    bool whileTrueBreak = false;
    // The language's always-true loop test and its negation word.
    QString trueLiteral = QStringLiteral("true");
    QString negation = QStringLiteral("!");
    // The id that rewrite records: languages name it after their own loop form.
    QString whileTrueBreakRule = QStringLiteral("while-true-break");
};

// Rewrites a function body's statements into one canonical shape and records the ids
// of the rewrites it used in the function's rule list. Every rewrite keeps what the
// code does. Records are never changed: one that no rewrite reaches is kept as it is,
// one that holds a rewritten part is rebuilt.
class StatementNormaliser
{
public:
    StatementNormaliser(NormaliserRules rules, QStringList &ruleList);

    // functionTail: the list runs to the end of the function, so an early bare return
    // there leaves the function just as falling off its end does.
    StmtList normaliseStatementList(const StmtList &statements, bool functionTail = false);
    StmtPtr normaliseStatement(const StmtPtr &statement);

private:
    StmtPtr tryGuardClause(const StmtList &statements, bool functionTail);
    StmtPtr tryReturnIfFold(const StmtPtr &statement);
    StmtPtr tryWhileTrueBreak(const StmtPtr &loop);
    StmtPtr normaliseBody(const StmtPtr &body);

    NormaliserRules m_rules;
    QStringList &m_ruleList;
    int m_depth = 0;
};

// The condition that holds exactly when c does not: the operand of a negation, else
// the negation word ("!", Python's "not") before a single operand, else before the
// parenthesised condition.
ParsedExpr negateCondition(const ParsedExpr &c, const QString &negation = QStringLiteral("!"));

} // namespace quorvane
