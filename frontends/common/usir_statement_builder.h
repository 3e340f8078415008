#pragma once

#include "engine/usir_node.h"
#include "parsed_records.h"
#include "statement_normaliser.h"

#include <QStringList>
#include <vector>

namespace quorvane {

// Turns statement and expression records into usir nodes (0-based lines). A
// conditional expression becomes "usir.if" and records "ternary→if" when the language
// shows conditionals that way. Record texts are token texts joined by single spaces and
// become values as they stand: collapsing white space would reach inside literals,
// where it is content.
class UsirStatementBuilder
{
public:
    UsirStatementBuilder(QStringList &ruleList, bool conditionalsAsIf = true);

    UsirNode buildStatement(const ParsedStmt &statement);
    UsirNode buildExpression(const ParsedExpr &expression);

private:
    QStringList &m_ruleList;
    bool m_conditionalsAsIf;
    int m_depth = 0;
};

// A function body normalised and built: its statement nodes appended to nodes, the ids
// of the rewrites it used to ruleList.
void appendFunctionBody(std::vector<UsirNode> &nodes, QStringList &ruleList, const StmtList &body,
                        const NormaliserRules &rules, bool conditionalsAsIf = true);

// Appends the node build makes of each member; the members' rule ids gather in rules, in
// order and once each.
template <typename Decl, typename Build>
void addMemberNodes(std::vector<UsirNode> &children, QStringList &rules,
                    const std::vector<Decl> &members, Build &&build)
{
    for (const Decl &member : members) {
        UsirNode node = build(member);
        for (const QString &id : usirNormRules(node))
            recordRule(rules, id);
        children.push_back(std::move(node));
    }
}

// {"normRules": rules} when there are any.
std::optional<QVariantMap> normRulesAttribute(const QStringList &rules);

} // namespace quorvane
