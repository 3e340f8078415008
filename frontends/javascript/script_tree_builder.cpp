/*
 * Converts the parsed ScriptDecl records into the UsirNode tree of a file. buildScriptUsirFile
 * passes each top-level item to buildScriptDeclaration, which calls itself for class members and
 * namespace items. Function bodies go through the shared statement builder, and the rules it
 * reports are stored on the function's node and gathered again on the enclosing class. Records
 * count lines from 1, the nodes made here from 0.
 */
#include "script_tree_builder.h"

#include "frontends/common/shared_line_digest.h"
#include "frontends/common/usir_statement_builder.h"

namespace quorvane {

namespace {

// Applies to all function bodies built here, methods included. The Python front end sets
// guardAcceptsValue to true, so the two tables are not interchangeable.
const NormaliserRules kScriptRules{.guardClause = true,
                                   .guardAcceptsValue = false,
                                   .ifNegSwap = true,
                                   .returnIfFold = true,
                                   .whileTrueBreak = true};

// Keeps "no value" distinct from an empty one: "let x;" has no initialiser, so its node gets none.
std::optional<QString> textOrNone(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// Declarations carry the tokens outside their bodies as their value, so that a
// changed parameter, type, modifier or heritage clause changes the hash. Values are
// token texts as written: literals keep their white space.
std::optional<QString> headerValue(const ScriptDecl &d)
{
    return textOrNone(d.headerText);
}

// An anonymous declaration gets no name child, so its first child may already be a statement or
// member.
void addName(std::vector<UsirNode> &children, const ScriptDecl &d)
{
    if (d.name)
        children.push_back(makeUsirNameNode(*d.name, d.startLine));
}

} // namespace

std::optional<UsirNode> buildScriptDeclaration(const ScriptDecl &d)
{
    const int a = d.startLine - 1;
    const int b = d.endLine - 1;
    std::vector<UsirNode> children;
    switch (d.kind) {
    case ScriptDeclKind::functionDecl: {
        addName(children, d);
        BuiltBody body = buildFunctionBody(d.body, kScriptRules);
        for (UsirNode &s : body.statements)
            children.push_back(std::move(s));
        return makeUsirNode(b, a, QStringLiteral("usir.function"), headerValue(d),
                            std::move(children), normRulesAttribute(body.rules));
    }
    case ScriptDeclKind::variableDecl:
        addName(children, d);
        return makeUsirNode(
            b, a, d.constant ? QStringLiteral("usir.constant") : QStringLiteral("usir.variable"),
            textOrNone(d.initializer), std::move(children));
    case ScriptDeclKind::classDecl: {
        addName(children, d);
        QStringList rules;
        for (const ScriptDecl &member : d.members) {
            std::optional<UsirNode> node = buildScriptDeclaration(member);
            if (!node)
                continue;
            // The rules must be read before the node is moved into children below.
            for (const QString &id : usirNormRules(*node))
                recordRule(rules, id);
            children.push_back(std::move(*node));
        }
        return makeUsirNode(b, a, QStringLiteral("usir.class"), headerValue(d), std::move(children),
                            normRulesAttribute(rules));
    }
    // Shares the node kind of classes but has no member children; its body is part of the header
    // text, so a changed member changes the value.
    case ScriptDeclKind::interfaceDecl:
        addName(children, d);
        return makeUsirNode(b, a, QStringLiteral("usir.class"), headerValue(d),
                            std::move(children));
    case ScriptDeclKind::enumDecl:
        if (d.name)
            children.push_back(makeUsirNameNode(*d.name, d.startLine));
        // The record holds no line for a single member, so each one takes the range of the whole
        // enum.
        for (const QString &member : d.memberNames)
            children.push_back(makeUsirNode(b, a, QStringLiteral("usir.name"), member));
        return makeUsirNode(b, a, QStringLiteral("usir.enum"), headerValue(d), std::move(children));
    case ScriptDeclKind::typeAliasDecl:
        addName(children, d);
        return makeUsirNode(b, a, QStringLiteral("usir.type_alias"), textOrNone(d.typeText),
                            std::move(children));
    case ScriptDeclKind::importDecl:
        children.push_back(makeUsirNameNode(d.source, d.startLine));
        return makeUsirNode(b, a, QStringLiteral("usir.import"), std::nullopt, std::move(children));
    case ScriptDeclKind::namespaceDecl:
        addName(children, d);
        for (const ScriptDecl &item : d.members)
            if (std::optional<UsirNode> node = buildScriptDeclaration(item))
                children.push_back(std::move(*node));
        return makeUsirNode(b, a, QStringLiteral("ts.namespace"), std::nullopt,
                            std::move(children));
    }
    // Each enumerator returns above. Without a default case, compilers can warn when a new kind is
    // not handled.
    return std::nullopt;
}

UsirNode buildScriptUsirFile(const std::vector<ScriptDecl> &items, int lineCount)
{
    // Only top-level items get the shared-line digest, since nested records are built by the
    // recursion without it. For an empty text the end line stays 0 instead of becoming -1.
    std::vector<UsirNode> children;
    children.reserve(items.size());
    for (const ScriptDecl &item : items)
        if (std::optional<UsirNode> node = buildScriptDeclaration(item))
            children.push_back(withSharedLineDigest(*node, item.sharedLineDigest));
    return makeUsirNode(std::max(0, lineCount - 1), 0, QStringLiteral("usir.file"), std::nullopt,
                        std::move(children));
}

} // namespace quorvane
