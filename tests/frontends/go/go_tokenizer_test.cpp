/*
 * Compares the complete token stream of short Go snippets with an expected text, covering token
 * kinds, token text and line numbers at once. Each case passes its source to the tokenizer, and
 * render flattens the result into one line that can be compared as a string. Much of the table
 * concerns the semicolons that Go inserts at line ends, because the stream contains them like
 * written ones and later stages see no line breaks.
 */
#include "engine/usir_tok_kind.h"
#include "frontends/go/go_tokenizer.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace quorvane {
namespace {

// Tokens as "kind:text@line" with kinds spelled short; the eof token as "eof@line".
QString render(const TokenList &tokens)
{
    QStringList parts;
    for (const SourceToken &t : tokens) {
        QString kind = tokKindName(t.kind);
        // Keeps what follows the last dot of the kind's name. Without a dot lastIndexOf gives -1,
        // so the cut starts at 0 and the name stays whole.
        kind = kind.mid(kind.lastIndexOf(QLatin1Char('.')) + 1);
        parts << (t.kind == TokKind::eof ? kind : kind + QLatin1Char(':') + t.text) +
                     QLatin1Char('@') + QString::number(t.line);
    }
    return parts.join(QLatin1Char(' '));
}

struct TokCase
{
    const char *name;
    // UTF-16 literals, so that a name such as größe reaches the tokenizer the same way whatever
    // encoding the compiler uses for narrow strings.
    const char16_t *source;
    const char *tokens;
};

class GoTokens : public ::testing::TestWithParam<TokCase>
{
};

TEST_P(GoTokens, Table)
{
    const TokCase &c = GetParam();
    // QChar is a single UTF-16 unit, which is what the cast relies on. The length is counted up to
    // the terminating zero, so a source in the table cannot contain a zero character itself.
    const QString source(reinterpret_cast<const QChar *>(c.source),
                         static_cast<qsizetype>(std::char_traits<char16_t>::length(c.source)));
    EXPECT_EQ(render(tokenizeGo(source)).toStdString(), std::string(c.tokens));
}

const TokCase kTokCases[] = {
    {"empty", u"", "eof@1"},
    {"shortVarNoFinalBreak", u"x := 1", "ident:x@1 op::=@1 number:1@1 semi:;@1 eof@1"},
    {"shortVarFinalBreak", u"x := 1\n", "ident:x@1 op::=@1 number:1@1 semi:;@1 eof@2"},
    {"noSemicolonAfterOpenersAndOperators", u"f(a,\n b +\n c)\n",
     "ident:f@1 lparen:(@1 ident:a@1 comma:,@1 ident:b@2 op:+@2 ident:c@3 rparen:)@3 semi:;@3 "
     "eof@4"},
    {"semicolonAfterStatementEnders", u"return\nbreak\ncontinue\nfallthrough\ni++\nj--\n",
     "keyword:return@1 semi:;@1 keyword:break@2 semi:;@2 keyword:continue@3 semi:;@3 "
     "keyword:fallthrough@4 semi:;@4 ident:i@5 op:++@5 semi:;@5 ident:j@6 op:--@6 semi:;@6 "
     "eof@7"},
    {"noSemicolonAfterOtherKeywords", u"go\nfunc\n", "keyword:go@1 keyword:func@2 eof@3"},
    {"braceThenElse", u"}\nelse {", "rbrace:}@1 semi:;@1 keyword:else@2 lbrace:{@2 eof@2"},
    {"lineCommentKeepsLineEnd", u"a // note\nb", "ident:a@1 semi:;@1 ident:b@2 semi:;@2 eof@2"},
    {"blockCommentOverLinesInsertsNothing", u"a /* x\ny */ b\n",
     "ident:a@1 ident:b@2 semi:;@2 eof@3"},
    {"unclosedBlockComment", u"a /* x\n", "ident:a@1 semi:;@2 eof@2"},
    {"rawStringOverLines", u"s := `a\nb\nc`\nt",
     "ident:s@1 op::=@1 string:`a\nb\nc`@1 semi:;@3 ident:t@4 semi:;@4 eof@4"},
    {"runes", u"'a' '\\'' '\\n'", "string:'a'@1 string:'\\''@1 string:'\\n'@1 semi:;@1 eof@1"},
    {"escapedQuoteInString", u"\"a\\\"b\" x", "string:\"a\\\"b\"@1 ident:x@1 semi:;@1 eof@1"},
    {"unclosedStringEndsWithLine", u"\"abc\nd", "string:\"abc@1 semi:;@1 ident:d@2 semi:;@2 eof@2"},
    {"numbers", u"0x1F 0o17 017 0b101 1_000 3.14 1. 1e10 2.5E-3 1i 0x1p-2",
     "number:0x1F@1 number:0o17@1 number:017@1 number:0b101@1 number:1_000@1 number:3.14@1 "
     "number:1.@1 number:1e10@1 number:2.5E-3@1 number:1i@1 number:0x1p@1 op:-@1 number:2@1 "
     "semi:;@1 eof@1"},
    {"dotThenDigits", u".5", "dot:.@1 number:5@1 semi:;@1 eof@1"},
    {"operators", u"a &^= b; c <- d; f(xs...); x &^ y; !ok; a != b; p := &q",
     "ident:a@1 op:&^=@1 ident:b@1 semi:;@1 ident:c@1 op:<-@1 ident:d@1 semi:;@1 ident:f@1 "
     "lparen:(@1 ident:xs@1 op:...@1 rparen:)@1 semi:;@1 ident:x@1 op:&^@1 ident:y@1 semi:;@1 "
     "bang:!@1 ident:ok@1 semi:;@1 ident:a@1 op:!=@1 ident:b@1 semi:;@1 ident:p@1 op::=@1 "
     "op:&@1 ident:q@1 semi:;@1 eof@1"},
    {"shiftsAndComparisons", u"a <<= 1; b >>= 2; c <= d; e >= f; g == h; i = j; k: l",
     "ident:a@1 op:<<=@1 number:1@1 semi:;@1 ident:b@1 op:>>=@1 number:2@1 semi:;@1 ident:c@1 "
     "op:<=@1 ident:d@1 semi:;@1 ident:e@1 op:>=@1 ident:f@1 semi:;@1 ident:g@1 op:==@1 "
     "ident:h@1 semi:;@1 ident:i@1 eq:=@1 ident:j@1 semi:;@1 ident:k@1 colon::@1 ident:l@1 "
     "semi:;@1 eof@1"},
    {"keywordsAndPredeclared", u"func nil true iota int",
     "keyword:func@1 ident:nil@1 ident:true@1 ident:iota@1 ident:int@1 semi:;@1 eof@1"},
    {"nonAsciiIdentifier", u"größe := 1", "ident:größe@1 op::=@1 number:1@1 semi:;@1 eof@1"},
    {"tildeAndOthers", u"~int # $", "other:~@1 ident:int@1 other:#@1 other:$@1 eof@1"},
    {"crIsLayout", u"a\r\nb\rc", "ident:a@1 semi:;@1 ident:b@2 ident:c@2 semi:;@2 eof@2"},
    {"explicitSemicolonNotDoubled", u"a;\n", "ident:a@1 semi:;@1 eof@2"},
};

// The case name becomes part of the test name, so a single row can be picked with a test filter.
INSTANTIATE_TEST_SUITE_P(Cases, GoTokens, ::testing::ValuesIn(kTokCases),
                         [](const auto &tp) { return std::string(tp.param.name); });

} // namespace
} // namespace quorvane
