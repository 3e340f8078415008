/*
 * Parses Python snippets for the tests and turns the outcome into comparable text, wrapping bare
 * statements in a one-function file where needed.
 */
#pragma once

#include "engine/usir_node.h"
#include "frontends/python/python_front_end.h"
#include "tests/support/front_end_dump.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace quorvane::python_test {

inline QString dump(const UsirNode &node)
{
    return test_support::dumpTree(node);
}

inline UsirNode parseOrFail(const QString &text)
{
    const std::optional<UsirNode> root = parsePythonSource(text);
    EXPECT_TRUE(root.has_value()) << text.toStdString();
    // The empty node lets the test go on after the recorded failure, so callers must check the
    // children before indexing them.
    return root.value_or(UsirNode{});
}

// The statements of a one-function file, dumped, and the function's rule list.
struct BodyResult
{
    QString statements;
    QStringList rules;
};

// `body` is the function's body, indented by four spaces already.
inline BodyResult body(const QString &body)
{
    const UsirNode root = parseOrFail(QStringLiteral("def f(x):\n") + body + QStringLiteral("\n"));
    BodyResult result;
    // Zero or several top-level items are reported here, and the empty result avoids reading a
    // first child that may not exist.
    if (root.children.size() != 1) {
        ADD_FAILURE() << "expected one function for " << body.toStdString();
        return result;
    }
    const UsirNode &fn = root.children.front();
    QStringList parts;
    // Child 0 is the function's name, so the statements start at 1.
    for (size_t i = 1; i < fn.children.size(); ++i)
        parts << dump(fn.children[i]);
    result.statements = parts.join(QLatin1Char(' '));
    result.rules = usirNormRules(fn);
    return result;
}

} // namespace quorvane::python_test
