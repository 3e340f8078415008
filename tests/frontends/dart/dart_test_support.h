/*
 * Parses Dart text for the tests and turns the tree into strings they can compare. Statement tests
 * go through body(), which builds on parseOrFail() and dump(); the fixture functions name and read
 * sample sources from a directory set by the build.
 */
#pragma once

#include "engine/usir_node.h"
#include "frontends/dart/dart_front_end.h"
#include "tests/support/front_end_dump.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace quorvane::dart_test {

using test_support::dumpTree;

inline QString dump(const UsirNode &node)
{
    return dumpTree(node);
}

inline UsirNode parseOrFail(const QString &text)
{
    const std::optional<UsirNode> root = parseDartSource(text);
    EXPECT_TRUE(root.has_value()) << text.toStdString();
    // ASSERT macros need a void function, so a failed parse is recorded and the caller goes on
    // with an empty node. Check the number of children before indexing into them.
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
        parseOrFail(QStringLiteral("void f() {\n") + statements + QStringLiteral("\n}\n"));
    BodyResult result;
    if (root.children.size() != 1) {
        ADD_FAILURE() << "expected one function for " << statements.toStdString();
        return result;
    }
    const UsirNode &fn = root.children[0];
    QStringList parts;
    // Child 0 is the function's name, so the statements start at 1.
    for (size_t i = 1; i < fn.children.size(); ++i)
        parts << dump(fn.children[i]);
    result.statements = parts.join(QLatin1Char(' '));
    result.rules = usirNormRules(fn);
    return result;
}

// The Dart sources written for these tests, in current Dart style.
inline QStringList fixtureNames()
{
    return {QStringLiteral("shapes.dart"), QStringLiteral("inventory.dart"),
            QStringLiteral("parser_state.dart")};
}

inline QString fixture(const QString &name)
{
    QFile file(QStringLiteral(QUORVANE_DART_FIXTURES "/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return QString::fromUtf8(file.readAll());
}

} // namespace quorvane::dart_test
