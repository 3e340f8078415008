// Statements of function bodies, the shapes the parser rewrites with their rule ids,
// and the shared rewrites as the C and C++ front end applies them.
#include "c_test_support.h"

namespace quorvane {
namespace {

// One row of the table. The body is bare statement text, which c_test::body() wraps in a function
// before parsing. The statements are the dumps joined by single spaces. The rule ids are compared
// as one string, so their order counts, and an empty string means that no rule applied.
struct BodyCase
{
    const char *name;
    const char *body;
    const char *statements;
    const char *rules; // comma-separated
};

// A rule id is listed once per function, however often it applied: elseIf has several branches
// without braces and one "if-noblock". A loop turned from for or do-while lists only that rule,
// even when its body had no braces either. In returnIfFold the two returns first become one return
// of a conditional, which then counts as "ternary→if" too, hence two ids in that order.
const BodyCase kCases[] = {
    // Loops. A for loop keeps its header as the test; only "for (; c;)" is "while (c)".
    {"forKeepsHeader", "for (int i = 0; i < n; i++) sum += i;",
     R"t(while(expr"int i = 0 ; i < n ; i ++" block(expr"sum += i ;")))t", "for-c→while"},
    {"forWithOnlyATest", "for (; i < n;) i++;", R"t(while(expr"i < n" block(expr"i ++ ;")))t",
     "for-c→while"},
    {"forEver", "for (;;) { x(); }", R"t(while(expr"true" block(expr"x ( ) ;")))t", "for-c→while"},
    {"rangeFor", "for (auto x : v) use(x);",
     R"t(while(expr"auto x : v" block(expr"use ( x ) ;")))t", "for-c→while"},
    {"bracelessWhile", "while (x) x--;", R"t(while(expr"x" block(expr"x -- ;")))t",
     "while-noblock"},
    {"emptyWhile", "while (x);", R"t(while(expr"x" block(expr";")))t", "while-noblock"},
    // The test stays after the body.
    {"doWhile", "do { x++; } while (x < 10);", R"t(while(block(expr"x ++ ;") expr"x < 10"))t",
     "do-while→while"},
    {"bracelessDoWhile", "do x++; while (x < 10);", R"t(while(block(expr"x ++ ;") expr"x < 10"))t",
     "do-while→while"},
    // Branches.
    {"elseIf", "if (a) b(); else if (c) d();",
     R"t(if(expr"a" block(expr"b ( ) ;") block(if(expr"c" block(expr"d ( ) ;")))))t", "if-noblock"},
    {"negatedIfSwapped", "if (!x) a(); else b();",
     R"t(if(expr"x" block(expr"b ( ) ;") block(expr"a ( ) ;")))t", "if-noblock,if-neg-swap"},
    {"negatedMember", "if (!p->next) x(); else y();",
     R"t(if(expr"p -> next" block(expr"y ( ) ;") block(expr"x ( ) ;")))t",
     "if-noblock,if-neg-swap"},
    {"negatedCall", "if (!f(a)) x(); else y();",
     R"t(if(expr"f ( a )" block(expr"y ( ) ;") block(expr"x ( ) ;")))t", "if-noblock,if-neg-swap"},
    // "!" before one operand of several negates that operand only.
    {"negatedOperandOfAnd", "if (!a && b) x(); else y();",
     R"t(if(expr"! a && b" block(expr"x ( ) ;") block(expr"y ( ) ;")))t", "if-noblock"},
    {"negatedDereference", "if (!*p) x(); else y();",
     R"t(if(expr"! * p" block(expr"x ( ) ;") block(expr"y ( ) ;")))t", "if-noblock"},
    {"loneNegatedReturn", "if (!ok) { return; }", R"t(if(expr"ok" block block(return)))t",
     "if-neg-swap"},
    {"constexprIf", "if constexpr (N > 1) f();",
     R"t(if(expr"constexpr ( N > 1 )" block(expr"f ( ) ;")))t", "if-noblock"},
    // Guards: a bare return at the function's tail vanishes, a returned value stays.
    {"guardClause", "if (!ok) { return; } a(); b();",
     R"t(if(expr"ok" block(expr"a ( ) ;" expr"b ( ) ;")))t", "guard-clause"},
    {"guardOfGroup", "if (!(a && b)) return; f();", R"t(if(expr"a && b" block(expr"f ( ) ;")))t",
     "guard-clause"},
    {"guardKeepsValue", "if (!c) return v; rest();",
     R"t(if(expr"c" block(expr"rest ( ) ;") block(return(expr"v"))))t", "guard-clause"},
    // Returns and conditionals.
    {"returnIfFold", "if (x) { return 1; } else { return 2; }",
     R"t(return(if(expr"x" expr"1" expr"2")))t", "return-if-fold,ternary→if"},
    {"ternaryReturn", "return a ? b : c;", R"t(return(if(expr"a" expr"b" expr"c")))t",
     "ternary→if"},
    {"nestedTernary", "return c ? a : b ? d : e;",
     R"t(return(if(expr"c" expr"a" if(expr"b" expr"d" expr"e"))))t", "ternary→if"},
    {"ternaryInStatementStays", "x = a ? b : c;", R"t(expr"x = a ? b : c ;")t", ""},
    {"bareReturn", "return;", "return", ""},
    // Everything else stays text, directives included.
    {"directives", "#ifdef X\n  a();\n#endif", R"t(expr"#ifdef X" expr"a ( ) ;" expr"#endif")t",
     ""},
    {"switch", "switch (x) { case 1: f(); }", R"t(expr"switch ( x ) { case 1 : f ( ) ; }")t", ""},
    {"caseAtHead", "case 1: f(); break;", R"t(expr"case 1 : f ( ) ;" expr"break ;")t", ""},
    {"initialiser", "int a[] = {1, 2}; g(a);", R"t(expr"int a [ ] = { 1 , 2 } ;" expr"g ( a ) ;")t",
     ""},
    {"tryCatch", "try { a(); } catch (...) { b(); }",
     R"t(expr"try { a ( ) ; }" expr"catch ( ... ) { b ( ) ; }")t", ""},
    {"strayBrace", "f( { ) }", R"t(expr"f ( { )" expr"}")t", ""},
};

// Empty, but needed: TEST_P takes its fixture by name, and the base class fixes the parameter type
// that GetParam() returns.
class CStatements : public ::testing::TestWithParam<BodyCase>
{
};

TEST_P(CStatements, Table)
{
    const BodyCase &c = GetParam();
    // The flag picks the C++ parser for every row, because the table holds C++ forms such as the
    // range for, "if constexpr" and try.
    const c_test::BodyResult r = c_test::body(QString::fromUtf8(c.body), true);
    EXPECT_EQ(r.statements.toStdString(), c.statements);
    // An empty rule list joins to an empty string, so rows without a rewrite check that nothing
    // was recorded.
    EXPECT_EQ(r.rules.join(QLatin1Char(',')).toStdString(), c.rules);
}

// The row's name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, CStatements, ::testing::ValuesIn(kCases),
                         [](const auto &tp) { return std::string(tp.param.name); });

TEST(CStatementLines, DirectivesAndBlocksKeepTheirLines)
{
    const UsirNode root = c_test::parseOrFail(
        QStringLiteral("void f(void) {\n#ifdef A\n  a();\n#endif\n  if (x)\n    y();\n}\n"));
    ASSERT_EQ(root.children.size(), 1u);
    const UsirNode &fn = root.children[0];
    // Child 0 is not a statement; the four after it are "#ifdef A", the call, "#endif" and the if.
    ASSERT_EQ(fn.children.size(), 5u);
    EXPECT_EQ(fn.children[1].startLine, 1); // "#ifdef A"
    EXPECT_EQ(fn.children[4].startLine, 4); // the if, through its wrapped branch
    EXPECT_EQ(fn.children[4].endLine, 5);
    EXPECT_EQ(fn.endLine, 6);
}

} // namespace
} // namespace quorvane
