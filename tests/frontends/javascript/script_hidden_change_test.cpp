// Pairs on which the structural comparison once called real changes identical: code
// sharing a line with a rewritten declaration (minified code), and literals whose
// white space or slashes were taken for layout or comments. Each must be reported, and
// pairs that differ only by layout or a named rewrite must still compare equal.
#include "frontends/registration/built_in_front_ends.h"
#include "tests/support/front_end_fidelity.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

struct HiddenCase
{
    const char *name;
    const char *left;
    const char *right;
    bool changed;
};

const HiddenCase kCases[] = {
    // Code after a brace-less body, or after another declaration, on the same line.
    {"returnAfterBracelessIf", "function C(){if(a)x()}function F(){return 1}",
     "function C(){if(a)x()}function F(){return 2}", true},
    {"declarationRemoved", "function C(){if(a)x()}function F(){return 1}", "function C(){if(a)x()}",
     true},
    {"variableAfterIfBody", "function C() { if (a) x(); } var z = 1;",
     "function C() { if (a) x(); } var z = 2;", true},
    {"variableAfterArrowBody", "const C = () => a ? b : c; var z = 1;",
     "const C = () => a ? b : c; var z = 2;", true},
    {"variableAfterForBody", "function C() { for(;;) x(); } var z = 1;",
     "function C() { for(;;) x(); } var z = 2;", true},
    {"variableAfterWhileBody", "function C() { while (b) if (a) x(); } var z = 1;",
     "function C() { while (b) if (a) x(); } var z = 2;", true},
    {"statementAfterIfBody", "function C() { if (a) x(); } z(1);",
     "function C() { if (a) x(); } z(2);", true},
    {"declaratorAfterArrow", "const C = (a) => a ? b : c, D = 5;",
     "const C = (a) => a ? b : c, D = 6;", true},
    // Literals compare as written.
    {"regexSpaces", "var r = /a  b/;", "var r = /a b/;", true},
    {"regexSpacesInCall", "function f(s){return s.split(/ /)}",
     "function f(s){return s.split(/  /)}", true},
    {"stringSpacesInRewrittenFunction", "function f(){if(a)x(\"a  b\")}",
     "function f(){if(a)x(\"a b\")}", true},
    {"templateContinuationIndent", "var t = `a\n  b`;", "var t = `a\nb`;", true},
    {"templateIndentInRewrittenFunction", "function f(){ if (a) g(`a\n  b`); }",
     "function f(){ if (a) g(`a\nb`); }", true},
    {"templateEmptyLine", "function f(){ if (a) g(`a\n\nb`); }",
     "function f(){ if (a) g(`a\nb`); }", true},
    {"backslashContinuedString", "var t = \"a\\\n  b\";", "var t = \"a\\\nb\";", true},
    // "//" inside a regular-expression class is no comment.
    {"slashesInClass", "function f(){ /[//]/; g(1); }", "function f(){ /[//]/; g(2); }", true},
    {"regexAfterIfCondition", "function f(){ if(a) /[//]/.test(s); g(1); }",
     "function f(){ if(a) /[//]/.test(s); g(2); }", true},
    {"regexAfterReturn", "function f(){ return /[//]/.test(s) && g(1); }",
     "function f(){ return /[//]/.test(s) && g(2); }", true},
    {"regexAfterLineBreak", "function f() {\n  x = a\n  /[//]/.test(s) && g(1)\n}",
     "function f() {\n  x = a\n  /[//]/.test(s) && g(2)\n}", true},
    // Layout and named rewrites stay equal.
    {"rewriteOnSharedLine", "function C(){if(a)x()}function F(){return 1}",
     "function C(){if(a){x()}}function F(){return 1}", false},
    {"indentOutsideTemplate", "function f() {\n  if (a) return `a\n  b`;\n}",
     "function f() {\n        if (a) return `a\n  b`;\n}", false},
    {"divisionLayout", "function f() { if (c) return a / b / d; }",
     "function f() { if (c) return a/b/d; }", false},
};

class ScriptHiddenChanges : public ::testing::TestWithParam<HiddenCase>
{
protected:
    void SetUp() override { registerBuiltInFrontEnds(); }
};

TEST_P(ScriptHiddenChanges, Table)
{
    const HiddenCase &c = GetParam();
    const std::optional<QList<DiffRow>> rows = fidelity::compareStructurally(
        QString::fromUtf8(c.left), QString::fromUtf8(c.right), QStringLiteral("javascript"));
    ASSERT_TRUE(rows) << "no structural answer";
    EXPECT_EQ(fidelity::anyChange(*rows), c.changed) << fidelity::changedRows(*rows);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScriptHiddenChanges, ::testing::ValuesIn(kCases),
                         [](const auto &tp) { return std::string(tp.param.name); });

} // namespace
} // namespace quorvane
