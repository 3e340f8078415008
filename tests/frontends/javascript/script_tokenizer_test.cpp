/*
 * Runs tokenizeScript over short sources and compares the resulting tokens with expected text. For
 * most checks a table row supplies both sides: the source goes through the tokenizer, renderTokens
 * flattens the list, and the two strings must match exactly. Line numbers are part of that text,
 * so a token on the wrong line fails like a wrong kind. Plain tests below read the token list
 * directly for what the table does not show: the closing eof token, the keyword sets, and the
 * error on extreme nesting.
 */
#include "engine/usir_tok_kind.h"
#include "frontends/common/front_end_error.h"
#include "frontends/javascript/script_tokenizer.h"

#include "tests/support/front_end_dump.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

using test_support::renderTokens;

// One row of the table. A token is written as kind:text@line with lines counted from 1, so
// "ident:b@2" is the identifier b on the second line. The closing eof token does not appear in the
// expected text.
struct TokCase
{
    const char *name;
    // Ends at the first zero unit, because the test measures it with char_traits::length; a row
    // therefore cannot hold U+0000.
    const char16_t *source;
    const char *tokens;
};

class ScriptTokens : public ::testing::TestWithParam<TokCase>
{
};

TEST_P(ScriptTokens, Table)
{
    const TokCase &c = GetParam();
    // Built unit by unit: the UTF-16 decoder would drop a leading byte-order mark.
    const QString source(reinterpret_cast<const QChar *>(c.source),
                         static_cast<qsizetype>(std::char_traits<char16_t>::length(c.source)));
    EXPECT_EQ(renderTokens(tokenizeScript(source)).toStdString(), std::string(c.tokens));
}

// Many rows turn on what precedes a slash or a line break. After a value a slash divides, while
// after "=", "(" or "return" it opens a regex; "x.return / a" divides because a word after a dot
// is a property. A closing parenthesis depends on its opener: "if (a) /x y/" gives a regex, "f(a)
// / b" a division. A break inserts a semicolon after "1" or "++", but not after "+" or inside
// parentheses, and the inserted token takes the line it ends.
const TokCase kTokCases[] = {
    {"division", u"a / b / c", "ident:a@1 op:/@1 ident:b@1 op:/@1 ident:c@1 semi:;@1"},
    {"regexAfterEq", u"x = /ab+c/gi", "ident:x@1 eq:=@1 regex:/ab+c/gi@1 semi:;@1"},
    {"regexAfterOperatorWords", u"return /a/; typeof /b/; case /c/",
     "keyword:return@1 regex:/a/@1 semi:;@1 keyword:typeof@1 regex:/b/@1 semi:;@1 "
     "keyword:case@1 regex:/c/@1 semi:;@1"},
    {"divisionAfterValueWords", u"this / a / null / b",
     "keyword:this@1 op:/@1 ident:a@1 op:/@1 keyword:null@1 op:/@1 ident:b@1 semi:;@1"},
    {"divisionAfterPropertyKeyword", u"x.return / a / b; x.if(c) / d / e",
     "ident:x@1 dot:.@1 keyword:return@1 op:/@1 ident:a@1 op:/@1 ident:b@1 semi:;@1 "
     "ident:x@1 dot:.@1 keyword:if@1 lparen:(@1 ident:c@1 rparen:)@1 op:/@1 ident:d@1 op:/@1 "
     "ident:e@1 semi:;@1"},
    {"regexAfterControlHeader", u"if (a) /x y/.test(s); f(a) / b / c",
     "keyword:if@1 lparen:(@1 ident:a@1 rparen:)@1 regex:/x y/@1 dot:.@1 ident:test@1 "
     "lparen:(@1 ident:s@1 rparen:)@1 semi:;@1 ident:f@1 lparen:(@1 ident:a@1 rparen:)@1 "
     "op:/@1 ident:b@1 op:/@1 ident:c@1 semi:;@1"},
    {"regexAfterNestedHeader", u"while (f(a)) /[//]/g",
     "keyword:while@1 lparen:(@1 ident:f@1 lparen:(@1 ident:a@1 rparen:)@1 rparen:)@1 "
     "regex:/[//]/g@1 semi:;@1"},
    {"regexKeepsItsWhiteSpace", u"s.split(/  /)",
     "ident:s@1 dot:.@1 ident:split@1 lparen:(@1 regex:/  /@1 rparen:)@1 semi:;@1"},
    {"slashInClass", u"(/[/]x/)", "lparen:(@1 regex:/[/]x/@1 rparen:)@1 semi:;@1"},
    {"brokenRegex", u"(/a\n)", "lparen:(@1 op:/@1 ident:a@1 rparen:)@2 semi:;@2"},
    {"insertedSemi", u"a = 1\nb = 2",
     "ident:a@1 eq:=@1 number:1@1 semi:;@1 ident:b@2 eq:=@2 "
     "number:2@2 semi:;@2"},
    {"noSemiAfterPlus", u"a +\nb", "ident:a@1 op:+@1 ident:b@2 semi:;@2"},
    {"noSemiInParens", u"f(a\n,b)\n",
     "ident:f@1 lparen:(@1 ident:a@1 comma:,@2 ident:b@2 "
     "rparen:)@2 semi:;@2"},
    {"braces", u"{\n}\n", "lbrace:{@1 rbrace:}@2 semi:;@2"},
    {"incrementEnds", u"i++\nj+\nk",
     "ident:i@1 op:++@1 semi:;@1 ident:j@2 op:+@2 ident:k@3 "
     "semi:;@3"},
    {"template", u"`a\n${b}\nc` x", "string:`a\n${b}\nc`@1 ident:x@3 semi:;@3"},
    {"nestedTemplate", u"`${`${1}`}`", "string:`${`${1}`}`@1 semi:;@1"},
    {"numbers", u"0xFF 0b1_0 0o7 1_000.5e-3 10n 1.e",
     "number:0xFF@1 number:0b1_0@1 "
     "number:0o7@1 number:1_000.5e-3@1 "
     "number:10n@1 number:1.e@1 semi:;@1"},
    {"dotThenWord", u"1.x", "number:1.@1 ident:x@1 semi:;@1"},
    {"optionalChain", u"a?.b ?? c ? d : e",
     "ident:a@1 op:?.@1 ident:b@1 op:??@1 ident:c@1 "
     "question:?@1 ident:d@1 colon::@1 ident:e@1 "
     "semi:;@1"},
    {"privateName", u"#count # x", "ident:#count@1 other:#@1 ident:x@1 semi:;@1"},
    {"blockComment", u"a /* x\ny */ b", "ident:a@1 ident:b@2 semi:;@2"},
    {"lineComment", u"a // c\nb", "ident:a@1 semi:;@1 ident:b@2 semi:;@2"},
    {"unclosedComment", u"a /* x\ny", "ident:a@1 semi:;@2"},
    {"unclosedString", u"'ab\nc", "string:'ab@1 semi:;@1 ident:c@2 semi:;@2"},
    {"escapedLineBreak", u"'a\\\nb' c", "string:'a\\\nb'@1 ident:c@2 semi:;@2"},
    {"nonAsciiJoins", u"a\u00a0b", "ident:a\u00a0b@1 semi:;@1"},
    {"byteOrderMarkJoins", u"\ufeffimport x", "ident:\ufeffimport@1 ident:x@1 semi:;@1"},
    {"formFeed", u"a\fb", "ident:a@1 other:\f@1 ident:b@1 semi:;@1"},
    {"operators", u"a >>>= b !== c => d &&= e ||= f ...g",
     "ident:a@1 op:>>>=@1 ident:b@1 "
     "op:!==@1 ident:c@1 arrow:=>@1 "
     "ident:d@1 op:&&=@1 ident:e@1 "
     "op:||=@1 ident:f@1 op:...@1 "
     "ident:g@1 semi:;@1"},
    {"bangAndAt", u"@d !x", "at:@@1 ident:d@1 bang:!@1 ident:x@1 semi:;@1"},
};

// The row name becomes the test's suffix, so it must be unique in the table and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ScriptTokens, ::testing::ValuesIn(kTokCases),
                         [](const auto &tp) { return std::string(tp.param.name); });

TEST(ScriptTokenizer, EndsWithOneEofAndKnowsTheKeywordSets)
{
    const TokenList empty = tokenizeScript(QString());
    // Fatal on a wrong size, since the next checks index the first element.
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].kind, TokKind::eof);
    EXPECT_EQ(empty[0].line, 1);
    // Exact counts: adding or removing a keyword in either set means changing these numbers as
    // well.
    EXPECT_EQ(javaScriptKeywords().size(), 44);
    EXPECT_EQ(typeScriptKeywords().size(), 55);
    // The same word gives two kinds: without a second argument "interface" is an ordinary
    // identifier, and only the TypeScript set makes it a keyword.
    EXPECT_EQ(tokenizeScript(QStringLiteral("interface"))[0].kind, TokKind::ident);
    EXPECT_EQ(tokenizeScript(QStringLiteral("interface"), typeScriptKeywords())[0].kind,
              TokKind::keyword);
    const TokenList lines = tokenizeScript(QStringLiteral("a\n\n"));
    EXPECT_EQ(lines.back().line, 3);
}

TEST(ScriptTokenizer, DeeplyNestedTemplatesFailInsteadOfOverflowing)
{
    QString text;
    // Each round opens a template and a substitution inside it and closes neither, so the text
    // reaches 100000 levels in 300000 characters. The tokenizer has to give up with FrontEndError;
    // running out of stack would end the whole test process.
    for (int i = 0; i < 100000; ++i)
        text += QStringLiteral("`${");
    EXPECT_THROW(tokenizeScript(text), FrontEndError);
}

} // namespace
} // namespace quorvane
