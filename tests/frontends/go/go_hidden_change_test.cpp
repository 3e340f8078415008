// Pairs on which a structural comparison could call real changes identical (code
// sharing a line with another declaration, literals whose white space is content,
// declarations that differ in one word), and pairs that differ only by layout, which
// Go lets a line break or a ";" stand for.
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
    // Code on one line with another declaration.
    {"returnAfterBody", "func C() { if a { x() } }; func F() int { return 1 }",
     "func C() { if a { x() } }; func F() int { return 2 }", true},
    {"declarationRemoved", "func C() { x() }; func F() {}", "func C() { x() }", true},
    {"valueAfterImport", "import \"os\"; var z = 1", "import \"os\"; var z = 2", true},
    {"specInOneLineGroup", "const ( a = 1; b = 2 )", "const ( a = 1; b = 3 )", true},
    {"packageOnSharedLine", "package a; func f() {}", "package b; func f() {}", true},
    // Literals compare as written.
    {"rawStringSpaces", "var s = `a  b`", "var s = `a b`", true},
    {"rawStringIndent", "var s = `a\n  b`", "var s = `a\nb`", true},
    {"runeInBody", "func f() { g('a') }", "func f() { g('b') }", true},
    // One word of a declaration.
    {"structAgainstInterface", "type A struct{}", "type A interface{}", true},
    {"aliasAgainstDefinition", "type A = B", "type A B", true},
    // A written ";" is a token of its own, though a line break may stand for it.
    {"writtenSemicolon", "func f() { a(); b() }", "func f() {\n\ta()\n\tb()\n}", true},
    {"typeParameter", "type L[T any] []T", "type L[T comparable] []T", true},
    {"blankImport", "import _ \"embed\"", "import \"embed\"", true},
    {"valueReceiver", "func (s *S) M() {}", "func (s S) M() {}", true},
    {"receiverName", "func (s S) M() {}", "func (t S) M() {}", true},
    // Layout only.
    {"bodyOnOneLine", "func f() { x := 1 }", "func f() {\n\tx := 1\n}", false},
    {"switchOnOneLine", "func f() { switch x { case 1: a() } }",
     "func f() {\n\tswitch x {\n\tcase 1:\n\t\ta()\n\t}\n}", false},
    {"literalBodyOnOneLine", "var f = func() { x() }", "var f = func() {\n\tx()\n}", false},
    {"argumentsOverLines", "func f() { g(a, b) }", "func f() {\n\tg(a,\n\t\tb)\n}", false},
    {"rewriteOnSharedLine", "func C() { if !a { x() } else { y() } }; var z = 1",
     "func C() { if a { y() } else { x() } }; var z = 1", false},
};

class GoHiddenChanges : public ::testing::TestWithParam<HiddenCase>
{
protected:
    void SetUp() override { registerBuiltInFrontEnds(); }
};

TEST_P(GoHiddenChanges, Table)
{
    const HiddenCase &c = GetParam();
    const std::optional<QList<DiffRow>> rows = fidelity::compareStructurally(
        QString::fromUtf8(c.left), QString::fromUtf8(c.right), QStringLiteral("go"));
    ASSERT_TRUE(rows) << "no structural answer";
    EXPECT_EQ(fidelity::anyChange(*rows), c.changed) << fidelity::changedRows(*rows);
}

INSTANTIATE_TEST_SUITE_P(Cases, GoHiddenChanges, ::testing::ValuesIn(kCases),
                         [](const auto &tp) { return std::string(tp.param.name); });

} // namespace
} // namespace quorvane
