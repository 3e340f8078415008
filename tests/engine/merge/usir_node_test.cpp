/*
 * Builds small node trees through the factory functions and checks their line ranges, subtree
 * sizes and hashes, then the text helpers and token names. Expected hashes are recomputed by hand,
 * so the tests fix the formula itself as well as equality between nodes. Each child is complete
 * before its parent is made, because the parent's hash and size are derived from those of its
 * children. The tests share no state.
 */
#include "engine/usir_node.h"
#include "engine/usir_tok_kind.h"

#include <gtest/gtest.h>

#include <string>

using namespace quorvane;

namespace {

// The name node comes first among the children, ahead of the body, and order counts in the hash.
// The name factory takes a one-based line, so start + 1 puts the name on the zero-based line
// start.
UsirNode fn(int start, int end, const QString &name, std::vector<UsirNode> body = {})
{
    std::vector<UsirNode> children{makeUsirNameNode(name, start + 1)};
    for (auto &b : body)
        children.push_back(std::move(b));
    return makeUsirNode(end, start, QStringLiteral("usir.function"), std::nullopt,
                        std::move(children));
}

} // namespace

TEST(UsirNode, LeafHasSizeOneAndKindHash)
{
    const UsirNode leaf = makeUsirNode(4, 2, QStringLiteral("usir.block"));
    EXPECT_EQ(leaf.size, 1);
    EXPECT_EQ(leaf.hash, stableTextHash(QStringLiteral("usir.block")));
    EXPECT_EQ(leaf.startLine, 2);
    EXPECT_EQ(leaf.endLine, 4);
    EXPECT_FALSE(leaf.value);
    EXPECT_FALSE(leaf.attrs);
}

TEST(UsirNode, HashFollowsKindValueAndChildrenInOrder)
{
    const UsirNode a = makeUsirNode(0, 0, QStringLiteral("usir.expr"), QStringLiteral("a"));
    const UsirNode b = makeUsirNode(0, 0, QStringLiteral("usir.expr"), QStringLiteral("b"));
    const UsirNode parent =
        makeUsirNode(3, 1, QStringLiteral("usir.block"), QStringLiteral("v"), {a, b});
    // Starting from the kind's hash, each step multiplies by 31 and adds the next part: first the
    // value, then the children from left to right. The unsigned 64-bit type wraps just as the
    // node's own hash must.
    std::uint64_t h = stableTextHash(QStringLiteral("usir.block"));
    h = h * 31 + stableTextHash(QStringLiteral("v"));
    h = h * 31 + a.hash;
    h = h * 31 + b.hash;
    EXPECT_EQ(parent.hash, h);
    // The size counts the node itself and its descendants: 1 + 1 + 1.
    EXPECT_EQ(parent.size, 3);

    const UsirNode swapped =
        makeUsirNode(3, 1, QStringLiteral("usir.block"), QStringLiteral("v"), {b, a});
    EXPECT_NE(parent.hash, swapped.hash);
    // A value differs from no value, even an empty one.
    EXPECT_NE(makeUsirNode(0, 0, QStringLiteral("k")).hash,
              makeUsirNode(0, 0, QStringLiteral("k"), QString()).hash);
}

TEST(UsirNode, HashIgnoresLinesAndAttributes)
{
    const UsirNode here = fn(0, 3, QStringLiteral("f"), {makeUsirNode(2, 1, "usir.return")});
    UsirNode moved = fn(40, 52, QStringLiteral("f"), {makeUsirNode(50, 41, "usir.return")});
    // Rebuilds the node with the same kind, value and children, so the attributes are the one new
    // difference; the lines already differ from the other tree at every level.
    moved = makeUsirNode(
        moved.endLine, moved.startLine, moved.kind, moved.value, moved.children,
        QVariantMap{{QStringLiteral("normRules"), QStringList{QStringLiteral("for→while")}}});
    EXPECT_EQ(here.hash, moved.hash);
    EXPECT_EQ(here.size, moved.size);
    EXPECT_EQ(usirNormRules(moved), QStringList{QStringLiteral("for→while")});
    EXPECT_TRUE(usirNormRules(here).isEmpty());
    EXPECT_NE(fn(0, 3, QStringLiteral("f")).hash, fn(0, 3, QStringLiteral("g")).hash);
}

TEST(UsirNode, HashWrapsWithoutOverflowTrap)
{
    // Deep chains multiply far past 64 bits; under UBSan this must stay defined.
    UsirNode n = makeUsirNode(0, 0, QStringLiteral("usir.expr"), QStringLiteral("x"));
    // Each round wraps the previous tree in one more block, so 64 blocks around one leaf give size
    // 65.
    for (int i = 0; i < 64; ++i)
        n = makeUsirNode(0, 0, QStringLiteral("usir.block"), std::nullopt, {n});
    EXPECT_EQ(n.size, 65);
    EXPECT_NE(n.hash, 0u);
}

TEST(UsirNode, NameNodeIsZeroBased)
{
    const UsirNode name = makeUsirNameNode(QStringLiteral("main"), 1);
    EXPECT_EQ(name.kind, QStringLiteral("usir.name"));
    EXPECT_EQ(name.value, QStringLiteral("main"));
    EXPECT_EQ(name.startLine, 0);
    EXPECT_EQ(name.endLine, 0);
    EXPECT_TRUE(name.children.empty());
    EXPECT_FALSE(name.attrs);
}

TEST(UsirNode, CollapseWhitespaceTable)
{
    // Inputs are UTF-8 bytes. Runs of spaces, tabs and line ends become one space and vanish at
    // both ends, while no-break spaces inside the text stay as they are.
    const struct
    {
        const char *in;
        const char *out;
    } cases[] = {
        {"  a\t\nb\r", "a b"},
        {"", ""},
        {" \t\r\n ", ""},
        {"x  =   1", "x = 1"},
        {"a\xc2\xa0", "a"}, // a no-break space at the end goes with the final trim
        {"a\xc2\xa0\xc2\xa0 b", "a\xc2\xa0\xc2\xa0 b"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(collapseWhitespace(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(UsirNode, FileEndLineCountsLineFeeds)
{
    // The result is the zero-based number of the last line, which equals the count of line feeds.
    // After a final line feed an empty last line still counts, so "a\nb\n" gives 2, as "a\nb\nc"
    // does.
    EXPECT_EQ(usirFileEndLine(QString()), 0);
    EXPECT_EQ(usirFileEndLine(QStringLiteral("one")), 0);
    EXPECT_EQ(usirFileEndLine(QStringLiteral("a\nb\nc")), 2);
    EXPECT_EQ(usirFileEndLine(QStringLiteral("a\nb\n")), 2);
}

// Counted four units at a time: units that differ from a line feed in one bit, or only
// in their high byte, are no line feeds, wherever a word of four starts.
TEST(UsirNode, LineFeedsCountedInEveryPlaceOfAWord)
{
    const char16_t others[] = {u'\0',     u'\x0b',   u'\x08',   u'\x0e',          u'\x2a',  u'\x8a',
                               u'\u010a', u'\u0a0a', u'\u800a', char16_t(0xd83d), u'\uffff'};
    for (const char16_t other : others) {
        // Lengths 0 to 11 cover none, one or two full words of four units, each with 0 to 3 units
        // left over.
        for (int length = 0; length <= 11; ++length) {
            // Each set bit of the mask puts a line feed at that position. Up to length 6 all masks
            // are tried; beyond that every 37th, which for length 11 means 56 of 2048.
            for (int mask = 0; mask<(1 << length); mask += length> 6 ? 37 : 1) {
                std::u16string text(size_t(length), other);
                int feeds = 0;
                for (int i = 0; i < length; ++i)
                    if (mask & (1 << i)) {
                        text[size_t(i)] = u'\n';
                        ++feeds;
                    }
                EXPECT_EQ(lineFeedsIn(QStringView(text.data(), qsizetype(text.size()))), feeds)
                    << int(other) << " " << length << " " << mask;
            }
        }
    }
}

TEST(UsirNode, TokKindTextForm)
{
    // The text form carries the "_TokKind." prefix in front of the enumerator's name.
    EXPECT_EQ(tokKindName(TokKind::arrow), QStringLiteral("_TokKind.arrow"));
    EXPECT_EQ(tokKindName(TokKind::ppInclude), QStringLiteral("_TokKind.ppInclude"));
    EXPECT_EQ(tokKindName(TokKind::string), QStringLiteral("_TokKind.string"));
}
