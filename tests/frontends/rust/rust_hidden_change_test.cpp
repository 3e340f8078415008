// Tokens the harness does not vary one at a time (keywords, "!", "?", lifetimes and
// labels, whole attributes and modifiers) must still be reported where a named rewrite
// makes the structural comparison trust the trees: each pair sits in an impl or
// function that records a rule.
#include "frontends/registration/built_in_front_ends.h"
#include "tests/support/front_end_fidelity.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

// One row of the table: two Rust sources and whether the structural comparison must tell them
// apart. The pointers refer to string literals, so copying a row into the test parameters copies
// no text.
struct HiddenCase
{
    const char *name;
    const char *left;
    const char *right;
    // True when at least one row of the result must differ. The false rows guard the other side: a
    // comparison that reported a change for everything would fail on them.
    bool changed;
};

// An impl whose other member swaps a negated condition, so the impl records a rule.
#define IMPL(member) "impl S {\n    fn a() { if !x { p(); } else { q(); } }\n    " member "\n}\n"
// A function that records a rule, with the statement in question after it.
#define BODY(statement) "fn f() {\n    if !x { p(); } else { q(); }\n    " statement "\n}\n"

// IMPL and BODY put the same swappable `if !x` on both sides, so the argument is the sole
// difference between left and right. Rows such as staticMut and enumPayload compare whole items
// without that wrapper. In swapInImpl, `if !y { r(); }` loses its negation and gets an empty first
// branch with r() in the second, which is how the right side is written, so no change is expected.
const HiddenCase kCases[] = {
    {"pubMember", IMPL("fn b() {}"), IMPL("pub fn b() {}"), true},
    {"asyncMember", IMPL("fn b() {}"), IMPL("async fn b() {}"), true},
    {"unsafeMember", IMPL("fn b() {}"), IMPL("unsafe fn b() {}"), true},
    {"constFnMember", IMPL("fn b() {}"), IMPL("const fn b() {}"), true},
    {"attributeOnMember", IMPL("fn b() {}"), IMPL("#[inline] fn b() {}"), true},
    {"mutReference", IMPL("fn b(x: &mut u8) {}"), IMPL("fn b(x: &u8) {}"), true},
    {"lifetime", IMPL("fn b<'a>(x: &'a u8) {}"), IMPL("fn b<'a>(x: &u8) {}"), true},
    {"dynType", IMPL("fn b() -> Box<dyn T> {}"), IMPL("fn b() -> Box<T> {}"), true},
    {"whereClause", IMPL("fn b<T>() where T: Copy {}"), IMPL("fn b<T>() where T: Clone {}"), true},
    {"associatedType", IMPL("type Item = u8;"), IMPL("type Item = u16;"), true},
    {"macroInImpl", IMPL("m!();"), IMPL("n!();"), true},
    {"negativeImpl", "impl !Send for X {\n    fn a() { if !x { p(); } else { q(); } }\n}\n",
     "impl Send for X {\n    fn a() { if !x { p(); } else { q(); } }\n}\n", true},
    {"loopLabel", BODY("'a: loop { g(); }"), BODY("loop { g(); }"), true},
    {"labelledBreak", BODY("'a: loop { loop { break 'a; } }"), BODY("'a: loop { loop { break; } }"),
     true},
    {"forPattern", BODY("for (a, b) in x { g(a); }"), BODY("for (b, a) in x { g(a); }"), true},
    {"ifLetPattern", BODY("if let Some(v) = y { g(v); }"), BODY("if let Ok(v) = y { g(v); }"),
     true},
    {"whileLetPattern", BODY("while let Some(v) = y.pop() { g(v); }"),
     BODY("while let Some(_) = y.pop() { g(v); }"), true},
    {"questionMark", BODY("g()?;"), BODY("g();"), true},
    {"macroBang", BODY("g!(x);"), BODY("g(x);"), true},
    {"moveClosure", BODY("let c = move || x;"), BODY("let c = || x;"), true},
    {"statementAttribute", BODY("#[cfg(unix)] g();"), BODY("g();"), true},
    {"returnValue", BODY("return;"), BODY("return x;"), true},
    {"negationKept", BODY("if !a && b { g(); }"), BODY("if a && b { g(); }"), true},
    {"staticMut", "static mut X: u8 = 0;\n", "static X: u8 = 0;\n", true},
    {"tupleFieldVisibility", "struct T(pub u8);\n", "struct T(u8);\n", true},
    {"enumPayload", "enum E { A(u8), B }\n", "enum E { A, B }\n", true},
    {"foreignBlockInModule", "mod m {\n    extern \"C\" { fn a(); }\n}\n",
     "mod m {\n    extern \"C\" { fn b(); }\n}\n", true},
    // Layout, comments and named rewrites stay equal.
    {"swapInImpl", IMPL("fn b() { if !y { r(); } }"), IMPL("fn b() { if y { } else { r(); } }"),
     false},
    {"commentsAndLayout", IMPL("fn b(x: &'a u8) -> u8 { x + 1 }"),
     IMPL("fn b( x: &'a u8 ) -> u8 { /* one */ x\n        + 1 } // more"), false},
};

class RustHiddenChanges : public ::testing::TestWithParam<HiddenCase>
{
protected:
    // The comparison is asked for "rust" by name, so the front ends are registered first. This
    // runs before each row, hence many times when one process runs the whole table.
    void SetUp() override { registerBuiltInFrontEnds(); }
};

TEST_P(RustHiddenChanges, Table)
{
    const HiddenCase &c = GetParam();
    const std::optional<QList<DiffRow>> rows = fidelity::compareStructurally(
        QString::fromUtf8(c.left), QString::fromUtf8(c.right), QStringLiteral("rust"));
    // A missing answer fails the row even where a change is expected, because a line diff would
    // show the difference too and prove nothing about the trees. Stopping here also keeps the next
    // line from reading an empty optional.
    ASSERT_TRUE(rows) << "no structural answer";
    EXPECT_EQ(fidelity::anyChange(*rows), c.changed) << fidelity::changedRows(*rows);
}

// The row name becomes part of the test name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, RustHiddenChanges, ::testing::ValuesIn(kCases),
                         [](const auto &tp) { return std::string(tp.param.name); });

} // namespace
} // namespace quorvane

namespace quorvane {
namespace {

// A pair that a rewrite makes equal shows the rewrite's label on its block.
TEST(RustRuleLabels, RewrittenPairsShowTheirLabels)
{
    // A plain TEST has no SetUp(), so the registration is done in the body.
    registerBuiltInFrontEnds();
    const struct
    {
        const char *left;
        const char *right;
        // The text shown on a row, which can differ from the rule's id: the id `guard-clause` is
        // shown as "guard clause".
        const char *label;
    } cases[] = {
        {"fn f() {\n    if !c {\n        return;\n    }\n    a();\n}\n",
         "fn f() {\n    if c {\n        a();\n    }\n}\n", "guard clause"},
        {"fn f() {\n    if !c {\n        a();\n    } else {\n        b();\n    }\n}\n",
         "fn f() {\n    if c {\n        b();\n    } else {\n        a();\n    }\n}\n",
         "negated if"},
        {"fn f() {\n    loop {\n        if d {\n            break;\n        }\n        s();\n    "
         "}\n}\n",
         "fn f() {\n    while !d {\n        s();\n    }\n}\n", "loop-break→while"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const std::optional<QList<DiffRow>> rows = fidelity::compareStructurally(
            QString::fromUtf8(c.left), QString::fromUtf8(c.right), QStringLiteral("rust"));
        // A fatal failure leaves the whole test, so the pairs after this one are not run.
        ASSERT_TRUE(rows);
        EXPECT_FALSE(fidelity::anyChange(*rows)) << fidelity::changedRows(*rows);
        // One labelled row is enough. A row without labels holds an empty optional, which is
        // tested before it is read.
        bool shown = false;
        for (const DiffRow &row : *rows)
            shown =
                shown || (row.ruleLabels && row.ruleLabels->contains(QString::fromUtf8(c.label)));
        EXPECT_TRUE(shown);
    }
}

} // namespace
} // namespace quorvane
