// Pairs a structural comparison could call identical although they differ: code
// sharing a line with a rewritten declaration, and literals whose white space or
// slashes could be taken for layout or comments. Each must be reported, and pairs that
// differ only by layout or a named rewrite must still compare equal.
#include "frontends/registration/built_in_front_ends.h"
#include "tests/support/front_end_fidelity.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

// One row of the table: two complete Java sources and the verdict expected for them. The pointers
// refer to string literals, so rows can be copied into the test parameter without any ownership.
struct HiddenCase
{
    // Googletest turns this into the suffix of the test name, so it may hold only letters, digits
    // and underscores and must be unique within the table.
    const char *name;
    const char *left;
    const char *right;
    // True when the comparison has to report a difference, false when both sides have to count as
    // equal.
    bool changed;
};

// A brace-less `if(a)x();` makes the braces rewrite apply to the method, so an edit beside it
// tests that the rewrite hides nothing else. In statementAfterBracelessIf the sides differ only in
// y(1) against y(2), and a change is expected. In stringSpacesInRewrittenMethod, collapsing white
// space would turn "a  b" into "a b" and lose the edit. In slashesInString, taking // for a
// comment would drop both g(1) and g(2) and make the sides look equal. Keep one intended
// difference in a row, or its result says nothing about that difference.
const HiddenCase kCases[] = {
    {"statementAfterBracelessIf", "class A{void f(){if(a)x();y(1);}}",
     "class A{void f(){if(a)x();y(2);}}", true},
    {"typeAfterRewrittenType", "class A{void f(){if(a)x();}}class B{int k=1;}",
     "class A{void f(){if(a)x();}}class B{int k=2;}", true},
    {"importOnTheSameLine", "import a.B;class A{void f(){if(a)x();}}",
     "import a.C;class A{void f(){if(a)x();}}", true},
    {"packageOnTheSameLine", "package p;class A{void f(){if(a)x();}}",
     "package q;class A{void f(){if(a)x();}}", true},
    {"stringSpacesInRewrittenMethod", "class A{void f(){if(a)x(\"a  b\");}}",
     "class A{void f(){if(a)x(\"a b\");}}", true},
    {"textBlockLine", "class A{\n String f(){if(a)return \"\"\"\n  a  b\n  \"\"\";return c;}}",
     "class A{\n String f(){if(a)return \"\"\"\n  a b\n  \"\"\";return c;}}", true},
    {"slashesInString", "class A{void f(){if(a)x(\"//\");g(1);}}",
     "class A{void f(){if(a)x(\"//\");g(2);}}", true},
    {"commentOpenerInChar", "class A{void f(){if(a)x('/');y('*');g(1);}}",
     "class A{void f(){if(a)x('/');y('*');g(2);}}", true},
    {"staticImport", "import static a.B.c;\nclass A {}\n", "import a.B.c;\nclass A {}\n", true},
    {"kindWord", "class A { void f() { if (a) x(); } }", "interface A { void f() { if (a) x(); } }",
     true},
    {"modifier", "class A {\n  public void f() {\n    if (a) x();\n  }\n}\n",
     "class A {\n  private void f() {\n    if (a) x();\n  }\n}\n", true},
    {"throwsClause", "class A {\n  void f() throws E {\n    if (a) x();\n  }\n}\n",
     "class A {\n  void f() throws F {\n    if (a) x();\n  }\n}\n", true},
    {"enumConstantArgument", "enum E {\n  A(1), B(2);\n  void f() { if (a) x(); }\n}\n",
     "enum E {\n  A(1), B(3);\n  void f() { if (a) x(); }\n}\n", true},
    {"initializerBlock", "class A {\n  static { n = 1; }\n  void f() { if (a) x(); }\n}\n",
     "class A {\n  static { n = 2; }\n  void f() { if (a) x(); }\n}\n", true},
    {"recordComponent", "record R(int x) {\n  void f() { if (a) x(); }\n}\n",
     "record R(long x) {\n  void f() { if (a) x(); }\n}\n", true},
    {"forInitialiser", "class A {\n  void f() {\n    for (int i = 0; i < n; i++) x();\n  }\n}\n",
     "class A {\n  void f() {\n    for (int i = 1; i < n; i++) x();\n  }\n}\n", true},
    // Layout and named rewrites stay equal.
    {"rewriteOnSharedLine", "class A{void f(){if(a)x();}}class B{}",
     "class A{void f(){if(a){x();}}}class B{}", false},
    {"layoutInsideHeader",
     "class A {\n  public static\n  int f(int a,\n        int b) { return a; }\n}\n",
     "class A {\n  public static int f(int a, int b) {\n    return a;\n  }\n}\n", false},
};

class JavaHiddenChanges : public ::testing::TestWithParam<HiddenCase>
{
protected:
    // Runs before each row, so the call is repeated when all rows run in one process. The
    // comparison selects its front end by the name "java", which has to be registered first.
    void SetUp() override { registerBuiltInFrontEnds(); }
};

TEST_P(JavaHiddenChanges, Table)
{
    const HiddenCase &c = GetParam();
    // An empty optional means that no structural comparison took place, which is a different
    // outcome from rows without a change.
    const std::optional<QList<DiffRow>> rows = fidelity::compareStructurally(
        QString::fromUtf8(c.left), QString::fromUtf8(c.right), QStringLiteral("java"));
    // Has to be fatal, because the next statement dereferences the optional. It also stops a row
    // that expects no change from being judged without a structural result.
    ASSERT_TRUE(rows) << "no structural answer";
    // One check serves both directions: a missed edit fails a true row and a spurious difference
    // fails a false one. The changed rows are printed to show which lines caused the mismatch.
    EXPECT_EQ(fidelity::anyChange(*rows), c.changed) << fidelity::changedRows(*rows);
}

INSTANTIATE_TEST_SUITE_P(Cases, JavaHiddenChanges, ::testing::ValuesIn(kCases),
                         [](const auto &tp) { return std::string(tp.param.name); });

// A pair that a rewrite makes equal shows the rewrite's label on its block.
TEST(JavaRuleLabels, RewrittenPairsShowTheirLabels)
{
    // This test has no fixture, so it registers the front ends itself.
    registerBuiltInFrontEnds();
    // Both sides of a row behave alike but are written in different forms. For "folded return", an
    // if that returns 1 or 2 from its branches is set against `return c ? 1 : 2;`.
    const struct
    {
        const char *left;
        const char *right;
        // The wording carried by the diff rows, not the rule name kept in the tree: braces are
        // "implicit braces" here and "if-noblock" there. One label contains a non-ASCII arrow, so
        // it has to be decoded as UTF-8.
        const char *label;
    } cases[] = {
        {"class A {\n  void f() {\n    if (a) x();\n  }\n}\n",
         "class A {\n  void f() {\n    if (a) {\n      x();\n    }\n  }\n}\n", "implicit braces"},
        {"class A {\n  int f() {\n    if (c) {\n      return 1;\n    } else {\n      return 2;\n"
         "    }\n  }\n}\n",
         "class A {\n  int f() {\n    return c ? 1 : 2;\n  }\n}\n", "folded return"},
        {"class A {\n  void f() {\n    for (; c; ) {\n      x();\n    }\n  }\n}\n",
         "class A {\n  void f() {\n    while (c) {\n      x();\n    }\n  }\n}\n", "for ↔ while"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const std::optional<QList<DiffRow>> rows = fidelity::compareStructurally(
            QString::fromUtf8(c.left), QString::fromUtf8(c.right), QStringLiteral("java"));
        ASSERT_TRUE(rows);
        EXPECT_FALSE(fidelity::anyChange(*rows)) << fidelity::changedRows(*rows);
        // One row that carries the label is enough. A row may have no label list at all, so its
        // presence is tested before the lookup.
        bool shown = false;
        for (const DiffRow &row : *rows)
            shown =
                shown || (row.ruleLabels && row.ruleLabels->contains(QString::fromUtf8(c.label)));
        EXPECT_TRUE(shown);
    }
}

} // namespace
} // namespace quorvane
