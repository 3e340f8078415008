/*
 * Parses short Dart sources and checks the trees that come back: the kinds of node, their values
 * and names, and the lines they cover. The table cases turn the root's children into text and
 * compare that with one expected string, so a lost, added or reordered node fails the case. The
 * later tests look at the nodes directly for what the dumps don't show, namely line ranges and the
 * rewrite rules gathered from a class. They call the parser without registering any front end
 * first, and no state passes from one test to the next.
 */
#include "dart_test_support.h"

namespace quorvane {
namespace {

using dart_test::dump;
using dart_test::parseOrFail;

// One row of the table below. The strings are literals, so copying a row into a test parameter
// copies only pointers that stay valid for the whole run.
struct DeclCase
{
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores and must differ from the other rows' names.
    const char *name;
    // Decoded as UTF-8 before parsing.
    const char *source;
    const char *tree; // the file's children, dumped, one space apart
};

class DartDeclarations : public ::testing::TestWithParam<DeclCase>
{
};

// The root itself is not dumped; only its children are, in source order.
TEST_P(DartDeclarations, Table)
{
    const DeclCase &c = GetParam();
    // The parts below are read out of this tree, so it has to stay alive until the comparison is
    // done.
    const UsirNode root = parseOrFail(QString::fromUtf8(c.source));
    QStringList parts;
    for (const UsirNode &child : root.children)
        parts << dump(child);
    // Comparing one joined string checks the number and order of the nodes along with their
    // content. Converting to std::string lets a failure print both sides as readable text.
    EXPECT_EQ(parts.join(QLatin1Char(' ')).toStdString(), std::string(c.tree));
}

// A node is written as its kind, its value in quotes and its children in brackets, with the tokens
// of a value one space apart: "int count;" becomes variable"int count ;"(name"count"). A class
// value keeps the header and an empty pair of braces, while the members become children. An arrow
// body reads as a block with a return, and an empty body adds no child, as in "void show() {}". A
// declaration of several variables is one node named after the first, so "a = 1, b = 2" is named
// a.
const DeclCase kDeclCases[] = {
    // Directives keep their string and, as the value, every clause.
    {"importShow", "import 'a.dart' show b;\n",
     "import\"import 'a.dart' show b ;\"(name\"a.dart\")"},
    {"importAsDeferred", "import 'package:a/b.dart' deferred as c;\n",
     "import\"import 'package:a/b.dart' deferred as c ;\"(name\"package:a/b.dart\")"},
    {"libraryAndPartOf", "library;\npart of x;\n",
     "import\"library ;\"(name\"\") import\"part of x ;\"(name\"\")"},
    {"rawDirectiveString", "export r'x.dart';\n", "import\"export r'x.dart' ;\"(name\"x.dart\")"},
    // Class headers, abstract members and fields.
    {"abstractClass", "abstract class Shape extends Base implements I { double area(); }\n",
     "class\"abstract class Shape extends Base implements I { }\"(name\"Shape\" "
     "variable\"double area ( ) ;\"(name\"area\"))"},
    {"classModifiers", "sealed class S {}\nfinal class A {}\nbase mixin M {}\nmixin class C {}\n",
     "class\"sealed class S { }\"(name\"S\") class\"final class A { }\"(name\"A\") "
     "class\"base mixin M { }\"(name\"M\") class\"mixin class C { }\"(name\"C\")"},
    {"mixinApplication", "class A = B with C;\n", "class\"class A = B with C ;\"(name\"A\")"},
    {"extensionWithoutName", "extension on T { int get x => 1; }\n",
     "class\"extension on T { }\"(function\"int get x\"(name\"x\" block(return(expr\"1\"))))"},
    // Getters and setters, with or without a type.
    {"getters", "class A { int get length => _n; get size => 2; set size(int v) { _n = v; } }\n",
     "class\"class A { }\"(name\"A\" function\"int get length\"(name\"length\" "
     "block(return(expr\"_n\"))) function\"get size\"(name\"size\" block(return(expr\"2\"))) "
     "function\"set size ( int v )\"(name\"size\" expr\"_n = v ;\"))"},
    {"operators",
     "class V { V operator +(V o) => o; bool operator ==(Object o) => true; "
     "int operator [](int i) => i; void operator []=(int i, int v) {} }\n",
     "class\"class V { }\"(name\"V\" function\"V operator + ( V o )\"(name\"+\" "
     "block(return(expr\"o\"))) function\"bool operator == ( Object o )\"(name\"==\" "
     "block(return(expr\"true\"))) function\"int operator [ ] ( int i )\"(name\"[]\" "
     "block(return(expr\"i\"))) function\"void operator [ ] = ( int i , int v )\"(name\"[]=\"))"},
    // Constructors of every form keep their initializers in the value.
    {"constructors",
     "class P { const P(this.x) : assert(x > 0); P.origin() : this(0); "
     "factory P.parse(String s) => P(int.parse(s)); factory P.other() = Q; }\n",
     "class\"class P { }\"(name\"P\" variable\"const P ( this . x ) : assert ( x > 0 ) "
     ";\"(name\"P\") "
     "variable\"P . origin ( ) : this ( 0 ) ;\"(name\"origin\") "
     "function\"factory P . parse ( String s )\"(name\"parse\" "
     "block(return(expr\"P ( int . parse ( s ) )\"))) "
     "variable\"factory P . other ( ) = Q ;\"(name\"other\"))"},
    {"fields",
     "class F { static const int a = 1, b = 2; late final Map<String, int> m = {}; int x, y; "
     "void Function(int)? cb; (int, int) pair() => (1, 2); static (int, int) two() => (2, 2); }\n",
     "class\"class F { }\"(name\"F\" variable\"static const int a = 1 , b = 2 ;\"(name\"a\") "
     "variable\"late final Map < String , int > m = { } ;\"(name\"m\") "
     "variable\"int x , y ;\"(name\"x\") variable\"void Function ( int ) ? cb ;\"(name\"cb\") "
     "function\"( int , int ) pair ( )\"(name\"pair\" block(return(expr\"( 1 , 2 )\"))) "
     "function\"static ( int , int ) two ( )\"(name\"two\" block(return(expr\"( 2 , 2 )\"))))"},
    {"builtInWordsAsNames", "class W { void show() {} bool get on => true; int hide = 1; }\n",
     "class\"class W { }\"(name\"W\" function\"void show ( )\"(name\"show\") "
     "function\"bool get on\"(name\"on\" block(return(expr\"true\"))) "
     "variable\"int hide = 1 ;\"(name\"hide\"))"},
    {"asyncBodies",
     "Future<int> f() async { return 1; }\nStream<int> g() async* { yield 1; }\n"
     "Iterable<int> h() sync* { yield 2; }\n",
     "function\"Future < int > f ( ) async\"(name\"f\" return(expr\"1\")) "
     "function\"Stream < int > g ( ) async *\"(name\"g\" expr\"yield 1 ;\") "
     "function\"Iterable < int > h ( ) sync *\"(name\"h\" expr\"yield 2 ;\")"},
    // Enums: constants in order, their arguments in the value, enhanced members kept.
    {"enum", "enum Color { red, green(2), blue }\n",
     "enum\"enum Color { red , green ( 2 ) , blue }\"(name\"Color\" name\"red\" name\"green\" "
     "name\"blue\")"},
    {"enhancedEnum",
     "enum E implements I { @Deprecated('x') a(1), b.named(); final int k; "
     "const E(this.k); const E.named() : k = 0; int get twice => k * 2; }\n",
     "enum\"enum E implements I { @ Deprecated ( 'x' ) a ( 1 ) , b . named ( ) ; }\"(name\"E\" "
     "name\"a\" name\"b\" variable\"final int k ;\"(name\"k\") "
     "variable\"const E ( this . k ) ;\"(name\"E\") "
     "variable\"const E . named ( ) : k = 0 ;\"(name\"named\") "
     "function\"int get twice\"(name\"twice\" block(return(expr\"k * 2\"))))"},
    // Typedefs, new and old forms, with their targets in the value.
    {"typedefs",
     "typedef Cb = void Function();\ntypedef void Old(int x);\ntypedef int Cmp<T>(T a, T b);\n",
     "type_alias\"typedef Cb = void Function ( ) ;\"(name\"Cb\") "
     "type_alias\"typedef void Old ( int x ) ;\"(name\"Old\") "
     "type_alias\"typedef int Cmp < T > ( T a , T b ) ;\"(name\"Cmp\")"},
    // Top-level variables and functions.
    {"variables", "int count;\nfinal n = 1;\nconst r = r'''a'b''';\n",
     "variable\"int count ;\"(name\"count\") variable\"final n = 1 ;\"(name\"n\") "
     "variable\"const r = r'''a'b''' ;\"(name\"r\")"},
    {"topLevelGetter", "int get length => 3;\n",
     "function\"int get length\"(name\"length\" block(return(expr\"3\")))"},
    {"annotatedFunction", "@pragma('vm:entry-point')\nvoid main() {}\n",
     "function\"@ pragma ( 'vm:entry-point' ) void main ( )\"(name\"main\")"},
    // Tokens no declaration takes stay in the tree.
    {"strayTokens", "} ) void f() {}\n", "variable\"} ) void f ( ) { }\""},
};

// The generator takes the test name from the row, so a failure names its case and not an index.
// GoogleTest rejects duplicate names when the suite is registered.
INSTANTIATE_TEST_SUITE_P(Cases, DartDeclarations, ::testing::ValuesIn(kDeclCases),
                         [](const auto &tp) { return std::string(tp.param.name); });

// Dumps carry no line numbers, so the ranges are checked here on the nodes themselves.
TEST(DartDeclarations, LinesAreZeroBasedAndCoverTheDeclaration)
{
    const UsirNode root = parseOrFail(QStringLiteral("enum E {\n  a,\n  b\n}\n"));
    // Checked with ASSERT because the next line indexes the vector; going on with an empty one
    // would be undefined behaviour.
    ASSERT_EQ(root.children.size(), 1u);
    const UsirNode &e = root.children[0];
    EXPECT_EQ(e.startLine, 0);
    EXPECT_EQ(e.endLine, 3);
    ASSERT_EQ(e.children.size(), 3u);
    EXPECT_EQ(e.children[0].endLine, 0);   // the name, on its line
    EXPECT_EQ(e.children[1].startLine, 0); // a constant spans the enum
    EXPECT_EQ(e.children[1].endLine, 3);
    // An annotation belongs to its declaration's lines; a raw string runs over lines.
    const UsirNode two = parseOrFail(QStringLiteral("@a\nvoid f() {}\nfinal s = r'''\nx\n''';\n"));
    ASSERT_EQ(two.children.size(), 2u);
    EXPECT_EQ(two.children[0].startLine, 0);
    EXPECT_EQ(two.children[1].startLine, 2);
    EXPECT_EQ(two.children[1].endLine, 4);
}

TEST(DartDeclarations, FileRootFollowsTheLineCount)
{
    // Calls the parser directly, since the point is that an empty source still gives a tree and
    // not an empty optional.
    const std::optional<UsirNode> empty = parseDartSource(QString());
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->endLine, 0);
    EXPECT_TRUE(empty->children.empty());
    // The root ends at the number of newlines in the source: "int a;" with a final newline gives
    // 1, without it 0.
    EXPECT_EQ(parseOrFail(QStringLiteral("int a;\n")).endLine, 1);
    EXPECT_EQ(parseOrFail(QStringLiteral("int a;")).endLine, 0);
}

// The rules are asked of the class node, although the code they apply to sits inside its methods.
TEST(DartDeclarations, ClassesGatherTheirMembersRules)
{
    // Methods h and k each hold a loop without braces, and f holds an if/else whose branches both
    // return.
    const UsirNode root = parseOrFail(QStringLiteral(
        "class A {\n  void h() { while (x) step(); }\n  void k() { while (y) go(); }\n"
        "  int f(bool c) { if (c) { return 1; } else { return 2; } }\n}\n"));
    ASSERT_EQ(root.children.size(), 1u);
    // The list is compared in order and by length. The two loops must therefore give
    // "while-noblock" once, ahead of the two entries that come from the single if/else in f.
    EXPECT_EQ(usirNormRules(root.children[0]),
              (QStringList{QStringLiteral("while-noblock"), QStringLiteral("return-if-fold"),
                           QStringLiteral("ternary→if")}));
}

} // namespace
} // namespace quorvane
