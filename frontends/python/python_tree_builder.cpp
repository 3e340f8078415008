/*
 * Turns parsed Python declarations into a tree of nodes under one file root. buildPythonUsirFile
 * calls buildPythonDeclaration for each top-level item, and a class calls it again for its
 * members, so the nesting follows the records. Function bodies go through the shared normaliser,
 * and the ids of the rules it applied climb from a function to the classes around it. The records
 * count lines from 1 and the nodes from 0, and makeUsirNode takes the end line before the start
 * line.
 */
#include "python_tree_builder.h"

#include "frontends/common/shared_line_digest.h"
#include "frontends/common/usir_statement_builder.h"

namespace quorvane {

namespace {

const NormaliserRules kPythonRules{.guardClause = true,
                                   .guardAcceptsValue = true,
                                   .ifNegSwap = true,
                                   .returnIfFold = true,
                                   .whileTrueBreak = true,
                                   .trueLiteral = QStringLiteral("True"),
                                   .negation = QStringLiteral("not")};

// An empty header leaves the node without a value rather than with an empty one.
std::optional<QString> textOrNone(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// The name, then one annotation per decorator, all on the declaration's first line.
void addNameAndDecorators(std::vector<UsirNode> &children, const PythonDecl &d)
{
    // makeUsirNameNode is given the 1-based line as it stands, while makeUsirNode below gets it
    // less one.
    if (d.name)
        children.push_back(makeUsirNameNode(*d.name, d.headerLine));
    for (const QString &decorator : d.decorators)
        children.push_back(makeUsirNode(d.headerLine - 1, d.headerLine - 1,
                                        QStringLiteral("usir.annotation"),
                                        collapseWhitespace(decorator)));
}

} // namespace

UsirNode buildPythonDeclaration(const PythonDecl &d)
{
    const int a = d.startLine - 1;
    const int b = d.endLine - 1;
    std::vector<UsirNode> children;
    switch (d.kind) {
    case PythonDeclKind::function: {
        addNameAndDecorators(children, d);
        BuiltBody body = buildFunctionBody(d.statements, kPythonRules);
        for (UsirNode &s : body.statements)
            children.push_back(std::move(s));
        // The header (decorator arguments, parameters, annotations) is the value, so
        // that a change there changes the hash.
        return makeUsirNode(b, a, QStringLiteral("usir.function"), textOrNone(d.headerText),
                            std::move(children), normRulesAttribute(body.rules));
    }
    case PythonDeclKind::classDecl: {
        addNameAndDecorators(children, d);
        QStringList rules;
        for (const PythonDecl &member : d.members) {
            UsirNode node = buildPythonDeclaration(member);
            // The ids are read before the node is moved away. A nested class has already gathered
            // those of its own members, so each level looks only at its direct members.
            for (const QString &id : usirNormRules(node))
                recordRule(rules, id);
            children.push_back(std::move(node));
        }
        return makeUsirNode(b, a, QStringLiteral("usir.class"), textOrNone(d.headerText),
                            std::move(children), normRulesAttribute(rules));
    }
    case PythonDeclKind::import:
        // The import's text becomes the name child; the node itself has no value.
        children.push_back(makeUsirNameNode(d.text, d.startLine));
        return makeUsirNode(b, a, QStringLiteral("usir.import"), std::nullopt, std::move(children));
    case PythonDeclKind::statement: {
        // Class-body statements are kept as written: no rewrite applies to them.
        QStringList rules;
        UsirStatementBuilder builder(rules, false);
        // front() needs at least one statement in the record. The lines come from that statement,
        // not from a and b.
        return builder.buildStatement(*d.statements.front());
    }
    case PythonDeclKind::moduleCode:
        return makeUsirNode(b, a, QStringLiteral("python.module_code"), d.text);
    case PythonDeclKind::variable:
        if (d.name)
            children.push_back(makeUsirNameNode(*d.name, d.startLine));
        return makeUsirNode(b, a, QStringLiteral("usir.variable"), d.text, std::move(children));
    }
    // Each case above returns, so only a kind without a case gets here.
    return makeUsirNode(b, a, QStringLiteral("usir.expr"));
}

UsirNode buildPythonUsirFile(const std::vector<PythonDecl> &items, int lineCount)
{
    std::vector<UsirNode> children;
    children.reserve(items.size());
    for (const PythonDecl &item : items) {
        UsirNode node = buildPythonDeclaration(item);
        // Children and attributes are carried over and the depth is added as the last child, on
        // the item's first line: depth 2 gives a python.block_depth node with the value 2.
        if (item.blockDepth > 0) {
            std::vector<UsirNode> inner = node.children;
            inner.push_back(makeUsirNode(node.startLine, node.startLine,
                                         QStringLiteral("python.block_depth"),
                                         QString::number(item.blockDepth)));
            node = makeUsirNode(node.endLine, node.startLine, node.kind, node.value,
                                std::move(inner), node.attrs);
        }
        children.push_back(withSharedLineDigest(node, item.sharedLineDigest));
    }
    // A text of 12 lines spans 0 to 11; max keeps the end at 0 when the count is 0.
    return makeUsirNode(std::max(0, lineCount - 1), 0, QStringLiteral("usir.file"), std::nullopt,
                        std::move(children));
}

} // namespace quorvane
