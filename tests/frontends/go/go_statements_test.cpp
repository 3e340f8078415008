/*
 * Checks how Go function bodies are turned into statement nodes and which rewrites are applied on
 * the way. The first table parses a body and compares both the dumped nodes and the ids of the
 * rewrites used, so it shows the exact normal form. The second table sends pairs of bodies through
 * the structural comparison and looks only at whether a change is reported. The two belong
 * together: a rewrite that alters the normal form in the first table is sound only if the pairs in
 * the second still separate different behaviour.
 */
#include "frontends/registration/built_in_front_ends.h"
#include "go_test_support.h"
#include "tests/support/front_end_fidelity.h"

namespace quorvane {
namespace {

struct StmtCase
{
    const char *name;
    const char *body;
    // Nodes in source order, separated by spaces, with children in parentheses. Quoted text is the
    // node's tokens joined by single spaces, so line breaks and indentation of the body do not
    // show.
    const char *statements;
    const char *rules; // comma-separated
};

class GoStatements : public ::testing::TestWithParam<StmtCase>
{
};

TEST_P(GoStatements, Table)
{
    const StmtCase &c = GetParam();
    const go_test::BodyResult r = go_test::body(QString::fromUtf8(c.body));
    // Converted to std::string so that a mismatch prints as readable text.
    EXPECT_EQ(r.statements.toStdString(), std::string(c.statements));
    // An id is listed once however often its rewrite applies: twoLoopsOneId has two loops and
    // expects a single for→while.
    EXPECT_EQ(r.rules.join(QLatin1Char(',')).toStdString(), std::string(c.rules));
}

// In negSwap the "!" is dropped and the branches trade places, so "if !ok A else B" becomes "if ok
// B else A". A guard goes further and pulls the statements after it into the positive branch:
// guardWithValue ends as if(ok, a b, return err). With nothing after the if, as in
// singleNegatedIfSwaps, only the swap applies and the positive branch is an empty block. Inside a
// loop a bare return leaves the function rather than the iteration, so guardBareInsideLoopStays
// keeps both the return and the a() that follows it.
const StmtCase kStmtCases[] = {
    // Simple statements keep their tokens, the ";" included.
    {"simple", "x := 1\nf(a,\n\tb)", "expr\"x := 1\" expr\"f ( a , b )\"", ""},
    {"switchIsOneStatement", "switch x {\ncase 1:\n\ta()\ndefault:\n\tb()\n}",
     "expr\"switch x { case 1 : a ( ) ; default : b ( ) }\"", ""},
    {"goWithLiteral", "go func() {\n\tc <- 1\n}()", "expr\"go func ( ) { c <- 1 } ( )\"", ""},
    {"labelledLoop", "outer:\nfor {\n}", "expr\"outer : for { }\"", ""},
    {"returnKeepsAllResults", "return v, nil", "return(expr\"v , nil\")", ""},
    {"bareReturnBeforeBrace", "if a { return }", "if(expr\"a\" block(return))", ""},
    {"block", "{\n\tx()\n}", "block(expr\"x ( )\")", ""},
    // if: init statements stay, in a block with the if they scope.
    {"ifInit", "if v, ok := m[k]; ok {\n\tuse(v)\n}",
     "block(expr\"v , ok := m [ k ]\" if(expr\"ok\" block(expr\"use ( v )\")))", ""},
    {"elseIfChain", "if a {\n\tx()\n} else if b {\n\ty()\n} else {\n\tz()\n}",
     "if(expr\"a\" block(expr\"x ( )\") if(expr\"b\" block(expr\"y ( )\") "
     "block(expr\"z ( )\")))",
     ""},
    {"indexBeforeBodyIsCondition", "if seen[n] {\n\treturn\n}\nx()",
     "if(expr\"seen [ n ]\" block(return)) expr\"x ( )\"", ""},
    // for: every loop is a while; the header stays its condition.
    {"forThreeClauses", "for i := 0; i < n; i++ {\n\tx()\n}",
     "while(expr\"i := 0 ; i < n ; i ++\" block(expr\"x ( )\"))", "for→while"},
    {"forCondition", "for n > 0 {\n\tn--\n}", "while(expr\"n > 0\" block(expr\"n --\"))",
     "for→while"},
    {"forEver", "for {\n\tx()\n}", "while(expr\"true\" block(expr\"x ( )\"))", "for→while"},
    {"forRangeOverLiteral", "for _, v := range []int{1, 2} {\n\tx(v)\n}",
     "while(expr\"_ , v := range [ ] int { 1 , 2 }\" block(expr\"x ( v )\"))", "for→while"},
    {"forRangeOverStructLiteral", "for _, v := range []struct{ a int }{{1}} {\n\tx(v)\n}",
     "while(expr\"_ , v := range [ ] struct { a int } { { 1 } }\" block(expr\"x ( v )\"))",
     "for→while"},
    {"forWithFuncLiteral", "for f := func() bool { return true }; f(); {\n\tx()\n}",
     "while(expr\"f := func ( ) bool { return true } ; f ( ) ;\" block(expr\"x ( )\"))",
     "for→while"},
    {"twoLoopsOneId", "for {\n}\nfor {\n}", "while(expr\"true\" block) while(expr\"true\" block)",
     "for→while"},
    // if-neg-swap: only a "!" over the whole condition.
    {"negSwap", "if !ok {\n\ta()\n} else {\n\tb()\n}",
     "if(expr\"ok\" block(expr\"b ( )\") block(expr\"a ( )\"))", "if-neg-swap"},
    {"negSwapParenthesised", "if !(a && b) {\n\tx()\n} else {\n\ty()\n}",
     "if(expr\"a && b\" block(expr\"y ( )\") block(expr\"x ( )\"))", "if-neg-swap"},
    {"negSwapWithInit", "if _, ok := m[k]; !ok {\n\tx()\n} else {\n\ty()\n}",
     "block(expr\"_ , ok := m [ k ]\" if(expr\"ok\" block(expr\"y ( )\") "
     "block(expr\"x ( )\")))",
     "if-neg-swap"},
    {"negationOfPartOnly", "if !a && b {\n\tx()\n} else {\n\ty()\n}",
     "if(expr\"! a && b\" block(expr\"x ( )\") block(expr\"y ( )\"))", ""},
    {"negatedCall", "if !strings.HasPrefix(s, p) {\n\tx()\n} else {\n\ty()\n}",
     "if(expr\"strings . HasPrefix ( s , p )\" block(expr\"y ( )\") block(expr\"x ( )\"))",
     "if-neg-swap"},
    // guard-clause: a returned value stays as the else branch; a bare return vanishes
    // at the function's tail only.
    {"guardWithValue", "if !ok {\n\treturn err\n}\na()\nb()",
     "if(expr\"ok\" block(expr\"a ( )\" expr\"b ( )\") block(return(expr\"err\")))",
     "guard-clause"},
    {"guardBare", "if !ok {\n\treturn\n}\na()", "if(expr\"ok\" block(expr\"a ( )\"))",
     "guard-clause"},
    {"guardBareInsideLoopStays", "for {\n\tif !ok {\n\t\treturn\n\t}\n\ta()\n}",
     "while(expr\"true\" block(if(expr\"ok\" block block(return)) expr\"a ( )\"))",
     "for→while,if-neg-swap"},
    {"errorCheckIsNoGuard", "if err != nil {\n\treturn err\n}\na()",
     "if(expr\"err != nil\" block(return(expr\"err\"))) expr\"a ( )\"", ""},
    {"guardWithInitIsNoGuard", "if _, ok := m[k]; !ok {\n\treturn\n}\na()",
     "block(expr\"_ , ok := m [ k ]\" if(expr\"ok\" block block(return))) expr\"a ( )\"",
     "if-neg-swap"},
    {"singleNegatedIfSwaps", "if !ok {\n\treturn\n}", "if(expr\"ok\" block block(return))",
     "if-neg-swap"},
};

// GoogleTest builds the test name from this string, so names in the table must be unique and hold
// only ASCII letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, GoStatements, ::testing::ValuesIn(kStmtCases),
                         [](const auto &tp) { return std::string(tp.param.name); });

// Pairs that differ only by a named rewrite compare equal; pairs that behave
// differently, however close, do not.
struct PairCase
{
    const char *name;
    const char *left;
    const char *right;
    // True when the comparison must report at least one changed row, false when both sides must
    // come out equal.
    bool changed;
};

class GoRewritePairs : public ::testing::TestWithParam<PairCase>
{
protected:
    // The comparison is asked for a language by its name, so the front ends are registered before
    // each case.
    void SetUp() override { registerBuiltInFrontEnds(); }
};

TEST_P(GoRewritePairs, Table)
{
    const PairCase &c = GetParam();
    // Both sides share the same package line and signature, so a reported change can only come
    // from the bodies. The bodies need to parse, not compile: guardBare uses a bare return
    // although f has an unnamed result.
    const QString prefix = QStringLiteral("package p\n\nfunc f() error {\n");
    const std::optional<QList<DiffRow>> rows = fidelity::compareStructurally(
        prefix + QString::fromUtf8(c.left) + QStringLiteral("\n}\n"),
        prefix + QString::fromUtf8(c.right) + QStringLiteral("\n}\n"), QStringLiteral("go"));
    // No structural answer is something other than "no change", and reading rows from an empty
    // optional would be undefined, so the case ends here.
    ASSERT_TRUE(rows) << "no structural answer";
    // The changed rows are printed on failure, since the boolean alone would not show where the
    // two trees differ.
    EXPECT_EQ(fidelity::anyChange(*rows), c.changed) << fidelity::changedRows(*rows);
}

// guardWithInitMovesScope must differ because the ok declared in the if header ends with that if:
// on the left a(ok) refers to some outer ok, on the right to the one just assigned. partNegation
// must differ because "!a && b" negates only a. With a and b both true, the left side runs y() and
// so does the right, but with b false the left runs y() and the right x().
const PairCase kPairCases[] = {
    {"negSwap", "\tif !ok {\n\t\ta()\n\t} else {\n\t\tb()\n\t}",
     "\tif ok {\n\t\tb()\n\t} else {\n\t\ta()\n\t}", false},
    {"guardBare", "\tif !ok {\n\t\treturn\n\t}\n\ta()\n\tb()", "\tif ok {\n\t\ta()\n\t\tb()\n\t}",
     false},
    {"guardValueAgainstElse", "\tif !ok {\n\t\treturn err\n\t}\n\ta()",
     "\tif ok {\n\t\ta()\n\t} else {\n\t\treturn err\n\t}", false},
    {"guardValueAgainstNoElse", "\tif !ok {\n\t\treturn err\n\t}\n\ta()", "\tif ok {\n\t\ta()\n\t}",
     true},
    {"partNegation", "\tif !a && b {\n\t\tx()\n\t} else {\n\t\ty()\n\t}",
     "\tif a && b {\n\t\ty()\n\t} else {\n\t\tx()\n\t}", true},
    {"guardWithInitMovesScope", "\tif _, ok := m[k]; !ok {\n\t\treturn\n\t}\n\ta(ok)",
     "\tif _, ok := m[k]; ok {\n\t\ta(ok)\n\t}", true},
    {"forHeader", "\tfor i := 0; i < n; i++ {\n\t}", "\tfor i := 0; i <= n; i++ {\n\t}", true},
    {"ifInit", "\tif v := a(); v {\n\t}", "\tif v := b(); v {\n\t}", true},
};

INSTANTIATE_TEST_SUITE_P(Cases, GoRewritePairs, ::testing::ValuesIn(kPairCases),
                         [](const auto &tp) { return std::string(tp.param.name); });

} // namespace
} // namespace quorvane
