/*
 * Turns normalised statement records into a usir tree by recursion, statements calling down into
 * their parts and their expressions. appendFunctionBody is the way in for a whole body: it runs
 * the normaliser to its end first and then builds one node for each statement left. Both write to
 * the same rule list, so the ids of the body's rewrites come before those of its conditional
 * expressions.
 */
#include "usir_statement_builder.h"

#include "front_end_error.h"

namespace quorvane {

namespace {

// Tree depth is parse depth plus guard-clause and expression levels.
constexpr int kMaxBuildDepth = 5 * kMaxNesting;

} // namespace

UsirStatementBuilder::UsirStatementBuilder(QStringList &ruleList, bool conditionalsAsIf)
    : m_ruleList(ruleList)
    , m_conditionalsAsIf(conditionalsAsIf)
{
}

UsirNode UsirStatementBuilder::buildStatement(const ParsedStmt &s)
{
    NestingGuard guard(m_depth, kMaxBuildDepth);
    const int a = s.startLine - 1;
    const int b = s.endLine - 1;
    switch (s.kind) {
    case StmtKind::exprStmt:
        return makeUsirNode(b, a, QStringLiteral("usir.expr"), s.text);
    case StmtKind::returnStmt: {
        std::vector<UsirNode> children;
        // A bare return becomes a node without children.
        if (s.value)
            children.push_back(buildExpression(*s.value));
        return makeUsirNode(b, a, QStringLiteral("usir.return"), std::nullopt, std::move(children));
    }
    case StmtKind::whileStmt: {
        std::vector<UsirNode> children;
        children.reserve(2);
        // The condition is built first whatever the order of the children, so rule ids are
        // recorded the same way for both loop forms. The body is dereferenced untested: a loop
        // record must have one.
        UsirNode condition = buildExpression(s.condition);
        UsirNode body = buildStatement(*s.thenBranch);
        // The order of the children shows when the test runs: a do-while has its body first, a
        // while its condition.
        if (s.testsAfterBody) {
            children.push_back(std::move(body));
            children.push_back(std::move(condition));
        } else {
            children.push_back(std::move(condition));
            children.push_back(std::move(body));
        }
        return makeUsirNode(b, a, QStringLiteral("usir.while"), std::nullopt, std::move(children));
    }
    case StmtKind::ifStmt: {
        std::vector<UsirNode> children;
        // The number of children tells the forms apart: two without an else, three with one. The
        // then branch must be present, even if it is an empty block.
        children.reserve(s.elseBranch ? 3 : 2);
        children.push_back(buildExpression(s.condition));
        children.push_back(buildStatement(*s.thenBranch));
        if (s.elseBranch)
            children.push_back(buildStatement(*s.elseBranch));
        return makeUsirNode(b, a, QStringLiteral("usir.if"), std::nullopt, std::move(children));
    }
    case StmtKind::block: {
        std::vector<UsirNode> children;
        // An empty block still yields a node, so the empty then branch made by if-neg-swap keeps
        // its place before the else.
        children.reserve(s.statements.size());
        for (const StmtPtr &child : s.statements)
            children.push_back(buildStatement(*child));
        return makeUsirNode(b, a, QStringLiteral("usir.block"), std::nullopt, std::move(children));
    }
    }
    return makeUsirNode(b, a, QStringLiteral("usir.expr"), s.text);
}

UsirNode UsirStatementBuilder::buildExpression(const ParsedExpr &e)
{
    NestingGuard guard(m_depth, kMaxBuildDepth);
    const int a = e.startLine - 1;
    const int b = e.endLine - 1;
    // Only the expression's own top level is looked at: a conditional inside a larger expression
    // stays in that expression's text. A nested one in a branch is reached by recursion, so "a ? b
    // : c ? d : e" gives an if whose third child is another if.
    if (m_conditionalsAsIf && e.isConditional()) {
        recordRule(m_ruleList, QStringLiteral("ternary→if"));
        std::vector<UsirNode> children;
        children.reserve(3);
        children.push_back(buildExpression(*e.condition));
        children.push_back(buildExpression(*e.thenExpr));
        children.push_back(buildExpression(*e.elseExpr));
        return makeUsirNode(b, a, QStringLiteral("usir.if"), std::nullopt, std::move(children));
    }
    return makeUsirNode(b, a, QStringLiteral("usir.expr"), e.text);
}

void appendFunctionBody(std::vector<UsirNode> &nodes, QStringList &ruleList, const StmtList &body,
                        const NormaliserRules &rules, bool conditionalsAsIf)
{
    StatementNormaliser normaliser(rules, ruleList);
    // The list passed here is the whole function body, so its end is the function's end and early
    // bare returns in it may be folded.
    const StmtList normalised = normaliser.normaliseStatementList(body, true);
    UsirStatementBuilder builder(ruleList, conditionalsAsIf);
    nodes.reserve(nodes.size() + normalised.size());
    for (const StmtPtr &s : normalised)
        nodes.push_back(builder.buildStatement(*s));
}

std::optional<QVariantMap> normRulesAttribute(const QStringList &rules)
{
    if (rules.isEmpty())
        return std::nullopt;
    return QVariantMap{{QStringLiteral("normRules"), rules}};
}

} // namespace quorvane
