/*
 * Pins which statement nodes a Python function body becomes and which rewrite labels the function
 * reports. Each row of the table supplies body text; the shared helper wraps it in a function,
 * parses it and hands back the dumped statements with the rule list, and the table test compares
 * both with the row. A separate test parses a class with two methods and reads the labels gathered
 * over the whole class. Trees and labels are compared exactly, so a change in the parser's output,
 * in the dump format or in a label's spelling shows up here.
 */
#include "python_test_support.h"

namespace quorvane {
namespace {

using python_test::body;

// An empty rule list is a claim of its own: the row then fails if any rewrite is reported.
struct StatementCase
{
    const char *name;
    // The helper appends the final line break, so a row can end without one;
    // whileTrueBreakNegatesCompound brings its own and therefore ends in a blank line.
    const char *body; // indented by four spaces
    // Statements are joined by one space, without the function's name node. The raw strings need
    // the x delimiter because a dump such as expr"a ( )" contains the two characters that would
    // close a plain raw string.
    const char *tree;
    // Labels stand in the reported order: bareGuardInsideALoopStays expects the loop's label
    // before that of the if inside it. The literals become QStrings as UTF-8, which the arrow in
    // some labels relies on.
    QStringList rules;
};

// Neighbouring rows mark where a rule stops. After `if not x: return`, the calls a() and b() move
// into if(x) and the bare return disappears; inside a loop the same guard is only swapped, giving
// if(v) an empty first block, the return in the second, and a(v) still behind it. A `not` counts
// as a negation when it covers the whole condition: `not a in b` is swapped, while `not a and b`
// and `not a, b` stay as written. Likewise `while True` takes over the break condition, but not
// when an else belongs to the loop.
const StatementCase kCases[] = {
    // Shapes as parsed, no rule applies.
    {"simple", "    a()\n    x = 1", R"x(expr"a ( )" expr"x = 1")x", {}},
    {"elifChain",
     "    if a:\n        x = 1\n    elif b:\n        x = 2\n    else:\n        x = 3",
     R"x(if(expr"a" block(expr"x = 1") if(expr"b" block(expr"x = 2") block(expr"x = 3"))))x",
     {}},
    {"semicolonsSplitStatements",
     "    a(); b()\n    c();",
     R"x(expr"a ( )" expr"b ( )" expr"c ( )")x",
     {}},
    {"sameLineBodyKeepsTheRest",
     "    if x: a(); b()\n    c()",
     R"x(if(expr"x" block(expr"a ( )" expr"b ( )")) expr"c ( )")x",
     {}},
    {"compoundBodiesAreRead",
     "    try:\n        a()\n    except E as e:\n        b(e)\n    else:\n        c()\n"
     "    finally:\n        d()",
     R"x(block(expr"try :" block(expr"a ( )")) block(expr"except E as e :" block(expr"b ( e )")) )x"
     R"x(block(expr"else :" block(expr"c ( )")) block(expr"finally :" block(expr"d ( )")))x",
     {}},
    {"withSameLineBody",
     "    with open(p) as f: f.read(); g()",
     R"x(block(expr"with open ( p ) as f :" block(expr"f . read ( )" expr"g ( )")))x",
     {}},
    // A nested def, class or match is read with its own block; the rest of the body
    // stays the body's.
    {"nestedDefKeepsTheRest",
     "    def inner(y):\n        return y\n    class C: pass\n    after()",
     R"x(block(expr"def inner ( y ) :" block(return(expr"y"))) )x"
     R"x(block(expr"class C :" block(expr"pass")) expr"after ( )")x",
     {}},
    {"match",
     "    match cmd:\n        case [a, *rest] if a:\n            go(a)\n        case _:\n"
     "            pass\n    after()",
     R"x(block(expr"match cmd :" block(block(expr"case [ a , * rest ] if a :" )x"
     R"x(block(expr"go ( a )")) block(expr"case _ :" block(expr"pass")))) expr"after ( )")x",
     {}},
    {"decoratedNestedDef",
     "    @wraps(fn)\n    def w(*a):\n        return fn(*a)\n    return w",
     R"x(expr"@ wraps ( fn )" block(expr"def w ( * a ) :" block(return(expr"fn ( * a )"))) )x"
     R"x(return(expr"w"))x",
     {}},
    {"walrusCondition",
     "    if (n := len(a)) > 3:\n        f(n)\n    if m := g():\n        h(m)",
     R"x(if(expr"( n : = len ( a ) ) > 3" block(expr"f ( n )")) )x"
     R"x(if(expr"m : = g ( )" block(expr"h ( m )")))x",
     {}},
    {"parenthesisedConditionalIsPlain",
     "    return (a if c else b)",
     R"x(return(expr"( a if c else b )"))x",
     {}},
    {"lambdaOwnsItsConditional",
     "    return lambda v: a if v else b",
     R"x(return(expr"lambda v : a if v else b"))x",
     {}},
    {"strayIndentIsKept",
     "    a()\n        b()\n    c()",
     R"x(expr"a ( )" block(expr"b ( )") expr"c ( )")x",
     {}},
    // The rules, each with its label.
    {"forIn",
     "    for i, v in enumerate(xs):\n        f(i)",
     R"x(while(expr"for i , v in enumerate ( xs )" block(expr"f ( i )")))x",
     {"for-in→while"}},
    {"asyncFor",
     "    async for v in src:\n        f(v)",
     R"x(while(expr"async for v in src" block(expr"f ( v )")))x",
     {"for-in→while"}},
    {"whileTrueBreak",
     "    while True:\n        if done: break\n        step()",
     R"x(while(expr"not done" block(expr"step ( )")))x",
     {"while-true-break"}},
    {"whileTrueBreakNegatesCompound",
     "    while True:\n        if a == b:\n            break\n",
     R"x(while(expr"not ( a == b )" block))x",
     {"while-true-break"}},
    {"whileTrueBreakOfNegation",
     "    while True:\n        if not ok: break\n        step()",
     R"x(while(expr"ok" block(expr"step ( )")))x",
     {"while-true-break"}},
    {"whileElseKeepsItsBreaks",
     "    while True:\n        if done: break\n        step()\n    else:\n        never()",
     R"x(block(expr"while True :" block(if(expr"done" block(expr"break")) expr"step ( )")) )x"
     R"x(block(expr"else :" block(expr"never ( )")))x",
     {}},
    {"whileLowerTrueIsAName",
     "    while true:\n        if done: break",
     R"x(while(expr"true" block(if(expr"done" block(expr"break")))))x",
     {}},
    {"guardClause",
     "    if not x:\n        return\n    a()\n    b()",
     R"x(if(expr"x" block(expr"a ( )" expr"b ( )")))x",
     {"guard-clause"}},
    {"guardClauseKeepsTheValue",
     "    if not x:\n        return v\n    a()",
     R"x(if(expr"x" block(expr"a ( )") block(return(expr"v"))))x",
     {"guard-clause"}},
    {"bareGuardInsideALoopStays",
     "    for v in xs:\n        if not v:\n            return\n        a(v)",
     R"x(while(expr"for v in xs" block(if(expr"v" block block(return)) expr"a ( v )")))x",
     {"for-in→while", "if-neg-swap"}},
    {"ifNegSwap",
     "    if not ok:\n        log()",
     R"x(if(expr"ok" block block(expr"log ( )")))x",
     {"if-neg-swap"}},
    {"ifNegSwapComparison",
     "    if not a in b:\n        x()\n    else:\n        y()",
     R"x(if(expr"a in b" block(expr"y ( )") block(expr"x ( )")))x",
     {"if-neg-swap"}},
    {"guardOfParenthesisedCondition",
     "    if not (a and b):\n        return\n    c()",
     R"x(if(expr"a and b" block(expr"c ( )")))x",
     {"guard-clause"}},
    {"notOfTupleStaysWhole",
     "    if not (a, b):\n        x()",
     R"x(if(expr"( a , b )" block block(expr"x ( )")))x",
     {"if-neg-swap"}},
    {"notOfOnePartIsNoNegation",
     "    if not a and b:\n        x()\n    else:\n        y()",
     R"x(if(expr"not a and b" block(expr"x ( )") block(expr"y ( )")))x",
     {}},
    {"notOfTupleIsNoNegation",
     "    if not a, b:\n        x()\n    else:\n        y()",
     R"x(if(expr"not a , b" block(expr"x ( )") block(expr"y ( )")))x",
     {}},
    {"returnIfFold",
     "    if x:\n        return 1\n    else:\n        return 2",
     R"x(return(if(expr"x" expr"1" expr"2")))x",
     {"return-if-fold", "ternary→if"}},
    {"ternary",
     "    return a if x else b if y else c",
     R"x(return(if(expr"x" expr"a" if(expr"y" expr"b" expr"c"))))x",
     {"ternary→if"}},
    {"ternaryInCondition",
     "    if (p if q else r):\n        z()",
     R"x(if(expr"( p if q else r )" block(expr"z ( )")))x",
     {}},
};

class PythonStatements : public ::testing::TestWithParam<StatementCase>
{
};

TEST_P(PythonStatements, Table)
{
    const StatementCase &c = GetParam();
    const python_test::BodyResult result = body(QString::fromUtf8(c.body));
    // The std::string on the left makes this compare contents; two plain char pointers would be
    // compared by address.
    EXPECT_EQ(result.statements.toStdString(), c.tree);
    // List equality covers length and order, so a missing, extra or repeated label fails too.
    EXPECT_EQ(result.rules, c.rules);
}

// The row's name becomes the test's suffix, so it must be unique in the table and consist of ASCII
// letters, digits or underscores, or GoogleTest rejects it.
INSTANTIATE_TEST_SUITE_P(Cases, PythonStatements, ::testing::ValuesIn(kCases),
                         [](const auto &tp) { return std::string(tp.param.name); });

TEST(PythonStatementRules, ClassCollectsItsMethodsRulesInOrder)
{
    // Each method triggers a different rule, so the expected list shows both that the class
    // gathers from its methods and that it keeps their order: the loop in m comes first, the guard
    // before g() in n second.
    const UsirNode root = python_test::parseOrFail(QStringLiteral(
        "class A:\n    def m(self):\n        for i in x:\n            f(i)\n"
        "    def n(self, v):\n        if not v:\n            return\n        g()\n"));
    // This has to stop the test, since the next check indexes the first child.
    ASSERT_EQ(root.children.size(), 1u);
    EXPECT_EQ(usirNormRules(root.children[0]),
              (QStringList{QStringLiteral("for-in→while"), QStringLiteral("guard-clause")}));
}

} // namespace
} // namespace quorvane
