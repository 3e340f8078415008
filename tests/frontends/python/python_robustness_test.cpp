#include "frontends/registration/built_in_front_ends.h"
#include "python_test_support.h"
#include "tests/support/front_end_fidelity.h"

namespace quorvane {
namespace {

constexpr int kDeep = 100000;

using fidelity::repeated;

// Each deeper line is indented one space more: the text grows with the square of the
// depth, so this form stays at a depth the text can hold.
QString indentedIfs(int depth)
{
    QString out = QStringLiteral("def f():\n");
    for (int i = 1; i <= depth; ++i)
        out += QString(i, QLatin1Char(' ')) + QStringLiteral("if a:\n");
    return out + QString(depth + 1, QLatin1Char(' ')) + QStringLiteral("b()\n");
}

struct DeepCase
{
    const char *name;
    QString (*source)();
};

const DeepCase kDeepCases[] = {
    {"indentedBlocks", [] { return indentedIfs(2000); }},
    {"sameLineBlocks",
     [] {
         return QStringLiteral("def f():\n    ") + repeated(QStringLiteral("if a: "), kDeep) +
                QStringLiteral("b()\n");
     }},
    {"sameLineDefs",
     [] { return repeated(QStringLiteral("def f(): "), kDeep) + QStringLiteral("pass\n"); }},
    {"elifLinks",
     [] {
         return QStringLiteral("def f():\n    if a:\n        b()\n") +
                repeated(QStringLiteral("    elif a:\n        b()\n"), kDeep);
     }},
    {"parentheses",
     [] {
         return QStringLiteral("def f():\n    return ") + repeated(QStringLiteral("("), kDeep) +
                QStringLiteral("x") + repeated(QStringLiteral(")"), kDeep) + QStringLiteral("\n");
     }},
    {"brackets",
     [] {
         return QStringLiteral("x = ") + repeated(QStringLiteral("["), kDeep) +
                repeated(QStringLiteral("]"), kDeep) + QStringLiteral("\n");
     }},
    {"conditionalExpressions",
     [] {
         return QStringLiteral("def f():\n    return ") +
                repeated(QStringLiteral("a if b else "), kDeep) + QStringLiteral("c\n");
     }},
    {"negations",
     [] {
         return QStringLiteral("def f():\n    if ") + repeated(QStringLiteral("not "), kDeep) +
                QStringLiteral("x:\n        g()\n");
     }},
    {"classes",
     [] {
         return repeated(QStringLiteral("class A: "), kDeep) + QStringLiteral("pass\n") +
                QStringLiteral("def f(): pass\n");
     }},
};

class PythonDeepNesting : public ::testing::TestWithParam<DeepCase>
{
};

// Nesting far beyond the recursion bound is an ordinary failure: no tree, and the
// comparison falls back to the line diff.
TEST_P(PythonDeepNesting, FailsWithoutCrashingAndFallsBack)
{
    registerBuiltInFrontEnds();
    const QString source = GetParam().source();
    EXPECT_FALSE(parsePythonSource(source).has_value());
    fidelity::expectLineDiffFallback(source, QStringLiteral("python"), QStringLiteral("extra()"));
}

INSTANTIATE_TEST_SUITE_P(Cases, PythonDeepNesting, ::testing::ValuesIn(kDeepCases),
                         [](const auto &tp) { return std::string(tp.param.name); });

TEST(PythonRobustness, NestingWithinTheBoundParses)
{
    const std::optional<UsirNode> root = parsePythonSource(indentedIfs(60));
    ASSERT_TRUE(root.has_value());
    ASSERT_EQ(root->children.size(), 1u);
    EXPECT_EQ(root->children[0].children.size(), 2u); // the name and the outer if
}

TEST(PythonRobustness, AcceptanceGateCountsTopLevelItems)
{
    // Elif links beyond the bound: this item fails, with its whole body.
    const QString deepItem = QStringLiteral("def bad():\n    if a:\n        x = 1\n") +
                             repeated(QStringLiteral("    elif a:\n        x = 1\n"), 1000);
    auto withGood = [&](int good) {
        QString text;
        for (int i = 0; i < good; ++i)
            text += QStringLiteral("def g%1(): pass\n").arg(i);
        return text + deepItem;
    };
    EXPECT_TRUE(parsePythonSource(withGood(9)).has_value());  // 1 of 10 failed
    EXPECT_FALSE(parsePythonSource(withGood(8)).has_value()); // 1 of 9 failed
    const std::optional<UsirNode> root = parsePythonSource(withGood(9));
    ASSERT_TRUE(root.has_value());
    EXPECT_EQ(root->children.size(), 9u); // nothing of the failed item's body
    // Module-level code counts neither way.
    EXPECT_TRUE(parsePythonSource(QStringLiteral("a()\nx += 1\n")).has_value());
}

} // namespace
} // namespace quorvane
