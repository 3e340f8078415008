/*
 * Parses small Python sources and checks the declaration trees that come out. Table rows compare
 * the shape: the root's children are dumped to text and joined, so node kinds, texts, nesting and
 * order are all compared at once. The later tests look at the nodes themselves for line ranges,
 * absent attributes, and functions that have no body.
 */
#include "frontends/registration/built_in_front_ends.h"
#include "python_test_support.h"

namespace quorvane {
namespace {

using python_test::dump;
using python_test::parseOrFail;

// One row of the table. A node is dumped as its kind, its quoted text and its children in
// parentheses: "x = 1" becomes variable"= 1"(name"x"), where the name moves to a child and the
// remaining tokens stay as the node's own text. Tokens in that text are separated by spaces,
// whatever the source had between them.
struct TreeCase
{
    const char *name;
    // Read as UTF-8. Indentation and line breaks are significant, so the escapes must spell valid
    // Python blocks.
    const char *source;
    const char *tree; // the root's children, dumped
};

// Declarations keep every token: what no child carries is the declaration's value.
const TreeCase kTrees[] = {
    {"property", "@property\ndef name(self):\n    return self._n\n",
     R"x(function"@ property  def name ( self ) :"(name"name" annotation"property" )x"
     R"x(return(expr"self . _n")))x"},
    {"decoratorArguments", "@app.route('/x', methods=['GET'])\ndef index(): pass\n",
     R"x(function"@ app . route ( '/x' , methods = [ 'GET' ] )  def index ( ) :"(name"index" )x"
     R"x(annotation"app.route" expr"pass"))x"},
    {"asyncOneLiner", "async def f(): return 1\ndef g(): pass\n",
     R"x(function"async def f ( ) :"(name"f" return(expr"1")) function"def g ( ) :"(name"g" )x"
     R"x(expr"pass"))x"},
    {"parametersAndAnnotation", "def f(a: int = 1, *args, **kw) -> Dict[str, int]:\n    pass\n",
     R"x(function"def f ( a : int = 1 , * args , ** kw ) -> Dict [ str , int ] :"(name"f" )x"
     R"x(expr"pass"))x"},
    {"classOneLiner", "class A(B): pass\n", R"x(class"class A ( B ) :"(name"A" expr"pass"))x"},
    {"classMembers",
     "@dataclass(frozen=True)\nclass P(Base, metaclass=M):\n    \"\"\"Doc.\"\"\"\n"
     "    x = 1\n    import os\n    print(1)\n    def m(self): ...\n"
     "    class Inner:\n        y: int = 2\n",
     R"x(class"@ dataclass ( frozen = True )  class P ( Base , metaclass = M ) :"(name"P" )x"
     R"x(annotation"dataclass" expr""""Doc."""" variable"= 1"(name"x") expr"import os" )x"
     R"x(expr"print ( 1 )" function"def m ( self ) :"(name"m" expr"...") )x"
     R"x(class"class Inner :"(name"Inner" variable": int = 2"(name"y"))))x"},
    // A block of the class body is read whole, a def inside it as a statement.
    {"classBodyBlocks",
     "class A:\n    if X:\n        def m(self):\n            pass\n    else:\n        z = 1\n"
     "    def n(self): pass\n",
     R"x(class"class A :"(name"A" if(expr"X" block(block(expr"def m ( self ) :" )x"
     R"x(block(expr"pass"))) block(expr"z = 1")) function"def n ( self ) :"(name"n" )x"
     R"x(expr"pass")))x"},
    {"variables", "x = 1\na.b = 2\na[0] = 3\na, b = 1, 2\nT: int\n",
     R"x(variable"= 1"(name"x") variable". b = 2"(name"a") variable"[ 0 ] = 3"(name"a") )x"
     R"x(variable", b = 1 , 2"(name"a") variable": int"(name"T"))x"},
    // Module-level code is kept as lines, each with the depth of its blocks.
    {"moduleCode", "x += 1\nprint(x)\nmatch x:\n    case 1:\n        pass\n",
     "python.module_code\"0 x += 1\n0 print ( x )\n0 match x :\n1 case 1 :\n2 pass\""},
    {"imports", "import os\nfrom os import (path,\n    sep)\n",
     R"x(import(name"import os") import(name"from os import ( path , sep )"))x"},
    {"moduleBlocks", "if X:\n    y = 1\nelse:\n    def g(): pass\n",
     R"x(python.module_code"0 if X :" variable"= 1"(name"y" python.block_depth"1") )x"
     R"x(python.module_code"0 else :" )x"
     R"x(function"def g ( ) :"(name"g" expr"pass" python.block_depth"1"))x"},
};

class PythonTrees : public ::testing::TestWithParam<TreeCase>
{
};

TEST_P(PythonTrees, Table)
{
    const TreeCase &c = GetParam();
    const UsirNode root = parseOrFail(QString::fromUtf8(c.source));
    QStringList parts;
    // Only the children are dumped, so a row says nothing about the root node itself.
    for (const UsirNode &child : root.children)
        parts << dump(child);
    // Top-level nodes are joined by one space, the separator the dump also puts between siblings.
    // An extra or missing space where two pieces of an expected literal meet fails the row.
    EXPECT_EQ(parts.join(QLatin1Char(' ')).toStdString(), c.tree);
}

INSTANTIATE_TEST_SUITE_P(Cases, PythonTrees, ::testing::ValuesIn(kTrees),
                         [](const auto &tp) { return std::string(tp.param.name); });

TEST(PythonDeclarations, LinesCoverTheWholeDeclaration)
{
    const UsirNode root = parseOrFail(QStringLiteral(
        "import os\n\n@dec\ndef f(a,\n      b):\n    '''doc\n    more'''\n\nclass C:\n"
        "    x = '''a\nb'''\n"));
    // Stops the test here if the count is wrong, because the lambda below indexes the children
    // unchecked.
    ASSERT_EQ(root.children.size(), 3u);
    const auto lines = [&](size_t i) {
        return std::make_pair(root.children[i].startLine, root.children[i].endLine);
    };
    EXPECT_EQ(root.startLine, 0);
    EXPECT_EQ(root.endLine, 11);
    EXPECT_EQ(lines(0), std::make_pair(0, 0));
    EXPECT_EQ(lines(1), std::make_pair(2, 6)); // from the decorator, through the docstring
    EXPECT_EQ(lines(2), std::make_pair(8, 10));
    EXPECT_EQ(root.children[1].children[0].startLine, 3); // the name, on the "def" line
}

TEST(PythonDeclarations, EmptyAndHeaderOnlyFunctions)
{
    // Empty input is a successful parse that yields a root without children, not a failure.
    EXPECT_TRUE(parseOrFail(QString()).children.empty());
    // The line after "def g():" is not indented, so it must not be taken as the body of g: "x = 1"
    // has to come out as a third top-level node.
    const UsirNode root = parseOrFail(QStringLiteral("def f(): pass\ndef g():\nx = 1\n"));
    ASSERT_EQ(root.children.size(), 3u);
    // With no decorator and no enclosing block the optional stays unset, which differs from
    // holding an empty set of attributes.
    EXPECT_FALSE(root.children[0].attrs.has_value());
    // A header without a body still gives a function node, with its name as the only child.
    EXPECT_EQ(dump(root.children[1]).toStdString(), R"x(function"def g ( ) :"(name"g"))x");
}

} // namespace
} // namespace quorvane
