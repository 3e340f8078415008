/*
 * Turns parsed declarations into a tree of nodes, with names, annotations, body statements and
 * members as child nodes. In DeclTreeBuilder, parts picks a node's kind and children from the
 * declaration's kind, build closes the result into a finished node, and addMembers calls build
 * again for nested declarations. A template gets no node of its own: its header joins the children
 * of what it heads, so a node's fields stay open in NodeParts until the headers are in. Nesting
 * past the bound throws a FrontEndError to the caller. buildUsirFile runs one builder over the
 * top-level items and puts their nodes under a root.
 */
#include "decl_tree_builder.h"

#include "front_end_error.h"
#include "shared_line_digest.h"
#include "usir_statement_builder.h"

namespace quorvane {

namespace {

// Empty text becomes no value at all, so a node never carries an empty string from here as its
// value.
std::optional<QString> textOrNone(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// A node's fields before makeUsirNode hashes them: a template's header goes in among
// the fields of the declaration it heads, which are hashed once, as one node.
struct NodeParts
{
    int endLine = 0;
    int startLine = 0;
    QString kind;
    std::optional<QString> value;
    std::vector<UsirNode> children;
    std::optional<QVariantMap> attrs;

    static NodeParts of(UsirNode node)
    {
        // Only the fields are kept, not the hash of the node: a header added afterwards changes
        // the children, so made has to hash anew.
        return {node.endLine,          node.startLine,           std::move(node.kind),
                std::move(node.value), std::move(node.children), std::move(node.attrs)};
    }
    // Moves the value, children and attributes out, so it may run once only; the && qualifier
    // makes callers give the parts up explicitly.
    UsirNode made() &&
    {
        return makeUsirNode(endLine, startLine, kind, std::move(value), std::move(children),
                            std::move(attrs));
    }
};

// Nothing but the depth counter carries over from one declaration to the next, and the guards
// bring that back to zero, so one builder can serve a whole list. The forms are held by reference
// and must outlive it.
class DeclTreeBuilder
{
public:
    explicit DeclTreeBuilder(const DeclTreeForms &forms)
        : m_forms(forms)
    {
    }

    std::optional<UsirNode> build(const ParsedDecl &d)
    {
        if (d.kind == DeclKind::statementDecl) {
            // This branch never enters parts, which has its own guard. A guard around all of build
            // would count each ordinary level twice and halve the nesting that is accepted.
            NestingGuard guard(m_depth);
            return statementNode(d);
        }
        std::optional<NodeParts> node = parts(d);
        if (!node)
            return std::nullopt;
        return std::move(*node).made();
    }

private:
    // headers: how many template headers are to go in among the children.
    std::optional<NodeParts> parts(const ParsedDecl &d, size_t headers = 0)
    {
        NestingGuard guard(m_depth);
        const int a = d.startLine - 1;
        const int b = d.endLine - 1;
        // Values are token texts as written: literals keep their white space.
        std::optional<QString> value = textOrNone(d.text);
        std::vector<UsirNode> children;
        QStringList rules;
        // Children are reserved at their count: the name, the annotations and the template
        // headers lead.
        const size_t leading =
            (d.name ? 1 : 0) + static_cast<size_t>(d.annotations.size()) + headers;
        switch (d.kind) {
        case DeclKind::importDecl:
            // The name child is the import path; the declaration's own name and annotations are
            // not read here.
            children.push_back(makeUsirNameNode(d.importPath, d.startLine));
            return NodeParts{b, a, QStringLiteral("usir.import"), std::move(value),
                             std::move(children)};
        case DeclKind::functionDecl: {
            // Normalising never adds statements.
            children.reserve(leading + (d.prototype ? 1 : 0) + d.statements.size());
            addNameAndAnnotations(children, d);
            // The marker stands after the name and annotations and before any statements, and
            // spans the whole declaration.
            if (d.prototype)
                children.push_back(makeUsirNode(b, a, m_forms.prototypeKind));
            // This fills rules as it rewrites the body, so it must run before normRulesAttribute
            // reads the list in the return.
            appendFunctionBody(children, rules, d.statements, m_forms.rules,
                               m_forms.conditionalsAsIf);
            return NodeParts{b,
                             a,
                             QStringLiteral("usir.function"),
                             std::move(value),
                             std::move(children),
                             normRulesAttribute(rules)};
        }
        case DeclKind::variableDecl:
        case DeclKind::constantDecl:
            children.reserve(leading);
            addNameAndAnnotations(children, d);
            return NodeParts{b, a,
                             d.kind == DeclKind::constantDecl ? QStringLiteral("usir.constant")
                                                              : QStringLiteral("usir.variable"),
                             std::move(value), std::move(children)};
        case DeclKind::typeAliasDecl:
            children.reserve(leading);
            addNameAndAnnotations(children, d);
            return NodeParts{b, a, QStringLiteral("usir.type_alias"), std::move(value),
                             std::move(children)};
        case DeclKind::enumDecl:
            children.reserve(leading + d.memberNames.size() + d.members.size());
            addNameAndAnnotations(children, d);
            // Enum constants come as bare names without lines, so each name node takes the line
            // range of the whole enum. Nested members follow the names.
            for (const QString &member : d.memberNames)
                children.push_back(makeUsirNode(b, a, QStringLiteral("usir.name"), member));
            addMembers(children, &rules, d);
            return NodeParts{b,
                             a,
                             QStringLiteral("usir.enum"),
                             std::move(value),
                             std::move(children),
                             normRulesAttribute(rules)};
        case DeclKind::classDecl:
            children.reserve(leading + d.members.size());
            addNameAndAnnotations(children, d);
            addMembers(children, &rules, d);
            return NodeParts{b,
                             a,
                             QStringLiteral("usir.class"),
                             std::move(value),
                             std::move(children),
                             normRulesAttribute(rules)};
        // A record gives the same node kind as a class, but passes null for the rules, so its node
        // has no rule attribute. The same holds for a namespace.
        case DeclKind::recordDecl:
            children.reserve(leading + d.members.size());
            addNameAndAnnotations(children, d);
            addMembers(children, nullptr, d);
            return NodeParts{b, a, QStringLiteral("usir.class"), std::move(value),
                             std::move(children)};
        case DeclKind::namespaceDecl:
            children.reserve(leading + d.members.size());
            addNameAndAnnotations(children, d);
            addMembers(children, nullptr, d);
            return NodeParts{b, a, m_forms.namespaceKind, std::move(value), std::move(children)};
        case DeclKind::macroDecl:
            children.reserve(leading);
            addNameAndAnnotations(children, d);
            return NodeParts{b, a, QStringLiteral("rust.macro"), std::move(value),
                             std::move(children)};
        // The text is the whole content here: a name, annotations or members on the declaration
        // would not reach the node.
        case DeclKind::preprocessorDecl:
            return NodeParts{b, a, QStringLiteral("c.preprocessor_block"), std::move(value)};
        case DeclKind::annotationDecl:
            return NodeParts{b, a, QStringLiteral("usir.annotation"), std::move(value)};
        case DeclKind::templateDecl:
            return templateParts(d, headers);
        // Reached only below a template, since build takes a plain statement itself; the finished
        // node is opened again so that the header can go in.
        case DeclKind::statementDecl:
            return NodeParts::of(statementNode(d));
        case DeclKind::moduleCodeDecl:
            return NodeParts{b, a, QStringLiteral("python.module_code"), std::move(value)};
        }
        return std::nullopt;
    }

    // Class-body statements are kept as written: no rewrite applies to them.
    static UsirNode statementNode(const ParsedDecl &d)
    {
        // The list exists only because the builder needs one; it is dropped, so no rules are
        // reported for the statement. The declaration must hold at least one statement, as front
        // is read unchecked.
        QStringList rules;
        UsirStatementBuilder builder(rules, false);
        return builder.buildStatement(*d.statements.front());
    }

    // The name, then one annotation per annotation or decorator, on the name's line.
    static void addNameAndAnnotations(std::vector<UsirNode> &children, const ParsedDecl &d)
    {
        // A name line of 0 or less counts as unset and falls back to the declaration's start.
        // makeUsirNameNode gets this 1-based line, while makeUsirNode needs it less one.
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
            // The rules must be read before the node is moved into children. A nested class
            // already carries its members' rules, so they climb on to the class or enum around it.
            if (rules)
                for (const QString &id : usirNormRules(*node))
                    recordRule(*rules, id);
            children.push_back(std::move(*node));
        }
    }

    // The inner declaration's node with the template header as an annotation after its
    // name.
    std::optional<NodeParts> templateParts(const ParsedDecl &d, size_t headers)
    {
        if (d.members.empty())
            return std::nullopt;
        // Each template level adds one to headers. For two templates around a named function
        // without annotations, the function is built with headers = 2 and reserves 1 + 0 + 2
        // leading places, so neither insert reallocates.
        std::optional<NodeParts> inner = parts(d.members.front(), headers + 1);
        if (!inner)
            return std::nullopt;
        std::vector<UsirNode> &children = inner->children;
        const bool named = !children.empty() && children.front().kind == QLatin1String("usir.name");
        // Inner headers go in first and outer ones at the same place later, which pushes the inner
        // ones back: the children read name, outer header, inner header, then annotations. Without
        // a name child the header goes to the front. An empty header text becomes "template".
        children.insert(children.begin() + (named ? 1 : 0),
                        makeUsirNode(d.headerEndLine - 1, d.templateLine - 1,
                                     QStringLiteral("usir.annotation"),
                                     textOrNone(d.text).value_or(QStringLiteral("template"))));
        // The node must cover its header too: it starts where the template starts and ends at the
        // later of the two ends. In nested templates the outermost start is set last and wins.
        inner->endLine = std::max(inner->endLine, d.endLine - 1);
        inner->startLine = d.startLine - 1;
        return inner;
    }

    const DeclTreeForms &m_forms;
    int m_depth = 0;
};

// The node with a last child telling how many blocks enclose it.
UsirNode withBlockDepth(UsirNode node, int depth)
{
    // The node is taken apart and made again, because a child pushed onto the finished node would
    // not be in its hash.
    std::vector<UsirNode> children = std::move(node.children);
    children.push_back(makeUsirNode(node.startLine, node.startLine,
                                    QStringLiteral("python.block_depth"), QString::number(depth)));
    return makeUsirNode(node.endLine, node.startLine, node.kind, std::move(node.value),
                        std::move(children), std::move(node.attrs));
}

} // namespace

// Gives the bare node of a single declaration: the block depth and shared line digest are added
// only in buildUsirFile.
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
        // Items outside any block get no depth child, so their nodes stay as build made them.
        if (item.blockDepth > 0)
            node = withBlockDepth(*std::move(node), item.blockDepth);
        children.push_back(withSharedLineDigest(*std::move(node), item.sharedLineDigest));
    }
    // The last line is 0-based, so 10 lines end at 9; the max keeps an empty text at 0 instead of
    // -1.
    return makeUsirNode(std::max(0, lineCount - 1), 0, QStringLiteral("usir.file"), std::nullopt,
                        std::move(children), std::move(attrs));
}

} // namespace quorvane
