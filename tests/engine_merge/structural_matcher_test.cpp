/*
 * Runs the semantic diff on small toy-language texts and compares its rows with expected ones
 * written as short strings. Each case is joined into a source text, parsed into a tree per side
 * and passed to the matcher together with the original lines. The resulting rows are then
 * flattened to text, so one string list covers pairing, block ids, header rows, line numbers and
 * statuses at once.
 */
#include "structural_test_support.h"

#include "engine/front_end_registry.h"
#include "engine/line_diff.h"
#include "engine/structural_matcher.h"

#include <gtest/gtest.h>

using namespace quorvane;
using namespace quorvane::testing;

namespace {

QStringList L(std::initializer_list<const char *> lines)
{
    QStringList out;
    for (const char *l : lines)
        out.append(QString::fromUtf8(l));
    return out;
}

QString num(const std::optional<int> &n)
{
    return n ? QString::number(*n) : QStringLiteral("-");
}

// Headers: "H<status> <name>[ <labels>][ pL<n>| pR<n>]"; content: "<status> <left>/<right>"
// with "*" on a block start; each prefixed by the block id. Statuses: = + - ~ >.
QString describe(const DiffRow &row)
{
    // Indexed by the numeric value of the status, so the characters must keep the order of that
    // enum, and a new status needs an entry here.
    static const char statuses[] = {'=', '+', '-', '~', '>'};
    QString s = QStringLiteral("b%1 ").arg(num(row.blockId));
    const QChar st = QLatin1Char(statuses[static_cast<int>(row.status)]);
    if (row.isHeader) {
        s += QStringLiteral("H") + st + QLatin1Char(' ') + row.entityName.value_or("?");
        if (row.ruleLabels)
            s += QLatin1Char(' ') + row.ruleLabels->join(QLatin1Char(','));
        if (row.partnerLeftLine)
            s += QStringLiteral(" pL") + QString::number(*row.partnerLeftLine);
        if (row.partnerRightLine)
            s += QStringLiteral(" pR") + QString::number(*row.partnerRightLine);
        // Header rows end here: line numbers and the block-start mark are printed for content rows
        // only.
        return s;
    }
    s += st + QLatin1Char(' ') + num(row.leftLine) + QLatin1Char('/') + num(row.rightLine);
    if (row.isBlockStart)
        s += QLatin1Char('*');
    return s;
}

QStringList describe(const QList<DiffRow> &rows)
{
    QStringList out;
    for (const DiffRow &row : rows)
        out.append(describe(row));
    return out;
}

DiffOptions semanticOptions(bool moves = true)
{
    return defaultDiffOptions().copyWith({.algorithm = DiffAlgorithm::semantic,
                                          .detectMoves = moves,
                                          .semanticLanguage = QStringLiteral("go")});
}

// Joining with a line feed makes line n of the parsed text the nth list entry, which the row
// numbers depend on. Both parse results are dereferenced directly, so a case must be text that
// parseToy accepts.
QList<DiffRow> toyDiff(const QStringList &left, const QStringList &right,
                       const DiffOptions &options = semanticOptions(),
                       const QString &language = QStringLiteral("go"))
{
    const auto l = parseToy(left.join(QLatin1Char('\n')), language);
    const auto r = parseToy(right.join(QLatin1Char('\n')), language);
    return semanticDiffTrees(left, right, language, *l, options, language, *r);
}

class ToyFrontEnds : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *lang : {"go", "python", "rust"}) {
            const QString id = QString::fromLatin1(lang);
            registerFrontEnd(id, [id](const QString &src) { return parseToy(src, id); });
        }
        installStructuralMatcher();
    }
    void TearDown() override
    {
        for (const char *lang : {"go", "python", "rust"})
            unregisterFrontEnd(QString::fromLatin1(lang));
    }
};

struct MatchCase
{
    const char *name;
    QStringList left;
    QStringList right;
    // Expected rows in order, in the notation of describe.
    QStringList rows;
    // On by default, so a case names it only to turn moves off.
    bool moves = true;
};

} // namespace

TEST(StructuralMatcher, PairingGapsAndBlocks)
{
    const MatchCase cases[] = {
        {"identical declarations pair and stay same",
         L({"fn f() {", "a();", "}"}),
         L({"fn f() {", "a();", "}"}),
         {"b1 H= f", "b1 = 1/1*", "b1 = 2/2", "b1 = 3/3"}},
        {"same name pass pairs a changed body",
         L({"fn f() {", "a();", "}"}),
         L({"fn f() {", "b();", "}"}),
         {"b1 H~ f", "b1 = 1/1*", "b1 ~ 2/2", "b1 = 3/3"}},
        {"renamed declaration pairs by kind and position",
         L({"fn f() {", "a();", "}"}),
         L({"fn h() {", "a();", "}"}),
         {"b1 H~ h", "b1 ~ 1/1*", "b1 = 2/2", "b1 = 3/3"}},
        {"a function and a class of the same name pair by name",
         L({"fn Shape() {", "}", "enum E {", "}"}),
         L({"class Shape {", "}", "enum E {", "}"}),
         {"b1 H~ Shape", "b1 ~ 1/1*", "b1 = 2/2", "b2 H= E", "b2 = 3/3*", "b2 = 4/4"}},
        {"body that only gained comments and blank lines is same, paired by position",
         L({"fn f() {", "a();", "}"}),
         L({"fn f() {", "// why", "a();", "", "}"}),
         {"b1 H= f", "b1 = 1/1*", "b1 = 2/2", "b1 = 3/3", "b1 = -/4", "b1 = -/5"}},
        {"gap lines between declarations are line-diffed; a comment-only insertion is same",
         L({"package p", "fn f() {", "}", "var x = 1"}),
         L({"package p", "// note", "fn f() {", "}", "var x = 2"}),
         {"b1 = 1/1*", "b1 = -/2", "b2 H= f", "b2 = 2/3*", "b2 = 3/4", "b3 ~ 4/5*"}},
        {"declarations only on one side become added and removed blocks",
         L({"fn f() {", "}", "fn gone() {", "x();", "}"}),
         L({"fn f() {", "}", "class New {", "}"}),
         {"b1 H= f", "b1 = 1/1*", "b1 = 2/2", "b2 H+ New", "b2 + -/3*", "b2 + -/4", "b3 H- gone",
          "b3 - 3/-*", "b3 - 4/-", "b3 - 5/-"},
         false},
        {"swapped declarations keep the first pair in right order; the other moves",
         L({"fn f() {", "a();", "}", "fn g() {", "b();", "}"}),
         L({"fn g() {", "b();", "}", "fn f() {", "a();", "}"}),
         {"b1 > 1/-*", "b1 > 2/-", "b1 > 3/-", "b2 H= g", "b2 = 4/1*", "b2 = 5/2", "b2 = 6/3",
          "b3 > -/4*", "b3 > -/5", "b3 > -/6"}},
        {"swapped declarations without move detection",
         L({"fn f() {", "a();", "}", "fn g() {", "b();", "}"}),
         L({"fn g() {", "b();", "}", "fn f() {", "a();", "}"}),
         {"b1 - 1/-*", "b1 - 2/-", "b1 - 3/-", "b2 H= g", "b2 = 4/1*", "b2 = 5/2", "b2 = 6/3",
          "b3 + -/4*", "b3 + -/5", "b3 + -/6"},
         false},
        {"no declarations on either side gives the plain line diff",
         L({"a", "b", "c"}),
         L({"a", "x", "c"}),
         {"b- = 1/1", "b- ~ 2/2", "b- = 3/3"}},
    };
    // A mismatch doesn't end the loop, so one run reports each failing case by name.
    for (const auto &c : cases)
        EXPECT_EQ(describe(toyDiff(c.left, c.right, semanticOptions(c.moves))), c.rows) << c.name;
}
