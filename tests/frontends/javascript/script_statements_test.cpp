/*
 * Checks how the statements of a function body are built and which normalisation rules are
 * recorded on the way. The table test passes each body through script_test::body, which returns
 * the statements as text and the rule ids, and compares both, so a right tree with a wrong rule
 * list still fails. The later tests parse whole functions to check the labels derived from the
 * rule ids and the source lines that rewritten loops and guards keep.
 */
#include "script_test_support.h"

#include "engine/structural_rules.h"

namespace quorvane {
namespace {

using script_test::body;

struct StmtCase
{
    const char *name;
    const char16_t *source;     // a function body
    // Written after all rewrites, so it can differ in order from the source: "if (!x) a(); else
    // b();" becomes an if on x whose first block calls b.
    const char16_t *statements; // its built statements
    // The order counts, since the ids are joined and compared as one string. Empty means that no
    // rule was applied, as for a while loop whose body merely lacks braces.
    const char16_t *rules;      // the function's rule ids, comma-separated
};

class ScriptStatements : public ::testing::TestWithParam<StmtCase>
{
};

TEST_P(ScriptStatements, Table)
{
    const StmtCase &c = GetParam();
    // One parse supplies both the statements and the rules, so the two checks describe the same
    // result.
    const script_test::BodyResult r = body(QString::fromUtf16(c.source));
    EXPECT_EQ(r.statements.toStdString(), QString::fromUtf16(c.statements).toStdString());
    EXPECT_EQ(r.rules.join(QLatin1Char(',')).toStdString(),
              QString::fromUtf16(c.rules).toStdString());
}

// A counting for is split into its start, a while and a step at the end of the body, unless that
// would change its meaning. With a continue in the body the step would be skipped, so "for (let i
// = 0; i < n; i++) { if (s(i)) continue; u(i); }" keeps its whole header as the condition. A
// closure over a let variable keeps it too, because each pass has its own i; with var there is one
// shared i, and the loop is split. The empty header of for (;;) becomes the condition true.
const StmtCase kStmtCases[] = {
    // Statement forms.
    {"expression", u"a = b + 1;", u"expr\"a = b + 1 ;\"", u""},
    {"bareReturnThenValue", u"return\nx + 1", u"return expr\"x + 1 ;\"", u""},
    {"tryCatchFinally", u"try { a(); } catch (e) { b(); } finally { c(); }",
     u"expr\"try { a ( ) ; }\" expr\"catch ( e ) { b ( ) ; }\" expr\"finally { c ( ) ; }\"", u""},
    {"switchIsOne", u"switch (x) { case 1: a(); break; default: b(); }",
     u"expr\"switch ( x ) { case 1 : a ( ) ; break ; default : b ( ) ; }\"", u""},
    {"nestedFunctionIsText", u"function g() { return 1; }\nh();",
     u"expr\"function g ( ) { return 1 ; } ;\" expr\"h ( ) ;\"", u""},
    {"strayParenIsKept", u"return a);\nb();", u"return(expr\"a\") expr\")\" expr\"b ( ) ;\"", u""},
    {"ifNoBlockOnce", u"if (a) b(); else c();",
     u"if(expr\"a\" block(expr\"b ( ) ;\") block(expr\"c ( ) ;\"))", u"if-noblock"},
    {"elseIfChain", u"if (a) { x(); } else if (b) { y(); }",
     u"if(expr\"a\" block(expr\"x ( ) ;\") if(expr\"b\" block(expr\"y ( ) ;\")))", u""},
    {"whileNoRule", u"while (n > 0) n--;", u"while(expr\"n > 0\" block(expr\"n -- ;\"))", u""},
    // Loops.
    {"countingFor", u"for (let i = 0; i < n; i++) { use(i); }",
     u"expr\"let i = 0 ;\" while(expr\"i < n\" block(expr\"use ( i ) ;\" expr\"i ++ ;\"))",
     u"for→while"},
    {"forOfKeepsHeader", u"for (const x of xs) use(x);",
     u"while(expr\"const x of xs\" block(expr\"use ( x ) ;\"))", u"for-of→while"},
    {"forInKeepsHeader", u"for (const k in o) { use(k); }",
     u"while(expr\"const k in o\" block(expr\"use ( k ) ;\"))", u"for-in→while"},
    {"forDepthZeroMarker", u"for (let i = (a in b); i; i = 0) {}",
     u"expr\"let i = ( a in b ) ;\" while(expr\"i\" block(expr\"i = 0 ;\"))", u"for→while"},
    {"forWithContinueKeepsHeader", u"for (let i = 0; i < n; i++) { if (s(i)) continue; u(i); }",
     u"while(expr\"let i = 0 ; i < n ; i ++\" block(if(expr\"s ( i )\" block(expr\"continue ;\")) "
     u"expr\"u ( i ) ;\"))",
     u"for→while,if-noblock"},
    {"forEverWithContinue", u"for (;;) { if (a()) continue; b(); }",
     u"while(expr\"true\" block(if(expr\"a ( )\" block(expr\"continue ;\")) expr\"b ( ) ;\"))",
     u"for→while,if-noblock"},
    {"forWithClosureKeepsHeader", u"for (let i = 0; i < n; i++) fs.push(() => i);",
     u"while(expr\"let i = 0 ; i < n ; i ++\" block(expr\"fs . push ( ( ) => i ) ;\"))",
     u"for→while"},
    {"varLoopWithClosure", u"for (var i = 0; i < n; i++) fs.push(() => i);",
     u"expr\"var i = 0 ;\" while(expr\"i < n\" block(expr\"fs . push ( ( ) => i ) ;\" "
     u"expr\"i ++ ;\"))",
     u"for→while"},
    {"forAwait", u"for await (const x of s) {}", u"while(expr\"await const x of s\" block)",
     u"for-of→while"},
    {"doWhileTestsAfterBody", u"do {\n step();\n} while (more());",
     u"while(block(expr\"step ( ) ;\") expr\"more ( )\")", u"do-while→while"},
    // Normalisation rules.
    {"whileTrueBreakNegates", u"while (true) { if (done) break; work(); }",
     u"while(expr\"! done\" block(expr\"work ( ) ;\"))", u"while-true-break"},
    {"whileTrueBreakCompound", u"while (true) { if (a && b) break; work(); }",
     u"while(expr\"! ( a && b )\" block(expr\"work ( ) ;\"))", u"while-true-break"},
    {"whileTrueBreakOfNegation", u"while (true) { if (!ok) break; work(); }",
     u"while(expr\"ok\" block(expr\"work ( ) ;\"))", u"while-true-break"},
    {"forEverBreak", u"for (;;) { if (stop) break; tick(); }",
     u"while(expr\"! stop\" block(expr\"tick ( ) ;\"))", u"for→while,while-true-break"},
    {"guardClause", u"if (!ok) return;\na();\nb();",
     u"if(expr\"ok\" block(expr\"a ( ) ;\" expr\"b ( ) ;\"))", u"guard-clause"},
    {"guardWithValueIsNoGuard", u"if (!ok) return 1;\na();",
     u"if(expr\"ok\" block block(return(expr\"1\"))) expr\"a ( ) ;\"", u"if-noblock,if-neg-swap"},
    {"guardAlone", u"if (!ok) return;", u"if(expr\"ok\" block block(return))",
     u"if-noblock,if-neg-swap"},
    {"guardInsideLoopStays", u"while (x) { if (!ok) return; a(); }",
     u"while(expr\"x\" block(if(expr\"ok\" block block(return)) expr\"a ( ) ;\"))",
     u"if-noblock,if-neg-swap"},
    {"negatedAndIsNoNegation", u"if (!a && b) return;\nc();",
     u"if(expr\"! a && b\" block(return)) expr\"c ( ) ;\"", u"if-noblock"},
    {"negatedGroupDropsParens", u"if (!(a && b)) { x(); } else { y(); }",
     u"if(expr\"a && b\" block(expr\"y ( ) ;\") block(expr\"x ( ) ;\"))", u"if-neg-swap"},
    {"negatedCallChain", u"if (!a.b(c)[0]) { x(); } else { y(); }",
     u"if(expr\"a . b ( c ) [ 0 ]\" block(expr\"y ( ) ;\") block(expr\"x ( ) ;\"))",
     u"if-neg-swap"},
    {"ifNegSwapOrder", u"if (!x) a(); else b();",
     u"if(expr\"x\" block(expr\"b ( ) ;\") block(expr\"a ( ) ;\"))", u"if-noblock,if-neg-swap"},
    {"returnIfFold", u"if (x) { return 1; } else { return 2; }",
     u"return(if(expr\"x\" expr\"1\" expr\"2\"))", u"return-if-fold,ternary→if"},
    {"noFoldAfterStatement", u"a();\nif (x) { return 1; } else { return 2; }",
     u"expr\"a ( ) ;\" if(expr\"x\" block(return(expr\"1\")) block(return(expr\"2\")))", u""},
    {"nestedTernary", u"return c ? a : b ? d : e;",
     u"return(if(expr\"c\" expr\"a\" if(expr\"b\" expr\"d\" expr\"e\")))", u"ternary→if"},
    {"negatedReturnIsPlain", u"return !ready;", u"return(expr\"! ready\")", u""},
    {"optionalChainIsNoTernary", u"return a?.b ?? c;", u"return(expr\"a ?. b ?? c\")", u""},
};

// Row names end up in test names, so they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, ScriptStatements, ::testing::ValuesIn(kStmtCases),
                         [](const auto &tp) { return std::string(tp.param.name); });

TEST(ScriptRuleLabels, EveryRuleIdHasItsHeaderLabel)
{
    // The function f gathers most of the rewrites in one body, while g and h hold a guard and a
    // fold. These two apply to the first statement of a body, so they need functions of their own.
    const UsirNode root = script_test::parseOrFail(
        QStringLiteral("function f(xs) {\n"
                       "  for (let i = 0; i < 3; i++) { a(); }\n"
                       "  for (const x of xs) { b(x); }\n"
                       "  do { c(); } while (d());\n"
                       "  while (true) { if (e) break; g(); }\n"
                       "  if (!h) k(); else { m(); }\n"
                       "  return p ? 1 : 2;\n"
                       "}\n"
                       "function g(v) { if (!v) return; w(); }\n"
                       "function h(v) { if (v) { return 1; } else { return 2; } }\n"));
    // Guards the indexing below.
    ASSERT_EQ(root.children.size(), 3u);
    // Labels are fewer than rule ids: the counting for and the for-of share "for ↔ while", which
    // is listed once. The brace-less k() gives "implicit braces" and the "!" in the same if gives
    // "negated if". The brace-less break adds no label of its own, because the while (true)
    // rewrite absorbs that if.
    EXPECT_EQ(normRuleLabels(root.children[0]),
              (QStringList{"for ↔ while", "do-while ↔ while", "while-true-break", "implicit braces",
                           "negated if", "ternary ↔ if/else"}));
    // A bare return under a negated condition that opens the body is turned round: the rest of the
    // body moves into an if on v. The brace-less return is not counted as implicit braces then. A
    // guard that returns a value or has nothing after it is treated as an ordinary if instead.
    EXPECT_EQ(normRuleLabels(root.children[1]), (QStringList{"guard clause"}));
    // The fold turns two returning branches into one return around a conditional, return(if(v, 1,
    // 2)), so the ternary label always comes with it.
    EXPECT_EQ(normRuleLabels(root.children[2]),
              (QStringList{"folded return", "ternary ↔ if/else"}));
}

TEST(ScriptStatementLines, LoopsAndGuardsKeepTheirLines)
{
    // The numbers beside the lines count from one, while the nodes count from zero, so each
    // expected value below is one less than the number shown here.
    const UsirNode root = script_test::parseOrFail(QStringLiteral("function f() {\n"     // 1
                                                                  "  do {\n"             // 2
                                                                  "    a();\n"           // 3
                                                                  "  } while (b())\n"    // 4
                                                                  "  if (!ok) return;\n" // 5
                                                                  "  c();\n"             // 6
                                                                  "  d();\n"             // 7
                                                                  "}\n"));
    ASSERT_EQ(root.children.size(), 1u);
    const UsirNode &fn = root.children[0];
    // The guard is not the body's first statement, so it stays an if with swapped
    // branches, followed by the two calls.
    ASSERT_EQ(fn.children.size(), 5u);
    // The first child is the function's name, so the statements start at index 1.
    EXPECT_EQ(fn.children[1].kind, QStringLiteral("usir.while"));
    // The loop starts at its do, although the condition that now drives it is written two lines
    // further down.
    EXPECT_EQ(fn.children[1].startLine, 1);
    EXPECT_EQ(fn.children[1].endLine, 3); // the token after ")" is the inserted ";"
    EXPECT_EQ(fn.children[2].kind, QStringLiteral("usir.if"));
    // The guard keeps its own line after the swap, even though its new first branch is empty.
    EXPECT_EQ(fn.children[2].startLine, 4);
    // The last call, d(), which shows that the rewrites before it do not shift the lines of later
    // statements.
    EXPECT_EQ(fn.children[4].endLine, 6);
}

} // namespace
} // namespace quorvane
