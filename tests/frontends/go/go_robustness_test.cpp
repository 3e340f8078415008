/*
 * Feeds the Go parser generated sources nested far too deep and checks that it returns no tree,
 * and that a semantic comparison of the same text still yields rows from a line diff. Each table
 * entry builds its source on demand, and one parameterised test makes both checks on it. Two
 * further tests cover the other side of the limit: moderate nesting must parse, and a single
 * over-deep function may fail on its own as long as enough other records succeed.
 */
#include "engine/line_diff.h"
#include "engine/text_comparison.h"
#include "frontends/registration/built_in_front_ends.h"
#include "go_test_support.h"

namespace quorvane {
namespace {

// Levels opened by most cases, against the 150 that NestingWithinTheBoundParses requires to
// succeed.
constexpr int kDeep = 100000;

QString repeated(const QString &unit, int times)
{
    QString out;
    // The final length is known up front, so the buffer is sized once instead of growing over as
    // many as 100000 appends.
    out.reserve(unit.size() * times);
    for (int i = 0; i < times; ++i)
        out += unit;
    return out;
}

struct DeepCase
{
    const char *name;
    // A function pointer rather than a finished string, so a large source is built only when its
    // own case runs. Only lambdas without captures convert to it.
    QString (*source)();
};

const DeepCase kDeepCases[] = {
    {"blocks",
     [] {
         return QStringLiteral("package p\nfunc f() {") + repeated(QStringLiteral("{"), kDeep) +
                repeated(QStringLiteral("}"), kDeep) + QStringLiteral("}\n");
     }},
    {"elseIfChain",
     [] {
         return QStringLiteral("package p\nfunc f() {\n\tif a {\n\t}") +
                repeated(QStringLiteral(" else if a {\n\t}"), kDeep) + QStringLiteral("\n}\n");
     }},
    {"parentheses",
     [] {
         return QStringLiteral("package p\nfunc f() {\n\tif ") +
                repeated(QStringLiteral("("), kDeep) + QStringLiteral("x") +
                repeated(QStringLiteral(")"), kDeep) + QStringLiteral(" {\n\t}\n}\n");
     }},
    {"negations",
     [] {
         return QStringLiteral("package p\nfunc f() {\n\tif ") +
                repeated(QStringLiteral("!("), kDeep) + QStringLiteral("x") +
                repeated(QStringLiteral(")"), kDeep) + QStringLiteral(" {\n\t}\n}\n");
     }},
    {"brackets",
     [] {
         return QStringLiteral("package p\nvar a = ") + repeated(QStringLiteral("["), kDeep) +
                repeated(QStringLiteral("]"), kDeep) + QStringLiteral("\n");
     }},
    {"structTypes",
     [] {
         return QStringLiteral("package p\ntype T ") +
                repeated(QStringLiteral("struct { a "), kDeep) +
                repeated(QStringLiteral("}"), kDeep) + QStringLiteral("\n");
     }},
    {"guardChain",
     [] {
         return QStringLiteral("package p\nfunc f() {\n") +
                // Flat in the text, nested by the rewrite; each level is a copy of
                // the rest, so far beyond the bound is enough.
                repeated(QStringLiteral("\tif !a {\n\t\treturn\n\t}\n"), kDeep / 10) +
                QStringLiteral("\tb()\n}\n");
     }},
    {"unclosedBlocks",
     [] { return QStringLiteral("package p\nfunc f() {") + repeated(QStringLiteral("{"), kDeep); }},
};

class GoDeepNesting : public ::testing::TestWithParam<DeepCase>
{
};

// Nesting far beyond the recursion bound is an ordinary failure: no tree, and the
// comparison falls back to the line diff.
TEST_P(GoDeepNesting, FailsWithoutCrashingAndFallsBack)
{
    registerBuiltInFrontEnds();
    const QString source = GetParam().source();
    // Asked of the parser directly, so the fallback checked below is tied to a source known to
    // give no tree.
    EXPECT_FALSE(parseGoSource(source).has_value());
    DiffOptions options;
    options.algorithm = DiffAlgorithm::semantic;
    options.semanticLanguage = QStringLiteral("go");
    const QStringList left = source.split(QLatin1Char('\n'));
    // The right side is the left plus one final line, so a line diff has to end in an added row
    // whatever the case contains.
    QStringList right = left;
    right.append(QStringLiteral("var extra = 1"));
    const DiffRowList rows = compareTextLines(left, right, options, DiffAlgorithm::myers);
    // Calling back() on an empty list is undefined, so the test stops here when there are no rows.
    ASSERT_FALSE(rows->empty());
    EXPECT_EQ(rows->back().status, DiffStatus::added);
    EXPECT_FALSE(rows->back().blockId.has_value()); // a line diff, not a structural one
}

INSTANTIATE_TEST_SUITE_P(Cases, GoDeepNesting, ::testing::ValuesIn(kDeepCases),
                         [](const auto &tp) { return std::string(tp.param.name); });

TEST(GoRobustness, NestingWithinTheBoundParses)
{
    const int depth = 150;
    const std::optional<UsirNode> root =
        parseGoSource(QStringLiteral("func f() {") + repeated(QStringLiteral("{"), depth) +
                      repeated(QStringLiteral("}"), depth) + QStringLiteral("\nif ") +
                      repeated(QStringLiteral("("), depth) + QStringLiteral("x") +
                      repeated(QStringLiteral(")"), depth) + QStringLiteral(" {\n}\n}\n"));
    ASSERT_TRUE(root.has_value());
    // The run of braces is balanced, so the if still lies inside f and the last brace closes f,
    // which leaves one top-level item.
    ASSERT_EQ(root->children.size(), 1u);
    EXPECT_EQ(root->children[0].children.size(), 3u); // name, the nested blocks, the if
}

// One failed record in ten (10 %) is accepted and one in nine (about 11 %) is not, which pins the
// limit between the two. Nine constants in one group plus the bad function make 1 of 10 again;
// counted as a single record, the group would give 1 of 2 and the source would be rejected.
TEST(GoRobustness, AcceptanceGateCountsTopLevelRecords)
{
    // An else-if chain beyond the bound fails this item only.
    const QString deepItem = QStringLiteral("func bad() {\n\tif a {\n\t}") +
                             repeated(QStringLiteral(" else if a {\n\t}"), 1000) +
                             QStringLiteral("\n}\n");
    // Builds the given number of parseable functions, g0 upwards, followed by the one that fails.
    auto withGood = [&](int good) {
        QString text = QStringLiteral("package p\n");
        for (int i = 0; i < good; ++i)
            text += QStringLiteral("func g%1() {}\n").arg(i);
        return text + deepItem;
    };
    EXPECT_TRUE(parseGoSource(withGood(9)).has_value());  // 1 of 10 failed
    EXPECT_FALSE(parseGoSource(withGood(8)).has_value()); // 1 of 9 failed
    // A group counts each of its records.
    EXPECT_TRUE(parseGoSource(QStringLiteral("const (\n") +
                              repeated(QStringLiteral("\tA = 1\n"), 9) + QStringLiteral(")\n") +
                              deepItem)
                    .has_value());
    // Statements that are no declarations count neither way.
    const std::optional<UsirNode> plain = parseGoSource(QStringLiteral("a()\nb = 1\n"));
    // A source with no declarations has nothing that can fail, so it yields a tree, though one
    // without children.
    ASSERT_TRUE(plain.has_value());
    EXPECT_TRUE(plain->children.empty());
}

} // namespace
} // namespace quorvane
