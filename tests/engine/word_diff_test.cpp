/*
 * Checks how a pair of lines is cut into tokens and which tokens each side reports as changed. The
 * table compares both sides in a compact text form, and the remaining tests cover the tokenizer
 * and the size limit above which no common tokens are looked for.
 */
#include "engine/word_diff.h"

#include "engine_test_printers.h"

#include <gtest/gtest.h>

using namespace quorvane;

namespace {

// Tokens joined by '|', changed ones in brackets.
std::string render(const QList<WordDiffToken> &tokens)
{
    QStringList parts;
    for (const WordDiffToken &t : tokens)
        parts << (t.changed ? "[" + t.text + "]" : t.text);
    return parts.join('|').toStdString();
}

// The expected tokens use the notation of render, so "foo| |[bar]" is three tokens, the space
// among them, with only the last changed. A side without tokens is "".
struct WordCase
{
    const char *name;
    QString left;
    QString right;
    const char *leftTokens;
    const char *rightTokens;
};

class WordDiffTest : public ::testing::TestWithParam<WordCase>
{
};

} // namespace

TEST_P(WordDiffTest, BothSides)
{
    const WordCase &c = GetParam();
    // The flag selects whose tokens come back: true for the left line, false for the right.
    EXPECT_EQ(render(computeWordDiff(c.left, c.right, true)), c.leftTokens);
    EXPECT_EQ(render(computeWordDiff(c.left, c.right, false)), c.rightTokens);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WordDiffTest,
    ::testing::Values(WordCase{"equal", "a b", "a b", "a| |b", "a| |b"},
                      WordCase{"oneWord", "foo bar", "foo baz", "foo| |[bar]", "foo| |[baz]"},
                      WordCase{"leftEmpty", "", "x = 1", "", "[x]|[ ]|[=]|[ ]|[1]"},
                      WordCase{"rightEmpty", "x", "", "[x]", ""},
                      WordCase{"bothEmpty", "", "", "", ""},
                      WordCase{"caseCounts", "Foo", "foo", "[Foo]", "[foo]"},
                      // Equal neighbours: the right token is taken as changed first.
                      WordCase{"tieOrder", "x y", "y x", "[x]|[ ]|y", "y|[ ]|[x]"},
                      WordCase{"insertedWord", "call(x)", "call(x, y)", "call|(|x|)",
                               "call|(|x|[,]|[ ]|[y]|)"}),
    [](const auto &p) { return std::string(p.param.name); });

TEST(WordDiffTest, Tokenizer)
{
    EXPECT_EQ(tokenizeWords("a,b"), QStringList({"a", ",", "b"}));
    // Only ASCII letters, digits and underscores join into a word, so the sharp s stands alone and
    // splits it.
    EXPECT_EQ(tokenizeWords(QString::fromUtf8("Stra\u00dfe_1")),
              QStringList({"Stra", QString::fromUtf8("\u00df"), "e_1"}));
    const QString emoji = QString::fromUtf8("x\U0001F600y");
    EXPECT_EQ(tokenizeWords(emoji).size(), 3);
    // A surrogate pair must stay one token of two units; cutting it would leave two invalid
    // halves.
    EXPECT_EQ(tokenizeWords(emoji)[1], emoji.mid(1, 2));
    const QString lone = QString("a") + QChar(0xD800) + QString("b");
    EXPECT_EQ(tokenizeWords(lone).size(), 3);
    EXPECT_TRUE(tokenizeWords("").isEmpty());
}

TEST(WordDiffTest, VeryLongLinesCountAsChanged)
{
    QString left, right;
    for (int i = 0; i < 1500; ++i) {
        left += QString("w%1 ").arg(i);
        right += QString("w%1 ").arg(i);
    }
    right += "tail";
    const auto tokens = computeWordDiff(left, right, false);
    // 1500 words with a space after each make 3000 tokens, and "tail" is one more.
    ASSERT_EQ(tokens.size(), 3001);
    for (const WordDiffToken &t : tokens)
        ASSERT_TRUE(t.changed);
    // Below the cap the common tokens are found.
    const auto small = computeWordDiff(left.left(2000), right.left(2000) + "x", false);
    EXPECT_FALSE(small.first().changed);
    EXPECT_TRUE(small.last().changed);
}
