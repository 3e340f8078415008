/*
 * Checks which node each Go declaration form becomes, what text that node keeps and which name it
 * gets. A table compares dumps of a file's top-level nodes, and one more test looks at what those
 * dumps leave out: the package name and the line ranges.
 */
#include "go_test_support.h"

namespace quorvane {
namespace {

using go_test::dump;
using go_test::parseOrFail;

struct DeclCase
{
    const char *name;
    const char *source;
    const char *tree; // the file's children, dumped
};

class GoDeclarations : public ::testing::TestWithParam<DeclCase>
{
};

TEST_P(GoDeclarations, Table)
{
    const DeclCase &c = GetParam();
    const UsirNode root = parseOrFail(QString::fromUtf8(c.source));
    QStringList parts;
    // All top-level nodes go into one string, so a missing, extra or reordered declaration fails
    // the case. The package clause is not among them, which is why packageOnly expects an empty
    // string.
    for (const UsirNode &child : root.children)
        parts << dump(child);
    EXPECT_EQ(parts.join(QLatin1Char(' ')).toStdString(), std::string(c.tree));
}

// A method is named after its receiver's type without the star or the type parameters: "(s
// *Server) Serve" gives Server.Serve and "(l List[T]) Len" gives List.Len, while the signature
// keeps both. A group yields one node per spec, and "var a, b = 1, 2" is a single spec named after
// its first variable. The words const, var and type show only in the node's kind, but struct and
// interface stay in the text, because both have the kind class.
const DeclCase kDeclCases[] = {
    {"packageOnly", "package main\n", ""},
    {"importForms",
     "import \"fmt\"\nimport (\n\tf \"fmt\"\n\t_ \"embed\"\n\t. \"math\"\n\t`os`\n)\n",
     "import\"\"fmt\"\"(name\"fmt\") import\"f \"fmt\"\"(name\"fmt\") "
     "import\"_ \"embed\"\"(name\"embed\") import\". \"math\"\"(name\"math\") "
     "import\"`os`\"(name\"os\")"},
    {"functionKeepsSignature", "func Map[T any, U any](xs []T, f func(T) U) ([]U, error) {}\n",
     "function\"func Map [ T any , U any ] ( xs [ ] T , f func ( T ) U ) ( [ ] U , error )\"("
     "name\"Map\")"},
    {"pointerReceiver", "func (s *Server) Serve(l net.Listener) error { return nil }\n",
     "function\"func ( s * Server ) Serve ( l net . Listener ) error\"(name\"Server.Serve\" "
     "return(expr\"nil\"))"},
    {"genericReceiver", "func (l List[T]) Len() int { return 0 }\n",
     "function\"func ( l List [ T ] ) Len ( ) int\"(name\"List.Len\" return(expr\"0\"))"},
    {"resultTypeWithBraces", "func f() interface{ M() } {\n\tg()\n}\n",
     "function\"func f ( ) interface { M ( ) }\"(name\"f\" expr\"g ( )\")"},
    {"anonymousStructResult", "func f() struct{ a int } { return x }\n",
     "function\"func f ( ) struct { a int }\"(name\"f\" return(expr\"x\"))"},
    {"noBody", "func f(int) int\n", "function\"func f ( int ) int\"(name\"f\")"},
    {"constGroupWithIota", "const (\n\tA Kind = iota\n\tB\n)\n",
     "constant\"A Kind = iota\"(name\"A\") constant\"B\"(name\"B\")"},
    {"twoNamesOneSpec", "var a, b = 1, 2\n", "variable\"a , b = 1 , 2\"(name\"a\")"},
    {"varWithoutValue", "var mu sync.Mutex\n", "variable\"mu sync . Mutex\"(name\"mu\")"},
    {"structMembers", "type P[T any] struct {\n\tX, Y T `json:\"x\"`\n\tio.Reader\n}\n",
     "class\"P [ T any ] struct\"(name\"P\" variable\"X , Y T `json:\"x\"`\" "
     "variable\"io . Reader\")"},
    {"interfaceMembers", "type R interface {\n\tRead(p []byte) (int, error)\n\tio.Closer\n}\n",
     "class\"R interface\"(name\"R\" function\"Read ( p [ ] byte ) ( int , error )\" "
     "function\"io . Closer\")"},
    {"emptyStructAndInterfaceDiffer", "type A struct{}\ntype B interface{}\n",
     "class\"A struct\"(name\"A\") class\"B interface\"(name\"B\")"},
    {"aliasAndDefinitionDiffer", "type (\n\tA = map[string]int\n\tB func(int) error\n)\n",
     "type_alias\"A = map [ string ] int\"(name\"A\") "
     "type_alias\"B func ( int ) error\"(name\"B\")"},
    {"strayTokensSkipped", "}\nfunc f() {}\n", "function\"func f ( )\"(name\"f\")"},
};

INSTANTIATE_TEST_SUITE_P(Cases, GoDeclarations, ::testing::ValuesIn(kDeclCases),
                         [](const auto &tp) { return std::string(tp.param.name); });

TEST(GoTree, FileCarriesThePackageAndLines)
{
    const UsirNode withPackage =
        parseOrFail(QStringLiteral("package demo\n\nconst (\n\tA = 1\n"
                                   "\tB = `x\ny`\n)\nvar c = T{\n\t1,\n}\n"));
    ASSERT_TRUE(withPackage.attrs.has_value());
    EXPECT_EQ(withPackage.attrs->value(QStringLiteral("package")).toString(),
              QStringLiteral("demo"));
    // Node lines count from 0, unlike token lines. The text has ten line breaks, so 10 is the
    // empty line after the last brace.
    EXPECT_EQ(withPackage.endLine, 10);
    ASSERT_EQ(withPackage.children.size(), 3u);
    EXPECT_EQ(withPackage.children[0].startLine, 3);
    EXPECT_EQ(withPackage.children[0].endLine, 3);
    // A raw string or composite literal over lines belongs to its declaration.
    EXPECT_EQ(withPackage.children[1].startLine, 4);
    EXPECT_EQ(withPackage.children[1].endLine, 5);
    EXPECT_EQ(withPackage.children[2].startLine, 7);
    EXPECT_EQ(withPackage.children[2].endLine, 9);

    const UsirNode noPackage = parseOrFail(QStringLiteral("func f() {}\n"));
    // Without a package clause the attributes are absent altogether, not present with an empty
    // name.
    EXPECT_FALSE(noPackage.attrs.has_value());
}

} // namespace
} // namespace quorvane
