/*
 * Checks the tree built for Java declarations: which nodes a source yields, what text each one
 * keeps, which lines it covers and which rewrite ids it reports. The table compares dumped trees
 * as strings, while the separate tests read the nodes directly for what the expected strings do
 * not show, namely line ranges, nearly empty files and the ids gathered from nested types.
 * Children are addressed by position there, so those tests depend on the name coming first, then
 * annotations, then members or statements.
 */
#include "java_test_support.h"

namespace quorvane {
namespace {

using java_test::dump;
using java_test::parseOrFail;

struct DeclCase
{
    const char *name;
    const char *source;
    const char *tree; // the file node's children, dumped
};

class JavaDeclarations : public ::testing::TestWithParam<DeclCase>
{
};

TEST_P(JavaDeclarations, Table)
{
    const DeclCase &c = GetParam();
    // Parsed as a whole file, so each source in the table must hold complete top-level
    // declarations.
    const UsirNode root = parseOrFail(QString::fromUtf8(c.source));
    // The file node itself is left out of the dump; its children are joined with single spaces to
    // match the table.
    QStringList parts;
    for (const UsirNode &child : root.children)
        parts << dump(child);
    EXPECT_EQ(parts.join(QLatin1Char(' ')).toStdString(), std::string(c.tree));
}

// A type keeps its header and braces as text, while members become child nodes and disappear from
// it: "class A { int[] a = {1, 2}; }" leaves "class A { }" plus a variable child. What gets no
// node of its own stays in the text, so initializer blocks and stray semicolons still take part in
// it. Enum constants appear both ways, as name children and, with arguments and bodies, in the
// enum's text. A field declaring several variables is one node named after the first, as with N
// and M. A method with a body ends its text before the brace; one without keeps the semicolon.
const DeclCase kDeclCases[] = {
    {"imports", "package a.b;\nimport java.util.*;\nimport static java.util.Map.entry;\n",
     "import(name\"java.util.*\") import(name\"static java.util.Map.entry\")"},
    {"classKeepsItsHeader",
     "@Deprecated(since = \"9\") public final class A<T> extends B implements C, D {}",
     "class\"@ Deprecated ( since = \"9\" ) public final class A < T > extends B implements C , "
     "D { }\"(name\"A\" annotation\"Deprecated\")"},
    {"kindWordsDiffer", "interface I {}\n@interface M { int v() default 1; }\nrecord R(int x) {}",
     "class\"interface I { }\"(name\"I\") class\"@ interface M { }\"(name\"M\" "
     "function\"int v ( ) default 1 ;\"(name\"v\")) class\"record R ( int x ) { }\"(name\"R\")"},
    {"sealedAndPermits", "public sealed interface S permits A, B {}\nnon-sealed class A {}",
     "class\"public sealed interface S permits A , B { }\"(name\"S\") "
     "class\"non-sealed class A { }\"(name\"A\")"},
    {"methodsAndFields",
     "class A {\n  private static final int N = 3, M;\n  public <T> List<T>[] get(int i) "
     "throws IOException { return null; }\n  abstract void f();\n  A() {}\n}",
     "class\"class A { }\"(name\"A\" variable\"private static final int N = 3 , M ;\"(name\"N\") "
     "function\"public < T > List < T > [ ] get ( int i ) throws IOException\"(name\"get\" "
     "return(expr\"null\")) function\"abstract void f ( ) ;\"(name\"f\") "
     "function\"A ( )\"(name\"A\"))"},
    {"annotationAfterModifier",
     "class A {\n  public @Nullable String name() { return n; }\n  private final @Inject Foo "
     "foo;\n}",
     "class\"class A { }\"(name\"A\" function\"public @ Nullable String name ( )\"(name\"name\" "
     "annotation\"Nullable\" return(expr\"n\")) variable\"private final @ Inject Foo foo "
     ";\"(name\"foo\" annotation\"Inject\"))"},
    {"contextualNames",
     "class A {\n  int record;\n  void yield() {}\n  String var(int sealed) { return x; }\n  "
     "int permits = 1;\n}",
     "class\"class A { }\"(name\"A\" variable\"int record ;\"(name\"record\") "
     "function\"void yield ( )\"(name\"yield\") function\"String var ( int sealed "
     ")\"(name\"var\" return(expr\"x\")) variable\"int permits = 1 ;\"(name\"permits\"))"},
    {"compactRecordConstructor",
     "record R(int x) {\n  R {\n    check(x);\n  }\n  int twice() { return 2 * x; }\n}\nclass "
     "After {}",
     "class\"record R ( int x ) { }\"(name\"R\" function\"R\"(name\"R\" expr\"check ( x ) ;\") "
     "function\"int twice ( )\"(name\"twice\" return(expr\"2 * x\"))) class\"class After { "
     "}\"(name\"After\")"},
    {"enumConstantsAndMembers",
     "enum E implements I {\n  A, B(1), @Deprecated C { void f() {} };\n  int x;\n  void g() "
     "{}\n}",
     "enum\"enum E implements I { A , B ( 1 ) , @ Deprecated C { void f ( ) { } } ; }\"(name\"E\" "
     "name\"A\" name\"B\" name\"C\" variable\"int x ;\"(name\"x\") function\"void g ( "
     ")\"(name\"g\"))"},
    {"enumWithoutMembers", "enum E { A, B(1), C { void f() {} } }",
     "enum\"enum E { A , B ( 1 ) , C { void f ( ) { } } }\"(name\"E\" name\"A\" name\"B\" "
     "name\"C\")"},
    {"initializerBlocksStayInTheType",
     "class A {\n  static { init(); }\n  { count++; }\n  ;\n  int x;\n}",
     "class\"class A { static { init ( ) ; } { count ++ ; } ; }\"(name\"A\" variable\"int x "
     ";\"(name\"x\"))"},
    {"nestedTypes", "class A {\n  static class B { int y; }\n  enum K { P }\n  interface J {}\n}",
     "class\"class A { }\"(name\"A\" class\"static class B { }\"(name\"B\" variable\"int y "
     ";\"(name\"y\")) enum\"enum K { P }\"(name\"K\" name\"P\") class\"interface J { "
     "}\"(name\"J\"))"},
    {"qualifiedAnnotations",
     "@a.b.Marker @Retention(RUNTIME) @interface Ann { String value() default \"x\"; }",
     "class\"@ a . b . Marker @ Retention ( RUNTIME ) @ interface Ann { }\"(name\"Ann\" "
     "annotation\"a.b.Marker\" annotation\"Retention\" function\"String value ( ) default "
     "\"x\" ;\"(name\"value\"))"},
    {"arrayInitialiserField", "class A { int[] a = {1, 2}; }",
     "class\"class A { }\"(name\"A\" variable\"int [ ] a = { 1 , 2 } ;\"(name\"a\"))"},
};

// Rows are named after their case, so each name must be unique within the table.
INSTANTIATE_TEST_SUITE_P(Cases, JavaDeclarations, ::testing::ValuesIn(kDeclCases),
                         [](const auto &tp) { return std::string(tp.param.name); });

// Line numbers count from 0. The package line is 0, @Marker is 2, @Override is 4, the return
// statement is 6 and the closing brace of the class is 10.
TEST(JavaTree, LinesRunFromTheFirstAnnotationToTheClosingToken)
{
    const UsirNode root = parseOrFail(
        QStringLiteral("package p;\n\n@Marker\npublic class A {\n  @Override\n  public String "
                       "toString() {\n    return \"\"\"\n      a\n      \"\"\";\n  }\n}\n"));
    EXPECT_EQ(root.startLine, 0);
    EXPECT_EQ(root.endLine, 11);
    ASSERT_EQ(root.children.size(), 1u);
    const UsirNode &cls = root.children[0];
    // The class begins at its annotation, not at the class keyword one line further down.
    EXPECT_EQ(cls.startLine, 2);
    EXPECT_EQ(cls.endLine, 10);
    // Position 0 is the name and position 1 the @Marker annotation, so the method is the third
    // child.
    const UsirNode &method = cls.children[2];
    EXPECT_EQ(method.kind.toStdString(), "usir.function");
    EXPECT_EQ(method.startLine, 4);
    EXPECT_EQ(method.endLine, 9);
    EXPECT_EQ(method.children[1].kind.toStdString(), "usir.annotation");
    EXPECT_EQ(method.children[1].startLine, 4);
    const UsirNode &ret = method.children[2];
    EXPECT_EQ(ret.startLine, 6);
    EXPECT_EQ(ret.endLine, 8);
}

TEST(JavaTree, EmptyAndPackageOnlyFilesHaveNoChildren)
{
    const UsirNode empty = parseOrFail(QString());
    EXPECT_EQ(empty.endLine, 0);
    EXPECT_TRUE(empty.children.empty());
    const UsirNode package = parseOrFail(QStringLiteral("// x\npackage a;\n/* y */"));
    EXPECT_EQ(package.endLine, 2);
    EXPECT_TRUE(package.children.empty());
}

// The if in f has no braces and a negated condition, which accounts for two ids, and the for-each
// in g adds the third. A must report all three because its range of nodes includes B, whereas B
// reports only its own.
TEST(JavaTree, RuleIdsTravelUpThroughNestedTypes)
{
    const UsirNode root = parseOrFail(
        QStringLiteral("class A {\n  void f() { if (!a) x(); else y(); }\n  class B {\n    "
                       "void g() { for (T t : ts) use(t); }\n  }\n}\n"));
    ASSERT_EQ(root.children.size(), 1u);
    // The order matters, as the lists are compared element by element: ids of f come before those
    // of the nested class that follows it.
    const QStringList expected = {QStringLiteral("if-noblock"), QStringLiteral("if-neg-swap"),
                                  QStringLiteral("for-each→while")};
    EXPECT_EQ(usirNormRules(root.children[0]), expected);
    // Child 2 of A is B, after the name and f. The loop body in g has no braces either, yet no
    // if-noblock is expected, so that id is not used for loops.
    EXPECT_EQ(usirNormRules(root.children[0].children[2]),
              QStringList{QStringLiteral("for-each→while")});
}

} // namespace
} // namespace quorvane
