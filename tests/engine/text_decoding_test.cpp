/*
 * Feeds byte strings and small files to the text decoder and checks the encoding label, the
 * line-ending label and the resulting lines. The tables spell out bytes and UTF-16 units by hand,
 * so an expected value doesn't depend on the code it checks. Detection starts from raw bytes,
 * while the chosen-encoding tests go through a file in a temporary directory. Two further tests
 * compare two routes to the same result: strict UTF-8 line by line against the whole text, and
 * decoding that shares lines against plain decoding.
 */
#include "engine/text_decoding.h"

#include "engine_test_printers.h"
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quorvane;

namespace {

struct DecodeCase
{
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must be unique within the table.
    const char *name;
    QByteArray bytes;
    // When true, CRLF and lone CR also end a line and leave no trace in it. When false, only LF
    // splits, so a CR stays in the text: "a\r\nb" gives "a\r" and "b".
    bool normalize;
    QString encoding;
    QString lineEnding;
    QStringList lines;
};

class DecodeTest : public ::testing::TestWithParam<DecodeCase>
{
};

// The line-ending label for text without any break: a single en dash, not an empty string.
const QString none = QString(QChar(0x2013));

// Builds a string unit by unit, which lets a case contain an unpaired surrogate. A character above
// U+FFFF needs both halves: 0xD83D, 0xDE00 is U+1F600.
QString u(std::initializer_list<char16_t> units)
{
    QString s;
    for (char16_t c : units)
        s += QChar(c);
    return s;
}

// Opening with WriteOnly truncates, so one name can be reused for several contents. The file is
// flushed and closed when f goes out of scope, before the caller sees the path.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

} // namespace

TEST_P(DecodeTest, Decodes)
{
    const DecodeCase &c = GetParam();
    const DecodedText d = decodeTextBytes(c.bytes, c.normalize);
    EXPECT_EQ(d.encoding, c.encoding);
    EXPECT_EQ(d.lineEnding, c.lineEnding);
    EXPECT_EQ(d.lines, c.lines);
}

// Byte strings containing a zero are built with an explicit length, since a plain literal would
// end at the first zero. Literals are split after a hex escape where the next character is itself
// a hex digit: "\xBF" directly followed by "a" would read as one escape. Text that is neither
// marked UTF-16 nor strict UTF-8 is labelled Latin-1 but mapped as Windows-1252: 0x93 becomes
// U+201C, while 0x81, which has no character there, stays U+0081. One bad sequence switches the
// whole text, so "ab\xE2\x82" ends in U+00E2, U+201A.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeTest,
    ::testing::Values(
        DecodeCase{"empty", "", false, "UTF-8", none, {""}},
        DecodeCase{"finalBreakGivesEmptyLine", "a\nb\n", false, "UTF-8", "LF", {"a", "b", ""}},
        DecodeCase{"crlfKept", "a\r\nb", false, "UTF-8", "CRLF", {"a\r", "b"}},
        DecodeCase{"crlfLevelled", "a\r\nb", true, "UTF-8", "CRLF", {"a", "b"}},
        DecodeCase{"loneCrOneLine", "a\rb", false, "UTF-8", "CR", {"a\rb"}},
        DecodeCase{"crAndLfIsCr", "a\rb\nc", true, "UTF-8", "CR", {"a", "b", "c"}},
        DecodeCase{"crlfAndLfMixed", "a\r\nb\nc", false, "UTF-8", "Mixed", {"a\r", "b", "c"}},
        DecodeCase{"crlfAndCrMixed", "a\r\nb\rc", false, "UTF-8", "Mixed", {"a\r", "b\rc"}},
        DecodeCase{"bomDropped",
                   "\xEF\xBB\xBF"
                   "a",
                   false,
                   "UTF-8",
                   none,
                   {"a"}},
        DecodeCase{"doubleBomDropped",
                   "\xEF\xBB\xBF\xEF\xBB\xBF"
                   "a",
                   false,
                   "UTF-8",
                   none,
                   {"a"}},
        DecodeCase{"utf8Multibyte",
                   "\xC3\xA4\xF0\x9F\x98\x80",
                   false,
                   "UTF-8",
                   none,
                   {u({0xE4, 0xD83D, 0xDE00})}},
        DecodeCase{"utf16Le",
                   QByteArray("\xFF\xFE"
                              "a\0\n\0",
                              6),
                   false,
                   "UTF-16 LE",
                   "LF",
                   {"a", ""}},
        DecodeCase{"utf16LeOddByte",
                   QByteArray("\xFF\xFE"
                              "a\0b",
                              5),
                   false,
                   "UTF-16 LE",
                   none,
                   {"a"}},
        DecodeCase{"utf16LeBomOnly", "\xFF\xFE", false, "UTF-16 LE", none, {""}},
        DecodeCase{"utf16LeLoneSurrogate",
                   QByteArray("\xFF\xFE\x00\xD8x\0", 6),
                   false,
                   "UTF-16 LE",
                   none,
                   {u({0xD800, 'x'})}},
        DecodeCase{"utf16Be", QByteArray("\xFE\xFF\0a", 4), false, "UTF-16 BE", none, {"a"}},
        DecodeCase{
            "windows1252", "\x93Hi\x94", false, "Latin-1", none, {u({0x201C, 'H', 'i', 0x201D})}},
        DecodeCase{"undefinedPositionKept", "\x81", false, "Latin-1", none, {u({0x81})}},
        DecodeCase{"singleFF", "\xFF", false, "Latin-1", none, {u({0xFF})}},
        DecodeCase{"overlongRejected", "\xC0\xAF", false, "Latin-1", none, {u({0xC0, 0xAF})}},
        DecodeCase{"encodedSurrogateRejected",
                   "\xED\xA0\x80",
                   false,
                   "Latin-1",
                   none,
                   {u({0xED, 0xA0, 0x20AC})}},
        DecodeCase{"aboveMaxRejected",
                   "\xF4\x90\x80\x80",
                   false,
                   "Latin-1",
                   none,
                   {u({0xF4, 0x90, 0x20AC, 0x20AC})}},
        DecodeCase{"longAsciiRuns",
                   "0123456789abcdef\xC3\xA4"
                   "0123456789\r\n",
                   false,
                   "UTF-8",
                   "CRLF",
                   {QString("0123456789abcdef") + QChar(0xE4) + "0123456789\r", ""}},
        DecodeCase{"invalidAfterLongAscii",
                   "0123456789abcdef\xC3",
                   false,
                   "Latin-1",
                   none,
                   {QString("0123456789abcdef") + QChar(0xC3)}},
        DecodeCase{"truncatedRejected",
                   "ab\xE2\x82",
                   false,
                   "Latin-1",
                   none,
                   {u({'a', 'b', 0xE2, 0x201A})}}),
    [](const auto &p) { return std::string(p.param.name); });

TEST(TextDecodingTest, Utf8LinesAsTheWholeTextDecodes)
{
    // Strict UTF-8 is decoded line by line; it must give what decoding the
    // whole text, then labelling and splitting it, gives.
    const QByteArray pieces[] = {"a",
                                 "\r",
                                 "\n",
                                 "\r\n",
                                 "\xC3\xA9",
                                 "\xC3",
                                 "\xEF\xBB\xBF",
                                 "\xE2\x82\xAC",
                                 "\xF0\x9F\x98\x80",
                                 "\xF0\x9F",
                                 "\xED\xA0\x80",
                                 "\x80",
                                 "\xFF"};
    // The fixed seed repeats the same inputs on every run, so a failure can be reproduced.
    QRandomGenerator rng(23);
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes;
        // Gives 0 to 7 pieces, so empty input is covered too.
        const int count = static_cast<int>(rng.bounded(8));
        // Mostly valid text: the invalid pieces come in one round of four.
        const int choices = round % 4 == 0 ? 13 : 10;
        // A bound of 10 leaves out the last three pieces. Joining can also turn broken pieces into
        // valid text: "\xC3" followed by "\x80" is U+00C0, so validity is asked of the decoder
        // below and not worked out from the pieces chosen.
        for (int i = 0; i < count; ++i)
            bytes += pieces[rng.bounded(choices)];
        for (const bool normalize : {false, true}) {
            const DecodedText got = decodeTextBytes(bytes, normalize);
            std::optional<QString> text = decodeUtf8Strict(bytes);
            if (!text) {
                // Only the label is checked here; the table above fixes the text that the fallback
                // gives.
                EXPECT_NE(got.encoding, "UTF-8") << bytes.toHex().toStdString();
                continue;
            }
            // Takes away one mark still at the front, to match what detection drops. A mark
            // further in is ordinary text and must stay.
            if (text->startsWith(QChar(0xFEFF)))
                text->remove(0, 1);
            ASSERT_EQ(got.encoding, "UTF-8");
            // The bytes are printed in hex because the pieces contain line breaks and invalid
            // sequences that would garble the message.
            ASSERT_EQ(got.lineEnding, detectLineEnding(*text)) << bytes.toHex().toStdString();
            ASSERT_EQ(got.lines, splitLines(*text, normalize)) << bytes.toHex().toStdString();
        }
    }
}

// A chosen encoding is applied as it is, without detection. Latin-1 therefore keeps 0x93 as
// U+0093, an unknown name behaves like Latin-1, and UTF-16 LE keeps its byte-order mark as U+FEFF.
// UTF-8 never falls back: broken input gives U+FFFD, one for the truncated "\xF0\x9F\x98" but
// three for "\xED\xA0\x80". It drops one leading mark, so a doubled one leaves U+FEFF in the first
// line.
TEST(TextDecodingTest, ChosenEncodings)
{
    QTemporaryDir dir;
    struct Case
    {
        QByteArray bytes;
        const char *encoding;
        QStringList lines;
    } cases[] = {
        {"\x93Hi\x94", "Latin-1", {u({0x93, 'H', 'i', 0x94})}},
        {"\x93Hi", "Anything else", {u({0x93, 'H', 'i'})}},
        {QByteArray("\xFF\xFE"
                    "a\0",
                    4),
         "UTF-16 LE",
         {u({0xFEFF, 'a'})}},
        {QByteArray("\0a\0\r\0\n\0b", 8), "UTF-16 BE", {"a\r", "b"}},
        {"\xC3(", "UTF-8", {u({0xFFFD, '('})}},
        {"\xEF\xBB\xBF\xEF\xBB\xBFx\xE2\x82", "UTF-8", {u({0xFEFF, 'x', 0xFFFD})}},
        {"\xF0\x9F\x98", "UTF-8", {u({0xFFFD})}},
        {"\xED\xA0\x80", "UTF-8", {u({0xFFFD, 0xFFFD, 0xFFFD})}},
    };
    for (const Case &c : cases) {
        const QString path = writeFile(dir, "f", c.bytes);
        EXPECT_EQ(decodeFileWithEncoding(path, c.encoding, false), c.lines) << c.encoding;
    }
    const QString path = writeFile(dir, "g", "a\r\nb");
    EXPECT_EQ(decodeFileWithEncoding(path, "UTF-8", true), QStringList({"a", "b"}));
    // A missing file and a directory both give a false result, which callers can tell apart from
    // the single empty line of an empty file.
    EXPECT_FALSE(decodeFileWithEncoding(dir.filePath("missing"), "UTF-8", false));
    EXPECT_FALSE(decodeFileWithEncoding(dir.path(), "UTF-8", false));
}

TEST(TextDecodingTest, ReadTextFileAndErrors)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, "t.txt", "x\r\ny\r\n");
    const auto d = readTextFile(path, true);
    // Stops the test here on failure, since the next lines dereference d.
    ASSERT_TRUE(d);
    EXPECT_EQ(d->lineEnding, "CRLF");
    EXPECT_EQ(d->lines, QStringList({"x", "y", ""}));
    EXPECT_FALSE(readTextFile(dir.filePath("missing")));
    EXPECT_FALSE(readTextFile(dir.path()));
}

// Pins the window's edge from both sides. A zero byte at index 8191 is the last one inspected and
// makes the file binary; at index 8192 it lies just outside and goes unnoticed. An empty file
// counts as text, an unreadable path does not.
TEST(TextDecodingTest, IsTextFileLooksAtFirst8192Bytes)
{
    QTemporaryDir dir;
    QByteArray late(8193, 'a');
    late[8192] = '\0';
    QByteArray early(8193, 'a');
    early[8191] = '\0';
    EXPECT_TRUE(isTextFile(writeFile(dir, "late", late)));
    EXPECT_FALSE(isTextFile(writeFile(dir, "early", early)));
    EXPECT_TRUE(isTextFile(writeFile(dir, "empty", "")));
    EXPECT_FALSE(isTextFile(dir.filePath("missing")));
    EXPECT_FALSE(isTextFile(dir.path()));
}

// Each surrogate without its partner is written as U+FFFD (EF BF BD), whether it is a high or a
// low half, and the characters around it survive. A proper pair becomes one four-byte sequence.
TEST(TextDecodingTest, Utf8OutputOfUnpairedSurrogates)
{
    EXPECT_EQ(encodeUtf8(u({'a', 0xD800, 'b', 0xDC00})), "a\xEF\xBF\xBD"
                                                         "b\xEF\xBF\xBD");
    EXPECT_EQ(encodeUtf8(u({0xD83D, 0xDE00, 0xE4})), "\xF0\x9F\x98\x80\xC3\xA4");
    EXPECT_EQ(encodeUtf8(u({0xDBFF})), "\xEF\xBF\xBD");
    // Round trip of valid text.
    const QString s = u({'x', 0x20AC, 0xD83D, 0xDE00, 0xFEFF});
    // U+FEFF stands at the end here, where it is text and not a byte-order mark, so it has to
    // survive the round trip.
    EXPECT_EQ(decodeUtf8Lenient(encodeUtf8(s)), s);
}

// A side decoded against the other side's index gives what decoding it alone
// gives, and its lines equal to the other side's share their strings.
TEST(TextDecodingTest, SharingLinesWithTheOtherSideChangesNoText)
{
    const struct
    {
        const char *name;
        QByteArray left;
        QByteArray right;
        // Holds for the run without normalizing. In the first case the right side's "c" is its
        // first line and "a" is the left side's first line, so only the two "b" lines share: 2.
        int sharedLines; // lines of the right side that share a left string
    } cases[] = {
        {"same lines moved", "a\nb\nc\n", "c\nb\na\nb\n", 2}, // first lines never share
        {"crlf stays in the line", "x\r\ny\r\n", "z\ny\r\ny\n", 1},
        {"non-ascii lines", "a\ncaf\xc3\xa9\n\xe2\x82\xac 1\n", "b\n\xe2\x82\xac 1\ncaf\xc3\xa9\n",
         2},
        {"a byte-order mark on the right", "a\nb\n",
         "\xef\xbb\xbf"
         "a\nb\n",
         1},
        {"right is no utf-8", "a\nb\n", "a\nb\xe9\n", 0},
        {"left is no utf-8", "a\n\xe9\n", "a\n\xe9\n", 0},
        {"double mark on the first line", "\xef\xbb\xbf\xef\xbb\xbfq\nq\n",
         "\xef\xbb\xbf\xef\xbb\xbfq\nq\n", 1},
        {"empty files", "", "", 0},
    };
    for (const auto &c : cases) {
        for (const bool normalize : {false, true}) {
            const DecodedText left = decodeTextBytes(c.left, normalize);
            const SharedLineIndex index(c.left, left, normalize);
            const DecodedText right = decodeTextBytesSharing(c.right, index, normalize);
            // Sharing may change only where a string is stored, so the whole result must equal
            // that of independent decoding.
            EXPECT_EQ(right, decodeTextBytes(c.right, normalize)) << c.name << normalize;
            int shared = 0;
            // Equal data pointers mean two strings use one buffer; equal text alone would not show
            // it. Empty lines are skipped because unrelated empty strings can point to the same
            // static data.
            for (const QString &line : right.lines)
                for (const QString &l : left.lines)
                    shared += !line.isEmpty() && line.constData() == l.constData();
            // Normalized decoding is expected to share nothing, whatever the case says.
            EXPECT_EQ(shared, normalize ? 0 : c.sharedLines) << c.name << normalize;
        }
    }
}
