/*
 * Turns Rust text into results that tests can compare: parseOrFail() yields the tree, and body()
 * builds on it to dump one function's statements and list its rules.
 */
#pragma once

#include "engine/usir_node.h"
#include "frontends/rust/rust_front_end.h"
#include "tests/support/front_end_dump.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace quorvane::rust_test {

using test_support::dumpTree;

inline UsirNode parseOrFail(const QString &text)
{
    const std::optional<UsirNode> root = parseRustSource(text);
    EXPECT_TRUE(root.has_value()) << text.toStdString();
    // After a recorded failure the caller gets an empty node, so it must check the children before
    // indexing them.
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
    // Child 0 is the function's name; the statements follow it.
    for (size_t i = 1; i < fn.children.size(); ++i)
        parts << dumpTree(fn.children[i]);
    result.statements = parts.join(QLatin1Char(' '));
    result.rules = usirNormRules(fn);
    return result;
}

} // namespace quorvane::rust_test
