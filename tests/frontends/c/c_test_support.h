/*
 * Turns C or C++ text into short strings that the table tests can compare. Text goes through
 * parseOrFail(), and the resulting nodes are dumped one by one and joined. A failed parse is
 * reported there and yields an empty node, so callers must check the children before indexing
 * them.
 */
#pragma once

#include "engine/usir_node.h"
#include "frontends/c/c_front_end.h"
#include "tests/support/front_end_dump.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace quorvane::c_test {

using test_support::dumpTree;

inline QString dump(const UsirNode &node)
{
    return dumpTree(node);
}

inline UsirNode parseOrFail(const QString &text, bool cpp = false)
{
    const std::optional<UsirNode> root = cpp ? parseCppSource(text) : parseCSource(text);
    EXPECT_TRUE(root.has_value()) << text.toStdString();
    return root.value_or(UsirNode{});
}

// The top-level items of a text, dumped and joined by " | ".
inline QString items(const QString &text, bool cpp = false)
{
    QStringList parts;
    for (const UsirNode &child : parseOrFail(text, cpp).children)
        parts << dump(child);
    return parts.join(QStringLiteral(" | "));
}

// The statements of a one-function file, dumped, and the function's rule list.
struct BodyResult
{
    QString statements;
    QStringList rules;
};

inline BodyResult body(const QString &statements, bool cpp = false)
{
    // The line break after "{" lets a directive in the statements start its own line, and the one
    // before "}" ends a trailing line comment.
    const UsirNode root =
        parseOrFail(QStringLiteral("void f(void) {\n") + statements + QStringLiteral("\n}\n"), cpp);
    BodyResult result;
    if (root.children.size() != 1) {
        ADD_FAILURE() << "expected one function for " << statements.toStdString();
        return result;
    }
    const UsirNode &fn = root.children.front();
    QStringList parts;
    // Child 0 is skipped because the function's statements start at index 1.
    for (size_t i = 1; i < fn.children.size(); ++i)
        parts << dump(fn.children[i]);
    result.statements = parts.join(QLatin1Char(' '));
    result.rules = usirNormRules(fn);
    return result;
}

} // namespace quorvane::c_test
