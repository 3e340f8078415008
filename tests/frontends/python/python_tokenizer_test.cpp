/*
 * Pins the token stream the Python tokenizer produces, above all its layout tokens: newline,
 * indent, dedent and the closing eof. Each table row gives source text and the expected stream as
 * one line of text, which describe() renders from the real tokens, with line numbers where a row
 * asks for them. A last test feeds in generated noise instead and checks only how the stream ends.
 */
#include "engine/usir_tok_kind.h"
#include "frontends/python/python_tokenizer.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace quorvane {
namespace {

// Tokens as "kind" for layout tokens and "kind:text" for the others; a line number
// follows as "@n" where the case asks for lines.
QString describe(const TokenList &tokens, bool withLines = false)
{
    QStringList parts;
    for (const SourceToken &t : tokens) {
        // Cuts the prefix by its length, without looking whether it is there, so every kind name
        // has to start with it.
        QString part = tokKindName(t.kind).mid(QStringLiteral("_TokKind.").size());
        // The separator comes before the text, so a colon token reads `colon::`. Text is printed
        // as it stands, and a triple-quoted string puts real line breaks into the result.
        if (!t.text.isEmpty())
            part += QLatin1Char(':') + t.text;
        if (withLines)
            part += QLatin1Char('@') + QString::number(t.line);
        parts << part;
    }
    return parts.join(QLatin1Char(' '));
}

struct TokenCase
{
    const char *name;
    const char *text;
    const char *tokens;
    bool withLines = false;
};

// The indentation rows measure widths in columns. Four spaces and a tab reach column 8, the same
// as eight spaces, so no indent separates b from c. In dedentToNewWidth the widths run 0, 4, 8, 6:
// the 6 matches no open level, yet yields a single dedent, and one more follows at the end, so two
// indents meet two dedents. Some operators come out in two tokens, `:=` as colon and eq, `**=` as
// `**` and eq, which is why the statement dumps print `: =`.
const TokenCase kCases[] = {
    {"empty", "", "eof@1", true},
    {"noFinalBreak", "x = 1", "ident:x eq:= number:1 newline eof"},
    {"finalBreak", "x = 1\n", "ident:x@1 eq:=@1 number:1@1 newline@1 eof@2", true},
    {"tabEqualsEightSpaces", "if a:\n\tb\n        c\n",
     "keyword:if ident:a colon:: newline indent ident:b newline ident:c newline dedent eof"},
    {"tabAfterFourSpaces", "if a:\n    \tb\n        c\n",
     "keyword:if ident:a colon:: newline indent ident:b newline ident:c newline dedent eof"},
    {"dedentToNewWidth", "if a:\n    if b:\n        c\n      d\n",
     "keyword:if ident:a colon:: newline indent keyword:if ident:b colon:: newline indent ident:c "
     "newline dedent ident:d newline dedent eof"},
    {"dedentBelowBase", "if a:\n    b\n  c\n",
     "keyword:if ident:a colon:: newline indent ident:b newline dedent ident:c newline eof"},
    {"bracketsJoinLines", "f(a,\n  b)\nx\n",
     "ident:f lparen:( ident:a comma:, ident:b rparen:) newline ident:x newline eof"},
    {"unbalancedCloser", ")\nx\n", "rparen:) newline ident:x newline eof"},
    {"commentLinesChangeNothing", "if a:\n    b\n  # note\n        # more\n    c\n",
     "keyword:if ident:a colon:: newline indent ident:b newline ident:c newline dedent eof"},
    {"blankCrlfLines", "a\r\n\r\n  \r\nb\r\n", "ident:a newline ident:b newline eof"},
    {"formFeedIsLayout", "if a:\n    b\n\f\n\f    c\n",
     "keyword:if ident:a colon:: newline indent ident:b newline ident:c newline dedent eof"},
    {"continuation", "x = 1 + \\\n    2\n",
     "ident:x@1 eq:=@1 number:1@1 op:+@1 number:2@2 newline@2 eof@3", true},
    {"continuationWithCr", "x = \\ \r\n2\n", "ident:x eq:= number:2 newline eof"},
    {"prefixes", "rb'a' Rb\"b\" f'{x}' U'c' bru'x'",
     "string:rb'a' string:Rb\"b\" string:f'{x}' string:U'c' ident:bru string:'x' newline eof"},
    {"escapes", R"(s = 'a\'b' "c\\")", R"(ident:s eq:= string:'a\'b' string:"c\\" newline eof)"},
    {"unterminatedAtLineBreak", "s = 'abc\nt\n",
     "ident:s@1 eq:=@1 string:'abc@1 newline@1 ident:t@2 newline@2 eof@3", true},
    {"unterminatedAtEnd", "s = \"abc", "ident:s eq:= string:\"abc newline eof"},
    {"tripleQuotedLines", "s = '''a\nb\nc'''\nt\n",
     "ident:s@1 eq:=@1 string:'''a\nb\nc'''@1 newline@3 ident:t@4 newline@4 eof@5", true},
    {"tripleQuotedEscapedQuote", R"(s = """a\"""b""")",
     R"(ident:s eq:= string:"""a\"""b""" newline eof)"},
    {"tripleQuotedUnterminated", "s = '''a\nb = 1\n",
     "ident:s eq:= string:'''a\nb = 1\n newline eof"},
    {"emptyStringIsNoTriple", "s = ''\n", "ident:s eq:= string:'' newline eof"},
    {"numbers", "0xFFL 0o17 0O17 1_000.5e-3 1j .5 0b1 3.",
     "number:0xFFL number:0o17 number:0 ident:O17 number:1_000.5e-3 number:1 ident:j dot:. "
     "number:5 number:0b1 number:3. newline eof"},
    {"walrusAndPowerAssign", "a := 1\nx **= 2\n",
     "ident:a colon:: eq:= number:1 newline ident:x op:** eq:= number:2 newline eof"},
    {"operators", "a == b != c -> d -= e // f <<= g >= h ... @ ~ !",
     "ident:a op:== ident:b op:!= ident:c op:-> ident:d op:-= ident:e op:// ident:f op:<< eq:= "
     "ident:g op:>= ident:h op:... at:@ op:~ op:! newline eof"},
    {"others", "a; b $ ?", "ident:a other:; ident:b other:$ other:? newline eof"},
    {"keywordsAndNames", "not None match print async",
     "keyword:not keyword:None ident:match ident:print keyword:async newline eof"},
    {"unicodeNames", "ñame = 1", "ident:ñame eq:= number:1 newline eof"},
    {"dedentsAtEnd", "class A:\n    def f():\n        pass",
     "keyword:class ident:A colon:: newline indent keyword:def ident:f lparen:( rparen:) colon:: "
     "newline indent keyword:pass newline dedent dedent eof"},
};

class PythonTokens : public ::testing::TestWithParam<TokenCase>
{
};

TEST_P(PythonTokens, Table)
{
    const TokenCase &c = GetParam();
    // Both sides are UTF-8 here, which the row with a non-ASCII name depends on.
    EXPECT_EQ(describe(tokenizePython(QString::fromUtf8(c.text)), c.withLines).toStdString(),
              c.tokens);
}

INSTANTIATE_TEST_SUITE_P(Cases, PythonTokens, ::testing::ValuesIn(kCases),
                         [](const auto &tp) { return std::string(tp.param.name); });

TEST(PythonTokenizer, ArbitraryTextEndsWithOneEof)
{
    QString noise;
    // The value stays between 1 and 200, so no null character occurs; the first three are 1, 120
    // and 39. Since 7919 shares no factor with 200, each run of 200 steps hits every value once,
    // and 4000 steps make 20 such runs. Quotes, brackets, backslashes and line breaks thus all
    // turn up, in the same order on every run.
    for (int i = 0; i < 4000; ++i)
        noise += QChar(char16_t((i * 7919) % 200 + 1));
    const TokenList tokens = tokenizePython(noise);
    // Reading back() of an empty list would be undefined, so the test must stop here.
    ASSERT_FALSE(tokens.empty());
    EXPECT_EQ(tokens.back().kind, TokKind::eof);
    // With the check on the last token, a count of one means that no eof appears earlier in the
    // stream.
    EXPECT_EQ(std::count_if(tokens.begin(), tokens.end(),
                            [](const SourceToken &t) { return t.kind == TokKind::eof; }),
              1);
}

} // namespace
} // namespace quorvane
