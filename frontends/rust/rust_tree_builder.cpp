/*
 * Converts parsed Rust declarations into a tree of UsirNode, recursing through the members of
 * classes and the items of modules. Function bodies go through the shared statement builder under
 * kRustRules, and the normalisation rules it applied are recorded on the function and passed up to
 * an enclosing class. A file root then collects the top-level nodes in source order, each with its
 * shared line digest.
 */
#include "rust_tree_builder.h"

#include "frontends/common/front_end_error.h"
#include "frontends/common/shared_line_digest.h"
#include "frontends/common/usir_statement_builder.h"

namespace quorvane {

namespace {

// Rust has no conditional expression and no return-if-fold; its loop with a leading
// conditional break becomes a while over the negated test.
const NormaliserRules kRustRules{.guardClause = true,
                                 .guardAcceptsValue = true,
                                 .ifNegSwap = true,
                                 .returnIfFold = false,
                                 .whileTrueBreak = true,
                                 .whileTrueBreakRule = QStringLiteral("loop-break→while")};

// Empty text becomes no value at all, so a node without a header or initializer differs from one
// that holds text.
std::optional<QString> textOrNone(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

class DeclarationBuilder
{
public:
    UsirNode build(const RustDecl &d)
    {
        // Nested build calls share m_depth, so the guard sees how deep members and module items
        // have gone.
        NestingGuard guard(m_depth);
        const int a = d.startLine - 1;
        const int b = d.endLine - 1;
        std::vector<UsirNode> children;
        if (d.name)
            children.push_back(makeUsirNameNode(*d.name, d.startLine));
        // Declarations carry their header text as value, so that a changed parameter,
        // type, generic, payload or trait argument changes the hash.
        const std::optional<QString> header = textOrNone(d.headerText);
        switch (d.kind) {
        case RustDeclKind::functionDecl: {
            // The marker child sets a bodiless declaration apart from a function whose body is
            // empty, which would otherwise yield the same children.
            if (d.isPrototype)
                children.push_back(makeUsirNode(b, a, QStringLiteral("rust.prototype")));
            BuiltBody body = buildFunctionBody(d.body, kRustRules, false);
            for (UsirNode &s : body.statements)
                children.push_back(std::move(s));
            return makeUsirNode(b, a, QStringLiteral("usir.function"), header, std::move(children),
                                normRulesAttribute(body.rules));
        }
        case RustDeclKind::variableDecl:
            // The exception to the header rule: the value here is the initializer.
            return makeUsirNode(b, a,
                                d.constant ? QStringLiteral("usir.constant")
                                           : QStringLiteral("usir.variable"),
                                textOrNone(d.initializer), std::move(children));
        case RustDeclKind::classDecl: {
            QStringList rules;
            for (const RustDecl &member : d.members) {
                // The rules are read from the finished member before it is moved into children.
                // Since a nested class has already gathered its own, they climb one level at a
                // time.
                UsirNode node = build(member);
                for (const QString &id : usirNormRules(node))
                    recordRule(rules, id);
                children.push_back(std::move(node));
            }
            return makeUsirNode(b, a, QStringLiteral("usir.class"), header, std::move(children),
                                normRulesAttribute(rules));
        }
        case RustDeclKind::importDecl:
            // An import is named by its source path, so a name added above is dropped first.
            children.clear();
            children.push_back(makeUsirNameNode(d.source, d.startLine));
            return makeUsirNode(b, a, QStringLiteral("usir.import"), header, std::move(children));
        case RustDeclKind::enumDecl:
            // Variants have no lines of their own here and take the whole enum's range.
            for (const QString &variant : d.memberNames)
                children.push_back(makeUsirNode(b, a, QStringLiteral("usir.name"), variant));
            return makeUsirNode(b, a, QStringLiteral("usir.enum"), header, std::move(children));
        case RustDeclKind::typeAliasDecl:
            return makeUsirNode(b, a, QStringLiteral("usir.type_alias"), header,
                                std::move(children));
        case RustDeclKind::macroRulesDecl:
            return makeUsirNode(b, a, QStringLiteral("rust.macro"), header, std::move(children));
        case RustDeclKind::moduleDecl:
            // Unlike a class, a module does not gather its items' rules; they stay on the items.
            for (const RustDecl &item : d.members)
                children.push_back(build(item));
            return makeUsirNode(b, a, QStringLiteral("rust.module"), header, std::move(children));
        }
        // Reached only by a kind that the switch does not list; the name child is left out.
        return makeUsirNode(b, a, QStringLiteral("usir.expr"), header);
    }

private:
    int m_depth = 0;
};

} // namespace

UsirNode buildRustDeclaration(const RustDecl &decl)
{
    return DeclarationBuilder().build(decl);
}

UsirNode buildRustUsirFile(const std::vector<RustDecl> &items, int lineCount)
{
    std::vector<UsirNode> children;
    children.reserve(items.size());
    DeclarationBuilder builder;
    // Only top-level items get a digest; members and a node from buildRustDeclaration have none.
    for (const RustDecl &item : items)
        children.push_back(withSharedLineDigest(builder.build(item), item.sharedLineDigest));
    // An empty file with lineCount 0 still gets the range 0 to 0 instead of ending at -1.
    return makeUsirNode(std::max(0, lineCount - 1), 0, QStringLiteral("usir.file"), std::nullopt,
                        std::move(children));
}

} // namespace quorvane
