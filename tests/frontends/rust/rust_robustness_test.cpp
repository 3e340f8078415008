/*
 * Feeds generated Rust text to the parser to pin down where it gives up: very deep nesting must
 * yield no tree instead of exhausting the stack, while moderate nesting must still parse. The
 * table test also sends its text through the comparison, so it registers the front ends first; the
 * other tests call parseRustSource() directly. Those also fix how many failed top-level items a
 * source may hold, and that a failed member takes its whole item with it.
 */
#include "frontends/registration/built_in_front_ends.h"
#include "rust_test_support.h"
#include "tests/support/front_end_fidelity.h"

namespace quorvane {
namespace {

// Far above both the depth of 150 that must parse and the 1000 else-if links that must fail below.
constexpr int kDeep = 100000;

using fidelity::repeated;

struct DeepCase
{
    const char *name;
    // A function and not a string, so the large text is built when its test runs. The lambdas in
    // the table must capture nothing, or they would not convert to this pointer type.
    QString (*source)();
};

const DeepCase kDeepCases[] = {
    {"blocks",
     [] {
         return QStringLiteral("fn f() {") + repeated(QStringLiteral("{"), kDeep) +
                repeated(QStringLiteral("}"), kDeep) + QStringLiteral("}\n");
     }},
    {"elseIfLinks",
     [] {
         return QStringLiteral("fn f() { if a { } ") +
                repeated(QStringLiteral("else if a { } "), kDeep) + QStringLiteral("}\n");
     }},
    {"parentheses",
     [] {
         return QStringLiteral("fn f() { if ") + repeated(QStringLiteral("("), kDeep) +
                QStringLiteral("x") + repeated(QStringLiteral(")"), kDeep) +
                QStringLiteral(" { g(); } }\n");
     }},
    {"modules",
     [] {
         return repeated(QStringLiteral("mod m { "), kDeep) + repeated(QStringLiteral("} "), kDeep);
     }},
    {"negations",
     [] {
         return QStringLiteral("fn f() { if ") + repeated(QStringLiteral("!"), kDeep) +
                QStringLiteral("x { g(); } }\n");
     }},
    {"brackets",
     [] {
         return QStringLiteral("const A: u8 = ") + repeated(QStringLiteral("["), kDeep) +
                repeated(QStringLiteral("]"), kDeep) + QStringLiteral(";\n");
     }},
    {"unclosedLoops",
     [] { return QStringLiteral("fn f() {") + repeated(QStringLiteral("loop { "), kDeep); }},
};

class RustDeepNesting : public ::testing::TestWithParam<DeepCase>
{
};

// Nesting far beyond the recursion bound is an ordinary failure: no tree, and the
// comparison falls back to the line diff.
TEST_P(RustDeepNesting, FailsWithoutCrashingAndFallsBack)
{
    registerBuiltInFrontEnds();
    const QString source = GetParam().source();
    EXPECT_FALSE(parseRustSource(source).has_value());
    fidelity::expectLineDiffFallback(source, QStringLiteral("rust"),
                                     QStringLiteral("fn extra() {}"));
}

INSTANTIATE_TEST_SUITE_P(Cases, RustDeepNesting, ::testing::ValuesIn(kDeepCases),
                         [](const auto &tp) { return std::string(tp.param.name); });

TEST(RustRobustness, NestingWithinTheBoundParses)
{
    // The blocks, the parentheses and the else-if links each reach 150, but one construct is
    // closed before the next begins, so their depths need not fit the bound as a sum.
    const int depth = 150;
    const std::optional<UsirNode> root =
        parseRustSource(QStringLiteral("fn f() {") + repeated(QStringLiteral("{"), depth) +
                        repeated(QStringLiteral("}"), depth) + QStringLiteral(" if ") +
                        repeated(QStringLiteral("("), depth) + QStringLiteral("x") +
                        repeated(QStringLiteral(")"), depth) + QStringLiteral(" { g(); } ") +
                        repeated(QStringLiteral("else if y { } "), depth) + QStringLiteral("}\n"));
    ASSERT_TRUE(root.has_value());
    ASSERT_EQ(root->children.size(), 1u);
    EXPECT_EQ(root->children[0].children.size(), 3u); // name, the nested blocks, the if
}

TEST(RustRobustness, AcceptanceGateCountsTopLevelItems)
{
    // An else-if chain beyond the bound: the statement parser gives up on this item.
    const QString deepItem = QStringLiteral("fn bad() { if a {} ") +
                             repeated(QStringLiteral("else if a {} "), 1000) +
                             QStringLiteral("}\n");
    // Builds `good` small functions, g0 onwards, followed by the one item that fails, so the share
    // of failures is 1 in good + 1.
    auto withGood = [&](int good) {
        QString text;
        for (int i = 0; i < good; ++i)
            text += QStringLiteral("fn g%1() {}\n").arg(i);
        return text + deepItem;
    };
    // One failure in 10 is 10 percent and is accepted; one in 9 is about 11 percent and rejects
    // the whole source.
    EXPECT_TRUE(parseRustSource(withGood(9)).has_value());  // 1 of 10 failed
    EXPECT_FALSE(parseRustSource(withGood(8)).has_value()); // 1 of 9 failed
    // Macro invocations are no items and count neither way.
    const std::optional<UsirNode> plain = parseRustSource(QStringLiteral("foo!(); bar! {}\n"));
    ASSERT_TRUE(plain.has_value());
    // A source with no items at all is still accepted, as a root without children.
    EXPECT_TRUE(plain->children.empty());
    // The failed item's neighbours survive.
    const std::optional<UsirNode> root = parseRustSource(withGood(9));
    ASSERT_TRUE(root.has_value());
    // The failed item is left out and no placeholder takes its place: 10 items were read, 9
    // remain.
    EXPECT_EQ(root->children.size(), 9u);
}

// A member that fails fails its impl: an impl without the member must not pass for
// the unchanged one.
TEST(RustRobustness, AFailedMemberFailsItsItem)
{
    // The impl is the sole item, so its failure is 1 of 1 and rejects the source. Were just bad()
    // dropped, the impl with ok() would remain and the parse would succeed.
    const QString deep = QStringLiteral("impl S { fn bad() { if a {} ") +
                         repeated(QStringLiteral("else if a {} "), 1000) +
                         QStringLiteral("} fn ok() {} }\n");
    EXPECT_FALSE(parseRustSource(deep).has_value());
}

} // namespace
} // namespace quorvane
