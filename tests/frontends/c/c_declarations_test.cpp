// Declarations of C and C++ texts and the nodes they become: names, the kept texts of
// everything outside bodies and members, and the shapes of members.
#include "c_test_support.h"

namespace quorvane {
namespace {

using c_test::items;

// One source text and the printed form of the nodes it becomes. A node prints as its kind, its
// kept text in quotes and its children in parentheses, with " | " between top-level nodes. Kept
// text is the tokens joined by single spaces, so spacing and line breaks in the source don't
// matter: "int a, b;" is kept as "int a , b".
struct DeclCase
{
    const char *name;
    const char *source;
    // Chooses C++ over C, which changes the outcome for similar input: "struct S;" read as C is a
    // variable, "class S;" read as C++ is a class.
    bool cpp;
    const char *tree;
};

// The raw strings carry the delimiter t because the trees contain a closing parenthesis followed
// by a quote, which would end an undelimited one. Members leave only "{ }" in the text of their
// class and appear as children, whereas enum values stay in the text and are named as well. A
// function's body leaves its text altogether, and one without a body is marked c.prototype.
// Declarations that meet on one source line each get shared_line, as in "int x; int y = 2;". A
// declaration of several variables is named after the first.
const DeclCase kCases[] = {
    {"include", "#include <stdio.h>", false, R"t(import"#include <stdio.h>"(name"stdio.h"))t"},
    {"define", "#define N 10\n#define FLAG", false,
     R"t(constant"10"(name"N") | constant(name"FLAG"))t"},
    {"storageWordsKept", "static const int primes[] = { 2, 3, 5 };", false,
     R"t(variable"static const int primes [ ] = { 2 , 3 , 5 }"(name"primes"))t"},
    {"declaratorsKept", "int a, b;", false, R"t(variable"int a , b"(name"a"))t"},
    {"prototype", "int f(void);", false, R"t(function"int f ( void ) ;"(name"f" c.prototype))t"},
    {"oldStyleDefinition", "int f(a, b) int a; char *b; { return a; }", false,
     R"t(function"int f ( a , b ) int a ; char * b ;"(name"f" return(expr"a")))t"},
    {"structWithDeclarator", "struct S { int a; int b[4]; } s;", false,
     R"t(class"struct S { } s ;"(name"S" variable"int a"(name"a") variable"int b [ 4 ]"(name"b")))t"},
    // Fields without a plain name are kept by their text.
    {"unnamedFields",
     "struct P { int (*cb)(int); struct { int x; } inner; char **p; unsigned flags : 3; };", false,
     R"t(class"struct P { } ;"(name"P" variable"int ( * cb ) ( int )" variable"struct { int x ; } inner" variable"char ** p"(name"p") variable"unsigned flags : 3"(name"flags")))t"},
    {"typedefStruct", "typedef struct { int x; } Point;", false,
     R"t(class"typedef struct { } Point ;"(name"Point" variable"int x"(name"x")))t"},
    {"typedefEnum", "typedef enum { A, B } E;", false,
     R"t(enum"typedef enum { A , B } E ;"(name"E" name"A" name"B"))t"},
    {"typedefTargetsKept", "typedef int (*Cb)(int);\ntypedef unsigned long size_t;", false,
     R"t(type_alias"typedef int ( * Cb ) ( int ) ;"(name"Cb") | type_alias"typedef unsigned long size_t ;"(name"size_t"))t"},
    {"enumValuesKept", "enum Color { RED = 1, GREEN, BLUE };", false,
     R"t(enum"enum Color { RED = 1 , GREEN , BLUE } ;"(name"Color" name"RED" name"GREEN" name"BLUE"))t"},
    {"structTag", "struct S;", false, R"t(variable"struct S"(name"S"))t"},
    {"structReturnType", "struct S *make(void) { return 0; }", false,
     R"t(function"struct S * make ( void )"(name"make" return(expr"0")))t"},
    {"macroWrappedPrototype", "ZEXTERN int ZEXPORT deflate OF((z_streamp strm, int flush));", false,
     R"t(function"ZEXTERN int ZEXPORT deflate OF ( ( z_streamp strm , int flush ) ) ;"(name"deflate" c.prototype))t"},
    // The declarations of a linkage block and of conditional blocks are read.
    {"linkageBlock", "extern \"C\" {\nint k(int);\n}", false,
     R"t(annotation"extern "C" {" | function"int k ( int ) ;"(name"k" c.prototype))t"},
    {"includeGuard", "#ifndef G_H\n#define G_H\nint g(void);\n#endif", false,
     R"t(c.preprocessor_block"#ifndef G_H" | constant(name"G_H") | function"int g ( void ) ;"(name"g" c.prototype) | c.preprocessor_block"#endif")t"},
    {"sharedLine", "int x; int y = 2;", false,
     R"t(variable"int x"(name"x" shared_line) | variable"int y = 2"(name"y" shared_line))t"},
    // C++ members.
    {"classWithAccessLabels",
     "class A : public B<int> { public: void f(); int x = 1; private: A(); };", true,
     R"t(class"class A : public B < int > { } ;"(name"A" annotation"public :" function"void f ( ) ;"(name"f" c.prototype) variable"int x = 1"(name"x") annotation"private :" function"A ( ) ;"(name"A" c.prototype)))t"},
    {"attributes", "[[nodiscard]] int f();", true,
     R"t(function"[ [ nodiscard ] ] int f ( ) ;"(name"f" c.prototype))t"},
    {"namespace", "namespace a::b { int f(); }", true,
     R"t(cpp.namespace"namespace a :: b"(name"a::b" function"int f ( ) ;"(name"f" c.prototype)))t"},
    {"namespaceAlias", "namespace fs = std::filesystem;", true,
     R"t(cpp.namespace"namespace fs = std :: filesystem ;"(name"fs"))t"},
    {"templateFunction", "template <typename T> T max(T a, T b) { return a > b ? a : b; }", true,
     R"t(function"T max ( T a , T b )"(name"max" annotation"template < typename T >" return(if(expr"a > b" expr"a" expr"b"))))t"},
    {"enumClass", "enum class E : int { X, Y };", true,
     R"t(enum"enum class E : int { X , Y } ;"(name"E" name"X" name"Y"))t"},
    {"initialiserList", "Foo::Foo(int x) : a(x), b{x} {}", true,
     R"t(function"Foo :: Foo ( int x ) : a ( x ) , b { x }"(name"Foo::Foo"))t"},
    {"forwardClass", "class S;", true, R"t(class"class S ;"(name"S"))t"},
    {"using", "using Vec = std::vector<int>;\nusing namespace std;\nusing std::cout;", true,
     R"t(type_alias"using Vec = std :: vector < int > ;"(name"Vec") | import"using namespace std ;"(name"std") | import"using std :: cout ;"(name"std::cout"))t"},
    {"operatorsAndDestructor",
     "bool operator==(const X &o) const;\nX &X::operator=(const X &);\nFoo::~Foo() {}\n"
     "int operator()(int) const;",
     true,
     R"t(function"bool operator == ( const X & o ) const ;"(name"operator==" c.prototype) | function"X & X :: operator = ( const X & ) ;"(name"X::operator=" c.prototype) | function"Foo :: ~ Foo ( )"(name"Foo::~Foo") | function"int operator ( ) ( int ) const ;"(name"operator()" c.prototype))t"},
    {"exportMacroAndStatementMacro",
     "class Q_CORE_EXPORT QString { public: int size() const { return d; } "
     "Q_DISABLE_COPY(QString)\n  int x; };",
     true,
     R"t(class"class Q_CORE_EXPORT QString { } ;"(name"QString" annotation"public :" function"int size ( ) const"(name"size" return(expr"d")) function"Q_DISABLE_COPY ( QString )"(name"Q_DISABLE_COPY" c.prototype) variable"int x"(name"x")))t"},
    {"elaboratedType", "struct stat st;", true,
     R"t(class"struct stat"(name"stat" shared_line) | variable"st"(name"st" shared_line))t"},
    {"specifiersKept", "static constexpr std::size_t kMax = 4;\nvirtual void run() override = 0;",
     true,
     R"t(variable"static constexpr std :: size_t kMax = 4"(name"kMax") | function"virtual void run ( ) override = 0 ;"(name"run" c.prototype))t"},
};

class CDeclarations : public ::testing::TestWithParam<DeclCase>
{
};

TEST_P(CDeclarations, Table)
{
    const DeclCase &c = GetParam();
    // Both sides are compared as UTF-8 text, so a failure prints the two trees in readable form.
    EXPECT_EQ(items(QString::fromUtf8(c.source), c.cpp).toStdString(), c.tree);
}

// The case name becomes the test name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, CDeclarations, ::testing::ValuesIn(kCases),
                         [](const auto &tp) { return std::string(tp.param.name); });

// Checks what the printed trees don't show: line ranges, the rules gathered on a class and the
// exact kind of a template header. Line numbers count from 0.
TEST(CDeclarationTree, LinesRulesAndTemplates)
{
    // Enum member names carry the whole enum's lines.
    const UsirNode enumRoot = c_test::parseOrFail(QStringLiteral("\n\nenum E {\n  A,\n  B\n};\n"));
    // The child count is asserted before the child is used, because indexing past the end would be
    // undefined behaviour. The same guard precedes the other two trees.
    ASSERT_EQ(enumRoot.children.size(), 1u);
    const UsirNode &e = enumRoot.children[0];
    EXPECT_EQ(e.startLine, 2);
    EXPECT_EQ(e.endLine, 5);
    EXPECT_EQ(e.children[1].startLine, 2);
    EXPECT_EQ(e.children[1].endLine, 5);

    // A class gathers its methods' rule lists; the template's header is an annotation.
    const UsirNode box = c_test::parseOrFail(
        QStringLiteral("template <class T> class Box { T get() { return v ? v : 0; } };"), true);
    ASSERT_EQ(box.children.size(), 1u);
    // The conditional expression sits in get(), but its rule must be visible on Box without
    // descending into the method.
    EXPECT_EQ(usirNormRules(box.children[0]), QStringList{QStringLiteral("ternary→if")});
    // The name comes first among the children and the template header second, ahead of the
    // members.
    EXPECT_EQ(box.children[0].children[1].kind, QStringLiteral("usir.annotation"));

    // A define continued over lines owns them all; the file covers every line.
    const UsirNode define = c_test::parseOrFail(QStringLiteral("#define A 1 + \\\n  2\nint x;\n"));
    ASSERT_EQ(define.children.size(), 2u);
    EXPECT_EQ(define.children[0].endLine, 1);
    EXPECT_EQ(define.endLine, 3);
    // Empty input parses successfully to a root without children.
    EXPECT_TRUE(c_test::parseOrFail(QString()).children.empty());
}

} // namespace
} // namespace quorvane
