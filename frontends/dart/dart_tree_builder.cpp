/*
 * Turns Dart declaration records into the nodes of a usir tree. buildDartUsirFile hands each
 * top-level item to buildDartDeclaration, which picks the node type from the record's kind and
 * gathers the name, statements or members as children. Classes and enums recurse, because
 * addMembers passes buildDartDeclaration on as the builder of their members. The ids of the rules
 * applied in function bodies are collected on the way back and end up as an attribute of the
 * enclosing type.
 */
#include "dart_tree_builder.h"

#include "frontends/common/shared_line_digest.h"
#include "frontends/common/usir_statement_builder.h"

namespace quorvane {

namespace {

// The parser has already swapped negated ifs and there is no guard clause: the
// normaliser only collects the parser's ids and folds a lone if of two returns.
const NormaliserRules kDartRules{.guardClause = false,
                                 .guardAcceptsValue = false,
                                 .ifNegSwap = false,
                                 .returnIfFold = true,
                                 .whileTrueBreak = false};

// Declarations carry their tokens outside bodies and members as their value, so that
// a changed modifier, annotation, type, parameter or clause changes the hash.
std::optional<QString> headerValue(const DartDecl &d)
{
    // An empty header becomes a node without a value, not one whose value is an empty string.
    return d.headerText.isEmpty() ? std::nullopt : std::optional<QString>(d.headerText);
}

void addName(std::vector<UsirNode> &children, const DartDecl &d)
{
    if (d.name)
        children.push_back(makeUsirNameNode(*d.name, d.startLine));
}

void addMembers(std::vector<UsirNode> &children, QStringList &rules, const DartDecl &d)
{
    addMemberNodes(children, rules, d.members, buildDartDeclaration);
}

} // namespace

UsirNode buildDartDeclaration(const DartDecl &d)
{
    const int a = d.startLine - 1;
    const int b = d.endLine - 1;
    std::vector<UsirNode> children;
    switch (d.kind) {
    case DartDeclKind::importDecl:
        children.push_back(makeUsirNameNode(d.importText, d.startLine));
        return makeUsirNode(b, a, QStringLiteral("usir.import"), headerValue(d),
                            std::move(children));
    case DartDeclKind::variableDecl:
        addName(children, d);
        return makeUsirNode(b, a, QStringLiteral("usir.variable"), headerValue(d),
                            std::move(children));
    case DartDeclKind::typedefDecl:
        addName(children, d);
        return makeUsirNode(b, a, QStringLiteral("usir.type_alias"), headerValue(d),
                            std::move(children));
    case DartDeclKind::functionDecl: {
        addName(children, d);
        BuiltBody body = buildFunctionBody(d.statements, kDartRules);
        // Only the statements are moved out of body; its rules are still read for the attribute
        // below.
        for (UsirNode &s : body.statements)
            children.push_back(std::move(s));
        return makeUsirNode(b, a, QStringLiteral("usir.function"), headerValue(d),
                            std::move(children), normRulesAttribute(body.rules));
    }
    case DartDeclKind::enumDecl: {
        addName(children, d);
        // A constant is kept as bare text without a line, so its node spans the whole enum.
        for (const QString &constant : d.constants)
            children.push_back(makeUsirNode(b, a, QStringLiteral("usir.name"), constant));
        QStringList rules;
        // Has to run before the node is made, since it fills the rules that normRulesAttribute
        // reads.
        addMembers(children, rules, d);
        return makeUsirNode(b, a, QStringLiteral("usir.enum"), headerValue(d), std::move(children),
                            normRulesAttribute(rules));
    }
    case DartDeclKind::classDecl: {
        addName(children, d);
        QStringList rules;
        addMembers(children, rules, d);
        return makeUsirNode(b, a, QStringLiteral("usir.class"), headerValue(d), std::move(children),
                            normRulesAttribute(rules));
    }
    }
    return makeUsirNode(b, a, QStringLiteral("usir.expr"), headerValue(d));
}

UsirNode buildDartUsirFile(const std::vector<DartDecl> &items, int lineCount)
{
    std::vector<UsirNode> children;
    children.reserve(items.size());
    // Only top-level items get a digest here; members are built inside their type without one.
    for (const DartDecl &item : items)
        children.push_back(withSharedLineDigest(buildDartDeclaration(item), item.sharedLineDigest));
    return makeUsirNode(std::max(0, lineCount - 1), 0, QStringLiteral("usir.file"), std::nullopt,
                        std::move(children));
}

} // namespace quorvane
