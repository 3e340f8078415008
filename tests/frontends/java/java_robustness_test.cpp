/*
 * Feeds the Java parser extremely deep, partly failing and malformed sources, and checks that it
 * ends in a controlled way. The deep sources are generated by repeating a fragment; each must
 * yield no tree and send the comparison to the line diff. The other tests fix the opposite edge:
 * moderate nesting still parses, and a small share of failed items is tolerated. For malformed
 * text only the return of the call matters, not its result.
 */
#include "frontends/registration/built_in_front_ends.h"
#include "java_test_support.h"
#include "tests/support/front_end_fidelity.h"

namespace quorvane {
namespace {

// Number of repetitions in most generators, far above the depth of 150 that has to parse. The
// conditionals case divides it by 20 and so uses 5000 levels.
constexpr int kDeep = 100000;

using fidelity::repeated;

// Puts the statements on lines of their own inside one method of one class, so that a failure
// comes from the statements and not from the surrounding text.
QString inMethod(const QString &statements)
{
    return QStringLiteral("class C {\n  void f() {\n") + statements + QStringLiteral("\n  }\n}\n");
}

struct DeepCase
{
    const char *name;
    // A function rather than a finished string, so a source of several hundred thousand characters
    // is built only when its case runs. The lambdas in the table convert to this pointer because
    // they capture nothing.
    QString (*source)();
};

const DeepCase kDeepCases[] = {
    {"blocks",
     [] {
         // Openers and closers balance, which leaves depth as the only reason for failure.
         return inMethod(repeated(QStringLiteral("{"), kDeep) +
                         repeated(QStringLiteral("}"), kDeep));
     }},
    {"elseIfChain",
     [] {
         // The text is flat, but each `else if` becomes an if inside the else block of the one
         // before, so the tree grows one level deeper with every repetition.
         return inMethod(QStringLiteral("if (a) x();") +
                         repeated(QStringLiteral(" else if (a) x();"), kDeep));
     }},
    {"bracelessIfs",
     [] { return inMethod(repeated(QStringLiteral("if (a) "), kDeep) + QStringLiteral("b();")); }},
    {"whileBodies",
     [] {
         return inMethod(repeated(QStringLiteral("while (a) "), kDeep) + QStringLiteral("b();"));
     }},
    {"parentheses",
     [] {
         // The outermost pair serves as the parentheses of the condition itself, and the others
         // are nested groups within it.
         return inMethod(QStringLiteral("if ") + repeated(QStringLiteral("("), kDeep) +
                         QStringLiteral("x") + repeated(QStringLiteral(")"), kDeep) +
                         QStringLiteral(" { g(); }"));
     }},
    {"negatedGroups",
     [] {
         // Every level is a negated group, the form that the branch-swapping rewrite unwraps, so
         // this reaches deep negation as well as deep parentheses.
         return inMethod(QStringLiteral("if (") + repeated(QStringLiteral("!("), kDeep) +
                         QStringLiteral("x") + repeated(QStringLiteral(")"), kDeep) +
                         QStringLiteral(") g();"));
     }},
    {"conditionals",
     [] {
         // Each level is a scan of the rest; far beyond the bound is enough here.
         return inMethod(QStringLiteral("return ") +
                         repeated(QStringLiteral("a ? b : "), kDeep / 20) + QStringLiteral("c;"));
     }},
    {"nestedClasses",
     [] {
         // Nests declarations instead of statements, so the depth has to be limited there too.
         return repeated(QStringLiteral("class N { "), kDeep) +
                repeated(QStringLiteral("} "), kDeep);
     }},
    {"unclosedClasses", [] { return repeated(QStringLiteral("class N { int x; "), kDeep); }},
    {"arrayInitialiser",
     [] {
         // These braces belong to a field's initialiser and not to a statement block, which makes
         // them a separate route to deep nesting.
         return QStringLiteral("class C { int[] a = ") + repeated(QStringLiteral("{"), kDeep) +
                repeated(QStringLiteral("}"), kDeep) + QStringLiteral("; }\n");
     }},
};

class JavaDeepNesting : public ::testing::TestWithParam<DeepCase>
{
};

// Nesting far beyond the recursion bound is an ordinary failure: no tree, and the
// comparison falls back to the line diff.
TEST_P(JavaDeepNesting, FailsWithoutCrashingAndFallsBack)
{
    // Parsing works without registration, but the fallback check looks up the front end by its
    // language name.
    registerBuiltInFrontEnds();
    // Built once and used for both checks, so the parser and the comparison see the same text.
    const QString source = GetParam().source();
    EXPECT_FALSE(parseJavaSource(source).has_value());
    fidelity::expectLineDiffFallback(source, QStringLiteral("java"),
                                     QStringLiteral("class Extra {}"));
}

INSTANTIATE_TEST_SUITE_P(Cases, JavaDeepNesting, ::testing::ValuesIn(kDeepCases),
                         [](const auto &tp) { return std::string(tp.param.name); });

TEST(JavaRobustness, NestingWithinTheBoundParses)
{
    // Applied to the blocks and then to the parentheses. The two nests stand one after the other,
    // so their depths do not add up to 300.
    const int depth = 150;
    const std::optional<UsirNode> root = parseJavaSource(inMethod(
        repeated(QStringLiteral("{"), depth) + repeated(QStringLiteral("}"), depth) +
        QStringLiteral(" if ") + repeated(QStringLiteral("("), depth) + QStringLiteral("x") +
        repeated(QStringLiteral(")"), depth) + QStringLiteral(" { g(); }")));
    ASSERT_TRUE(root.has_value());
    // Fatal, because the next line indexes into the first child.
    ASSERT_EQ(root->children.size(), 1u);
    EXPECT_EQ(root->children[0].children[1].children.size(), 3u); // name, the blocks, the if
}

TEST(JavaRobustness, AFailingMemberFailsItsWholeItem)
{
    // Ifs nested without brackets: the statement parser gives up on this item only.
    const QString deepItem = QStringLiteral("class Bad {\n  int before;\n  void f() {") +
                             repeated(QStringLiteral("if (a) "), 1000) +
                             QStringLiteral("b(); }\n  int after;\n}\n");
    // Puts the given number of empty classes in front of the failing one. With 9, the source holds
    // G0 to G8 and Bad, ten items in all.
    auto withGood = [&](int good) {
        QString text;
        for (int i = 0; i < good; ++i)
            text += QStringLiteral("class G%1 {}\n").arg(i);
        return text + deepItem;
    };
    // These two lines enclose the limit on failed items: a share of 10 % still gives a tree, while
    // 1 of 9, about 11.1 %, gives none. A change to that limit has to move both counts.
    EXPECT_TRUE(parseJavaSource(withGood(9)).has_value());  // 1 of 10 failed
    EXPECT_FALSE(parseJavaSource(withGood(8)).has_value()); // 1 of 9 failed
    // The failed class is not passed off as one that lost a member.
    const std::optional<UsirNode> root = parseJavaSource(withGood(9));
    ASSERT_TRUE(root.has_value());
    for (const UsirNode &item : root->children)
        EXPECT_NE(java_test::dump(item).left(20).toStdString(), "class\"class Bad");
}

TEST(JavaRobustness, MalformedInputStillEnds)
{
    // Most inputs stop in the middle of a construct, where a loop waiting for a closing token
    // could run past the end. Others hold stray closers, which a loop has to step over to make
    // progress.
    const char *const inputs[] = {"class",
                                  "class A {",
                                  "class A { void f( { }",
                                  "@",
                                  "@interface",
                                  "enum E { A(",
                                  "record",
                                  "import",
                                  "}}}} class A {} ))",
                                  "class A { int x = } int y; }",
                                  "class A { <T> }",
                                  "class A { void f() { for ( } }",
                                  "class A { void f() { do } }"};
    for (const char *input : inputs) {
        SCOPED_TRACE(input);
        // The result is ignored on purpose: whether such text gives a tree is left open.
        parseJavaSource(QString::fromUtf8(input)); // no hang, no crash
    }
}

} // namespace
} // namespace quorvane
