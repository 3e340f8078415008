/*
 * Turns parsed C and C++ declarations into a tree of USIR nodes. buildCUsirFile converts the
 * top-level items through declToUsir, which calls itself for members and for the declaration
 * inside a template. Function bodies go through the shared statement builder with the rules set
 * here, and the names of the rules applied end up in an attribute of the function's node, and of
 * the class's node for C++ classes. Line numbers go from counting from 1 to counting from 0 on the
 * way.
 */
#include "c_tree_builder.h"

#include "frontends/common/shared_line_digest.h"
#include "frontends/common/usir_statement_builder.h"

namespace quorvane {

namespace {

// A guard's returned value stays, as the else branch: the rewrite then keeps what the
// code does wherever the guard stands.
const NormaliserRules kCRules{.guardClause = true,
                              .guardAcceptsValue = true,
                              .ifNegSwap = true,
                              .returnIfFold = true,
                              .whileTrueBreak = false};

std::optional<QString> textOrNone(const QString &text)
{
    // Keeps a node without a value distinct from one whose value is an empty string.
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// Callers add the name before other children, because the template case looks for it at the front.
void addName(std::vector<UsirNode> &children, const CDecl &d)
{
    if (d.name)
        children.push_back(makeUsirNameNode(*d.name, d.startLine));
}

// The members' nodes in order; their rule lists merged in order of first use.
void addMembers(std::vector<UsirNode> &children, QStringList &rules, const CDecl &d)
{
    for (const CDecl &member : d.members) {
        std::optional<UsirNode> node = declToUsir(member);
        if (!node)
            continue;
        // The rules must be read before the node is moved into the children below.
        for (const QString &id : usirNormRules(*node))
            recordRule(rules, id);
        children.push_back(std::move(*node));
    }
}

} // namespace

std::optional<UsirNode> declToUsir(const CDecl &d)
{
    // Node lines count from 0. makeUsirNode takes the end line first, which is why b stands before
    // a in the calls below.
    const int a = d.startLine - 1;
    const int b = d.endLine - 1;
    std::vector<UsirNode> children;
    // Declarations carry their tokens outside bodies and members as their value, so
    // that a changed type, parameter, qualifier or storage word changes the hash.
    const std::optional<QString> text = textOrNone(d.text);
    switch (d.kind) {
    case CDeclKind::functionDecl: {
        addName(children, d);
        // The marker child sets "int f();" apart from a definition with an empty body, which has
        // no statements either.
        if (d.prototype)
            children.push_back(makeUsirNode(b, a, QStringLiteral("c.prototype")));
        BuiltBody body = buildFunctionBody(d.statements, kCRules);
        for (UsirNode &s : body.statements)
            children.push_back(std::move(s));
        return makeUsirNode(b, a, QStringLiteral("usir.function"), text, std::move(children),
                            normRulesAttribute(body.rules));
    }
    case CDeclKind::variableDecl:
        addName(children, d);
        return makeUsirNode(b, a, QStringLiteral("usir.variable"), text, std::move(children));
    case CDeclKind::constantDecl:
        addName(children, d);
        // A constant carries what it is defined as, not its declaration text.
        return makeUsirNode(b, a, QStringLiteral("usir.constant"), textOrNone(d.value),
                            std::move(children));
    case CDeclKind::typeAliasDecl:
        addName(children, d);
        return makeUsirNode(b, a, QStringLiteral("usir.type_alias"), text, std::move(children));
    case CDeclKind::enumDecl:
        addName(children, d);
        // Enumerators are stored as bare names without lines, so each gets the line range of the
        // whole enum.
        for (const QString &member : d.memberNames)
            children.push_back(makeUsirNode(b, a, QStringLiteral("usir.name"), member));
        return makeUsirNode(b, a, QStringLiteral("usir.enum"), text, std::move(children));
    case CDeclKind::structDecl: {
        addName(children, d);
        // The merged list is dropped and the struct's node gets no rules attribute; the member
        // nodes keep their own.
        QStringList unused;
        addMembers(children, unused, d);
        return makeUsirNode(b, a, QStringLiteral("usir.class"), text, std::move(children));
    }
    case CDeclKind::preprocessorBlockDecl:
        return makeUsirNode(b, a, QStringLiteral("c.preprocessor_block"), text);
    case CDeclKind::importDecl:
        children.push_back(makeUsirNode(a, a, QStringLiteral("usir.name"), d.value));
        return makeUsirNode(b, a, QStringLiteral("usir.import"), text, std::move(children));
    case CDeclKind::cppClassDecl: {
        addName(children, d);
        QStringList rules;
        addMembers(children, rules, d);
        return makeUsirNode(b, a, QStringLiteral("usir.class"), text, std::move(children),
                            normRulesAttribute(rules));
    }
    case CDeclKind::namespaceDecl: {
        addName(children, d);
        QStringList unused;
        addMembers(children, unused, d);
        return makeUsirNode(b, a, QStringLiteral("cpp.namespace"), text, std::move(children));
    }
    case CDeclKind::templateDecl: {
        if (d.members.empty())
            return std::nullopt;
        // A template gives no wrapper node. The result is the inner declaration's node, with its
        // kind, value and attributes, plus an annotation child holding the template header.
        std::optional<UsirNode> inner = declToUsir(d.members.front());
        if (!inner)
            return std::nullopt;
        children = inner->children;
        const UsirNode annotation =
            makeUsirNode(d.headerEndLine - 1, d.templateLine - 1, QStringLiteral("usir.annotation"),
                         textOrNone(d.text).value_or(QStringLiteral("template")));
        // The annotation goes after the name, which stays the first child; an unnamed declaration
        // gets it at the front.
        const bool named = !children.empty() && children.front().kind == QLatin1String("usir.name");
        children.insert(children.begin() + (named ? 1 : 0), annotation);
        // The inner node may end later than the template record, so the larger end line is taken.
        return makeUsirNode(std::max(inner->endLine, b), a, inner->kind, inner->value,
                            std::move(children), inner->attrs);
    }
    case CDeclKind::accessLabel:
    case CDeclKind::linkageDecl:
        return makeUsirNode(b, a, QStringLiteral("usir.annotation"), text);
    }
    return std::nullopt;
}

UsirNode buildCUsirFile(const std::vector<CDecl> &items, int lineCount)
{
    std::vector<UsirNode> children;
    children.reserve(items.size());
    // The shared line digest is attached to top-level items alone; members enter the tree through
    // addMembers without one.
    for (const CDecl &item : items)
        if (std::optional<UsirNode> node = declToUsir(item))
            children.push_back(withSharedLineDigest(*node, item.sharedLineDigest));
    return makeUsirNode(std::max(0, lineCount - 1), 0, QStringLiteral("usir.file"), std::nullopt,
                        std::move(children));
}

} // namespace quorvane
