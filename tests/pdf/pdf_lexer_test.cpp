/*
 * Turns short inputs into token text and compares it with the expected form, for well-formed and
 * malformed input alike. Most cases go through one helper that reads to the end of the input; the
 * last test drives the lexer directly to check its position.
 */
#include "pdf/pdf_lexer.h"
#include "tests/pdf/pdf_test_support.h"

#include <QStringList>

using namespace quorvane;

namespace {

// All tokens of the input as their text forms, eof left out.
QString tokens(const QByteArray &input)
{
    PdfLexer lexer(input);
    QStringList out;
    // The bound turns a lexer that stops advancing into a failed comparison instead of an endless
    // loop.
    for (int guard = 0; guard < 1000; ++guard) {
        const PdfToken token = lexer.nextToken();
        if (token.type == TokenType::eof)
            break;
        // Strings are shown as hex, so control bytes and line ends can be told apart in the
        // expected text.
        if (token.type == TokenType::string)
            out.append(QStringLiteral("s:") + QString::fromLatin1(token.bytes.toHex()));
        else
            out.append(token.toString());
    }
    return out.join(QLatin1Char(' '));
}

struct LexCase
{
    const char *input;
    const char *expected;
};

TEST(PdfLexer, TokensOfEachKind)
{
    // A second point or an inner minus is skipped, so 1.2.3 reads as 1.23 and 5-3 as 53, and a
    // lone sign or point is 0. Twenty nines do not fit in 64 bits and become a real. An incomplete
    // or invalid # escape stays in the name as written.
    const LexCase cases[] = {
        {"12 +7 -3 3.5 .5 -.5", "int(12) int(7) int(-3) real(3.5) real(0.5) real(-0.5)"},
        // Malformed numbers read the lenient way.
        {"1.2.3 5-3 --5 - .", "real(1.23) real(53) real(-5) real(0) real(0)"},
        {"99999999999999999999", "real(1e+20)"},
        {"/A#42 /A#4 /A/B / /a#zz", "name(/AB) name(/A#4) name(/A) name(/B) name(/) name(/a#zz)"},
        {"% comment\n5 %x\r6", "int(5) int(6)"},
        {"{ } [ ] << >>", "kw({) kw(}) arrayOpen arrayClose dictOpen dictClose"},
        {"true null obj endobj R", "kw(true) kw(null) kw(obj) kw(endobj) kw(R)"},
        // Stray closers are skipped.
        {") > 7 )", "int(7)"},
        {"abc123(x)", "kw(abc123) s:78"},
    };
    for (const LexCase &c : cases)
        EXPECT_EQ(tokens(c.input), QString::fromLatin1(c.expected)) << c.input;
}

TEST(PdfLexer, StringEscapesAndHex)
{
    // An octal escape takes at most three digits, so \0053 is 05 and then the character 3; \777 is
    // 511 and keeps its low byte, ff. An odd last hex digit is padded with 0, and characters that
    // are not hex digits are skipped.
    const LexCase cases[] = {
        {"(a(b)c)", "s:61286229 63"},
        {"(a\\)b)", "s:612962"},
        {"(\\101)", "s:41"},
        {"(\\0053)", "s:0533"},
        {"(\\777)", "s:ff"},
        {"(\\n\\r\\t\\b\\f\\\\\\q)", "s:0a0d09080c5c71"},
        {"(a\r\nb\rc\nd)", "s:610a620a630a64"},
        {"(a\\\r\nb\\\nc)", "s:616263"},
        {"(open", "s:6f70656e"},
        {"(ends\\", "s:656e6473"},
        {"<414>", "s:4140"},
        {"<4a4B>", "s:4a4b"},
        {"<4 1z4 2>", "s:4142"},
        {"<41", "s:41"},
    };
    for (const LexCase &c : cases) {
        QString expected = QString::fromLatin1(c.expected);
        // The blank is there for reading only. Removing it is correct because each input gives a
        // single token, and tokens() puts blanks between tokens only.
        expected.remove(QLatin1Char(' '));
        EXPECT_EQ(tokens(c.input), expected) << c.input;
    }
}

TEST(PdfLexer, PeekRestoresAndEofRepeats)
{
    PdfLexer lexer("xref 7");
    EXPECT_TRUE(lexer.peekToken().isKeyword("xref"));
    // Peeking must leave the position at 0, so the next call reads xref once more and the one
    // after it reads 7.
    EXPECT_EQ(lexer.position(), 0);
    lexer.nextToken();
    EXPECT_EQ(lexer.nextToken().intValue, 7);
    EXPECT_EQ(lexer.nextToken().type, TokenType::eof);
    EXPECT_EQ(lexer.nextToken().type, TokenType::eof);
    EXPECT_EQ(toString(TokenType::dictClose), QStringLiteral("TokenType.dictClose"));
}

} // namespace
