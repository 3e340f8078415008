/*
 * Checks how the statements of a Java method become a normalised tree. Each source goes through
 * body(), which parses it inside a small class and returns the dumped statements with the names of
 * the rewrites used. The first table fixes both results exactly for single sources. The second
 * compares only the dumps of two sources, so that different spellings may meet in one tree
 * although their rewrites differ.
 */
#include "java_test_support.h"

namespace quorvane {
namespace {

using java_test::body;

struct StmtCase
{
    const char *name;
    // Only the statements; body() adds the class and the method around them.
    const char *source;
    // Expected dump, with top-level statements separated by one space. Text inside expr is the
    // token sequence joined by spaces, so `x();` reads as `x ( ) ;` whatever its original layout.
    const char *tree;
    // An empty string means that no rewrite was used. The order counts, since the whole joined
    // text is compared: a brace-less negated if gives if-noblock before if-neg-swap.
    const char *rules; // comma-separated
};

class JavaStatements : public ::testing::TestWithParam<StmtCase>
{
};

TEST_P(JavaStatements, Table)
{
    const StmtCase &c = GetParam();
    // If the wrapped source does not parse as one class with one method, body() reports a failure
    // and returns empty results, so the checks below may fail as well.
    const java_test::BodyResult r = body(QString::fromUtf8(c.source));
    EXPECT_EQ(r.statements.toStdString(), std::string(c.tree));
    // The conversion yields UTF-8, which matches the arrows in the expected rule names.
    EXPECT_EQ(r.rules.join(QLatin1Char(',')).toStdString(), std::string(c.rules));
}

// All loops share the node `while`, and the order of its children keeps them apart: the test comes
// first in a normal loop, the block first in a do loop. A for loop with an initialiser or an
// update keeps its full header as text, so neither part is lost. In guardKeepsItsValue, `if (!ok)
// return -1;` loses its `!`, the following a() and b() become the then block, and the return moves
// to the else block. In guardWithBareReturn that else block is dropped, because the method would
// end there anyway.
const StmtCase kStmtCases[] = {
    {"bracelessIfElse", "if (a) x(); else y();",
     "if(expr\"a\" block(expr\"x ( ) ;\") block(expr\"y ( ) ;\"))", "if-noblock"},
    {"elseIfChain", "if (a) { x(); } else if (b) { y(); } else { z(); }",
     "if(expr\"a\" block(expr\"x ( ) ;\") block(if(expr\"b\" block(expr\"y ( ) ;\") "
     "block(expr\"z ( ) ;\"))))",
     "if-noblock"},
    {"negatedIfSwaps", "if (!a) x(); else y();",
     "if(expr\"a\" block(expr\"y ( ) ;\") block(expr\"x ( ) ;\"))", "if-noblock,if-neg-swap"},
    {"negatedGroupSwapsWithoutItsParentheses", "if (!(a || b)) { x(); } else { y(); }",
     "if(expr\"a || b\" block(expr\"y ( ) ;\") block(expr\"x ( ) ;\"))", "if-neg-swap"},
    {"negationOfTheFirstOperandOnly", "if (!a && b) { x(); } else { y(); }",
     "if(expr\"! a && b\" block(expr\"x ( ) ;\") block(expr\"y ( ) ;\"))", ""},
    {"guardWithBareReturn", "if (!ok) return;\na();\nb();",
     "if(expr\"ok\" block(expr\"a ( ) ;\" expr\"b ( ) ;\"))", "guard-clause"},
    {"guardKeepsItsValue", "if (!ok) return -1;\na();\nb();",
     "if(expr\"ok\" block(expr\"a ( ) ;\" expr\"b ( ) ;\") block(return(expr\"- 1\")))",
     "guard-clause"},
    {"loneGuardIsASwap", "if (!ok) { return; }", "if(expr\"ok\" block block(return))",
     "if-neg-swap"},
    {"returnIfFold", "if (x) { return 1; } else { return 2; }",
     "return(if(expr\"x\" expr\"1\" expr\"2\"))", "return-if-fold,ternary→if"},
    {"nestedTernaries", "return c ? a : b ? d : e;",
     "return(if(expr\"c\" expr\"a\" if(expr\"b\" expr\"d\" expr\"e\")))", "ternary→if"},
    {"ternaryInAnAssignmentIsText", "v = c ? a : b;", "expr\"v = c ? a : b ;\"", ""},
    {"genericReturnValue", "return new HashMap<K, V>();",
     "return(expr\"new HashMap < K , V > ( )\")", ""},
    {"bracelessWhile", "while (a) x();", "while(expr\"a\" block(expr\"x ( ) ;\"))",
     "while-noblock"},
    {"doWhileTestsAfterItsBody", "do { x(); } while (c);",
     "while(block(expr\"x ( ) ;\") expr\"c\")", "do-while→while"},
    {"countingForKeepsItsHeader", "for (int i = 0; i < n; i++) s += i;",
     "while(expr\"int i = 0 ; i < n ; i ++\" block(expr\"s += i ;\"))", "for-c→while"},
    {"forWithOnlyATest", "for (; c; ) x();", "while(expr\"c\" block(expr\"x ( ) ;\"))",
     "for-c→while"},
    {"forEver", "for (;;) x();", "while(expr\"true\" block(expr\"x ( ) ;\"))", "for-c→while"},
    {"forEach", "for (T t : ts) use(t);", "while(expr\"T t : ts\" block(expr\"use ( t ) ;\"))",
     "for-each→while"},
    {"tryRunsThroughItsClauses",
     "try (var in = open()) { a(); } catch (IOException e) { b(); } finally { c(); }\nd = 1;",
     "expr\"try ( var in = open ( ) ) { a ( ) ; } catch ( IOException e ) { b ( ) ; } finally "
     "{ c ( ) ; }\" expr\"d = 1 ;\"",
     ""},
    {"switchIsOneStatement", "switch (k) { case 1: a(); break; default: b(); }\nx();",
     "expr\"switch ( k ) { case 1 : a ( ) ; break ; default : b ( ) ; }\" expr\"x ( ) ;\"", ""},
    {"lambdaWithBlockBody", "Runnable r = () -> { go(); };\nx();",
     "expr\"Runnable r = ( ) -> { go ( ) ; } ;\" expr\"x ( ) ;\"", ""},
    {"keywordStatements", "throw e; assert a : b; yield v; synchronized (m) { x(); } break;",
     "expr\"throw e ;\" expr\"assert a : b ;\" expr\"yield v ;\" expr\"synchronized ( m ) { x "
     "( ) ; }\" expr\"break ;\"",
     ""},
    {"codeAfterABracelessBodyOnOneLine", "if (a) x(); y(); z();",
     "if(expr\"a\" block(expr\"x ( ) ;\")) expr\"y ( ) ;\" expr\"z ( ) ;\"", "if-noblock"},
    {"emptyStatementAndBlock", "; {}", "expr\";\" block", ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, JavaStatements, ::testing::ValuesIn(kStmtCases),
                         [](const auto &tp) { return std::string(tp.param.name); });

// Pairs that a named rewrite makes one tree, and pairs that behave differently and so
// must not become one.
struct PairCase
{
    // Used only in the failure trace, since all pairs run within one test.
    const char *name;
    const char *left;
    const char *right;
    // True when both dumps must be identical, false when they must differ.
    bool same;
};

// The false rows guard against rewrites that go too far. In guardNotAtTheTail, with k true and c
// false, the left leaves the method while the right goes round the loop again; a guard may
// therefore be nested only where nothing would run after it. In guardValueDropped the right side
// no longer returns v. In forUpdateDropped the second loop never advances i. A new rewrite should
// bring a true row for what it equates and a false row for the closest code it must leave alone.
const PairCase kPairs[] = {
    {"bracesAround", "if (a) x(); else y();", "if (a) { x(); } else { y(); }", true},
    {"negatedSwapped", "if (!a) { x(); } else { y(); }", "if (a) { y(); } else { x(); }", true},
    {"returnsAgainstTernary", "if (c) { return x; } else { return y; }", "return c ? x : y;", true},
    {"guardAgainstNested", "if (!c) return;\na();\nb();", "if (c) {\na();\nb();\n}", true},
    {"guardWithValueAgainstElse", "if (!c) return v;\na();\nreturn w;",
     "if (c) { a(); return w; } else { return v; }", true},
    {"forTestAgainstWhile", "for (; c; ) x();", "while (c) x();", true},
    {"forEverAgainstWhileTrue", "for (;;) { x(); }", "while (true) { x(); }", true},
    {"partialNegationSwapped", "if (!a && b) { x(); } else { y(); }",
     "if (a && b) { y(); } else { x(); }", false},
    {"guardValueDropped", "if (!c) return v;\na();\nb();", "if (c) {\na();\nb();\n}", false},
    {"guardNotAtTheTail", "while (k) { if (!c) return; a(); b(); }",
     "while (k) { if (c) { a(); b(); } }", false},
    {"doWhileAgainstWhile", "do { x(); } while (c);", "while (c) { x(); }", false},
    {"forBound", "for (int i = 0; i < n; i++) x();", "for (int i = 0; i <= n; i++) x();", false},
    {"forUpdateDropped", "for (int i = 0; i < n; i++) x();", "int i = 0;\nwhile (i < n) x();",
     false},
};

// A rewrite that is too weak fails a true row, and one that is too eager fails a false row.
TEST(JavaNormalisation, RewritesEquateOnlyCodeThatBehavesAlike)
{
    for (const PairCase &p : kPairs) {
        SCOPED_TRACE(p.name);
        const java_test::BodyResult l = body(QString::fromUtf8(p.left));
        const java_test::BodyResult r = body(QString::fromUtf8(p.right));
        // The rule lists are left out on purpose: a guard clause records a rewrite, while the
        // nested form it equals needs none. Both dumps are printed, because a failure can mean
        // either an unwanted match or an unwanted difference.
        EXPECT_EQ(l.statements == r.statements, p.same) << l.statements.toStdString() << "\n"
                                                        << r.statements.toStdString();
    }
}

} // namespace
} // namespace quorvane
