/*
 * Helpers that parse Java text and turn the resulting trees into comparable strings. body() builds
 * on the other two: it wraps statements in a class, parses them and dumps what the method
 * contains.
 */
#pragma once

#include "engine/usir_node.h"
#include "frontends/java/java_front_end.h"
#include "tests/support/front_end_dump.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace quorvane::java_test {

using test_support::dumpTree;

inline QString dump(const UsirNode &node)
{
    return dumpTree(node);
}

// Records a non-fatal failure when there is no tree and then returns an empty node, so callers go
// on and have to check the shape before indexing.
inline UsirNode parseOrFail(const QString &text)
{
    const std::optional<UsirNode> root = parseJavaSource(text);
    EXPECT_TRUE(root.has_value()) << text.toStdString();
    return root.value_or(UsirNode{});
}

// The statements of a one-method class, dumped, and the method's rule list.
struct BodyResult
{
    QString statements;
    QStringList rules;
};

inline BodyResult body(const QString &statements)
{
    const UsirNode root = parseOrFail(QStringLiteral("class C {\nvoid f() {\n") + statements +
                                      QStringLiteral("\n}\n}\n"));
    BodyResult result;
    // The class must hold its name and one method. Statements with an unbalanced brace could
    // change these counts, and the indexing below relies on them.
    if (root.children.size() != 1 || root.children[0].children.size() != 2) {
        ADD_FAILURE() << "expected one class with one method for " << statements.toStdString();
        return result;
    }
    const UsirNode &fn = root.children[0].children[1];
    QStringList parts;
    // Starts at 1 because the first child is the method's name.
    for (size_t i = 1; i < fn.children.size(); ++i)
        parts << dump(fn.children[i]);
    result.statements = parts.join(QLatin1Char(' '));
    result.rules = usirNormRules(fn);
    return result;
}

} // namespace quorvane::java_test
