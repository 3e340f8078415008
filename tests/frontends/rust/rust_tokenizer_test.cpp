/*
 * Compares the tokens made from short Rust texts with a written form, and checks the end-of-file
 * token separately because the written form leaves it out. Each table row runs through
 * tokenizeRust() and then renderTokens(), which puts kind, text and line of a token into one word.
 */
#include "frontends/rust/rust_tokenizer.h"
#include "tests/support/front_end_dump.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

struct TokCase
{
    const char *name;
    // 16-bit text, so a row can hold characters outside ASCII, such as the accented letter in
    // charLiterals.
    const char16_t *source;
    // One `kind:text@line` per token, separated by spaces. A colon therefore reads `colon::@1`,
    // the kind followed by the text ":". It is compared with UTF-8 output.
    const char *tokens;
};

class RustTokens : public ::testing::TestWithParam<TokCase>
{
};

TEST_P(RustTokens, Table)
{
    const TokCase &c = GetParam();
    EXPECT_EQ(test_support::renderTokens(tokenizeRust(QString::fromUtf16(c.source))).toStdString(),
              std::string(c.tokens));
}

const TokCase kTokCases[] = {
    {"nestedComment", u"/* a /* b */ c */ x // d\n/// doc\ny", "ident:x@1 ident:y@3"},
    {"unclosedComment", u"a /* b\n c", "ident:a@1"},
    {"lifetimesAreKept", u"fn f<'a>(x: &'a str)",
     "keyword:fn@1 ident:f@1 op:<@1 ident:'a@1 op:>@1 lparen:(@1 ident:x@1 colon::@1 op:&@1 "
     "ident:'a@1 ident:str@1 rparen:)@1"},
    {"labelAndStatic", u"'outer: loop { break 'outer; } &'static T",
     "ident:'outer@1 colon::@1 keyword:loop@1 lbrace:{@1 keyword:break@1 ident:'outer@1 "
     "semi:;@1 rbrace:}@1 op:&@1 ident:'static@1 ident:T@1"},
    {"charLiterals", u"'x' '\\n' '\\'' '1' ' ' '\"' '{' 'é' b'a'",
     "string:'x'@1 string:'\\n'@1 string:'\\''@1 string:'1'@1 string:' '@1 string:'\"'@1 "
     "string:'{'@1 string:'é'@1 string:b'a'@1"},
    {"rawStrings", u"r\"a\\\" r#\"say \"hi\"\"# r##\"a\"#b\"## br#\"x\"# br\"y\"",
     "string:r\"a\\\"@1 string:r#\"say \"hi\"\"#@1 string:r##\"a\"#b\"##@1 string:br#\"x\"#@1 "
     "string:br\"y\"@1"},
    {"byteStrings", u"b\"a\\\"b\" b'\\''", "string:b\"a\\\"b\"@1 string:b'\\''@1"},
    {"rawIdentifiers", u"r#match r##x r b br break",
     "ident:r#match@1 ident:r@1 hash:#@1 hash:#@1 ident:x@1 ident:r@1 ident:b@1 ident:br@1 "
     "keyword:break@1"},
    {"multiLineString", u"\"a\nb\" x\n'y' \"c\\\nd\" z",
     "string:\"a\nb\"@1 ident:x@2 string:'y'@3 string:\"c\\\nd\"@3 ident:z@4"},
    {"numbers", u"1u16 2.5f32 0xFFusize 1e10 2E-3 1_000 0b1010 0o7 1..10 1.method() 3.",
     "number:1u16@1 number:2.5f32@1 number:0xFFusize@1 number:1e10@1 number:2E-3@1 "
     "number:1_000@1 number:0b1010@1 number:0o7@1 number:1@1 op:..@1 number:10@1 number:1@1 "
     "dot:.@1 ident:method@1 lparen:(@1 rparen:)@1 number:3@1 dot:.@1"},
    {"tupleIndexes", u"t.0.1 x.0.max()",
     "ident:t@1 dot:.@1 number:0.1@1 ident:x@1 dot:.@1 number:0@1 dot:.@1 ident:max@1 "
     "lparen:(@1 rparen:)@1"},
    {"punctuation", u"a..=b a..b x?.y a => b a::b x -> y a >>= 2 != ! # $",
     "ident:a@1 op:..=@1 ident:b@1 ident:a@1 op:..@1 ident:b@1 ident:x@1 question:?@1 dot:.@1 "
     "ident:y@1 ident:a@1 fatarrow:=>@1 ident:b@1 ident:a@1 coloncolon:::@1 ident:b@1 ident:x@1 "
     "arrow:->@1 ident:y@1 ident:a@1 op:>>=@1 number:2@1 op:!=@1 bang:!@1 hash:#@1 other:$@1"},
    {"operators", u"&& || &= |= += -= *= /= %= ^= <<= << <= == = ... ~ @",
     "op:&&@1 op:||@1 op:&=@1 op:|=@1 op:+=@1 op:-=@1 op:*=@1 op:/=@1 op:%=@1 op:^=@1 "
     "op:<<=@1 op:<<@1 op:<=@1 op:==@1 eq:=@1 op:...@1 op:~@1 op:@@1"},
    {"macroCall", u"println!(x); macro_rules! m",
     "ident:println@1 bang:!@1 lparen:(@1 ident:x@1 "
     "rparen:)@1 semi:;@1 ident:macro_rules@1 "
     "bang:!@1 ident:m@1"},
    {"keywordsAndWords", u"Self self default union yield",
     "keyword:Self@1 keyword:self@1 ident:default@1 keyword:union@1 ident:yield@1"},
    {"otherCharacters", u"a\u000cb\u00a0c",
     "ident:a@1 other:\u000c@1 ident:b@1 other:\u00a0@1 "
     "ident:c@1"},
};

// The row names end up in the test names and have to be distinct.
INSTANTIATE_TEST_SUITE_P(Cases, RustTokens, ::testing::ValuesIn(kTokCases),
                         [](const auto &tp) { return std::string(tp.param.name); });

TEST(RustTokenizer, EndsWithOneEofOnTheLastLine)
{
    // Even empty text gives one token, so code that reads tokens can rely on finding the end
    // marker.
    const TokenList empty = tokenizeRust(QString());
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].kind, TokKind::eof);
    EXPECT_EQ(empty[0].line, 1);
    const TokenList two = tokenizeRust(QStringLiteral("a\r\nb\n"));
    // Two identifiers and the end marker: neither the carriage return nor the line feed leaves a
    // token.
    ASSERT_EQ(two.size(), 3u);
    EXPECT_EQ(two.back().kind, TokKind::eof);
    EXPECT_EQ(two.back().line, 3);
    // A lone CR starts no line.
    EXPECT_EQ(tokenizeRust(QStringLiteral("a\rb")).back().line, 1);
}

} // namespace
} // namespace quorvane
