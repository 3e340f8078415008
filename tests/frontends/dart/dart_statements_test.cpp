/*
 * Pins down how Dart statements become tree nodes and which rewrites are recorded on the way. A
 * table gives a function body, the dump of its statements and the names of the rules applied; the
 * shared body() helper wraps the text in a function, parses it and returns both parts for an exact
 * comparison. Two separate tests cover what that helper does not show: the shape of an arrow body,
 * and that the two kinds of while loop get different hashes.
 */
#include "dart_test_support.h"

namespace quorvane {
namespace {

// In a dump a node is its kind, its text in quotes, then its children in parentheses, with
// siblings separated by a space. Text is the tokens joined by spaces, so "x();" reads expr"x ( )
// ;". A block without statements is the bare word block.
struct StmtCase
{
    const char *name;
    const char *body;
    const char *tree;  // the function's statements, dumped
    const char *rules; // its normRules, comma-separated
};

class DartStatements : public ::testing::TestWithParam<StmtCase>
{
};

TEST_P(DartStatements, Table)
{
    const StmtCase &c = GetParam();
    // A body that does not parse, or that gives more than one top-level item, is already reported
    // as a failure in here. The comparisons below then fail too, since the statements come back
    // empty.
    const dart_test::BodyResult r = dart_test::body(QString::fromUtf8(c.body));
    EXPECT_EQ(r.statements.toStdString(), std::string(c.tree));
    // The order of the rules counts, and a rule is listed once however often it applied:
    // nestedTernary turns two conditionals into ifs but names ternary→if a single time. A body
    // that no rule touched gives an empty string.
    EXPECT_EQ(r.rules.join(QLatin1Char(',')).toStdString(), std::string(c.rules));
}

// Take negatedReturn, "if (!ok) return;". The return is first put into a block (if-noblock), then
// the "!" is dropped and the branches change places (if-neg-swap). There was no else, so an empty
// block stands first: if(expr"ok" block block(return)). In returnIfFold two branches that each
// return a value become one return around an if, while noFoldWithMore shows that a statement after
// the if prevents this.
const StmtCase kStmtCases[] = {
    // if-noblock and if-neg-swap, applied as the if is read.
    {"bracelessIf", "if (a) x();", "if(expr\"a\" block(expr\"x ( ) ;\"))", "if-noblock"},
    {"negatedReturn", "if (!ok) return;", "if(expr\"ok\" block block(return))",
     "if-noblock,if-neg-swap"},
    {"negatedWithElse", "if (!x) a(); else b();",
     "if(expr\"x\" block(expr\"b ( ) ;\") block(expr\"a ( ) ;\"))", "if-noblock,if-neg-swap"},
    {"negatedGroup", "if (!(a && b)) { x(); }", "if(expr\"a && b\" block block(expr\"x ( ) ;\"))",
     "if-neg-swap"},
    {"negatedCall", "if (!list.contains(v)) { x(); }",
     "if(expr\"list . contains ( v )\" block block(expr\"x ( ) ;\"))", "if-neg-swap"},
    // A "!" that does not negate the whole condition swaps nothing.
    {"partialNegation", "if (!a && b) { x(); } else { y(); }",
     "if(expr\"! a && b\" block(expr\"x ( ) ;\") block(expr\"y ( ) ;\"))", ""},
    {"notEqualIsNoNegation", "if (a != b) { x(); }", "if(expr\"a != b\" block(expr\"x ( ) ;\"))",
     ""},
    {"elseIf", "if (a) { x(); } else if (b) { y(); }",
     "if(expr\"a\" block(expr\"x ( ) ;\") block(if(expr\"b\" block(expr\"y ( ) ;\"))))",
     "if-noblock"},
    // No guard clause: a leading negated if stays a statement of its own.
    {"noGuardClause", "if (!ok) return;\nrun();",
     "if(expr\"ok\" block block(return)) expr\"run ( ) ;\"", "if-noblock,if-neg-swap"},
    {"swapBeforeInnerIds", "if (!a) { for (;;) {} }",
     "if(expr\"a\" block block(while(expr\"true\" block)))", "if-neg-swap,for-c→while"},
    // return-if-fold and ternary→if.
    {"returnIfFold", "if (c) { return 1; } else { return 2; }",
     "return(if(expr\"c\" expr\"1\" expr\"2\"))", "return-if-fold,ternary→if"},
    {"negatedFold", "if (!c) return 1; else return 2;", "return(if(expr\"c\" expr\"2\" expr\"1\"))",
     "if-noblock,if-neg-swap,return-if-fold,ternary→if"},
    {"noFoldWithMore", "if (c) { return 1; } else { return 2; }\nx();",
     "if(expr\"c\" block(return(expr\"1\")) block(return(expr\"2\"))) expr\"x ( ) ;\"", ""},
    {"ternaryReturn", "return x > 0 ? 1 : -1;", "return(if(expr\"x > 0\" expr\"1\" expr\"- 1\"))",
     "ternary→if"},
    {"nestedTernary", "return c ? a : b ? d : e;",
     "return(if(expr\"c\" expr\"a\" if(expr\"b\" expr\"d\" expr\"e\")))", "ternary→if"},
    {"nullAwareIsNoTernary", "return a ?? b?.c;", "return(expr\"a ?? b ?. c\")", ""},
    // Loops.
    {"whileNoBlock", "while (x) step();", "while(expr\"x\" block(expr\"step ( ) ;\"))",
     "while-noblock"},
    {"forC", "for (var i = 0; i < n; i++) {}", "while(expr\"var i = 0 ; i < n ; i ++\" block)",
     "for-c→while"},
    {"forOnlyCondition", "for (; i < n;) f(i);", "while(expr\"i < n\" block(expr\"f ( i ) ;\"))",
     "for-c→while"},
    {"forIn", "for (final x in xs) f(x);", "while(expr\"final x in xs\" block(expr\"f ( x ) ;\"))",
     "for-in→while"},
    {"forInPattern", "for (final (a, b) in pairs) {}",
     "while(expr\"final ( a , b ) in pairs\" block)", "for-in→while"},
    // The test stays after the body.
    {"doWhile", "do { a(); } while (b);", "while(block(expr\"a ( ) ;\") expr\"b\")",
     "do-while→while"},
    // Statements read as text.
    {"tryRunsThroughItsClauses", "try { a(); } on E catch (e) { b(); } finally { c(); }\nd();",
     "expr\"try { a ( ) ; } on E catch ( e ) { b ( ) ; } finally { c ( ) ; }\" expr\"d ( ) ;\"",
     ""},
    {"switchStatement", "switch (x) { case 1: a(); default: b(); }\nif (c) d();",
     "expr\"switch ( x ) { case 1 : a ( ) ; default : b ( ) ; }\" "
     "if(expr\"c\" block(expr\"d ( ) ;\"))",
     "if-noblock"},
    {"awaitFor", "await for (final e in s) { use(e); }\nif (c) d();",
     "expr\"await for ( final e in s ) { use ( e ) ; }\" if(expr\"c\" block(expr\"d ( ) ;\"))",
     "if-noblock"},
    {"closureStatement", "final f = () { return 1; };\ng();",
     "expr\"final f = ( ) { return 1 ; } ;\" expr\"g ( ) ;\"", ""},
    {"keywordStatements", "throw StateError('x');\nassert(a);\nbreak;",
     "expr\"throw StateError ( 'x' ) ;\" expr\"assert ( a ) ;\" expr\"break ;\"", ""},
    {"emptyStatement", ";", "expr\";\"", ""},
};

// GoogleTest registers the table as Cases/DartStatements, so a filter of DartStatements.* selects
// only the two plain tests below.
INSTANTIATE_TEST_SUITE_P(Cases, DartStatements, ::testing::ValuesIn(kStmtCases),
                         [](const auto &tp) { return std::string(tp.param.name); });

// Statements of a braced body are direct children of the function, after its name. An arrow body
// has a block in between, and its expression becomes the return inside, where the conditional is
// rewritten as in a written return statement.
TEST(DartStatements, ArrowBodiesAreABlockOfOneReturn)
{
    const UsirNode root = dart_test::parseOrFail(QStringLiteral("int f(bool c) => c ? 1 : 2;\n"));
    ASSERT_EQ(root.children.size(), 1u);
    EXPECT_EQ(dart_test::dump(root.children[0]).toStdString(),
              "function\"int f ( bool c )\"(name\"f\" block(return(if(expr\"c\" expr\"1\" "
              "expr\"2\"))))");
    // The list is asked of the function node, yet it names the rewrite made on the return inside
    // its body.
    EXPECT_EQ(usirNormRules(root.children[0]), QStringList{QStringLiteral("ternary→if")});
}

TEST(DartStatements, DoWhileKeepsItsTestAfterTheBody)
{
    const UsirNode a =
        dart_test::parseOrFail(QStringLiteral("void g() { do { s(); } while (c); }"));
    const UsirNode b = dart_test::parseOrFail(QStringLiteral("void g() { while (c) { s(); } }"));
    ASSERT_EQ(a.children.size(), 1u);
    ASSERT_EQ(b.children.size(), 1u);
    // Both loops have the kind while and the same test and body; only the order of these two
    // children differs. Equal hashes would hide that the do loop runs its body once before the
    // first test.
    EXPECT_NE(a.children[0].hash, b.children[0].hash);
}

} // namespace
} // namespace quorvane
