#pragma once

#include "engine/usir_node.h"
#include "frontends/rust/rust_front_end.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace quorvane::rust_test {

// A compact text form of a tree: kind without "usir.", value in quotes, children in
// parentheses. Lines are left out; tests that care check them directly. A shared-line
// digest shows as its kind alone: its value is an opaque hash.
inline QString dump(const UsirNode &node)
{
    QString out = node.kind.startsWith(QLatin1String("usir.")) ? node.kind.mid(5) : node.kind;
    if (node.value && node.kind != QLatin1String("usir.shared_line"))
        out += QLatin1Char('"') + *node.value + QLatin1Char('"');
    if (!node.children.empty()) {
        QStringList parts;
        for (const UsirNode &child : node.children)
            parts << dump(child);
        out += QLatin1Char('(') + parts.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return out;
}

inline UsirNode parseOrFail(const QString &text)
{
    const std::optional<UsirNode> root = parseRustSource(text);
    EXPECT_TRUE(root.has_value()) << text.toStdString();
    return root.value_or(UsirNode{});
}

// The statements of a one-function file, dumped, and the function's rule list.
struct BodyResult
{
    QString statements;
    QStringList rules;
};

inline BodyResult body(const QString &statements)
{
    const UsirNode root =
        parseOrFail(QStringLiteral("fn f() {\n") + statements + QStringLiteral("\n}\n"));
    BodyResult result;
    if (root.children.size() != 1) {
        ADD_FAILURE() << "expected one function for " << statements.toStdString();
        return result;
    }
    const UsirNode &fn = root.children.front();
    QStringList parts;
    for (size_t i = 1; i < fn.children.size(); ++i)
        parts << dump(fn.children[i]);
    result.statements = parts.join(QLatin1Char(' '));
    result.rules = usirNormRules(fn);
    return result;
}

} // namespace quorvane::rust_test
