/*
 * Parses short JavaScript and TypeScript sources and checks the tree of top-level declarations
 * that comes back. The table test turns each child of the root into text with dump, joins the
 * texts and compares them with the row's expected string, so one row covers kind, token text,
 * names and nested statements together. Two further tests look at what that text leaves out: the
 * start and end lines of nodes, and the node on which the ids of applied normalisation rules are
 * kept. Each test parses its own sources and shares no state with the others.
 */
#include "script_test_support.h"

namespace quorvane {
namespace {

using script_test::dump;
using script_test::parseOrFail;

struct DeclCase
{
    const char *name;
    // Selects the grammar. The same text can give different trees: an interface is a class node in
    // TypeScript and is skipped in JavaScript.
    bool typeScript;
    // UTF-16 literals, because the test converts them with QString::fromUtf16.
    const char16_t *source;
    const char16_t *tree; // the file's children, space-separated
};

class ScriptDeclarations : public ::testing::TestWithParam<DeclCase>
{
};

// Both sides are compared as std::string so that a failure prints readable text.
TEST_P(ScriptDeclarations, Table)
{
    const DeclCase &c = GetParam();
    const UsirNode root = parseOrFail(QString::fromUtf16(c.source), c.typeScript);
    QStringList parts;
    // Only the children are dumped, so the root itself is not checked here. An empty expected
    // string means that no declaration was found, as for statements such as foo();.
    for (const UsirNode &child : root.children)
        parts << dump(child);
    EXPECT_EQ(parts.join(QLatin1Char(' ')).toStdString(), QString::fromUtf16(c.tree).toStdString());
}

// Quoted text holds tokens joined by single spaces, and the parentheses hold the child nodes. A
// function's text is its signature alone; its body becomes children. For example, "let g =
// function named(a) { return a; };" gives the text "let g = function named ( a ) ;" with the
// children name "g" and return(expr"a"). A class's text likewise drops the bodies of its methods
// but keeps its fields. In reExport two exports stand on one source line, and both carry
// shared_line.
const DeclCase kDeclCases[] = {
    {"sideEffectImport", false, u"import './polyfill.js';", u"import(name\"./polyfill.js\")"},
    {"importFrom", false, u"import { a, b } from \"m\";", u"import(name\"m\")"},
    {"importWithoutSource", true, u"import fs = require('fs');", u"import(name\"\")"},
    {"reExport", false, u"export { a } from 'lib'; export { b };",
     u"import(name\"lib\" shared_line) import(name\"export\" shared_line)"},
    {"exportDefaultObject", false, u"export default { a: 1 };", u"import(name\"default\")"},
    {"exportDefaultFunction", false, u"export default function () {}",
     u"function\"export default function ( )\"(name\"default\")"},
    {"emptyFunction", false, u"function e() {}", u"function\"function e ( )\"(name\"e\")"},
    {"overloadWithoutBody", true, u"function o(a: string): void;",
     u"function\"function o ( a : string ) : void ;\"(name\"o\")"},
    {"exportAsyncFunction", false, u"export async function run() { await go(); }",
     u"function\"export async function run ( )\"(name\"run\" expr\"await go ( ) ;\")"},
    {"function", false, u"async function* gen(a, b = 2) { yield a; }",
     u"function\"async function * gen ( a , b = 2 )\"(name\"gen\" expr\"yield a ;\")"},
    {"arrowExpressionBody", false, u"const inc = (x) => x + 1;",
     u"function\"const inc = ( x ) => ;\"(name\"inc\" block(return(expr\"x + 1\")))"},
    {"functionExpression", false, u"let g = function named(a) { return a; };",
     u"function\"let g = function named ( a ) ;\"(name\"g\" return(expr\"a\"))"},
    {"parenthesisedIsNoArrow", false, u"const n = (1 + 2) * 3;",
     u"constant\"( 1 + 2 ) * 3 ;\"(name\"n\")"},
    {"multiLineObjectEndsAtItsBrace", false, u"var o = {\n a: 1,\n b: 2\n};",
     u"variable\"{ a : 1 , b : 2 ; } ;\"(name\"o\")"},
    {"destructuring", false, u"const { a, b } = obj;", u"constant\"obj ;\""},
    {"noInitializer", false, u"let x;", u"variable(name\"x\")"},
    {"statementsAreSkipped", false, u"foo(); x = 1; if (a) { b(); }", u""},
    {"class", false,
     u"class A extends mix(B, C) { ; static count = 0; get v() { return 1; } set v(x) {} "
     u"get() {} [key]() {} }",
     u"class\"class A extends mix ( B , C ) { ; static count = 0 ; get v ( ) set v ( x ) get ( ) "
     u"[ key ] ( ) }\"(name\"A\" variable(name\"count\") function\"get v ( )\"(name\"v\" "
     u"return(expr\"1\")) function\"set v ( x )\"(name\"v\") function\"get ( )\"(name\"get\") "
     u"function\"[ key ] ( )\")"},
    {"keywordMethodNames", false, u"class P { catch(f) { return f; } delete() {} }",
     u"class\"class P { catch ( f ) delete ( ) }\"(name\"P\" function\"catch ( f )\"(name\"catch\" "
     u"return(expr\"f\")) function\"delete ( )\"(name\"delete\"))"},
    {"staticBlockKeepsTheClass", false, u"class S { static { init(); } m() {} }",
     u"class\"class S { static { init ( ) ; } m ( ) }\"(name\"S\" function\"m ( )\"(name\"m\"))"},
    {"classWithoutBody", false, u"class A;", u"class\"class A\"(name\"A\")"},
    {"tsModifiersAreStepped", true,
     u"class S { public m(): void {} private handler = () => { run(); }; }",
     u"class\"class S { public m ( ) : void private handler = ( ) => { run ( ) ; } ; }\"("
     u"name\"S\" function\"m ( ) : void\"(name\"m\") variable(name\"handler\"))"},
    {"jsPublicIsAField", false, u"class S { public m() {} }",
     u"class\"class S { public m ( ) { } } ;\"(name\"S\" variable(name\"public\"))"},
    {"interface", true, u"interface P {\n x: number;\n}",
     u"class\"interface P { x : number ; }\"(name\"P\")"},
    {"exportedInterfaceIsExport", true, u"export interface P { x: number }",
     u"import(name\"export\")"},
    {"constEnum", true, u"const enum E { A = f(1, 2), 'B', C }",
     u"enum\"const enum E { A = f ( 1 , 2 ) , 'B' , C }\"(name\"E\" name\"A\" name\"'B'\" "
     u"name\"C\")"},
    {"typeAlias", true, u"type Id<T> = string | number;",
     u"type_alias\"string | number\"(name\"Id\")"},
    {"declareModule", true, u"declare module 'x' { export const a: number; }",
     u"variable\"declare:module 'x' { export const a : number ; }\"(name\"module\")"},
    {"namespace", true, u"namespace A.B.C { function f() { for (;;) {} } }",
     u"ts.namespace(name\"A.B.C\" function\"function f ( )\"(name\"f\" "
     u"while(expr\"true\" block)))"},
    {"interfaceInJsIsSkipped", false, u"interface P { x }", u""},
    {"decoratorIsKept", true, u"@Component({ a: 1 })\nclass C {}",
     u"class\"@ Component ( { a : 1 } ) ; class C { }\"(name\"C\")"},
};

// The row name becomes part of the test name, so it must be unique in the table and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ScriptDeclarations, ::testing::ValuesIn(kDeclCases),
                         [](const auto &tp) { return std::string(tp.param.name); });

TEST(ScriptDeclarationLines, NodesUseZeroBasedLinesOfTheirRecords)
{
    const UsirNode root =
        parseOrFail(QStringLiteral("\n\n\nenum E {\n A,\n B,\n C\n}\ninterface I {\n}\n"), true);
    // An assertion rather than an expectation, because the lines below index the children.
    ASSERT_EQ(root.children.size(), 2u);
    const UsirNode &e = root.children[0];
    EXPECT_EQ(e.startLine, 3);
    EXPECT_EQ(e.endLine, 7);
    // The name and the three members.
    ASSERT_EQ(e.children.size(), 4u);
    EXPECT_EQ(e.children[0].startLine, 3);
    EXPECT_EQ(e.children[0].endLine, 3);
    for (size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(e.children[i].startLine, 3);
        EXPECT_EQ(e.children[i].endLine, 7);
    }
    EXPECT_EQ(root.children[1].startLine, 8);
    EXPECT_EQ(root.children[1].endLine, 9);
    EXPECT_EQ(root.endLine, 10);
    EXPECT_EQ(parseOrFail(QString()).endLine, 0);
    EXPECT_EQ(parseOrFail(QString(10, QLatin1Char('\n'))).endLine, 10);
}

TEST(ScriptDeclarationRules, ClassesGatherTheRulesOfTheirMethodsInOrder)
{
    // Code that no rule touched has no attrs at all, rather than an empty list.
    const UsirNode plain = parseOrFail(QStringLiteral("function e() {}\nclass K { m() {} }\n"));
    ASSERT_EQ(plain.children.size(), 2u);
    EXPECT_FALSE(plain.children[0].attrs.has_value());
    EXPECT_FALSE(plain.children[1].attrs.has_value());

    // Method m contributes the for-of rule, and n contributes the fold together with the ternary
    // rule that comes with it. The class lists them in method order, although it holds no
    // statements of its own.
    const UsirNode root =
        parseOrFail(QStringLiteral("class A {\n"
                                   "  m(xs) { for (const x of xs) { use(x); } }\n"
                                   "  n(c) { if (c) { return 1; } else { return 2; } }\n"
                                   "}\n"
                                   "namespace N { function f(a) { if (!a) { g(); } } }\n"),
                    true);
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(usirNormRules(root.children[0]),
              (QStringList{"for-of→while", "return-if-fold", "ternary→if"}));
    // A namespace does not gather: the rule stays on its function, which is the second child after
    // the name.
    EXPECT_TRUE(usirNormRules(root.children[1]).isEmpty());
    ASSERT_EQ(root.children[1].children.size(), 2u);
    EXPECT_EQ(usirNormRules(root.children[1].children[1]), (QStringList{"if-neg-swap"}));
}

} // namespace
} // namespace quorvane
