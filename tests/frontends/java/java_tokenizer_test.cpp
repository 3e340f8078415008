/*
 * Checks the Java tokenizer by rendering its token list as text and comparing that with an
 * expected string. The table covers kinds, texts and line numbers, including literals that are
 * never closed and Unicode escapes. A separate test covers the token that ends each list, which
 * the expected strings do not show.
 */
#include "engine/usir_tok_kind.h"
#include "frontends/java/java_tokenizer.h"

#include "tests/support/front_end_dump.h"
#include <QStringList>

#include <gtest/gtest.h>

namespace quorvane {
namespace {

using test_support::renderTokens;

struct TokCase
{
    const char *name;
    // UTF-16 text, so non-ASCII characters reach the tokenizer as single units. A doubled
    // backslash before a `u` puts a Java escape into the source instead of letting C++ translate
    // it.
    const char16_t *source;
    const char *tokens;
};

class JavaTokens : public ::testing::TestWithParam<TokCase>
{
};

TEST_P(JavaTokens, Table)
{
    const TokCase &c = GetParam();
    // The length is counted up to the terminating null, so a source in the table cannot contain a
    // null character. The cast relies on QChar being one 16-bit unit.
    const QString source(reinterpret_cast<const QChar *>(c.source),
                         static_cast<qsizetype>(std::char_traits<char16_t>::length(c.source)));
    EXPECT_EQ(renderTokens(tokenizeJava(source)).toStdString(), std::string(c.tokens));
}

const TokCase kTokCases[] = {
    {"textBlock", u"s = \"\"\"\n  a \\\n  \"b\"\n  \"\"\"; t",
     "ident:s@1 eq:=@1 string:\"\"\"\n  a \\\n  \"b\"\n  \"\"\"@1 semi:;@4 ident:t@4"},
    {"textBlockEscapedQuotes", u"\"\"\"\nx\\\"\"\"\" y", "string:\"\"\"\nx\\\"\"\"\"@1 ident:y@2"},
    {"unclosedTextBlock", u"\"\"\"\nabc", "string:\"\"\"\nabc@1"},
    {"emptyStringIsNoTextBlock", u"\"\" + x", "string:\"\"@1 op:+@1 ident:x@1"},
    {"charWithEscapedQuote", u"c = '\\'';", "ident:c@1 eq:=@1 string:'\\''@1 semi:;@1"},
    {"unclosedStringEndsAtLine", u"\"abc\nx", "string:\"abc@1 ident:x@2"},
    {"nonSealed", u"non-sealed class", "keyword:non-sealed@1 keyword:class@1"},
    {"nonSealedFollowedByWord", u"non-sealedX", "ident:non@1 op:-@1 ident:sealedX@1"},
    {"shiftAssign", u"a >>>= 2; b >>= 1; c <<= 3",
     "ident:a@1 op:>>>@1 eq:=@1 number:2@1 semi:;@1 ident:b@1 op:>>=@1 number:1@1 semi:;@1 "
     "ident:c@1 op:<<=@1 number:3@1"},
    {"genericsClose", u"Map<K, List<V>> m",
     "ident:Map@1 op:<@1 ident:K@1 comma:,@1 ident:List@1 op:<@1 ident:V@1 op:>>@1 ident:m@1"},
    {"methodRefAndLambda", u"String::valueOf; x -> y",
     "ident:String@1 op:::@1 ident:valueOf@1 semi:;@1 ident:x@1 arrow:->@1 ident:y@1"},
    {"numbers", u"0xFFL 0b1010_1010 1_000 3.14e-2f 017 1.e5 0x1.8p1",
     "number:0xFFL@1 number:0b1010_1010@1 number:1_000@1 number:3.14e-2f@1 number:017@1 "
     "number:1@1 dot:.@1 ident:e5@1 number:0x1@1 dot:.@1 number:8@1 ident:p1@1"},
    {"exponentWithoutDigits", u"1e+x", "number:1e+@1 ident:x@1"},
    {"operators", u"a != b == !c && d || e ++ -- += ... ~ % ^= & |",
     "ident:a@1 op:!=@1 ident:b@1 op:==@1 bang:!@1 ident:c@1 op:&&@1 ident:d@1 op:||@1 "
     "ident:e@1 op:++@1 op:--@1 op:+=@1 op:...@1 op:~@1 op:%@1 op:^=@1 op:&@1 op:|@1"},
    {"annotationsAndPunctuation", u"@interface A { @Override void f(int[] a) ? : ; }",
     "at:@@1 keyword:interface@1 ident:A@1 lbrace:{@1 at:@@1 ident:Override@1 keyword:void@1 "
     "ident:f@1 lparen:(@1 ident:int@1 lbracket:[@1 rbracket:]@1 ident:a@1 rparen:)@1 "
     "question:?@1 colon::@1 semi:;@1 rbrace:}@1"},
    {"comments", u"a /* x\n /* y */ b // c\n d /* open\n e", "ident:a@1 ident:b@2 ident:d@3"},
    {"contextualWordsAreKeywords", u"var record = yield; $x _y goto",
     "keyword:var@1 keyword:record@1 eq:=@1 keyword:yield@1 semi:;@1 ident:$x@1 ident:_y@1 "
     "ident:goto@1"},
    {"nonAsciiSplitsIdentifiers", u"na\u00efve # \\",
     "ident:na@1 other:\u00ef@1 ident:ve@1 other:#@1 other:\\@1"},
    {"crIsNoLineBreak", u"a\rb\r\nc", "ident:a@1 ident:b@1 ident:c@2"},
    // Unicode escapes are translated before tokens are read; token texts stay as written.
    {"escapedCommentEnd", u"/* a \\u002a\\u002f b /* c */ d", "ident:b@1 ident:d@1"},
    {"escapedQuoteEndsString", u"s = \"a\\u0022 + \\u0022b\";",
     "ident:s@1 eq:=@1 string:\"a\\u0022@1 op:+@1 string:\\u0022b\"@1 semi:;@1"},
    {"escapedLineBreakEndsLineComment", u"x; // c \\u000a y = 1;\nz",
     "ident:x@1 semi:;@1 ident:y@1 eq:=@1 number:1@1 semi:;@1 ident:z@2"},
    {"escapedLetters", u"\\u0069f (\\uu0061)",
     "keyword:\\u0069f@1 lparen:(@1 ident:\\uu0061@1 rparen:)@1"},
    {"escapedBackslashStartsNoEscape", u"\"\\\\u0022\" x", "string:\"\\\\u0022\"@1 ident:x@1"},
    {"crEndsLineComment", u"a // b\rc", "ident:a@1 ident:c@1"},
};

// The case name becomes part of the test name, so one row can be selected and run alone.
INSTANTIATE_TEST_SUITE_P(Cases, JavaTokens, ::testing::ValuesIn(kTokCases),
                         [](const auto &tp) { return std::string(tp.param.name); });

// Readers of the list can rely on a final eof token instead of testing for an empty list.
TEST(JavaTokenizer, EndsWithOneEofOnTheLastLine)
{
    const TokenList empty = tokenizeJava(QString());
    // Fatal, because the next checks read the first element.
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].kind, TokKind::eof);
    EXPECT_EQ(empty[0].line, 1);
    const TokenList two = tokenizeJava(QStringLiteral("a\n/* \n */\n"));
    EXPECT_EQ(two.back().kind, TokKind::eof);
    EXPECT_EQ(two.back().line, 4);
}

} // namespace
} // namespace quorvane
