/*
 * Pins down the rows that come out when two sources are compared declaration by declaration. A
 * test takes its trees from a toy parser or builds them by hand, hands them to the matcher or goes
 * through the text comparison, and checks the rows, mostly as short strings made by describe.
 * Tests that reach the matcher through the text comparison or the background entry find the parser
 * by language id, so they use the fixture that registers it. Row numbers count from 1 while tree
 * lines count from 0, which matters whenever a tree is written by hand.
 */
#include "structural_test_support.h"

#include "engine/front_end_registry.h"
#include "engine/line_diff.h"
#include "engine/structural_matcher.h"
#include "engine/text_comparison.h"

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
    // Indexed by the numeric value of the status, so the order must follow the DiffStatus enum:
    // same, added, removed, modified, moved.
    static const char statuses[] = {'=', '+', '-', '~', '>'};
    QString s = QStringLiteral("b%1 ").arg(num(row.blockId));
    const QChar st = QLatin1Char(statuses[static_cast<int>(row.status)]);
    // Headers return early, so their strings show neither line numbers nor the block start flag. A
    // test that cares about that flag on a header has to read the field itself.
    if (row.isHeader) {
        s += QStringLiteral("H") + st + QLatin1Char(' ') + row.entityName.value_or("?");
        if (row.ruleLabels)
            s += QLatin1Char(' ') + row.ruleLabels->join(QLatin1Char(','));
        if (row.partnerLeftLine)
            s += QStringLiteral(" pL") + QString::number(*row.partnerLeftLine);
        if (row.partnerRightLine)
            s += QStringLiteral(" pR") + QString::number(*row.partnerRightLine);
        return s;
    }
    s += st + QLatin1Char(' ') + num(row.leftLine) + QLatin1Char('/') + num(row.rightLine);
    if (row.isBlockStart)
        s += QLatin1Char('*');
    return s;
}

// Serves any container of rows. The call inside picks the overload for a single row, because a
// non-template function wins over a template that matches equally well.
template <typename Rows> QStringList describe(const Rows &rows)
{
    QStringList out;
    for (const DiffRow &row : rows)
        out.append(describe(row));
    return out;
}

// DiffRowList is a handle that must be dereferenced to reach its rows. Without this overload the
// template would take the handle itself and try to iterate over it.
QStringList describe(const DiffRowList &rows)
{
    return describe(*rows);
}

// The text comparison's rows of two line lists, Myers standing in.
DiffRowList compared(const QStringList &left, const QStringList &right, const DiffOptions &options,
                     DiffAlgorithm fallback = DiffAlgorithm::myers)
{
    return compareTextLines(left, right, options, fallback);
}

// Move detection is on unless a test turns it off. Both sides are then taken as go, since no
// separate right language is set.
DiffOptions semanticOptions(bool moves = true)
{
    return defaultDiffOptions().copyWith({.algorithm = DiffAlgorithm::semantic,
                                          .detectMoves = moves,
                                          .semanticLanguage = QStringLiteral("go")});
}

// Parses both sides directly instead of asking the registry, so it also works in tests without the
// fixture. The parse results are dereferenced unchecked: both texts must be ones the toy parser
// accepts, which rules out the "!" lines used further down to make parsing fail.
QList<DiffRow> toyDiff(const QStringList &left, const QStringList &right,
                       const DiffOptions &options = semanticOptions(),
                       const QString &language = QStringLiteral("go"))
{
    const auto l = parseToy(left.join(QLatin1Char('\n')), language);
    const auto r = parseToy(right.join(QLatin1Char('\n')), language);
    return semanticDiffTrees(left, right, language, *l, options, language, *r);
}

// Registers the toy parser under three language ids for the length of one test. The registry
// outlives the fixture object, so whatever SetUp adds TearDown has to take out again, or later
// tests would find a front end they did not ask for.
class ToyFrontEnds : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *lang : {"go", "python", "rust"}) {
            const QString id = QString::fromLatin1(lang);
            // The id is captured by value because the stored function is called long after this
            // loop variable is gone.
            registerFrontEnd(id, [id](const QString &src) { return parseToy(src, id); });
        }
    }
    // GoogleTest runs this even when an assertion ended the test body early, so a failing test
    // leaves no front end behind.
    void TearDown() override
    {
        for (const char *lang : {"go", "python", "rust"})
            unregisterFrontEnd(QString::fromLatin1(lang));
    }
};

// The moves flag comes last and has a default, so a case names it just when it wants move
// detection off.
struct MatchCase
{
    const char *name;
    QStringList left;
    QStringList right;
    QStringList rows;
    bool moves = true;
};

} // namespace

// Each declaration and each gap between declarations is a block, numbered in output order. In the
// gap case "package p" and the note are b1, f is b2 and the var line is b3. The note shows as "=
// -/2": it has no left line, yet a comment on one side is no change. In the swap case f stays and
// g is listed twice, once where it stands on the right with pL4 and once where it stood on the
// left with pR1.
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
        {"body that only gained comments and blank lines is same, its lines aligned",
         L({"fn f() {", "a();", "}"}),
         L({"fn f() {", "// why", "a();", "", "}"}),
         {"b1 H= f", "b1 = 1/1*", "b1 = -/2", "b1 = 2/3", "b1 = -/4", "b1 = 3/5"}},
        {"gap lines between declarations are line-diffed; a comment-only insertion is same",
         L({"package p", "fn f() {", "}", "var x = 1"}),
         L({"package p", "// note", "fn f() {", "}", "var x = 2"}),
         {"b1 = 1/1*", "b1 = -/2", "b2 H= f", "b2 = 2/3*", "b2 = 3/4", "b3 ~ 4/5*"}},
        {"declarations only on one side become added and removed blocks",
         L({"fn f() {", "}", "fn gone() {", "x();", "}"}),
         L({"fn f() {", "}", "class New {", "}"}),
         {"b1 H= f", "b1 = 1/1*", "b1 = 2/2", "b2 H- gone", "b2 - 3/-*", "b2 - 4/-", "b2 - 5/-",
          "b3 H+ New", "b3 + -/3*", "b3 + -/4"},
         false},
        {"swapped declarations: one stays in place, the other moves as a whole",
         L({"fn f() {", "a();", "}", "fn g() {", "b();", "}"}),
         L({"fn g() {", "b();", "}", "fn f() {", "a();", "}"}),
         {"b1 H> g pL4", "b1 > -/1*", "b1 > -/2", "b1 > -/3", "b2 H= f", "b2 = 1/4*", "b2 = 2/5",
          "b2 = 3/6", "b3 H> g pR1", "b3 > 4/-*", "b3 > 5/-", "b3 > 6/-"}},
        {"swapped declarations without move detection",
         L({"fn f() {", "a();", "}", "fn g() {", "b();", "}"}),
         L({"fn g() {", "b();", "}", "fn f() {", "a();", "}"}),
         {"b1 H+ g", "b1 + -/1*", "b1 + -/2", "b1 + -/3", "b2 H= f", "b2 = 1/4*", "b2 = 2/5",
          "b2 = 3/6", "b3 H- g", "b3 - 4/-*", "b3 - 5/-", "b3 - 6/-"},
         false},
        {"no declarations on either side gives the plain line diff",
         L({"a", "b", "c"}),
         L({"a", "x", "c"}),
         {"b- = 1/1", "b- ~ 2/2", "b- = 3/3"}},
    };
    // The toy language is go on both sides here; the cases differ just in their texts and in
    // whether moves are looked for.
    for (const auto &c : cases)
        EXPECT_EQ(describe(toyDiff(c.left, c.right, semanticOptions(c.moves))), c.rows) << c.name;
}

TEST(StructuralMatcher, MovedDeclarationHeadersNameTheirPartner)
{
    {
        // A declaration only on the right whose lines were plain text on the left.
        const QStringList left = L({"fn f() {", "a();", "}", "fn g() {", "}"});
        const QStringList right = L({"fn g() {", "}", "fn f() {", "a();", "}"});
        const UsirNode lt = fileNode(left, {declNode(left, "usir.function", "g", 3, 4)});
        const UsirNode rt = fileNode(right, {declNode(right, "usir.function", "g", 0, 1),
                                             declNode(right, "usir.function", "f", 2, 4)});
        const QString go = QStringLiteral("go");
        EXPECT_EQ(describe(semanticDiffTrees(left, right, go, lt, semanticOptions(), go, rt)),
                  QStringList({"b1 > 1/-*", "b1 > 2/-", "b1 > 3/-", "b2 H= g", "b2 = 4/1*",
                               "b2 = 5/2", "b3 H> f pL1", "b3 > -/3*", "b3 > -/4", "b3 > -/5"}));
        // Without move detection the header stays added.
        EXPECT_EQ(
            describe(semanticDiffTrees(left, right, go, lt, semanticOptions(false), go, rt)).at(6),
            QStringLiteral("b3 H+ f"));
    }
    {
        // A declaration only on the left whose lines became plain text on the right.
        const QStringList left = L({"fn g() {", "}", "fn f() {", "a();", "}"});
        const QStringList right = L({"fn f() {", "a();", "}", "fn g() {", "}"});
        const UsirNode lt = fileNode(left, {declNode(left, "usir.function", "g", 0, 1),
                                            declNode(left, "usir.function", "f", 2, 4)});
        const UsirNode rt = fileNode(right, {declNode(right, "usir.function", "g", 3, 4)});
        const QString go = QStringLiteral("go");
        EXPECT_EQ(describe(semanticDiffTrees(left, right, go, lt, semanticOptions(), go, rt)),
                  QStringList({"b1 > -/1*", "b1 > -/2", "b1 > -/3", "b2 H= g", "b2 = 1/4*",
                               "b2 = 2/5", "b3 H> f pR1", "b3 > 3/-*", "b3 > 4/-", "b3 > 5/-"}));
    }
}

// A header turns moved only when every content row of its block that shows text is
// moved, whatever rows of other blocks stand among them; it names where the move's
// first line stands on the other side.
TEST(StructuralMatcher, MovedHeadersReadEveryContentRowOfTheirBlock)
{
    // Builds one row with just the fields the header marking is tested on. With text set to false
    // the line number stays but both texts are left unset, which gives a row that has a side and
    // shows nothing.
    const auto row = [](int block, bool header, DiffStatus status, std::optional<int> left,
                        std::optional<int> right, std::optional<int> moveId, bool text = true) {
        DiffRow r;
        r.blockId = block;
        r.isHeader = header;
        r.isBlockStart = header;
        r.status = status;
        r.leftLine = left;
        r.rightLine = right;
        if (text && left)
            r.leftText = QStringLiteral("l");
        if (text && right)
            r.rightText = QStringLiteral("r");
        r.moveId = moveId;
        return r;
    };
    using S = DiffStatus;
    const std::nullopt_t none = std::nullopt;
    const QList<DiffRow> rows = {
        row(1, true, S::removed, none, none, none), // 0: block 1, all moved
        row(2, true, S::added, none, none, none),   // 1: block 2, one row not moved
        row(1, false, S::moved, 4, none, 7, false), // 2: no text: read for its side only
        row(2, false, S::moved, none, 9, 8),        // 3
        row(1, false, S::moved, 5, none, 7),        // 4
        row(3, true, S::added, none, none, none),   // 5: block 3, right side only
        row(2, false, S::added, none, 10, none),    // 6
        row(3, false, S::moved, none, 2, 9),        // 7
        row(4, true, S::removed, none, none, none), // 8: block 4, no text at all
        row(4, false, S::moved, 6, none, 7, false), // 9
        row(0, false, S::moved, none, 12, 7),       // 10: the other side of move 7
        row(0, false, S::moved, 20, none, 9),       // 11: the other side of move 9
    };
    // The blocks are interleaved so that a scan that stops at the next header would go wrong.
    // Block 1 owns rows 2 and 4, which lie behind the header of block 2, and block 2 owns row 6,
    // which lies behind the header of block 3.
    const QList<DiffRow> out = markMovedDeclarationHeaders(rows);
    ASSERT_EQ(out.size(), rows.size());
    EXPECT_EQ(out[0].status, S::moved);
    // A header that turns moved gives up its block start flag, which the row helper had set on it.
    EXPECT_FALSE(out[0].isBlockStart);
    EXPECT_EQ(out[0].partnerRightLine, 12);
    // Row 3 is moved, but row 6 of the same block is plainly added and shows text, so the header
    // must come back untouched.
    EXPECT_EQ(out[1], rows[1]);
    EXPECT_EQ(out[5].status, S::moved);
    EXPECT_EQ(out[5].partnerLeftLine, 20);
    // The single content row of block 4 is moved but shows no text. That is no evidence for a move
    // of the declaration, so the header stays removed.
    EXPECT_EQ(out[8], rows[8]);
    // Marking changes headers alone; content rows come back equal, in the same places.
    for (int i : {2, 3, 4, 6, 7, 9, 10, 11})
        EXPECT_EQ(out[i], rows[i]) << i;
}

// Declarations are the same only when their code is equal once comments and layout are
// set aside, or when a named rewrite explains the difference.
TEST(StructuralMatcher, SamenessNeedsEqualCodeOrANamedRewrite)
{
    const QString go = QStringLiteral("go");
    const auto withSameTree = [&](const QStringList &left, const QStringList &right,
                                  const QStringList &rightRules) {
        // Both trees hash equal, as a front end that missed the difference would build.
        const UsirNode l = declNode(left, "usir.function", "f", 0, 2);
        // The right node is a copy of the left one, not a parse of the right text. When rules are
        // given, it is rebuilt with the same children and the rule names attached under normRules.
        UsirNode r = l;
        if (!rightRules.isEmpty())
            r = makeUsirNode(l.endLine, l.startLine, l.kind, l.value, l.children,
                             QVariantMap{{QStringLiteral("normRules"), rightRules}});
        return describe(semanticDiffTrees(left, right, go, fileNode(left, {l}), semanticOptions(),
                                          go, fileNode(right, {r})));
    };
    const QStringList one = L({"fn f() {", "return 1;", "}"});
    const QStringList two = L({"fn f() {", "return 2;", "}"});
    // The trees agree, but the tokens 1 and 2 differ and no rewrite is named, so the declaration
    // must count as modified in spite of the equal hashes.
    EXPECT_EQ(withSameTree(one, two, {}),
              QStringList({"b1 H~ f", "b1 = 1/1*", "b1 ~ 2/2", "b1 = 3/3"}));
    // The same texts as above become same once rules are named. Four rules give three labels:
    // "for→while" and "for-c→while" share "for ↔ while", which is listed once, "guard-clause" gets
    // a readable label, and "custom" has none of its own and is shown as it is.
    EXPECT_EQ(withSameTree(one, two,
                           {QStringLiteral("for→while"), QStringLiteral("for-c→while"),
                            QStringLiteral("guard-clause"), QStringLiteral("custom")}),
              QStringList({"b1 H= f for ↔ while,guard clause,custom", "b1 = 1/1*", "b1 = 2/2",
                           "b1 = 3/3"}));
    // Layout only: the tokens agree.
    EXPECT_EQ(withSameTree(L({"fn f() {", "g(a,b);", "}"}), L({"fn f() {", "g(a, b);", "}"}), {}),
              QStringList({"b1 H= f", "b1 = 1/1*", "b1 = 2/2", "b1 = 3/3"}));
    // Whitespace inside a literal is code.
    EXPECT_EQ(
        withSameTree(L({"fn f() {", "p(\"a b\");", "}"}), L({"fn f() {", "p(\"a  b\");", "}"}), {})
            .at(0),
        QStringLiteral("b1 H~ f"));
}

// Cutting a line at the first two slashes would leave the same start of "http:" on both sides and
// hide the change from a to b. The last case checks the opposite: after the string has closed, two
// slashes do begin a comment, so the added note is no change.
TEST_F(ToyFrontEnds, CommentMarkersInsideLiteralsAreCode)
{
    const MatchCase cases[] = {
        {"declaration differing after // inside a string",
         L({"fn f() {", "u := \"http://a\"", "}"}),
         L({"fn f() {", "u := \"http://b\"", "}"}),
         {"b1 H~ f", "b1 = 1/1*", "b1 ~ 2/2", "b1 = 3/3"}},
        {"gap line differing after // inside a string",
         L({"var u = \"a//b\"", "fn f() {", "}"}),
         L({"var u = \"a//c\"", "fn f() {", "}"}),
         {"b1 ~ 1/1*", "b2 H= f", "b2 = 2/2*", "b2 = 3/3"}},
        {"a real trailing comment still does not count",
         L({"var u = \"a//b\"", "fn f() {", "}"}),
         L({"var u = \"a//b\" // note", "fn f() {", "}"}),
         {"b1 = 1/1*", "b2 H= f", "b2 = 2/2*", "b2 = 3/3"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(describe(toyDiff(c.left, c.right)), c.rows) << c.name;
}

TEST_F(ToyFrontEnds, PythonCommentsAndIndentation)
{
    const QString py = QStringLiteral("python");
    // The language is given twice, once in the options and once as the argument that picks the
    // parser, and the two should agree; the default options would say go.
    const DiffOptions options = semanticOptions().copyWith({.semanticLanguage = py});
    // A hash comment after an assignment is not a change; the texts stay as written.
    const QList<DiffRow> comment =
        toyDiff(L({"x = 1", "fn f() {", "}"}), L({"x = 1  # why", "fn f() {", "}"}), options, py);
    EXPECT_EQ(describe(comment).at(0), QStringLiteral("b1 = 1/1*"));
    // The comment is left out of the comparison but not out of the row, so the reader still sees
    // the line in full.
    EXPECT_EQ(comment.at(0).rightText, QStringLiteral("x = 1  # why"));
    // A hash inside quotes is code. Dropping everything from the hash on would leave the same text
    // on both sides and report the line as same.
    EXPECT_EQ(describe(toyDiff(L({"x = '#a'", "fn f() {", "}"}), L({"x = '#b'", "fn f() {", "}"}),
                               options, py))
                  .at(0),
              QStringLiteral("b1 ~ 1/1*"));
    // Indentation is syntax: a dedented line changes the program.
    EXPECT_EQ(
        describe(toyDiff(L({"fn f() {", "    if x:", "        a()", "        b()", "}"}),
                         L({"fn f() {", "    if x:", "        a()", "    b()", "}"}), options, py)),
        QStringList({"b1 H~ f", "b1 = 1/1*", "b1 = 2/2", "b1 = 3/3", "b1 ~ 4/4", "b1 = 5/5"}));
}

TEST_F(ToyFrontEnds, UserOptionsApplyInsideGapsAndDeclarations)
{
    const QStringList left = L({"var X = 1", "fn f() {", "A();", "}"});
    const QStringList right = L({"var x = 1", "fn f() {", "a();", "}"});
    // Without extra options a change of case is a change, both in the gap line of b1 and in the
    // body line of b2.
    EXPECT_EQ(describe(toyDiff(left, right)),
              QStringList({"b1 ~ 1/1*", "b2 H~ f", "b2 = 2/2*", "b2 ~ 3/3", "b2 = 4/4"}));
    // The option has to reach the verdict on the whole declaration too: not just row 3/3 but also
    // the header of f turns same.
    EXPECT_EQ(describe(toyDiff(left, right, semanticOptions().copyWith({.ignoreCase = true}))),
              QStringList({"b1 = 1/1*", "b2 H= f", "b2 = 2/2*", "b2 = 3/3", "b2 = 4/4"}));
    // "log 1" and "log 2" both match the pattern, so they pair as same. In the second comparison
    // "log a" and "log b" stay removed and added instead of becoming a move, while the closing
    // braces, which the pattern does not match, do become one. As the blocks are not moved
    // throughout, their headers stay removed and added.
    const DiffOptions ignoreLog = semanticOptions().copyWith({.ignorePatterns = "^log"});
    EXPECT_EQ(
        describe(toyDiff(L({"log 1", "fn f() {", "}"}), L({"log 2", "fn f() {", "}"}), ignoreLog))
            .at(0),
        QStringLiteral("b1 = 1/1*"));
    // Lines a pattern hides are not moves of each other.
    EXPECT_EQ(describe(toyDiff(L({"fn gone() {", "log a", "}"}), L({"class New {", "log b", "}"}),
                               ignoreLog)),
              QStringList({"b1 H- gone", "b1 - 1/-*", "b1 - 2/-", "b1 > 3/-", "b2 H+ New",
                           "b2 + -/1*", "b2 + -/2", "b2 > -/3"}));
}

TEST(StructuralMatcher, LinesAreNeitherRepeatedNorLost)
{
    const QString go = QStringLiteral("go");
    {
        // Two declarations on one line: the line shows once, and its change shows.
        const QStringList left = L({"x = 1"});
        const QStringList right = L({"x = 1; y = 2"});
        const UsirNode lt = fileNode(left, {declNode(left, "usir.variable", "x", 0, 0)});
        // Built from the left line, so x is equal in both trees and the change can be seen in the
        // line text alone. The declaration y lies on that same line, which x has already shown, so
        // y adds neither a header nor a row.
        UsirNode x = declNode(left, "usir.variable", "x", 0, 0);
        const UsirNode rt = fileNode(right, {x, declNode(right, "usir.variable", "y", 0, 0)});
        EXPECT_EQ(describe(semanticDiffTrees(left, right, go, lt, semanticOptions(), go, rt)),
                  QStringList({"b1 H~ x", "b1 ~ 1/1*"}));
    }
    {
        // A root that stops short of the last line still shows that line.
        const QStringList lines = L({"fn f() {", "}", "tail"});
        const UsirNode decl = declNode(lines, "usir.function", "f", 0, 1);
        const UsirNode shortRoot =
            makeUsirNode(1, 0, QStringLiteral("usir.file"), std::nullopt, {decl});
        EXPECT_EQ(describe(semanticDiffTrees(lines, lines, go, shortRoot, semanticOptions(), go,
                                             shortRoot)),
                  QStringList({"b1 H= f", "b1 = 1/1*", "b1 = 2/2", "b2 = 3/3*"}));
    }
}

// Every line of each side shows once and in order, and a same row only pairs lines that
// are alike: a comment is never paired with a blank line or with code. A comment or
// blank line on one side only is no change, and nor is any line of a declaration that
// is the same as a whole.
TEST(StructuralMatcher, RowsListEachLineOnceAndPairOnlyLikeLines)
{
    struct Decl
    {
        const char *name;
        int start;
        int end;
        QStringList rules = {};
    };
    struct Case
    {
        const char *name;
        QStringList left;
        std::vector<Decl> leftDecls;
        QStringList right;
        std::vector<Decl> rightDecls;
        QStringList rows;
        // When set, both trees hash by declaration name, so declarations of the same name look
        // equal to the matcher whatever their texts say.
        bool sameTrees = false;
    };
    const QString go = QStringLiteral("go");
    // Turns the short declaration list of a case into a file node over the given lines, with any
    // rule names attached.
    const auto tree = [&](const QStringList &lines, const std::vector<Decl> &decls, bool sameHash) {
        std::vector<UsirNode> nodes;
        for (const Decl &d : decls) {
            // A tree that hashes by name only stands for a front end that found the two
            // declarations equal after one of its rewrites.
            const QStringList body = sameHash ? QStringList{QString::fromUtf8(d.name)} : lines;
            const int bodyEnd = sameHash ? 0 : d.end;
            // With sameHash the node is made from a one-line text holding just the name, so its
            // range has to be 0 to 0 to fit that text.
            const UsirNode n =
                declNode(body, "usir.function", d.name, sameHash ? 0 : d.start, bodyEnd, go);
            nodes.push_back(makeUsirNode(d.end, d.start, n.kind, n.value, n.children,
                                         d.rules.isEmpty() ? std::optional<QVariantMap>()
                                                           : QVariantMap{{"normRules", d.rules}}));
        }
        return fileNode(lines, std::move(nodes));
    };
    const Case cases[] = {
        {"a removed declaration ending where a kept one starts gives that line once",
         L({"fn a() {", "}fn b() {", "x();", "}"}),
         {{"a", 0, 1}, {"b", 1, 3}},
         L({"fn b() {", "x();", "}"}),
         {{"b", 0, 2}},
         {"b1 H- a", "b1 - 1/-*", "b1 - 2/-", "b2 H~ b", "b2 + -/1*", "b2 = 3/2", "b2 = 4/3"}},
        {"a named rewrite does not cover a declaration that lost its first line",
         L({"fn a() {", "}fn b() {", "x();", "}"}),
         {{"a", 0, 1}, {"b", 1, 3, {"if-noblock"}}},
         L({"fn b() {", "x();", "}"}),
         {{"b", 0, 2}},
         {"b1 H- a", "b1 - 1/-*", "b1 - 2/-", "b2 H~ b implicit braces", "b2 + -/1*", "b2 = 3/2",
          "b2 = 4/3"},
         true},
        {"a removed comment line is not paired with the blank line in its place",
         L({"fn f() {", "// old", "a();", "}"}),
         {{"f", 0, 3}},
         L({"fn f() {", "", "a();", "}"}),
         {{"f", 0, 3}},
         {"b1 H= f", "b1 = 1/1*", "b1 = 2/-", "b1 = -/2", "b1 = 3/3", "b1 = 4/4"}},
        {"a removed comment line is not paired with the code after it",
         L({"fn f() {", "// old", "a();", "}"}),
         {{"f", 0, 3}},
         L({"fn f() {", "a();", "}"}),
         {{"f", 0, 2}},
         {"b1 H= f", "b1 = 1/1*", "b1 = 2/-", "b1 = 3/2", "b1 = 4/3"}},
        {"a changed declaration keeps its comment and code lines apart",
         L({"fn f() {", "// old", "a();", "}"}),
         {{"f", 0, 3}},
         L({"fn f() {", "b();", "a();", "}"}),
         {{"f", 0, 3}},
         {"b1 H~ f", "b1 = 1/1*", "b1 = 2/-", "b1 + -/2", "b1 = 3/3", "b1 = 4/4"}},
        {"a rewrite the front end names makes all the declaration's code lines the same",
         L({"fn f() {", "for (i = 0; i < n; i++) {", "}", "}"}),
         {{"f", 0, 3, {"for-c→while"}}},
         L({"fn f() {", "i = 0;", "while (i < n) {", "i++;", "}", "}"}),
         {{"f", 0, 5}},
         {"b1 H= f for ↔ while", "b1 = 1/1*", "b1 = 2/2", "b1 = -/3", "b1 = -/4", "b1 = 3/5",
          "b1 = 4/6"},
         true},
    };
    for (const Case &c : cases) {
        const UsirNode lt = tree(c.left, c.leftDecls, c.sameTrees);
        const UsirNode rt = tree(c.right, c.rightDecls, c.sameTrees);
        // Move detection is off so that leftover lines keep their plain added or removed status,
        // which is what the expected rows spell out.
        EXPECT_EQ(
            describe(semanticDiffTrees(c.left, c.right, go, lt, semanticOptions(false), go, rt)),
            c.rows)
            << c.name;
    }
}

TEST_F(ToyFrontEnds, TextComparisonUsesTheMatcherOrFallsBack)
{
    const QStringList left = L({"fn f() {", "a();", "}"});
    const QStringList right = L({"fn f() {", "b();", "}"});
    const QStringList structural({"b1 H~ f", "b1 = 1/1*", "b1 ~ 2/2", "b1 = 3/3"});
    // Both sides parse as go here, so the caller's fallback algorithm plays no part in the rows.
    EXPECT_EQ(describe(compared(left, right, semanticOptions())), structural);

    // An unsupported right language parses with the left one.
    EXPECT_EQ(describe(compared(left, right,
                                semanticOptions().copyWith({.rightSemanticLanguage = "ruby"}))),
              structural);
    // A right side in another language compares with that language's comments.
    EXPECT_EQ(describe(compared(L({"x = 1", "fn f() {", "}"}), L({"x = 1 # c", "fn f() {", "}"}),
                                semanticOptions().copyWith({.rightSemanticLanguage = "python"})))
                  .at(0),
              QStringLiteral("b1 = 1/1*"));

    // A side that does not parse, an unsupported left language and no language at all
    // give the rows of the algorithm the caller stands in, whichever it is.
    // Myers and histogram pair these differently.
    const QStringList a = L({"!", "a", "b", "c", "c"});
    const QStringList b = L({"!", "c", "c", "b", "b"});
    for (const DiffAlgorithm fallback : {DiffAlgorithm::myers, DiffAlgorithm::histogram}) {
        // Gives the rows of a plain line diff with the fallback algorithm and otherwise default
        // options, as the yardstick for each of the three fallback cases.
        const auto lineRows = [&](const QStringList &l, const QStringList &r) {
            return computeLineDiff(l, r, defaultDiffOptions().copyWith({.algorithm = fallback}));
        };
        EXPECT_EQ(*compared(a, b, semanticOptions(), fallback), lineRows(a, b));
        EXPECT_EQ(*compared(left, right, semanticOptions().copyWith({.semanticLanguage = "ruby"}),
                            fallback),
                  lineRows(left, right));
        // copyWith keeps every field it is not given, so dropping the go that semanticOptions sets
        // takes the explicit noLanguage value.
        EXPECT_EQ(*compared(left, right,
                            semanticOptions().copyWith({.semanticLanguage = noLanguage}), fallback),
                  lineRows(left, right));
    }
    // Guards the loop above: if both algorithms gave the same rows for these lists, the loop could
    // not tell which of them had run.
    EXPECT_NE(describe(compared(a, b, semanticOptions(), DiffAlgorithm::myers)),
              describe(compared(a, b, semanticOptions(), DiffAlgorithm::histogram)));
    // Asked directly, the semantic diff answers with an empty result for an unsupported language.
    // Standing in a line diff is the job of the text comparison, not of this call.
    EXPECT_FALSE(computeSemanticDiff(left, right, QStringLiteral("ruby"), semanticOptions()));

    // The line diff alone never reaches the matcher: the structural algorithm is Myers there.
    EXPECT_EQ(computeLineDiff(left, right, semanticOptions()),
              computeLineDiff(left, right,
                              defaultDiffOptions().copyWith({.algorithm = DiffAlgorithm::myers})));
}

TEST_F(ToyFrontEnds, TextComparisonOfLargeFilesIsALineDiff)
{
    // Above the line diff's whole-file limit the matcher does not run either.
    QStringList left{QStringLiteral("fn f() {"), QStringLiteral("a();"), QStringLiteral("}")};
    // Stops at positionalDiffThreshold / 2 + 1 lines. The right side is a copy with as many lines,
    // so together they pass the threshold whether it is odd or even.
    while (left.size() <= positionalDiffThreshold / 2)
        left.append(QStringLiteral("line %1").arg(left.size()));
    QStringList right = left;
    // In a short text this change would put a modified header for f in front. Here the first row
    // must be an ordinary line instead, which shows that the matcher stayed out.
    right[1] = QStringLiteral("b();");
    const DiffRowList rows = compared(left, right, semanticOptions());
    EXPECT_FALSE(rows->front().isHeader);
    EXPECT_EQ(*rows,
              computeLineDiff(left, right,
                              semanticOptions().copyWith({.algorithm = DiffAlgorithm::myers})));
}

TEST_F(ToyFrontEnds, BackgroundEntryAnswersTheSameRows)
{
    const QStringList left = L({"fn f() {", "a();", "}"});
    const QStringList right = L({"fn f() {", "b();", "}"});
    auto future = semanticDiffInBackground(left, right, QStringLiteral("go"), semanticOptions());
    future.waitForFinished();
    // The result is optional and is dereferenced next, so an empty one has to end the test here.
    ASSERT_TRUE(future.result());
    EXPECT_EQ(*future.result(),
              *computeSemanticDiff(left, right, QStringLiteral("go"), semanticOptions()));

    auto unsupported =
        semanticDiffInBackground(left, right, QStringLiteral("ruby"), semanticOptions());
    // An unsupported language is answered at once: the future is already finished without waiting
    // for it.
    EXPECT_TRUE(unsupported.isFinished());
    EXPECT_FALSE(unsupported.result());
    // The language is supported, so the failure shows when the left text is parsed. The test
    // therefore waits before it reads the empty result.
    auto failing =
        semanticDiffInBackground(L({"!"}), right, QStringLiteral("go"), semanticOptions());
    failing.waitForFinished();
    EXPECT_FALSE(failing.result());
}

TEST_F(ToyFrontEnds, AnchoredStretchesKeepTheMatchersRows)
{
    const QStringList left =
        L({"fn gone() {", "x();", "}", "fn f() {", "}", "// anchor", "fn g() {", "}", "p", "q"});
    const QStringList right = L({"extra", "fn f() {", "}", "// anchor", "fn g() {", "}", "q", "p"});
    for (const bool moves : {false, true}) {
        DiffOptions options = semanticOptions(moves);
        options.anchors = {{6, 4}};
        // The removed block's last line and the added gap line after it stay apart (no
        // pairing into one modified row), and block numbers go on across the anchor.
        QStringList expected{"b1 H- gone", "b1 - 1/-*", "b1 - 2/-",  "b1 - 3/-",
                             "b2 + -/1*",  "b3 H= f",   "b3 = 4/2*", "b3 = 5/3",
                             "b- = 6/4",   "b4 H= g",   "b4 = 7/5*", "b4 = 8/6"};
        if (moves)
            expected << "b5 > 9/-*"
                     << "b5 = 10/7"
                     << "b5 > -/8";
        else
            expected << "b5 - 9/-*"
                     << "b5 = 10/7"
                     << "b5 + -/8";
        EXPECT_EQ(describe(compared(left, right, options)), expected) << moves;
    }
}

// Moves found among leftover lines never reuse a number a gap diff gave already.
TEST(StructuralMatcher, LineMovesFollowTheMoveNumbersAlreadyGiven)
{
    // The same text goes to whichever sides have a line number, so a row with both numbers reads
    // alike left and right.
    const auto row = [](DiffStatus status, std::optional<int> left, std::optional<int> right,
                        const char *text, std::optional<int> moveId) {
        DiffRow r;
        r.status = status;
        r.leftLine = left;
        r.rightLine = right;
        if (left)
            r.leftText = QString::fromUtf8(text);
        if (right)
            r.rightText = QString::fromUtf8(text);
        r.moveId = moveId;
        return r;
    };
    const QList<DiffRow> rows = {
        row(DiffStatus::moved, 1, std::nullopt, "m1", 1),
        row(DiffStatus::removed, 2, std::nullopt, "s2", std::nullopt),
        row(DiffStatus::same, 3, 1, "x", std::nullopt),
        row(DiffStatus::moved, std::nullopt, 2, "m1", 1),
        row(DiffStatus::added, std::nullopt, 3, "s2", std::nullopt),
    };
    const QList<DiffRow> out = detectSemanticMoves(rows, semanticOptions());
    // The later checks read rows by index, so they rely on pairs being marked in place with no row
    // added or dropped.
    ASSERT_EQ(out.size(), 5);
    EXPECT_EQ(out[0].moveId, 1);
    EXPECT_EQ(out[3].moveId, 1);
    EXPECT_EQ(out[1].status, DiffStatus::moved);
    EXPECT_EQ(out[1].moveId, 2);
    EXPECT_EQ(out[4].moveId, 2);
}

// Where no syntax tree is built, the comparison is the user's text algorithm (not
// Myers under its work budget) and says that it fell back.
TEST_F(ToyFrontEnds, ComparisonWithoutATreeIsTheTextAlgorithmAndSaysSo)
{
    // The left and other lists are the pair for which Myers and histogram give different rows, so
    // the comparison below can tell which algorithm stood in.
    const QStringList unparsable = L({"!", "a", "b", "c", "c"});
    const QStringList other = L({"!", "c", "c", "b", "b"});
    const QStringList parsable = L({"fn f() {", "a();", "}"});
    // Sets just the two sides and the options. The options ask for the semantic algorithm with go,
    // and no text algorithm is named, so the fallback comes from the defaults of the request.
    const auto compare = [](const QStringList &left, const QStringList &right) {
        TextComparisonRequest request;
        request.left = {QStringLiteral("l.go"), {}, left, {}};
        request.right = {QStringLiteral("r.go"), {}, right, {}};
        request.options = semanticOptions();
        return compareTexts(request);
    };
    const TextComparison fellBack = compare(unparsable, other);
    EXPECT_TRUE(fellBack.structuralFellBack);
    // The flag alone would not show which algorithm ran, so the rows are compared with a histogram
    // line diff as well.
    EXPECT_EQ(*fellBack.rows,
              computeLineDiff(unparsable, other,
                              semanticOptions().copyWith({.algorithm = DiffAlgorithm::histogram})));
    // When both sides parse, the flag must stay off, even though two identical texts leave nothing
    // to report.
    EXPECT_FALSE(compare(parsable, parsable).structuralFellBack);
}
