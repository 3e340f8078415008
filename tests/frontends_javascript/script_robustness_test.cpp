/*
 * Feeds the script parsers sources nested up to 100000 levels and checks that they either return
 * no tree or cope, but do not crash. Small helpers build the sources by repeating a fragment. The
 * failing set goes to the TypeScript parser and then, split into lines, through computeLineDiff
 * with the semantic algorithm, where the shape of the last row tells which kind of comparison ran.
 * The JavaScript parser is called directly to show that flat nesting succeeds and that the share
 * of failed top-level items decides whether a tree comes back.
 */
#include "engine/line_diff.h"
#include "frontends/registration/built_in_front_ends.h"
#include "script_test_support.h"

namespace quorvane {
namespace {

constexpr int kDeep = 100000;

// Reserves the final size once, so 100000 appends don't keep reallocating. A count of zero gives
// an empty string.
QString repeated(const QString &piece, int times)
{
    QString out;
    out.reserve(piece.size() * times);
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

struct DeepCase
{
    const char *name;
    QString source;
};

// Each source nests a different construct, so each recursive path of the parser meets the bound.
// The classMethod and templates cases also end while still open: the first closes 2 of its 100002
// braces, the second closes nothing.
std::vector<DeepCase> deepCases()
{
    return {
        {"braces", QStringLiteral("function f() {") + repeated(QStringLiteral("{"), kDeep) +
                       repeated(QStringLiteral("}"), kDeep) + QStringLiteral("}\n")},
        {"ifChain", QStringLiteral("function f() {") + repeated(QStringLiteral("if (a) "), kDeep) +
                        QStringLiteral("b(); }\n")},
        {"negations", QStringLiteral("function f() { if (") +
                          repeated(QStringLiteral("!("), kDeep) + QStringLiteral("x") +
                          repeated(QStringLiteral(")"), kDeep) + QStringLiteral(") g(); }\n")},
        {"ternaries", QStringLiteral("function f() { return ") +
                          repeated(QStringLiteral("a ? b : "), kDeep) + QStringLiteral("c; }\n")},
        {"namespaces",
         repeated(QStringLiteral("namespace n { "), kDeep) + repeated(QStringLiteral("} "), kDeep)},
        {"classMethod", QStringLiteral("class C { m() {") + repeated(QStringLiteral("{"), kDeep) +
                            QStringLiteral(" } }\n")},
        {"templates", QStringLiteral("const t = ") + repeated(QStringLiteral("`${"), kDeep) +
                          QStringLiteral("\n")},
    };
}

// Nesting far beyond the recursion bound is an ordinary failure: no tree, and the
// comparison falls back to the line diff.
TEST(ScriptRobustness, DeepNestingFailsWithoutCrashing)
{
    registerBuiltInFrontEnds();
    for (const DeepCase &c : deepCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(parseTypeScriptSource(c.source).has_value());
        DiffOptions options;
        options.algorithm = DiffAlgorithm::semantic;
        options.semanticLanguage = QStringLiteral("typescript");
        const QStringList left = c.source.split(QLatin1Char('\n'));
        // The right side is the left plus one line, so the last row of a plain line diff has to be
        // an addition.
        QStringList right = left;
        right.append(QStringLiteral("extra();"));
        const QList<DiffRow> rows = computeLineDiff(left, right, options);
        // Must stop the test here, because back() on an empty list is undefined.
        ASSERT_FALSE(rows.isEmpty());
        EXPECT_EQ(rows.back().status, DiffStatus::added);
        EXPECT_FALSE(rows.back().blockId.has_value()); // a line diff, not a structural one
    }
}

TEST(ScriptRobustness, DeepParenthesesAndBracketsStillParse)
{
    // Only recursive steps are bounded; flat scans take any depth.
    const QString parens = repeated(QStringLiteral("("), kDeep) + QStringLiteral("x") +
                           repeated(QStringLiteral(")"), kDeep);
    const std::optional<UsirNode> root = parseJavaScriptSource(
        QStringLiteral("function f() { if ") + parens + QStringLiteral(" { g(); } }\nconst a = ") +
        repeated(QStringLiteral("["), kDeep) + repeated(QStringLiteral("]"), kDeep) +
        QStringLiteral(";\n"));
    ASSERT_TRUE(root.has_value());
    // The two children are function f and const a.
    EXPECT_EQ(root->children.size(), 2u);
}

TEST(ScriptRobustness, AcceptanceGateCountsTopLevelItems)
{
    // Opens 1001 braces and closes one, so the item is still open when the text ends.
    const QString deepItem = QStringLiteral("function bad() {") +
                             repeated(QStringLiteral("{"), 1000) + QStringLiteral("}\n");
    auto withGood = [&](int good) {
        QString text;
        for (int i = 0; i < good; ++i)
            text += QStringLiteral("function g%1() {}\n").arg(i);
        // The broken item comes last, since functions placed after it would fall inside its open
        // braces.
        return text + deepItem;
    };
    // One failure in ten (10%) is accepted and one in nine (about 11.1%) is refused, so the limit
    // lies between the two.
    EXPECT_TRUE(parseJavaScriptSource(withGood(9)).has_value());  // 1 of 10 failed
    EXPECT_FALSE(parseJavaScriptSource(withGood(8)).has_value()); // 1 of 9 failed
    // Statements that are no declarations count neither way.
    const std::optional<UsirNode> plain = parseJavaScriptSource(QStringLiteral("a(); b = 1;\n"));
    ASSERT_TRUE(plain.has_value());
    EXPECT_TRUE(plain->children.empty());
    // The failed item's neighbours survive.
    const std::optional<UsirNode> root = parseJavaScriptSource(withGood(9));
    ASSERT_TRUE(root.has_value());
    EXPECT_EQ(root->children.size(), 9u);
}

} // namespace
} // namespace quorvane
