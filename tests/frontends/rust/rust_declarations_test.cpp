/*
 * Pins how Rust declarations turn into nodes: their kinds, names, values and line ranges. The
 * table test parses a source, dumps the file's children and compares the joined text with the row.
 * Two further tests look closer, one at the names built for impl blocks, the other at start and
 * end lines, which it reads from the nodes directly.
 */
#include "rust_test_support.h"

namespace quorvane {
namespace {

using rust_test::dumpTree;

struct DeclCase
{
    const char *name;
    const char *source;
    // A UTF-16 literal, turned into a QString and then into UTF-8 before the comparison.
    const char16_t *tree; // the file's children, dumped
};

class RustDeclarations : public ::testing::TestWithParam<DeclCase>
{
};

TEST_P(RustDeclarations, Table)
{
    const DeclCase &c = GetParam();
    const UsirNode root = rust_test::parseOrFail(QString::fromUtf8(c.source));
    // Just the root's children are dumped, so top-level text that gets no node is missing from the
    // result: the foreign block, the lazy_static! call and the stray brace leave no trace in their
    // rows' expected trees.
    QStringList parts;
    for (const UsirNode &child : root.children)
        parts << dumpTree(child);
    EXPECT_EQ(parts.join(QLatin1Char(' ')).toStdString(), QString::fromUtf16(c.tree).toStdString());
}

// Values hold each declaration's tokens from its keyword on outside the parts that
// have nodes of their own; modifiers before the keyword reach the tree through the
// digest of what shares the item's lines (shown as shared_line).
const DeclCase kDeclCases[] = {
    {"prototype", "pub(crate) unsafe fn f();",
     u"function\"fn f ( ) ;\"(name\"f\" rust.prototype shared_line)"},
    {"functionKeepsSignature", "fn g<T: Copy>(x: &'a T) -> Result<(), E> where T: Send { }",
     u"function\"fn g < T : Copy > ( x : & 'a T ) -> Result < ( ) , E > where T : "
     u"Send\"(name\"g\")"},
    {"structFields", "#[derive(Debug)]\npub struct P { pub x: i32, #[serde] y: Vec<u16> }",
     u"class\"struct P { pub , # [ serde ] }\"(name\"P\" variable\"i32\"(name\"x\") "
     u"variable\"Vec < u16 >\"(name\"y\") shared_line)"},
    {"tupleAndUnitStructs", "struct T(u16, pub u16);\nstruct U;\nunion B { w: u32 }",
     u"class\"struct T ( u16 , pub u16 ) ;\"(name\"T\") class\"struct U ;\"(name\"U\") "
     u"class\"union B { }\"(name\"B\" variable\"u32\"(name\"w\"))"},
    {"enumVariantsAndPayloads", "enum E<T> { A = 1, B(T), #[x] D { x: i32 } }",
     u"enum\"enum E < T > { A = 1 , B ( T ) , # [ x ] D { x : i32 } }\"(name\"E\" name\"A\" "
     u"name\"B\" name\"D\")"},
    {"implMembers",
     "impl<T: Clone> Iterator for Counter<T> where T: Copy {\n"
     "    #[inline] fn next(&mut self) -> Option<T> { None }\n    type Item = T;\n    m!();\n}",
     u"class\"impl < T : Clone > Iterator for Counter < T > where T : Copy { # [ inline ] m ! "
     u"( ) ; }\"(name\"impl:Iterator:Counter\" function\"fn next ( & mut self ) -> Option < T "
     u">\"(name\"next\" expr\"None\") type_alias\"type Item = T ;\"(name\"Item\"))"},
    {"traitMembers", "trait Tr: Sized { fn f(&self); const N: usize; }",
     u"class\"trait Tr : Sized { }\"(name\"Tr\" function\"fn f ( & self ) ;\"(name\"f\" "
     u"rust.prototype) constant\": usize\"(name\"N\"))"},
    {"imports", "use a::b as c;\nextern crate serde;\nextern crate self as me;",
     u"import\"use a :: b as c ;\"(name\"a::basc\") import\"extern crate serde ;\"(name\"serde\") "
     u"import\"extern crate self as me ;\"(name\"crate\")"},
    {"foreignBlockIsNoRecord", "extern \"C\" { fn abs(x: i32) -> i32; }\nextern \"C\" fn cb() {}",
     u"function\"fn cb ( )\"(name\"cb\" shared_line)"},
    {"macros", "macro_rules! m { () => {} }\nlazy_static! { static ref X: u16 = 1; }",
     u"rust.macro\"macro_rules ! m { ( ) => { } }\"(name\"m\")"},
    {"moduleKeepsWhatIsNoItem", "mod a { #[test] fn f() {} mod b; foo!(); }",
     u"rust.module\"mod a { # [ test ] foo ! ( ) ; }\"(name\"a\" function\"fn f ( )\"(name\"f\") "
     u"rust.module\"mod b ;\"(name\"b\"))"},
    {"constants", "const fn f() {}\nconst X: u16 = 1;\nconst _: () = ();",
     u"function\"fn f ( )\"(name\"f\" shared_line) constant\": u16 = 1\"(name\"X\") "
     u"constant\": ( ) = ( )\"(name\"_\")"},
    {"statics", "static X: u16;\nstatic Y;\nstatic mut Z: u8 = 0;",
     u"variable\": u16\"(name\"X\") variable(name\"Y\") variable\"mut : u8 = 0\"(name\"Z\")"},
    {"typeAlias", "type A<T> = Vec<T>;", u"type_alias\"type A < T > = Vec < T > ;\"(name\"A\")"},
    {"strayBrace", "}\nfn f() {}", u"function\"fn f ( )\"(name\"f\")"},
    {"unionAsName", "fn union() {}", u"function\"fn union ( )\"(name\"union\")"},
};

INSTANTIATE_TEST_SUITE_P(Cases, RustDeclarations, ::testing::ValuesIn(kDeclCases),
                         [](const auto &tp) { return std::string(tp.param.name); });

// An impl has no name of its own, so one is built from the trait, if there is one, and the type,
// each reduced to its last name outside angle brackets. `fmt::Display for Wrapper<T>` gives
// Display and Wrapper, and `Box<dyn Error>` gives Box, not Error. Lifetimes and `mut` do not
// count, so `&'a mut T` gives T; a tuple gives its last member, and `()`, which holds no name,
// gives a question mark.
TEST(RustDeclarationsNames, ImplNamesTakeTheLastNameBeforeGenerics)
{
    const struct
    {
        // Written without a body; the loop appends an empty one to make it a complete item.
        const char *header;
        const char *name;
    } cases[] = {{"impl<T> fmt::Display for Wrapper<T>", "impl:Display:Wrapper"},
                 {"impl Foo", "impl:Foo"},
                 {"impl<'a> Trait for &'a mut T", "impl:Trait:T"},
                 {"impl<T> From<T> for Box<dyn Error>", "impl:From:Box"},
                 {"impl Trait for (A, B)", "impl:Trait:B"},
                 {"impl Trait for [u16; 4]", "impl:Trait:u16"},
                 {"impl Trait for ()", "impl:Trait:?"},
                 {"unsafe impl<T> Send for Self", "impl:Send:Self"}};
    for (const auto &c : cases) {
        const UsirNode root =
            rust_test::parseOrFail(QString::fromUtf8(c.header) + QStringLiteral(" {}"));
        // A failure here ends the whole loop, leaving the later headers untried; the streamed
        // header tells which one it was.
        ASSERT_EQ(root.children.size(), 1u) << c.header;
        // The name node is the item's first child, and its value holds the built name.
        EXPECT_EQ(root.children[0].children[0].value, QString::fromUtf8(c.name)) << c.header;
    }
}

TEST(RustDeclarationsLines, StartAtTheKeywordAndEndAtTheLastToken)
{
    const UsirNode root = rust_test::parseOrFail(
        QStringLiteral("#[derive(Debug)]\nstruct S {\n    a: u16,\n}\nenum Color { Red,\n Green }\n"
                       "const S: &str = \"a\nb\";\n"));
    ASSERT_EQ(root.children.size(), 3u);
    const UsirNode &s = root.children[0];
    // The derive attribute one line above does not belong to the range, which begins at the
    // `struct` keyword.
    EXPECT_EQ(s.startLine, 1);
    EXPECT_EQ(s.endLine, 3);
    EXPECT_EQ(s.children[1].startLine, 2); // the field on its own line
    const UsirNode &e = root.children[1];
    // The name and the two variants; the checks below index up to the last of them.
    ASSERT_EQ(e.children.size(), 3u);
    EXPECT_EQ(e.children[0].startLine, 4); // the name on the first line
    EXPECT_EQ(e.children[2].startLine, 4); // variants span the enum
    EXPECT_EQ(e.children[2].endLine, 5);
    EXPECT_EQ(root.children[2].endLine, 7); // through the string's last line
    EXPECT_EQ(root.endLine, 8);
    const UsirNode empty = rust_test::parseOrFail(QString());
    EXPECT_TRUE(empty.children.empty());
    EXPECT_EQ(empty.endLine, 0);
}

} // namespace
} // namespace quorvane
