/*
 * Feeds the Dart front end input that is nested too deep, broken or cut short, and checks that it
 * still comes back with an answer. A table of source builders drives one parameterized test, which
 * expects no tree from the parser and then a line diff from the comparison. The plain tests after
 * it mark the edges: nesting that must still parse, the share of failed items a file may have, and
 * scraps of source where only the return matters.
 */
#include "dart_test_support.h"
#include "frontends/registration/built_in_front_ends.h"
#include "tests/support/front_end_fidelity.h"

namespace quorvane {
namespace {

// Number of repeats in the table's sources. The conditionals case divides it by 20, giving 5000
// levels. The collectionLiterals case halves it because one "[{" opens two levels, so its 50000
// repeats still nest 100000 deep.
constexpr int kDeep = 100000;

using fidelity::repeated;

QString inFunction(const QString &statements)
{
    return QStringLiteral("void f() {\n") + statements + QStringLiteral("\n}\n");
}

struct DeepCase
{
    const char *name;
    // A builder instead of the text itself: lambdas without captures convert to this pointer, so
    // sources of over a million characters are made when their case runs, not while the table is
    // initialized.
    QString (*source)();
};

const DeepCase kDeepCases[] = {
    {"blocks",
     [] {
         return inFunction(repeated(QStringLiteral("{"), kDeep) +
                           repeated(QStringLiteral("}"), kDeep));
     }},
    {"elseIfChain",
     [] {
         // No bracket stays open along the chain, but each else holds the next if, so the tree
         // would still be 100000 levels deep.
         return inFunction(QStringLiteral("if (a) x();") +
                           repeated(QStringLiteral(" else if (a) x();"), kDeep));
     }},
    {"bracelessIfs",
     [] {
         // Each if is the body of the one before it. An open-bracket count never gets past two
         // here, so the depth has to be noticed in the statements themselves.
         return inFunction(repeated(QStringLiteral("if (a) "), kDeep) + QStringLiteral("b();"));
     }},
    {"whileBodies",
     [] {
         return inFunction(repeated(QStringLiteral("while (a) "), kDeep) + QStringLiteral("b();"));
     }},
    {"doBodies",
     [] {
         // The loops close from the inside out: the first " while (a);" ends the innermost do, and
         // each do needs one of its own.
         return inFunction(repeated(QStringLiteral("do "), kDeep) + QStringLiteral("b();") +
                           repeated(QStringLiteral(" while (a);"), kDeep));
     }},
    {"parentheses",
     [] {
         return inFunction(QStringLiteral("if ") + repeated(QStringLiteral("("), kDeep) +
                           QStringLiteral("x") + repeated(QStringLiteral(")"), kDeep) +
                           QStringLiteral(" { g(); }"));
     }},
    {"negatedGroups",
     [] {
         // The "if (" adds one level to the repeated groups, and the ")" before g() closes it.
         return inFunction(QStringLiteral("if (") + repeated(QStringLiteral("!("), kDeep) +
                           QStringLiteral("x") + repeated(QStringLiteral(")"), kDeep) +
                           QStringLiteral(") g();"));
     }},
    {"conditionals",
     [] {
         // Each level is a scan of the rest; far beyond the bound is enough here.
         return inFunction(QStringLiteral("return ") +
                           repeated(QStringLiteral("a ? b : "), kDeep / 20) + QStringLiteral("c;"));
     }},
    {"interpolations",
     [] {
         // Each "'${" starts a string inside the code of the interpolation before it, so this case
         // nests in the tokenizer as well as in the parser.
         return QStringLiteral("final s = ") + repeated(QStringLiteral("'${"), kDeep) +
                QStringLiteral("x") + repeated(QStringLiteral("}'"), kDeep) + QStringLiteral(";\n");
     }},
    {"classBodies",
     [] {
         return repeated(QStringLiteral("class N { "), kDeep) +
                repeated(QStringLiteral("} "), kDeep);
     }},
    {"collectionLiterals",
     [] {
         return QStringLiteral("final a = ") + repeated(QStringLiteral("[{"), kDeep / 2) +
                repeated(QStringLiteral("}]"), kDeep / 2) + QStringLiteral(";\n");
     }},
};

class DartDeepNesting : public ::testing::TestWithParam<DeepCase>
{
};

// Nesting far beyond the recursion bound is an ordinary failure: no tree, and the
// comparison falls back to the line diff.
TEST_P(DartDeepNesting, FailsWithoutCrashingAndFallsBack)
{
    // parseDartSource is called directly, but the fallback check is handed only the language name,
    // so the front ends are registered before it runs.
    registerBuiltInFrontEnds();
    const QString source = GetParam().source();
    EXPECT_FALSE(parseDartSource(source).has_value());
    fidelity::expectLineDiffFallback(source, QStringLiteral("dart"),
                                     QStringLiteral("class Extra {}"));
}

// GoogleTest makes these names part of the test names, so they must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, DartDeepNesting, ::testing::ValuesIn(kDeepCases),
                         [](const auto &tp) { return std::string(tp.param.name); });

TEST(DartRobustness, NestingWithinTheBoundParses)
{
    // Used for the blocks and again for the parentheses, but the two do not add up: all 150 blocks
    // are closed before the if opens its first parenthesis.
    const int depth = 150;
    const std::optional<UsirNode> root = parseDartSource(inFunction(
        repeated(QStringLiteral("{"), depth) + repeated(QStringLiteral("}"), depth) +
        QStringLiteral(" if ") + repeated(QStringLiteral("("), depth) + QStringLiteral("x") +
        repeated(QStringLiteral(")"), depth) + QStringLiteral(" { g('${'${y}'}'); }")));
    ASSERT_TRUE(root.has_value());
    ASSERT_EQ(root->children.size(), 1u);
    EXPECT_EQ(root->children[0].children.size(), 3u); // name, the blocks, the if
}

TEST(DartRobustness, AFailingItemCountsAndKeepsItsTokens)
{
    // Ifs nested without brackets: the statement parser gives up on this item only.
    const QString deepItem = QStringLiteral("class Bad {\n  int before;\n  void f() {") +
                             repeated(QStringLiteral("if (a) "), 1000) +
                             QStringLiteral("b(); }\n  int after;\n}\n");
    // The good classes come first, so the failing one is last and children.back() finds it. Their
    // number sets the failed share: with nine it is 1 in 10, which is accepted, and with eight it
    // is 1 in 9, about 11 percent, which costs the file its whole tree.
    auto withGood = [&](int good) {
        QString text;
        for (int i = 0; i < good; ++i)
            text += QStringLiteral("class G%1 {}\n").arg(i);
        return text + deepItem;
    };
    EXPECT_TRUE(parseDartSource(withGood(9)).has_value());  // 1 of 10 failed
    EXPECT_FALSE(parseDartSource(withGood(8)).has_value()); // 1 of 9 failed
    // The failed class is not passed off as one that lost a member: its tokens stand
    // as one nameless item, so a change inside it is still seen.
    const std::optional<UsirNode> root = parseDartSource(withGood(9));
    ASSERT_TRUE(root.has_value());
    ASSERT_EQ(root->children.size(), 10u);
    const UsirNode &last = root->children.back();
    EXPECT_EQ(last.kind.toStdString(), "usir.variable");
    EXPECT_TRUE(last.children.empty());
    ASSERT_TRUE(last.value);
    EXPECT_TRUE(last.value->startsWith(QLatin1String("class Bad {")));
    // Tokens are joined by single spaces, so "int after;" and the brace read "int after ; }".
    // Finding them at the end shows that the item runs past the ifs that failed, up to the closing
    // brace of the class.
    EXPECT_TRUE(last.value->endsWith(QLatin1String("int after ; }")));
}

// The result is not checked: a tree and no tree are both accepted, and an input passes once the
// call returns. The inputs stop inside a construct, or close brackets that do not match.
TEST(DartRobustness, MalformedInputStillEnds)
{
    const char *const inputs[] = {"class",
                                  "class A {",
                                  "class A { void f( { }",
                                  "@",
                                  "@a.",
                                  "enum E { a(",
                                  "enum E { a; void",
                                  "typedef",
                                  "import",
                                  "}}}} class A {} ))",
                                  "class A { int x = } int y; }",
                                  "class A { operator }",
                                  "class A { get }",
                                  "sealed final",
                                  "extension type",
                                  "void f() { for ( } }",
                                  "void f() { do } }",
                                  "void f() { try } on",
                                  "void f() => ",
                                  "'${",
                                  "r'''",
                                  "/* /*"};
    for (const char *input : inputs) {
        SCOPED_TRACE(input);
        parseDartSource(QString::fromUtf8(input)); // no hang, no crash
    }
}

} // namespace
} // namespace quorvane
