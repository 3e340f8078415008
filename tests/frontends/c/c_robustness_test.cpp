// Nesting far beyond the recursion bound, in every form the parser recurses on or
// scans repeatedly, is an ordinary failure: no tree, and the comparison falls back to
// the line diff. The acceptance gate counts top-level items only.
#include "c_test_support.h"
#include "engine/line_diff.h"
#include "engine/text_comparison.h"
#include "frontends/registration/built_in_front_ends.h"
#include "tests/support/front_end_fidelity.h"

namespace quorvane {
namespace {

// Far above the depths used further down, where 150 nested blocks or parentheses still parse and
// 1000 nested ifs already fail.
constexpr int kDeep = 100000;

using fidelity::repeated;

struct DeepCase
{
    // Becomes part of the generated test name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char *name;
    bool cpp;
    // A plain function pointer, so the table's lambdas must capture nothing. Each large source is
    // built only when its test calls the function.
    QString (*source)();
};

// Some forms look flat but still nest. In "if (a) x(); else if (a) x(); else y();" each if is the
// else branch of the one before, and "a ? b : a ? b : c" groups as "a ? b : (a ? b : c)", so every
// repeat adds a level.
const DeepCase kDeepCases[] = {
    {"blocks", false,
     [] {
         return QStringLiteral("void f(void) {") + repeated(QStringLiteral("{"), kDeep) +
                repeated(QStringLiteral("}"), kDeep) + QStringLiteral("}\n");
     }},
    {"elseIfLinks", false,
     [] {
         return QStringLiteral("void f(void) {\n") +
                repeated(QStringLiteral("if (a) x(); else "), kDeep) + QStringLiteral("y();\n}\n");
     }},
    {"bracelessIfs", false,
     [] {
         return QStringLiteral("void f(void) { ") + repeated(QStringLiteral("if (a) "), kDeep) +
                QStringLiteral("b(); }\n");
     }},
    {"parentheses", false,
     [] {
         return QStringLiteral("int x = ") + repeated(QStringLiteral("("), kDeep) +
                QStringLiteral("1") + repeated(QStringLiteral(")"), kDeep) + QStringLiteral(";\n");
     }},
    {"namespaces", true,
     [] {
         return repeated(QStringLiteral("namespace n {\n"), kDeep) +
                repeated(QStringLiteral("}\n"), kDeep);
     }},
    {"conditionalExpressions", false,
     [] {
         return QStringLiteral("int f(void) {\n  return ") +
                repeated(QStringLiteral("a ? b : "), kDeep) + QStringLiteral("c;\n}\n");
     }},
    {"conditionalBlocks", false,
     [] {
         return repeated(QStringLiteral("#if A\n"), kDeep) + QStringLiteral("int x;\n") +
                repeated(QStringLiteral("#endif\n"), kDeep);
     }},
    {"templateHeaders", true,
     [] {
         return repeated(QStringLiteral("template <class T> "), kDeep) +
                QStringLiteral("void f();\n");
     }},
    {"classes", true,
     [] {
         return repeated(QStringLiteral("struct A { "), kDeep) +
                repeated(QStringLiteral("}; "), kDeep);
     }},
};

class CDeepNesting : public ::testing::TestWithParam<DeepCase>
{
};

TEST_P(CDeepNesting, FailsWithoutCrashingAndFallsBack)
{
    registerBuiltInFrontEnds();
    const DeepCase &c = GetParam();
    const QString source = c.source();
    // The parser is called directly first, to pin down that it returns no tree; the comparison
    // below then has to cope with that failure.
    EXPECT_FALSE((c.cpp ? parseCppSource(source) : parseCSource(source)).has_value());
    DiffOptions options;
    options.algorithm = DiffAlgorithm::semantic;
    options.semanticLanguage = c.cpp ? QStringLiteral("cpp") : QStringLiteral("c");
    const QStringList left = source.split(QLatin1Char('\n'));
    QStringList right = left;
    // The right side is the left plus one final line, so a working line diff must end in an added
    // row.
    right.append(QStringLiteral("int extra;"));
    // The semantic algorithm is requested in the options, while the last argument names the line
    // algorithm to use when no tree is available.
    const DiffRowList rows = compareTextLines(left, right, options, DiffAlgorithm::myers);
    ASSERT_FALSE(rows->empty());
    EXPECT_EQ(rows->back().status, DiffStatus::added);
    EXPECT_FALSE(rows->back().blockId.has_value()); // a line diff, not a structural one
}

INSTANTIATE_TEST_SUITE_P(Cases, CDeepNesting, ::testing::ValuesIn(kDeepCases),
                         [](const auto &tp) { return std::string(tp.param.name); });

TEST(CRobustness, NestingWithinTheBoundParses)
{
    const int depth = 150;
    // The three kinds of nesting stand side by side, not inside each other: the blocks close
    // before the if opens its parentheses, and the directives follow the function. Their depths
    // therefore do not add up to 450.
    const std::optional<UsirNode> root =
        parseCSource(QStringLiteral("void f(void) {") + repeated(QStringLiteral("{"), depth) +
                     repeated(QStringLiteral("}"), depth) + QStringLiteral(" if ") +
                     repeated(QStringLiteral("("), depth) + QStringLiteral("x") +
                     repeated(QStringLiteral(")"), depth) + QStringLiteral(" { g(); } }\n") +
                     repeated(QStringLiteral("#ifdef A\n"), depth) +
                     repeated(QStringLiteral("#endif\n"), depth));
    ASSERT_TRUE(root.has_value());
    // One function plus 150 #ifdef and 150 #endif lines makes 301 children, so directives stay
    // flat siblings at the top level however deeply they nest.
    ASSERT_EQ(root->children.size(), 1u + 2 * depth);
    EXPECT_EQ(root->children[0].children.size(), 3u); // name, the nested blocks, the if
}

TEST(CRobustness, AcceptanceGateCountsTopLevelItems)
{
    // Ifs nested without braces: the statement parser gives up on this item only.
    const QString deepItem = QStringLiteral("void bad(void) {") +
                             repeated(QStringLiteral("if (a) "), 1000) + QStringLiteral("b(); }\n");
    // Puts the given number of good functions before the one item that cannot be parsed, so the
    // failed share is 1 in good + 1.
    auto withGood = [&](int good) {
        QString text;
        for (int i = 0; i < good; ++i)
            text += QStringLiteral("int g%1(void) { return 0; }\n").arg(i);
        return text + deepItem;
    };
    // These two calls fix the limit from both sides: a failed share of 10% is accepted, and one of
    // about 11% is refused.
    EXPECT_TRUE(parseCSource(withGood(9)).has_value());  // 1 of 10 failed
    EXPECT_FALSE(parseCSource(withGood(8)).has_value()); // 1 of 9 failed
    const std::optional<UsirNode> root = parseCSource(withGood(9));
    ASSERT_TRUE(root.has_value());
    // The failed item leaves no node behind, so 10 items give 9 children.
    EXPECT_EQ(root->children.size(), 9u);

    // A member that fails takes its whole class with it: the rest of the class body is
    // never read as top-level items.
    QString text = QStringLiteral("class A {\n  void m() {") +
                   repeated(QStringLiteral("if (a) "), 1000) +
                   QStringLiteral("b(); }\n  int later;\n};\n");
    // Nine prototypes and the failed class again make 1 failure in 10, just within the gate.
    for (int i = 0; i < 9; ++i)
        text += QStringLiteral("int g%1();\n").arg(i);
    const std::optional<UsirNode> cpp = parseCppSource(text);
    ASSERT_TRUE(cpp.has_value());
    // If "int later;" leaked out of the failed class, it would add a child ahead of g0. The count
    // and the dump of the first child together rule that out.
    ASSERT_EQ(cpp->children.size(), 9u);
    EXPECT_EQ(c_test::dump(cpp->children[0]),
              QStringLiteral(R"(function"int g0 ( ) ;"(name"g0" c.prototype))"));
}

} // namespace
} // namespace quorvane
