#include "decl_tree_builder.h"

#include "front_end_error.h"
#include "shared_line_digest.h"
#include "usir_statement_builder.h"

namespace quorvane {

namespace {

std::optional<QString> textOrNone(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

class DeclTreeBuilder
{
public:
    explicit DeclTreeBuilder(const DeclTreeForms &forms)
        : m_forms(forms)
    {
    }

    std::optional<UsirNode> build(const ParsedDecl &d)
    {
        NestingGuard guard(m_depth);
        const int a = d.startLine - 1;
        const int b = d.endLine - 1;
        // Values are token texts as written: literals keep their white space.
        const std::optional<QString> value = textOrNone(d.text);
        std::vector<UsirNode> children;
        QStringList rules;
        switch (d.kind) {
        case DeclKind::importDecl:
            children.push_back(makeUsirNameNode(d.importPath, d.startLine));
            return makeUsirNode(b, a, QStringLiteral("usir.import"), value, std::move(children));
        case DeclKind::functionDecl: {
            addNameAndAnnotations(children, d);
            if (d.prototype)
                children.push_back(makeUsirNode(b, a, m_forms.prototypeKind));
            BuiltBody body =
                buildFunctionBody(d.statements, m_forms.rules, m_forms.conditionalsAsIf);
            for (UsirNode &s : body.statements)
                children.push_back(std::move(s));
            return makeUsirNode(b, a, QStringLiteral("usir.function"), value, std::move(children),
                                normRulesAttribute(body.rules));
        }
        case DeclKind::variableDecl:
        case DeclKind::constantDecl:
            addNameAndAnnotations(children, d);
            return makeUsirNode(b, a,
                                d.kind == DeclKind::constantDecl ? QStringLiteral("usir.constant")
                                                                 : QStringLiteral("usir.variable"),
                                value, std::move(children));
        case DeclKind::typeAliasDecl:
            addNameAndAnnotations(children, d);
            return makeUsirNode(b, a, QStringLiteral("usir.type_alias"), value,
                                std::move(children));
        case DeclKind::enumDecl:
            addNameAndAnnotations(children, d);
            for (const QString &member : d.memberNames)
                children.push_back(makeUsirNode(b, a, QStringLiteral("usir.name"), member));
            addMembers(children, &rules, d);
            return makeUsirNode(b, a, QStringLiteral("usir.enum"), value, std::move(children),
                                normRulesAttribute(rules));
        case DeclKind::classDecl:
            addNameAndAnnotations(children, d);
            addMembers(children, &rules, d);
            return makeUsirNode(b, a, QStringLiteral("usir.class"), value, std::move(children),
                                normRulesAttribute(rules));
        case DeclKind::recordDecl:
            addNameAndAnnotations(children, d);
            addMembers(children, nullptr, d);
            return makeUsirNode(b, a, QStringLiteral("usir.class"), value, std::move(children));
        case DeclKind::namespaceDecl:
            addNameAndAnnotations(children, d);
            addMembers(children, nullptr, d);
            return makeUsirNode(b, a, m_forms.namespaceKind, value, std::move(children));
        case DeclKind::macroDecl:
            addNameAndAnnotations(children, d);
            return makeUsirNode(b, a, QStringLiteral("rust.macro"), value, std::move(children));
        case DeclKind::preprocessorDecl:
            return makeUsirNode(b, a, QStringLiteral("c.preprocessor_block"), value);
        case DeclKind::annotationDecl:
            return makeUsirNode(b, a, QStringLiteral("usir.annotation"), value);
        case DeclKind::templateDecl:
            return buildTemplate(d);
        case DeclKind::statementDecl: {
            // Class-body statements are kept as written: no rewrite applies to them.
            UsirStatementBuilder builder(rules, false);
            return builder.buildStatement(*d.statements.front());
        }
        case DeclKind::moduleCodeDecl:
            return makeUsirNode(b, a, QStringLiteral("python.module_code"), value);
        }
        return std::nullopt;
    }

private:
    // The name, then one annotation per annotation or decorator, on the name's line.
    static void addNameAndAnnotations(std::vector<UsirNode> &children, const ParsedDecl &d)
    {
        const int line = d.nameLine > 0 ? d.nameLine : d.startLine;
        if (d.name)
            children.push_back(makeUsirNameNode(*d.name, line));
        for (const QString &annotation : d.annotations)
            children.push_back(
                makeUsirNode(line - 1, line - 1, QStringLiteral("usir.annotation"), annotation));
    }

    // The members' nodes in order; where rules is given, their rule lists merged into it
    // in order of first use.
    void addMembers(std::vector<UsirNode> &children, QStringList *rules, const ParsedDecl &d)
    {
        for (const ParsedDecl &member : d.members) {
            std::optional<UsirNode> node = build(member);
            if (!node)
                continue;
            if (rules)
                for (const QString &id : usirNormRules(*node))
                    recordRule(*rules, id);
            children.push_back(std::move(*node));
        }
    }

    // The inner declaration's node with the template header as an annotation after its
    // name.
    std::optional<UsirNode> buildTemplate(const ParsedDecl &d)
    {
        if (d.members.empty())
            return std::nullopt;
        std::optional<UsirNode> inner = build(d.members.front());
        if (!inner)
            return std::nullopt;
        std::vector<UsirNode> children = std::move(inner->children);
        const UsirNode annotation =
            makeUsirNode(d.headerEndLine - 1, d.templateLine - 1, QStringLiteral("usir.annotation"),
                         textOrNone(d.text).value_or(QStringLiteral("template")));
        const bool named = !children.empty() && children.front().kind == QLatin1String("usir.name");
        children.insert(children.begin() + (named ? 1 : 0), annotation);
        return makeUsirNode(std::max(inner->endLine, d.endLine - 1), d.startLine - 1, inner->kind,
                            std::move(inner->value), std::move(children), std::move(inner->attrs));
    }

    const DeclTreeForms &m_forms;
    int m_depth = 0;
};

// The node with a last child telling how many blocks enclose it.
UsirNode withBlockDepth(UsirNode node, int depth)
{
    std::vector<UsirNode> children = std::move(node.children);
    children.push_back(makeUsirNode(node.startLine, node.startLine,
                                    QStringLiteral("python.block_depth"), QString::number(depth)));
    return makeUsirNode(node.endLine, node.startLine, node.kind, std::move(node.value),
                        std::move(children), std::move(node.attrs));
}

} // namespace

std::optional<UsirNode> buildDeclarationNode(const ParsedDecl &decl, const DeclTreeForms &forms)
{
    return DeclTreeBuilder(forms).build(decl);
}

UsirNode buildUsirFile(const std::vector<ParsedDecl> &items, int lineCount,
                       const DeclTreeForms &forms, std::optional<QVariantMap> attrs)
{
    DeclTreeBuilder builder(forms);
    std::vector<UsirNode> children;
    children.reserve(items.size());
    for (const ParsedDecl &item : items) {
        std::optional<UsirNode> node = builder.build(item);
        if (!node)
            continue;
        if (item.blockDepth > 0)
            node = withBlockDepth(*std::move(node), item.blockDepth);
        children.push_back(withSharedLineDigest(*std::move(node), item.sharedLineDigest));
    }
    return makeUsirNode(std::max(0, lineCount - 1), 0, QStringLiteral("usir.file"), std::nullopt,
                        std::move(children), std::move(attrs));
}

} // namespace quorvane
