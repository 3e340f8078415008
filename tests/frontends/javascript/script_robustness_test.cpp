/*
 * Checks how the script parser behaves on extreme nesting and on sources in which only part can be
 * read. Each deep source is generated by its table row, must give no tree, and must then be
 * compared by the line diff. The other tests fix the opposite side: moderate nesting parses, and
 * one unreadable top-level item is tolerated as long as enough readable ones stand beside it.
 */
#include "frontends/registration/built_in_front_ends.h"
#include "script_test_support.h"
#include "tests/support/front_end_fidelity.h"

namespace quorvane {
namespace {

constexpr int kDeep = 100000;

using fidelity::repeated;

struct DeepCase
{
    const char *name;
    // A function rather than a string, so that the large text is built only when its test runs.
    // The lambdas capture nothing and therefore convert to this pointer type.
    QString (*source)();
};

const DeepCase kDeepCases[] = {
    {"braces",
     [] {
         // Opening and closing braces match, so the depth alone is what makes this source fail.
         return QStringLiteral("function f() {") + repeated(QStringLiteral("{"), kDeep) +
                repeated(QStringLiteral("}"), kDeep) + QStringLiteral("}\n");
     }},
    {"ifChain",
     [] {
         // No bracket nests here: each if is the body of the one before it, so the depth builds up
         // in the statements themselves.
         return QStringLiteral("function f() {") + repeated(QStringLiteral("if (a) "), kDeep) +
                QStringLiteral("b(); }\n");
     }},
    {"negations",
     [] {
         return QStringLiteral("function f() { if (") + repeated(QStringLiteral("!("), kDeep) +
                QStringLiteral("x") + repeated(QStringLiteral(")"), kDeep) +
                QStringLiteral(") g(); }\n");
     }},
    {"ternaries",
     [] {
         // Each level is a scan of the rest; far beyond the bound is enough here.
         return QStringLiteral("function f() { return ") +
                repeated(QStringLiteral("a ? b : "), kDeep / 20) + QStringLiteral("c; }\n");
     }},
    {"parentheses",
     [] {
         // The outermost pair serves as the parentheses of the if; the others nest inside the
         // condition.
         return QStringLiteral("function f() { if ") + repeated(QStringLiteral("("), kDeep) +
                QStringLiteral("x") + repeated(QStringLiteral(")"), kDeep) +
                QStringLiteral(" { g(); } }\n");
     }},
    {"brackets",
     [] {
         return QStringLiteral("const a = ") + repeated(QStringLiteral("["), kDeep) +
                repeated(QStringLiteral("]"), kDeep) + QStringLiteral(";\n");
     }},
    {"namespaces",
     [] {
         return repeated(QStringLiteral("namespace n { "), kDeep) +
                repeated(QStringLiteral("} "), kDeep);
     }},
    {"classMethod",
     [] {
         // The inner braces are never closed, so this source is both deep and cut short.
         return QStringLiteral("class C { m() {") + repeated(QStringLiteral("{"), kDeep) +
                QStringLiteral(" } }\n");
     }},
    {"templates",
     [] {
         // Each "`${" opens a template inside the substitution of the one before it, and none is
         // closed.
         return QStringLiteral("const t = ") + repeated(QStringLiteral("`${"), kDeep) +
                QStringLiteral("\n");
     }},
};

class ScriptDeepNesting : public ::testing::TestWithParam<DeepCase>
{
};

// Nesting far beyond the recursion bound is an ordinary failure: no tree, and the
// comparison falls back to the line diff.
TEST_P(ScriptDeepNesting, FailsWithoutCrashingAndFallsBack)
{
    // This suite has no SetUp, and the fallback check needs the language to be registered.
    registerBuiltInFrontEnds();
    const QString source = GetParam().source();
    // Every row is read as TypeScript, since namespace is a declaration only there.
    EXPECT_FALSE(parseTypeScriptSource(source).has_value());
    fidelity::expectLineDiffFallback(source, QStringLiteral("typescript"),
                                     QStringLiteral("extra();"));
}

INSTANTIATE_TEST_SUITE_P(Cases, ScriptDeepNesting, ::testing::ValuesIn(kDeepCases),
                         [](const auto &tp) { return std::string(tp.param.name); });

TEST(ScriptRobustness, NestingWithinTheBoundParses)
{
    // The braces close before the parentheses open, so the two runs do not add up to a depth of
    // 300.
    const int depth = 150;
    const std::optional<UsirNode> root = parseJavaScriptSource(
        QStringLiteral("function f() {") + repeated(QStringLiteral("{"), depth) +
        repeated(QStringLiteral("}"), depth) + QStringLiteral(" if ") +
        repeated(QStringLiteral("("), depth) + QStringLiteral("x") +
        repeated(QStringLiteral(")"), depth) + QStringLiteral(" { g(); } }\n"));
    ASSERT_TRUE(root.has_value());
    ASSERT_EQ(root->children.size(), 1u);
    EXPECT_EQ(root->children[0].children.size(), 3u); // name, the nested blocks, the if
}

TEST(ScriptRobustness, AcceptanceGateCountsTopLevelItems)
{
    // Ifs nested without brackets: the statement parser gives up on this item only.
    const QString deepItem = QStringLiteral("function bad() {") +
                             repeated(QStringLiteral("if (a) "), 1000) + QStringLiteral("b(); }\n");
    // Puts the good functions g0, g1 and so on in front of the one bad item, so the share of
    // failures depends on the argument alone.
    auto withGood = [&](int good) {
        QString text;
        for (int i = 0; i < good; ++i)
            text += QStringLiteral("function g%1() {}\n").arg(i);
        return text + deepItem;
    };
    // The limit lies between these two calls: one failure in ten, 10 percent, is accepted, while
    // one in nine, about 11 percent, rejects the whole file.
    EXPECT_TRUE(parseJavaScriptSource(withGood(9)).has_value());  // 1 of 10 failed
    EXPECT_FALSE(parseJavaScriptSource(withGood(8)).has_value()); // 1 of 9 failed
    // Statements that are no declarations count neither way.
    const std::optional<UsirNode> plain = parseJavaScriptSource(QStringLiteral("a(); b = 1;\n"));
    // A file without declarations is a success with an empty tree, not a failure.
    ASSERT_TRUE(plain.has_value());
    EXPECT_TRUE(plain->children.empty());
    // The failed item's neighbours survive.
    const std::optional<UsirNode> root = parseJavaScriptSource(withGood(9));
    ASSERT_TRUE(root.has_value());
    // Nine and not ten: the failed item leaves no node behind.
    EXPECT_EQ(root->children.size(), 9u);
}

} // namespace
} // namespace quorvane
