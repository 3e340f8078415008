/*
 * Builds the tree of a Go file from its parsed records. buildGoUsirFile puts one child under the
 * root for each record, in the order given, and buildGoDeclaration picks the build overload for
 * the record's type. A declaration's name node, where it has one, comes before its other children.
 * Record lines count from 1 and node lines from 0, so lines drop by one on the way.
 */
#include "go_tree_builder.h"

#include "frontends/common/shared_line_digest.h"
#include "frontends/common/usir_statement_builder.h"

namespace quorvane {

namespace {

// Go has no conditional expression, so there is nothing to fold a return into; a
// guard may return values, which stay as the else branch.
const NormaliserRules kGoRules{.guardClause = true,
                               .guardAcceptsValue = true,
                               .ifNegSwap = true,
                               .returnIfFold = false,
                               .whileTrueBreak = false};

// Makes an empty text an absent one, so that a node has one form for "no text".
std::optional<QString> textOrNone(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

void addName(std::vector<UsirNode> &children, const std::optional<QString> &name, int line)
{
    if (name)
        children.push_back(makeUsirNameNode(*name, line));
}

// Values are token texts as written: literals keep their white space.
UsirNode build(const GoImportDecl &d)
{
    return makeUsirNode(d.endLine - 1, d.startLine - 1, QStringLiteral("usir.import"),
                        textOrNone(d.text), {makeUsirNameNode(d.path, d.startLine)});
}

UsirNode build(const GoFuncDecl &d)
{
    std::vector<UsirNode> children;
    addName(children, d.name, d.startLine);
    // The body comes back as statements and rules: the statements follow the name as children, the
    // rules go into the node's attribute.
    BuiltBody body = buildFunctionBody(d.statements, kGoRules, false);
    for (UsirNode &s : body.statements)
        children.push_back(std::move(s));
    return makeUsirNode(d.endLine - 1, d.startLine - 1, QStringLiteral("usir.function"),
                        textOrNone(d.headerText), std::move(children),
                        normRulesAttribute(body.rules));
}

UsirNode build(const GoValueDecl &d)
{
    return makeUsirNode(d.endLine - 1, d.startLine - 1,
                        d.constant ? QStringLiteral("usir.constant")
                                   : QStringLiteral("usir.variable"),
                        d.text, {makeUsirNameNode(d.name, d.startLine)});
}

UsirNode build(const GoTypeDecl &d)
{
    std::vector<UsirNode> children;
    addName(children, d.name, d.startLine);
    // An alias gets its name and text only; its member list is not read.
    if (d.kind == QLatin1String("alias"))
        return makeUsirNode(d.endLine - 1, d.startLine - 1, QStringLiteral("usir.type_alias"),
                            d.text, std::move(children));
    // Chosen once for the whole type, so an interface embedded in an interface becomes a
    // "usir.function" too.
    const QString memberKind = d.kind == QLatin1String("interface")
                                   ? QStringLiteral("usir.function")
                                   : QStringLiteral("usir.variable");
    for (const GoTypeMember &m : d.members)
        children.push_back(makeUsirNode(m.endLine - 1, m.startLine - 1, memberKind, m.text));
    return makeUsirNode(d.endLine - 1, d.startLine - 1, QStringLiteral("usir.class"),
                        textOrNone(d.text), std::move(children));
}

} // namespace

UsirNode buildGoDeclaration(const GoDecl &decl)
{
    // A record type added to the variant needs a build overload of its own for this to compile.
    return std::visit([](const auto &r) { return build(r); }, decl.record);
}

UsirNode buildGoUsirFile(const std::vector<GoDecl> &records,
                         const std::optional<QString> &packageName, int lineCount)
{
    std::vector<UsirNode> children;
    children.reserve(records.size());
    for (const GoDecl &d : records)
        children.push_back(withSharedLineDigest(buildGoDeclaration(d), d.sharedLineDigest));
    std::optional<QVariantMap> attrs;
    if (packageName)
        attrs = QVariantMap{{QStringLiteral("package"), *packageName}};
    // A count of 10 lines ends the root at 9; the clamp keeps a count of 0 from giving -1.
    return makeUsirNode(std::max(0, lineCount - 1), 0, QStringLiteral("usir.file"), std::nullopt,
                        std::move(children), std::move(attrs));
}

} // namespace quorvane
