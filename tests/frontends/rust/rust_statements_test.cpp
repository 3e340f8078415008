/*
 * Parses function bodies and compares the statements built from them, and the rewrite rules
 * recorded on the way, with expected text. A table row goes through body(), which wraps the source
 * in one function, dumps the children after its name and collects the rule ids. In the dump the
 * tokens of an expression are joined by single spaces, so the expected text does not follow the
 * spacing of the source. Line numbers are absent from the dump and have a test of their own.
 */
#include "rust_test_support.h"

namespace quorvane {
namespace {

using rust_test::body;

struct StmtCase
{
    const char *name;
    // A 16-bit string, like the next two fields, so the arrow in the rule ids can be written
    // directly and read by fromUtf16().
    const char16_t *source;     // a function body
    // An `if` lists its condition, the first branch and, where there is one, the else branch. An
    // empty branch shows as a bare `block`.
    const char16_t *statements; // its built statements
    // The order counts: a loop with a leading break gives `loop→while` before `loop-break→while`.
    // Empty when no rule applied.
    const char16_t *rules;      // the function's rule ids, comma-separated
};

class RustStatements : public ::testing::TestWithParam<StmtCase>
{
};

TEST_P(RustStatements, Table)
{
    const StmtCase &c = GetParam();
    // body() records its own failure unless the text yields exactly one function; its result is
    // then empty, so the comparisons below may fail as well.
    const rust_test::BodyResult r = body(QString::fromUtf16(c.source));
    EXPECT_EQ(r.statements.toStdString(), QString::fromUtf16(c.statements).toStdString());
    EXPECT_EQ(r.rules.join(QLatin1Char(',')).toStdString(),
              QString::fromUtf16(c.rules).toStdString());
}

// For guardBareReturn, `if !ready { return; }` loses the "!", the statements after it move into
// the first branch and the return disappears, since the function would end there anyway. Inside a
// loop a bare return also prevents another round, so guardInLoopKeepsBareReturn keeps it and gets
// the branch swap alone. A leading `if a && b { break; }` becomes the loop condition `! ( a && b
// )`, with parentheses because the negation must cover both parts. A break with a label or a value
// does more than end the loop, so it stays.
const StmtCase kStmtCases[] = {
    // Statement forms.
    {"let", u"let total = a.len() + 1;", u"expr\"let total = a . len ( ) + 1 ;\"", u""},
    {"matchIsOne", u"let x = match v { 1 => a, _ => b };\nmatch v { _ => {} }\nx",
     u"expr\"let x = match v { 1 => a , _ => b } ;\" expr\"match v { _ => { } }\" expr\"x\"", u""},
    {"returns", u"if a { return; }\nif b { return }\nreturn x + 1;",
     u"if(expr\"a\" block(return)) if(expr\"b\" block(return)) return(expr\"x + 1\")", u""},
    {"elseIfChain", u"if a { } else if b { } else { c(); }",
     u"if(expr\"a\" block if(expr\"b\" block block(expr\"c ( ) ;\")))", u""},
    {"attributeAndLabelAreKept", u"#[allow(x)] let y = 1;\n'outer: loop { break 'outer; }",
     u"expr\"# [ allow ( x ) ]\" expr\"let y = 1 ;\" expr\"'outer :\" "
     u"while(expr\"true\" block(expr\"break 'outer ;\"))",
     u"loop→while"},
    {"strayElseIsKept", u"if a { } else b();", u"if(expr\"a\" block) expr\"else b ( ) ;\"", u""},
    {"unsafeBlock", u"unsafe { x += 1; }\ny", u"expr\"unsafe { x += 1 ; }\" expr\"y\"", u""},
    {"nestedFunctionRunsOn", u"fn g() {} let y = 2;", u"expr\"fn g ( ) { } let y = 2 ;\"", u""},
    // Loops keep their patterns.
    {"whileLet", u"while let Some(x) = stack.pop() { }",
     u"while(expr\"let Some ( x ) = stack . pop ( )\" block)", u"while-let"},
    {"ifLet", u"if let Point { x, y } = p { a(x); }",
     u"if(expr\"let Point { x , y } = p\" block(expr\"a ( x ) ;\"))", u"if-let"},
    {"forIn", u"for (i, item) in list.iter().enumerate() { f(item); }",
     u"while(expr\"( i , item ) in list . iter ( ) . enumerate ( )\" block(expr\"f ( item ) "
     u";\"))",
     u"for-in→while"},
    // loop-break→while: a leading conditional break, negated.
    {"loopBreak", u"loop { if done() { break; } step(); }",
     u"while(expr\"! done ( )\" block(expr\"step ( ) ;\"))", u"loop→while,loop-break→while"},
    {"loopBreakCompound", u"loop { if a && b { break; } }", u"while(expr\"! ( a && b )\" block)",
     u"loop→while,loop-break→while"},
    {"loopBreakNegated", u"loop { if !done { break } s(); }",
     u"while(expr\"done\" block(expr\"s ( ) ;\"))", u"loop→while,loop-break→while"},
    {"loopBreakNotFirst", u"loop { step(); if done { break; } }",
     u"while(expr\"true\" block(expr\"step ( ) ;\" if(expr\"done\" block(expr\"break ;\"))))",
     u"loop→while"},
    {"labelledBreakStays", u"loop { if done { break 'outer; } }",
     u"while(expr\"true\" block(if(expr\"done\" block(expr\"break 'outer ;\"))))", u"loop→while"},
    {"breakWithValueStays", u"loop { if done { break 1; } }",
     u"while(expr\"true\" block(if(expr\"done\" block(expr\"break 1 ;\"))))", u"loop→while"},
    // if-neg-swap: only a "!" over the whole condition.
    {"negSwap", u"if !ok { a(); } else { b(); }",
     u"if(expr\"ok\" block(expr\"b ( ) ;\") block(expr\"a ( ) ;\"))", u"if-neg-swap"},
    {"negSwapAlone", u"if !ok { return; }", u"if(expr\"ok\" block block(return))", u"if-neg-swap"},
    {"negSwapGroup", u"if !(a && b) { x(); }", u"if(expr\"a && b\" block block(expr\"x ( ) ;\"))",
     u"if-neg-swap"},
    {"negSwapCall", u"if !s.is_empty() { x(); }",
     u"if(expr\"s . is_empty ( )\" block block(expr\"x ( ) ;\"))", u"if-neg-swap"},
    {"doubleNegation", u"if !!x { a(); }", u"if(expr\"! x\" block block(expr\"a ( ) ;\"))",
     u"if-neg-swap"},
    {"negationOfPart", u"if !a && b { x(); } else { y(); }",
     u"if(expr\"! a && b\" block(expr\"x ( ) ;\") block(expr\"y ( ) ;\"))", u""},
    {"negationOfTry", u"if !x? { y(); }", u"if(expr\"! x ?\" block(expr\"y ( ) ;\"))", u""},
    {"notEqual", u"if x != y { }", u"if(expr\"x != y\" block)", u""},
    // guard-clause: a returned value stays as the else branch; a bare return vanishes
    // only at the function's tail.
    {"guardBareReturn", u"if !ready { return; }\na();\nb();",
     u"if(expr\"ready\" block(expr\"a ( ) ;\" expr\"b ( ) ;\"))", u"guard-clause"},
    {"guardKeepsValue", u"if !a { return Err(e); }\nb()",
     u"if(expr\"a\" block(expr\"b ( )\") block(return(expr\"Err ( e )\")))", u"guard-clause"},
    {"guardWithElseIsNone", u"if !a { return; } else { b(); }\nc();",
     u"if(expr\"a\" block(expr\"b ( ) ;\") block(return)) expr\"c ( ) ;\"", u"if-neg-swap"},
    {"guardOfTwoIsNone", u"if !a { log(); return; }\nc();",
     u"if(expr\"a\" block block(expr\"log ( ) ;\" return)) expr\"c ( ) ;\"", u"if-neg-swap"},
    {"guardInLoopKeepsBareReturn", u"loop { if !a { return; } b(); }",
     u"while(expr\"true\" block(if(expr\"a\" block block(return)) expr\"b ( ) ;\"))",
     u"loop→while,if-neg-swap"},
    {"guardInLoopWithValue", u"while go { if !a { return 1; } b(); }",
     u"while(expr\"go\" block(if(expr\"a\" block(expr\"b ( ) ;\") block(return(expr\"1\")))))",
     u"guard-clause"},
};

// A row's name ends up in its test name, so two rows may not share one.
INSTANTIATE_TEST_SUITE_P(Cases, RustStatements, ::testing::ValuesIn(kStmtCases),
                         [](const auto &tp) { return std::string(tp.param.name); });

TEST(RustStatementLines, StatementsKeepTheirLines)
{
    const UsirNode root = rust_test::parseOrFail(
        QStringLiteral("fn f() {\n    if a {\n        b();\n    } else if c {\n    }\n}\n"));
    ASSERT_EQ(root.children.size(), 1u);
    // Child 0 of the function is its name, so the first statement is child 1.
    const UsirNode &outer = root.children[0].children[1];
    EXPECT_EQ(outer.kind, QStringLiteral("usir.if"));
    EXPECT_EQ(outer.startLine, 1);
    EXPECT_EQ(outer.endLine, 4); // the last block's line
    // The first branch is child 1 of the `if`, and b() is the first statement in it.
    EXPECT_EQ(outer.children[1].children[0].startLine, 2);
    // The second `if` hangs directly in the else position, with no block around it.
    EXPECT_EQ(outer.children[2].kind, QStringLiteral("usir.if"));
    EXPECT_EQ(outer.children[2].startLine, 3);
}

} // namespace
} // namespace quorvane
