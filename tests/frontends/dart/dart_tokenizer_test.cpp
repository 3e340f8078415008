/*
 * Checks the Dart tokenizer by writing its tokens out as text and comparing that with a table,
 * then tests two results on their own: the closing eof token and the reported interpolation depth.
 * The table covers where strings and comments end, how operator characters are grouped, and on
 * which line a token is placed.
 */
#include "engine/usir_tok_kind.h"
#include "frontends/common/front_end_error.h"
#include "frontends/dart/dart_tokenizer.h"
#include "tests/support/front_end_dump.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

using test_support::renderTokens;

struct TokCase
{
    const char *name;
    // UTF-16 like QString itself, so the test can view it as QChar and pass it on without
    // decoding.
    const char16_t *source;
    // One "kind:text@line" per token, separated by spaces, with lines counted from 1 at the
    // token's start. The text is kept as written, including quotes and line breaks.
    const char *tokens;
};

class DartTokens : public ::testing::TestWithParam<TokCase>
{
};

TEST_P(DartTokens, Table)
{
    const TokCase &c = GetParam();
    const QString source(reinterpret_cast<const QChar *>(c.source),
                         static_cast<qsizetype>(std::char_traits<char16_t>::length(c.source)));
    EXPECT_EQ(renderTokens(tokenizeDart(source)).toStdString(), std::string(c.tokens));
}

const TokCase kTokCases[] = {
    {"genericsClose", u"List<List<int>> x;",
     "ident:List@1 op:<@1 ident:List@1 op:<@1 ident:int@1 op:>>@1 ident:x@1 semi:;@1"},
    {"nullAware", u"a ?? b; a?.b; a ? b : c; x ?\?= y",
     "ident:a@1 op:??@1 ident:b@1 semi:;@1 ident:a@1 op:?.@1 ident:b@1 semi:;@1 ident:a@1 "
     "question:?@1 ident:b@1 colon::@1 ident:c@1 semi:;@1 ident:x@1 op:?\?=@1 ident:y@1"},
    {"nestedComments", u"/* a /* b */ c */ d", "ident:d@1"},
    {"commentLines", u"/* a\n/* b\n*/ */ x // y\n/// doc\nz", "ident:x@3 ident:z@5"},
    {"unclosedComment", u"a /* b /* c */", "ident:a@1"},
    {"interpolation", u"'x${a['k']}y' z", "string:'x${a['k']}y'@1 ident:z@1"},
    {"interpolationWithBraceInString", u"'${m['}']}' z", "string:'${m['}']}'@1 ident:z@1"},
    {"nestedInterpolation", u"\"a${b ? \"${c}\" : 'd'}\" e",
     "string:\"a${b ? \"${c}\" : 'd'}\"@1 ident:e@1"},
    {"interpolationOverLines", u"'${f(\n1)}' x", "string:'${f(\n1)}'@1 ident:x@2"},
    {"simpleInterpolationIsText", u"'$value' \"$a$b\"", "string:'$value'@1 string:\"$a$b\"@1"},
    {"escapes", u"'it\\'s' \"a\\\"b\" '\\$x'",
     "string:'it\\'s'@1 string:\"a\\\"b\"@1 string:'\\$x'@1"},
    {"rawString", u"r'\\d+' r\"$x\" y", "string:r'\\d+'@1 string:r\"$x\"@1 ident:y@1"},
    {"rawTripleString", u"r'''a'b\n'' c''' d", "string:r'''a'b\n'' c'''@1 ident:d@2"},
    {"rawTripleDouble", u"r\"\"\"x\"\"\" y", "string:r\"\"\"x\"\"\"@1 ident:y@1"},
    {"tripleString", u"'''it's \"${x}\"\n'' ''' y", "string:'''it's \"${x}\"\n'' '''@1 ident:y@2"},
    {"unclosedTriple", u"'''abc\ndef", "string:'''abc\ndef@1"},
    {"unclosedStringEndsAtLine", u"'abc\nx", "string:'abc@1 ident:x@2"},
    {"identifiers", u"$value _x1 rx r2", "ident:$value@1 ident:_x1@1 ident:rx@1 ident:r2@1"},
    {"annotationAndSymbol", u"@override #sym", "at:@@1 ident:override@1 other:#@1 ident:sym@1"},
    {"numbers", u"0xFF 1.5e-3 10 1.foo 1_000 2e",
     "number:0xFF@1 number:1.5e-3@1 number:10@1 number:1@1 dot:.@1 ident:foo@1 number:1@1 "
     "ident:_000@1 number:2@1 ident:e@1"},
    {"arrowAndShifts", u"=> >>>= >>= >>> >> >= <<= === ~/= ~/",
     "arrow:=>@1 op:>>>@1 eq:=@1 op:>>=@1 op:>>>@1 op:>>@1 op:>=@1 op:<<=@1 op:==@1 eq:=@1 "
     "op:~/=@1 op:~/@1"},
    {"operators", u"!a != b && c || d & e |= f ++ -- -> ... .. . % ^= *",
     "bang:!@1 ident:a@1 op:!=@1 ident:b@1 op:&&@1 ident:c@1 op:||@1 ident:d@1 op:&@1 "
     "ident:e@1 op:|=@1 ident:f@1 op:++@1 op:--@1 op:->@1 op:...@1 op:..@1 dot:.@1 op:%@1 "
     "op:^=@1 op:*@1"},
    {"keywords", u"class mixin extension sealed get Function required",
     "keyword:class@1 keyword:mixin@1 keyword:extension@1 ident:sealed@1 keyword:get@1 "
     "keyword:Function@1 keyword:required@1"},
    {"nonAsciiIsOther", u"na\u00efve \\ `",
     "ident:na@1 other:\u00ef@1 ident:ve@1 other:\\@1 other:`@1"},
    {"crIsNoLineBreak", u"a\rb\r\nc", "ident:a@1 ident:b@1 ident:c@2"},
};

INSTANTIATE_TEST_SUITE_P(Cases, DartTokens, ::testing::ValuesIn(kTokCases),
                         [](const auto &tp) { return std::string(tp.param.name); });

TEST(DartTokenizer, EndsWithOneEofOnTheLastLine)
{
    const TokenList empty = tokenizeDart(QString());
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].kind, TokKind::eof);
    EXPECT_EQ(empty[0].line, 1);
    const TokenList two = tokenizeDart(QStringLiteral("a\n/* \n */\n"));
    EXPECT_EQ(two.back().kind, TokKind::eof);
    EXPECT_EQ(two.back().line, 4);
}

TEST(DartTokenizer, ReportsHowDeepInterpolationsNest)
{
    // Starts at a value no nesting can have, so a call that left it alone would fail the check.
    int depth = -1;
    tokenizeDart(QStringLiteral("'${'${x}'}' '${y}'"), &depth);
    // The first string nests two interpolations and the second has one. The result is the greatest
    // depth, neither their sum of 3 nor the 1 of the last string.
    EXPECT_EQ(depth, 2);
    QString deep;
    for (int i = 0; i < 1000; ++i)
        deep += QStringLiteral("'${");
    const TokenList tokens = tokenizeDart(deep, &depth);
    // A thousand unclosed levels are more than kMaxNesting, yet the tokenizer still finishes and
    // reports a depth that shows the limit was passed.
    EXPECT_GT(depth, kMaxNesting);
    EXPECT_EQ(tokens.size(), 2u); // one string running to the end, and eof
}

} // namespace
} // namespace quorvane
