#include "frontends/c/c_tokenizer.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace quorvane {
namespace {

// Tokens as "kind:text", directive tokens also with their lines and value, joined by
// spaces; the eof token is left out.
QString render(const TokenList &tokens)
{
    QStringList parts;
    for (const SourceToken &t : tokens) {
        if (t.kind == TokKind::eof)
            continue;
        QString part =
            tokKindName(t.kind).mid(QStringLiteral("_TokKind.").size()) + QLatin1Char(':') + t.text;
        if (t.kind == TokKind::ppInclude || t.kind == TokKind::ppDefine ||
            t.kind == TokKind::ppBlock)
            part = QLatin1Char('[') + part +
                   QStringLiteral("]@%1-%2").arg(t.line).arg(t.lastLine()) +
                   (t.defineValue.isEmpty() ? QString() : QLatin1Char('=') + t.defineValue);
        parts << part;
    }
    return parts.join(QLatin1Char(' '));
}

struct TokenCase
{
    const char *name;
    const char *source;
    bool cpp;
    const char *tokens;
};

const TokenCase kCases[] = {
    {"include", "#include <stdio.h>", false, "[ppInclude:#include <stdio.h>]@1-1=stdio.h"},
    {"includeQuoted", "#include \"a b.h\" // note", false,
     "[ppInclude:#include \"a b.h\"]@1-1=a b.h"},
    {"includeMacro", "#include MY_HEADER", false, "[ppInclude:#include MY_HEADER]@1-1"},
    {"directiveAfterComment", "  /* c */ #define N 10", false, "[ppDefine:#define N 10]@1-1=10"},
    {"hashNotFirst", "x = 1; # define N", false,
     "ident:x eq:= number:1 semi:; op:# ident:define ident:N"},
    // A directive's "#" has only blanks and comments before it on its line, even where a
    // comment began on an earlier line; a spliced line or a token before it makes the
    // "#" an operator.
    {"directiveAfterCommentLines", "/* a\n b */ #define N", false, "[ppDefine:#define N]@2-2"},
    {"hashAfterCommentFromToken", "x /*\n*/ #define N", false, "ident:x op:# ident:define ident:N"},
    {"hashAfterSplice", "\\\n#define N", false, "op:# ident:define ident:N"},
    {"hashAfterSpliceAfterToken", "x\\\n #y", false, "ident:x op:# ident:y"},
    {"hashAfterString", "\"s\" #x", false, "string:\"s\" op:# ident:x"},
    {"continuationLines", "#define LONG a + \\\n    b + \\\n  c\nint x;", false,
     "[ppDefine:#define LONG a + b + c]@1-3=a + b + c keyword:int ident:x semi:;"},
    {"functionLikeMacro", "#define MAX(a, b) ((a) > (b) ? (a) : (b))", false,
     "[ppDefine:#define MAX(a, b) ((a) > (b) ? (a) : (b))]@1-1=(a, b) ((a) > (b) ? (a) : (b))"},
    // The space before "(" makes an object-like macro; the value keeps that apart.
    {"objectLikeParenMacro", "#define F (x) x", false, "[ppDefine:#define F (x) x]@1-1= (x) x"},
    {"emptyDefine", "#define EMPTY", false, "[ppDefine:#define EMPTY]@1-1"},
    {"commentsInDirective", "#define S \"a // b\" /* c\n d */ + 1 // e", false,
     "[ppDefine:#define S \"a // b\" + 1]@1-2=\"a // b\" + 1"},
    // Conditional blocks: one token per directive; the code between them is read.
    {"nestedConditionals", "#ifdef A\nint a;\n#if B\nint b;\n#endif\n#else\nint c;\n#endif", false,
     "[ppBlock:#ifdef A]@1-1 keyword:int ident:a semi:; [ppBlock:#if B]@3-3 keyword:int "
     "ident:b semi:; [ppBlock:#endif]@5-5 [ppBlock:#else]@6-6 keyword:int ident:c semi:; "
     "[ppBlock:#endif]@8-8"},
    {"otherDirectives", "#pragma once\n#undef X\n#\n", false,
     "[ppBlock:#pragma once]@1-1 [ppBlock:#undef X]@2-2 [ppBlock:#]@3-3"},
    {"doubleStar", "char **p;", false, "keyword:char op:** ident:p semi:;"},
    {"scopeInCpp", "a::b", true, "ident:a coloncolon::: ident:b"},
    {"scopeInC", "a::b", false, "ident:a colon:: colon:: ident:b"},
    {"cppWordsInC", "class bool true nullptr", false,
     "ident:class ident:bool ident:true ident:nullptr"},
    {"cppWordsInCpp", "class bool true nullptr", true,
     "keyword:class keyword:bool keyword:true keyword:nullptr"},
    {"numbers", "0x1Fu 1e+ 2.5e3f 1. .5", false,
     "number:0x1Fu number:1e+ number:2.5e3f number:1 dot:. dot:. number:5"},
    {"charLiterals", "'\\'' \"open\nx", false, "string:'\\'' string:\"open ident:x"},
    {"operators", "a->b <<= c >>= d ... ~e != !f", false,
     "ident:a op:-> ident:b op:<<= ident:c op:>>= ident:d op:... op:~ ident:e op:!= bang:! "
     "ident:f"},
    {"otherCharacters", "@ $", false, "other:@ other:$"},
    {"unterminatedComment", "a /* b", false, "ident:a"},
    // Splices join lines before tokens are read: inside a token, between tokens, and at
    // the end of a line comment, which then runs on over the next line.
    {"spliceInWord", "re\\\nturn x;", false, "keyword:return ident:x semi:;"},
    {"spliceInWordCrLf", "in\\\r\nt", false, "keyword:int"},
    {"spliceJoinsOperator", "a +\\\n+ b", false, "ident:a op:++ ident:b"},
    {"spliceInNumber", "12\\\n34", false, "number:1234"},
    {"spliceBetweenTokens", "f(a, \\\n b)", false,
     "ident:f lparen:( ident:a comma:, ident:b rparen:)"},
    {"spliceAfterLineComment", "x; // note \\\ny = 2;\nz", false, "ident:x semi:; ident:z"},
    {"spliceInString", "\"a\\\nb\" c", false, "string:\"a\\\nb\" ident:c"},
};

class CTokenizer : public ::testing::TestWithParam<TokenCase>
{
};

TEST_P(CTokenizer, Table)
{
    const TokenCase &c = GetParam();
    const TokenList tokens =
        tokenizeC(QString::fromUtf8(c.source), c.cpp ? cppKeywords() : cKeywords(), c.cpp);
    EXPECT_EQ(render(tokens).toStdString(), c.tokens);
    ASSERT_FALSE(tokens.empty());
    EXPECT_EQ(tokens.back().kind, TokKind::eof);
}

INSTANTIATE_TEST_SUITE_P(Cases, CTokenizer, ::testing::ValuesIn(kCases),
                         [](const auto &tp) { return std::string(tp.param.name); });

TEST(CTokenizerLines, LinesAfterDirectivesAndCommentsAreCounted)
{
    const TokenList tokens = tokenizeC(
        QStringLiteral("/* a\n b */ x\n#define L 1 \\\n 2\ny \"s\\\nt\" z\n"), cKeywords());
    ASSERT_EQ(tokens.size(), 6u);
    EXPECT_EQ(tokens[0].line, 2); // x
    EXPECT_EQ(tokens[1].line, 3); // the define
    EXPECT_EQ(tokens[1].lastLine(), 4);
    EXPECT_EQ(tokens[2].line, 5); // y
    EXPECT_EQ(tokens[4].line, 6); // z, after a string continued over a line break
    EXPECT_EQ(tokens[5].line, 7); // eof
    EXPECT_EQ(tokenizeC(QString()).front().line, 1);
    // A token joined over a splice stands on the line it starts on.
    const TokenList spliced = tokenizeC(QStringLiteral("a\\\nb // c \\\n d\ne"), cKeywords());
    ASSERT_EQ(spliced.size(), 3u);
    EXPECT_EQ(spliced[0].text, QStringLiteral("ab"));
    EXPECT_EQ(spliced[0].line, 1);
    EXPECT_EQ(spliced[1].line, 4); // e
    EXPECT_EQ(spliced[2].line, 4); // eof
    EXPECT_EQ(cKeywords().size(), 38);
    EXPECT_EQ(cppKeywords().size(), 84);
}

} // namespace
} // namespace quorvane
