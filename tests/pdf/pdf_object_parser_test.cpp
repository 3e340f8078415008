/*
 * Parses small inputs and checks the resulting objects by text form, by equality or by stream
 * data. The parser reads through a lexer owned by the caller, so several tests go on with that
 * lexer afterwards to see where parsing stopped. Malformed input falls into two groups: what is
 * repaired or read as null, and what raises an exception with a fixed message.
 */
#include "pdf/pdf_object_parser.h"
#include "tests/pdf/pdf_test_support.h"

using namespace quorvane;

namespace {

// Reads one object and ignores the rest of the input. Without a resolver, a stream length given as
// a reference counts as unknown.
PdfObjectPtr parse(const QByteArray &input, PdfLengthResolver resolver = {})
{
    PdfLexer lexer(input);
    PdfObjectParser parser(lexer, std::move(resolver));
    return parser.parseNextObject();
}

TEST(PdfObjectParser, TextForms)
{
    // Two integers and an R make one reference, also inside an array. For a repeated key the last
    // value wins but the first place is kept. Something other than a name where a key is due is
    // skipped. An array left open is closed by the end of the input, and a stray closer reads as
    // null.
    const struct
    {
        const char *input;
        const char *expected;
    } cases[] = {
        {"1 0 R", "1 0 R"},
        {"[1 2 R 3]", "[1 2 R 3]"},
        {"[1 2 3]", "[1 2 3]"},
        {"<< /A 1 /B (x) /A 2 >>", "<< /A 2 /B (x) >>"},
        {"<< 5 /A 1 >>", "<< /A 1 >>"},
        // A key without a value takes the closing >> as null and the dictionary
        // goes on to the next >>.
        {"<< /A >> /B 2 >>", "<< /A null /B 2 >>"},
        {"[1 [2", "[1 [2]]"},
        {"<< /K [true false null] /R 2.5 >>", "<< /K [true false null] /R 2.5 >>"},
        {"endobj", "null"},
        {"]", "null"},
        {"<FEFF00410042>", "(AB)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parse(c.input)->toString(), QString::fromLatin1(c.expected)) << c.input;
}

TEST(PdfObjectParser, IntegerLookAheadRestoresPosition)
{
    PdfLexer lexer("1 0 obj");
    PdfObjectParser parser(lexer);
    const PdfObjectPtr first = parser.parseNextObject();
    ASSERT_TRUE(first->asNumber());
    EXPECT_EQ(first->asNumber()->intValue(), 1);
    // The parser has to read past 1 to see whether a reference follows. As obj is not R, it goes
    // back, and 0 is still there for the next reader.
    EXPECT_EQ(lexer.nextToken().intValue, 0);
}

TEST(PdfObjectParser, Equality)
{
    EXPECT_TRUE(makePdfInteger(2)->equals(*makePdfReal(2.0)));
    // Objects that are equal must hash alike, so an integer and a real of the same value need one
    // common hash.
    EXPECT_EQ(makePdfInteger(2)->hash(), makePdfReal(2.0)->hash());
    EXPECT_TRUE(makePdfReference(3, 0)->equals(*parse("3 0 R")));
    EXPECT_FALSE(makePdfReference(3, 0)->equals(*makePdfReference(3, 1)));
    EXPECT_TRUE(makePdfName("A")->equals(*parse("/A")));
    // Strings compare by identity.
    const PdfObjectPtr s = makePdfString("x");
    EXPECT_TRUE(s->equals(*s));
    EXPECT_FALSE(s->equals(*makePdfString("x")));
    EXPECT_TRUE(parse("null")->equals(*PdfNull::instance()));
    // The fraction is cut toward zero; rounding down would give -3.
    EXPECT_EQ(makePdfReal(-2.7)->asNumber()->intValue(), -2);
}

TEST(PdfObjectParser, StringTextDecodesUtf16WithSurrogates)
{
    // After the byte order mark come A, a surrogate pair that forms one character, and a single
    // byte. Half a UTF-16 unit cannot be decoded and is dropped.
    const QByteArray bytes = QByteArray::fromHex("feff0041d83dde00ff");
    EXPECT_EQ(PdfString(bytes).text(), QStringLiteral("A\U0001F600"));
    EXPECT_EQ(PdfString("\xe9").text(), QString(QChar(0xE9)));
}

TEST(PdfObjectParser, StreamLengths)
{
    // The declared length is used only if endstream follows the data. With a length of 1, bc comes
    // next, so the search takes over and finds abc. The search removes one line end before
    // endstream but not a blank, which is why the last case keeps it.
    const struct
    {
        const char *input;
        const char *data;
        const char *after;
    } cases[] = {
        {"<< /Length 3 >> stream\r\nabc\r\nendstream 9", "abc", "9"},
        // Too long: the search for endstream decides, without the line end.
        {"<< /Length 30 >> stream\nabc\r\nendstream 9", "abc", "9"},
        // Too short: endstream does not follow the declared end.
        {"<< /Length 1 >> stream\nabc\nendstream 9", "abc", "9"},
        {"<< >> stream\nab\ncd\nendstream 9", "ab\ncd", "9"},
        {"<< /Length -4 >> stream\nabc endstream 9", "abc ", "9"},
    };
    for (const auto &c : cases) {
        PdfLexer lexer(c.input);
        PdfObjectParser parser(lexer);
        const PdfObjectPtr object = parser.parseNextObject();
        ASSERT_TRUE(object->asStream()) << c.input;
        EXPECT_EQ(object->asStream()->data(), QByteArray(c.data)) << c.input;
        // Reading 9 next shows that endstream was consumed, whichever way the length was found.
        EXPECT_EQ(lexer.nextToken().toString(), QStringLiteral("int(%1)").arg(c.after));
    }
    EXPECT_EQ(parse("<< /Length 3 >> stream\nabc\nendstream")->toString(),
              QStringLiteral("stream(3 bytes) << /Length 3 >>"));
}

TEST(PdfObjectParser, IndirectLengthNeedsAResolver)
{
    // "endstream" inside the data: only the resolved length reads it whole.
    const QByteArray input = "<< /Length 7 0 R >> stream\nendstream\nendstream";
    // With the length unknown, the search stops at the first endstream, which is the data itself,
    // and so the stream is empty.
    EXPECT_EQ(parse(input)->asStream()->data(), QByteArray());
    const auto resolver = [](const PdfReference &r) -> std::optional<qint64> {
        return r.objectNumber() == 7 ? std::optional<qint64>(9) : std::nullopt;
    };
    EXPECT_EQ(parse(input, resolver)->asStream()->data(), QByteArray("endstream"));
}

TEST(PdfObjectParser, ErrorsWithTheirMessages)
{
    const struct
    {
        const char *input;
        const char *message;
    } cases[] = {
        {"", "PdfFormatException: Unexpected end of input"},
        {"<< /A", "PdfFormatException: Unexpected end of input"},
        {"<< >> stream\nabc", "PdfFormatException: Unterminated stream (no endstream)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pdfErrorOf([&] { parse(c.input); }), QString::fromLatin1(c.message)) << c.input;

    // Offset 4 is the x of xref, and 13 is the end of the input, where eof is returned for all
    // three tokens. The parser moves to the given offset itself, so one parser can serve both
    // calls.
    PdfLexer lexer("abc xref 0 6\n");
    PdfObjectParser parser(lexer);
    EXPECT_EQ(pdfErrorOf([&] { parser.parseIndirectObjectAt(4); }),
              QStringLiteral("PdfFormatException: Expected \"N G obj\" at offset 4, got kw(xref) "
                             "int(0) int(6)"));
    EXPECT_EQ(pdfErrorOf([&] { parser.parseIndirectObjectAt(13); }),
              QStringLiteral("PdfFormatException: Expected \"N G obj\" at offset 13, got eof eof "
                             "eof"));
}

TEST(PdfObjectParser, IndirectObjectAtOffset)
{
    PdfLexer lexer("junk 12 0 obj << /A [1] >> endobj");
    PdfObjectParser parser(lexer);
    const PdfIndirectObject object = parser.parseIndirectObjectAt(5);
    EXPECT_EQ(object.toString(), QStringLiteral("12 0 obj << /A [1] >> endobj"));
}

TEST(PdfObjectParser, DeepNestingFailsInsteadOfOverflowing)
{
    // Arrays left open are normally accepted at the end of the input, so only the depth limit can
    // make this input fail.
    const QByteArray deep(100000, '[');
    EXPECT_EQ(pdfErrorOf([&] { parse(deep); }),
              QStringLiteral("PdfFormatException: Objects nested too deeply"));
    // Dictionaries count toward the same limit. The message shows that the limit was hit before
    // the end of the input was.
    const QByteArray dicts = QByteArray("<< /A ").repeated(2000);
    EXPECT_EQ(pdfErrorOf([&] { parse(dicts); }),
              QStringLiteral("PdfFormatException: Objects nested too deeply"));
    // At the limit the object still reads.
    const QByteArray ok = QByteArray(kPdfMaxNesting, '[') + QByteArray(kPdfMaxNesting, ']');
    EXPECT_TRUE(parse(ok)->asArray());
}

} // namespace
