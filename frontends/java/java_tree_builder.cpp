/*
 * Turns parsed Java declarations into a tree of usir nodes. buildJavaUsirFile makes the root and
 * calls buildJavaDeclaration for each top-level item. That function puts the name first, then
 * annotations, then statements, constants or members, and is itself the callback for nested
 * members, so types recurse. The ids of the rules applied in method bodies pass upward through a
 * string list into an attribute of each enclosing type.
 */
#include "java_tree_builder.h"

#include "frontends/common/shared_line_digest.h"
#include "frontends/common/usir_statement_builder.h"

namespace quorvane {

namespace {

// A guard that returns a value keeps it as the else branch.
const NormaliserRules kJavaRules{.guardClause = true,
                                 .guardAcceptsValue = true,
                                 .ifNegSwap = true,
                                 .returnIfFold = true,
                                 .whileTrueBreak = false};

// Declarations carry their tokens outside bodies and members as their value, so that
// a changed modifier, annotation argument, type, parameter or clause changes the hash.
std::optional<QString> headerValue(const JavaDecl &d)
{
    return d.headerText.isEmpty() ? std::nullopt : std::optional<QString>(d.headerText);
}

// Each annotation node is placed on the declaration's first line, wherever it was written, because
// only its text is kept in the declaration.
void addNameAndAnnotations(std::vector<UsirNode> &children, const JavaDecl &d)
{
    if (d.name)
        children.push_back(makeUsirNameNode(*d.name, d.startLine));
    for (const QString &annotation : d.annotations)
        children.push_back(makeUsirNode(d.startLine - 1, d.startLine - 1,
                                        QStringLiteral("usir.annotation"), annotation));
}

// Type nesting is bounded by the parser's nesting guard.
void addMembers(std::vector<UsirNode> &children, QStringList &rules, const JavaDecl &d)
{
    addMemberNodes(children, rules, d.members, buildJavaDeclaration);
}

} // namespace

UsirNode buildJavaDeclaration(const JavaDecl &d)
{
    const int a = d.startLine - 1;
    const int b = d.endLine - 1;
    std::vector<UsirNode> children;
    switch (d.kind) {
    case JavaDeclKind::importDecl:
        children.push_back(makeUsirNameNode(d.importText, d.startLine));
        return makeUsirNode(b, a, QStringLiteral("usir.import"), std::nullopt, std::move(children));
    case JavaDeclKind::fieldDecl:
        addNameAndAnnotations(children, d);
        return makeUsirNode(b, a, QStringLiteral("usir.variable"), headerValue(d),
                            std::move(children));
    case JavaDeclKind::methodDecl: {
        addNameAndAnnotations(children, d);
        BuiltBody body = buildFunctionBody(d.statements, kJavaRules);
        for (UsirNode &s : body.statements)
            children.push_back(std::move(s));
        return makeUsirNode(b, a, QStringLiteral("usir.function"), headerValue(d),
                            std::move(children), normRulesAttribute(body.rules));
    }
    case JavaDeclKind::enumDecl: {
        addNameAndAnnotations(children, d);
        // Constants are kept as bare names without lines, so each node gets the span of the whole
        // enum.
        for (const QString &constant : d.constants)
            children.push_back(makeUsirNode(b, a, QStringLiteral("usir.name"), constant));
        // The list must be filled by addMembers before normRulesAttribute reads it.
        QStringList rules;
        addMembers(children, rules, d);
        return makeUsirNode(b, a, QStringLiteral("usir.enum"), headerValue(d), std::move(children),
                            normRulesAttribute(rules));
    }
    case JavaDeclKind::classDecl: {
        addNameAndAnnotations(children, d);
        QStringList rules;
        addMembers(children, rules, d);
        return makeUsirNode(b, a, QStringLiteral("usir.class"), headerValue(d), std::move(children),
                            normRulesAttribute(rules));
    }
    }
    // Reached only by a kind that has no case above, since each case returns.
    return makeUsirNode(b, a, QStringLiteral("usir.expr"), headerValue(d));
}

UsirNode buildJavaUsirFile(const std::vector<JavaDecl> &items, int lineCount)
{
    std::vector<UsirNode> children;
    children.reserve(items.size());
    for (const JavaDecl &item : items)
        children.push_back(withSharedLineDigest(buildJavaDeclaration(item), item.sharedLineDigest));
    // The max keeps the last row at 0 for a file of no lines.
    return makeUsirNode(std::max(0, lineCount - 1), 0, QStringLiteral("usir.file"), std::nullopt,
                        std::move(children));
}

} // namespace quorvane
