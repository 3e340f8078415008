// Pairs a structural comparison could call identical although they differ: tokens
// outside bodies and names, code sharing a line with a rewritten declaration, literals
// whose white space or slashes could be taken for layout or comments. Each must be
// reported, and pairs that differ only by layout or a named rewrite must still compare
// equal.
#include "frontends/registration/built_in_front_ends.h"
#include "tests/support/front_end_fidelity.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

// A pair of sources and the verdict expected for it. Both sides are whole Dart files, not
// fragments, and are compared under the same language name.
struct HiddenCase
{
    // Used as the test name, so it must be unique and made of letters, digits and underscores.
    const char *name;
    const char *left;
    const char *right;
    // True when the comparison has to report a difference, false when the two sides must count as
    // equal.
    bool changed;
};

// Where a pair is close to a valid rewrite, the two sides still behave differently. In
// partialNegation, with a and b both false, the left side calls y() and the right side x(),
// because only a was negated and not the whole condition. In doWhileAgainstWhile, with c false
// from the start, the left body runs once and the right one not at all. In the string cases, such
// as interpolatedBrace, the change comes after the literal, so a literal read to the wrong end
// could hide it.
const HiddenCase kCases[] = {
    {"parameterType", "void f(int a) { if (a) x(); }\n", "void f(num a) { if (a) x(); }\n", true},
    {"returnType", "int f() => 1;\n", "num f() => 1;\n", true},
    {"extendsClause", "class A extends B {\n  void f() {}\n}\n",
     "class A extends C {\n  void f() {}\n}\n", true},
    {"withClause", "class A with M {}\n", "class A with N {}\n", true},
    {"onClause", "mixin M on A {}\n", "mixin M on B {}\n", true},
    {"annotation", "class A {\n  @override\n  void f() {}\n}\n",
     "class A {\n  @deprecated\n  void f() {}\n}\n", true},
    {"annotationArgument", "@Timeout(5)\nvoid f() {}\n", "@Timeout(50)\nvoid f() {}\n", true},
    {"modifier", "class A {\n  static int n = 0;\n}\n", "class A {\n  int n = 0;\n}\n", true},
    {"lateModifier", "late int n;\n", "int n;\n", true},
    {"requiredParameter", "void f({required int a}) {}\n", "void f({int a = 0}) {}\n", true},
    {"sealedModifier", "sealed class S {}\n", "abstract class S {}\n", true},
    {"enumArgument", "enum E { a(1), b(2) }\n", "enum E { a(1), b(3) }\n", true},
    {"enhancedEnumMember", "enum E { a; int get k => 1; }\n", "enum E { a; int get k => 2; }\n",
     true},
    {"typedefTarget", "typedef F = int Function(int);\n", "typedef F = int Function(num);\n", true},
    {"importClause", "import 'a.dart' show b;\n", "import 'a.dart' hide b;\n", true},
    {"deferredImport", "import 'a.dart' as a;\n", "import 'a.dart' deferred as a;\n", true},
    {"getterValue", "class A {\n  int get length => 3;\n}\n",
     "class A {\n  int get length => 4;\n}\n", true},
    {"forInitialiser", "void f() {\n  for (var i = 0; i < n; i++) x();\n}\n",
     "void f() {\n  for (var i = 1; i < n; i++) x();\n}\n", true},
    {"forInIterable", "void f() {\n  for (final x in xs) g(x);\n}\n",
     "void f() {\n  for (final x in ys) g(x);\n}\n", true},
    {"initializerList", "class P {\n  P() : x = 1;\n}\n", "class P {\n  P() : x = 2;\n}\n", true},
    {"statementAfterBracelessIf", "void f(){if(a)x();y(1);}", "void f(){if(a)x();y(2);}", true},
    {"itemOnTheSameLine", "void f(){if(a)x();}int k=1;", "void f(){if(a)x();}int k=2;", true},
    {"stringSpaces", "void f(){if(a)x('a  b');}", "void f(){if(a)x('a b');}", true},
    {"rawTripleString", "final s = r'''a\n'b' ''';\nvoid f() {}\n",
     "final s = r'''a\n'c' ''';\nvoid f() {}\n", true},
    {"slashesInString", "void f(){if(a)x('//');g(1);}", "void f(){if(a)x('//');g(2);}", true},
    {"interpolatedBrace", "void f(){x('${m['}']}');g(1);}", "void f(){x('${m['}']}');g(2);}", true},
    {"partialNegation", "void f() {\n  if (!a && b) {\n    x();\n  } else {\n    y();\n  }\n}\n",
     "void f() {\n  if (a && b) {\n    y();\n  } else {\n    x();\n  }\n}\n", true},
    {"doWhileAgainstWhile", "void f() {\n  do {\n    s();\n  } while (c);\n}\n",
     "void f() {\n  while (c) {\n    s();\n  }\n}\n", true},
    {"topLevelFunctionType", "void Function(int) cb = f;\n", "void Function(num) cb = f;\n", true},
    // Layout and named rewrites stay equal.
    {"rewriteOnSharedLine", "void f(){if(a)x();}class B{}", "void f(){if(a){x();}}class B{}",
     false},
    {"layoutInsideHeader", "class A {\n  static\n  int f(int a,\n        int b) { return a; }\n}\n",
     "class A {\n  static int f(int a, int b) {\n    return a;\n  }\n}\n", false},
    {"negationSwap", "void f() {\n  if (!ok) a(); else b();\n}\n",
     "void f() {\n  if (ok) b(); else a();\n}\n", false},
};

class DartHiddenChanges : public ::testing::TestWithParam<HiddenCase>
{
protected:
    // Runs before each row, so registering has to be harmless when repeated within one process. It
    // must come before the comparison, which picks the front end by the name "dart".
    void SetUp() override { registerBuiltInFrontEnds(); }
};

TEST_P(DartHiddenChanges, Table)
{
    // The reference points at the stored parameter, which outlives the test body.
    const HiddenCase &c = GetParam();
    // An empty result means that no structural comparison was made, which is different from a list
    // of rows without changes.
    const std::optional<QList<DiffRow>> rows = fidelity::compareStructurally(
        QString::fromUtf8(c.left), QString::fromUtf8(c.right), QStringLiteral("dart"));
    // Must stop the test here, since the next line dereferences the optional. It also keeps a row
    // that expects no change from passing just because nothing was compared.
    ASSERT_TRUE(rows) << "no structural answer";
    // Compares the verdict in both directions, so a missed change and a false report both fail.
    // The changed rows are printed to show which lines caused it.
    EXPECT_EQ(fidelity::anyChange(*rows), c.changed) << fidelity::changedRows(*rows);
}

INSTANTIATE_TEST_SUITE_P(Cases, DartHiddenChanges, ::testing::ValuesIn(kCases),
                         [](const auto &tp) { return std::string(tp.param.name); });

// A pair that a rewrite makes equal shows the rewrite's label on its block.
TEST(DartRuleLabels, RewrittenPairsShowTheirLabels)
{
    // A plain TEST has no fixture to do this, and it can't count on another test having run first.
    registerBuiltInFrontEnds();
    const struct
    {
        const char *left;
        const char *right;
        // Decoded as UTF-8 when compared, because the arrow in the last label is not ASCII.
        const char *label;
    } cases[] = {
        {"void f() {\n  if (a) x();\n}\n", "void f() {\n  if (a) {\n    x();\n  }\n}\n",
         "implicit braces"},
        {"int f() {\n  if (c) {\n    return 1;\n  } else {\n    return 2;\n  }\n}\n",
         "int f() {\n  return c ? 1 : 2;\n}\n", "folded return"},
        {"void f() {\n  for (; c;) {\n    x();\n  }\n}\n",
         "void f() {\n  while (c) {\n    x();\n  }\n}\n", "for ↔ while"},
    };
    for (const auto &c : cases) {
        // Names the pair in the output when one of the checks inside the loop fails.
        SCOPED_TRACE(c.label);
        const std::optional<QList<DiffRow>> rows = fidelity::compareStructurally(
            QString::fromUtf8(c.left), QString::fromUtf8(c.right), QStringLiteral("dart"));
        ASSERT_TRUE(rows);
        // Equality comes first: a label on a pair that still counts as changed would not show that
        // the rewrite worked.
        EXPECT_FALSE(fidelity::anyChange(*rows)) << fidelity::changedRows(*rows);
        // One row with the label is enough; which row carries it is left open. Rows may have no
        // labels at all, so the loop tests ruleLabels before reading it.
        bool shown = false;
        for (const DiffRow &row : *rows)
            shown =
                shown || (row.ruleLabels && row.ruleLabels->contains(QString::fromUtf8(c.label)));
        EXPECT_TRUE(shown);
    }
}

} // namespace
} // namespace quorvane
