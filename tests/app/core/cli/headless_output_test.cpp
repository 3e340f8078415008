/*
 * Checks the headless writers for text, binary and directory comparisons by writing into memory
 * buffers and comparing the bytes with expected output. Text tests build diff rows by hand,
 * usually close them with an empty row that stands for a final line break, and render them as a
 * patch, a summary or JSON. Binary rows are read from two buffers, and directory entries come from
 * a fixed list. The last tests make the same patch in two ways, from decoded rows and from raw
 * line bytes, and require equal results for each algorithm.
 */
#include "app/core/headless_output.h"
#include "engine/line_diff.h"
#include "engine/line_diff_bytes.h"
#include "engine/text_decoding.h"
#include "tests/support/diff_rows.h"

#include <QBuffer>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace quorvane;
using quorvane::testing::diffRow;
using quorvane::testing::sameRow;

namespace {

// An empty line number means that side has no line in this row. Status and texts are set
// independently, so a test can also build a row that is called same although its texts differ.
DiffRow changed(std::optional<int> l, std::optional<int> r, const QString &lt, const QString &rt,
                DiffStatus status = DiffStatus::modified)
{
    return diffRow(status, l, r, lt, rt);
}

// Rows of two texts that both end in a line break: the last (empty) row closes them.
QList<DiffRow> withFinalBreak(QList<DiffRow> rows)
{
    // The highest number is tracked for each side separately, since a one-sided row has none for
    // the other. Rows 1/1 and none/2 give l = 1 and r = 2, so the closing row is 2/3; without rows
    // it is 1/1.
    int l = 0, r = 0;
    for (const DiffRow &row : rows) {
        l = std::max(l, row.leftLine.value_or(0));
        r = std::max(r, row.rightLine.value_or(0));
    }
    rows.append(sameRow(l + 1, r + 1, QString()));
    return rows;
}

// The labels are fixed, so a patch made here begins with "--- L" and "+++ R".
QByteArray text(const QList<DiffRow> &rows, HeadlessFormat format)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    writeTextDiffOutput(rows, QStringLiteral("L"), QStringLiteral("R"), format, buffer);
    return buffer.data();
}

// n same rows with one modified row at each given 0-based index.
QList<DiffRow> sameWithChanges(int n, std::initializer_list<int> changes)
{
    QList<DiffRow> rows;
    for (int i = 0; i < n; ++i) {
        const QString t = QStringLiteral("l%1").arg(i + 1);
        rows << (std::find(changes.begin(), changes.end(), i) != changes.end()
                     ? changed(i + 1, i + 1, t, t + QStringLiteral("x"))
                     : sameRow(i + 1, i + 1, t));
    }
    return withFinalBreak(rows);
}

TEST(TextOutput, IdenticalFilesPrintOnlyTheHeaders)
{
    // The summary counts rows, and the closing empty row is one of them: three equal lines give
    // =4.
    const QList<DiffRow> rows = sameWithChanges(3, {});
    EXPECT_EQ(text(rows, HeadlessFormat::unified), QByteArray("--- L\n+++ R\n"));
    EXPECT_EQ(text(rows, HeadlessFormat::summary), QByteArray("+0  -0  ~0  =4\n"));
}

TEST(TextOutput, HunksMergeWhenTheirContextTouches)
{
    // Changes at rows 1 and 8 (6 same rows between): one hunk.
    EXPECT_EQ(text(sameWithChanges(12, {0, 7}), HeadlessFormat::unified),
              QByteArray("--- L\n+++ R\n@@ -1,11 +1,11 @@\n-l1\n+l1x\n l2\n l3\n l4\n l5\n l6\n"
                         " l7\n-l8\n+l8x\n l9\n l10\n l11\n"));
    // 7 same rows between: two hunks.
    EXPECT_EQ(text(sameWithChanges(12, {0, 8}), HeadlessFormat::unified),
              QByteArray("--- L\n+++ R\n@@ -1,4 +1,4 @@\n-l1\n+l1x\n l2\n l3\n l4\n"
                         "@@ -6,7 +6,7 @@\n l6\n l7\n l8\n-l9\n+l9x\n l10\n l11\n l12\n"));
}

TEST(TextOutput, FinalLineBreaksAndTheirAbsence)
{
    struct Case
    {
        const char *name;
        QList<DiffRow> rows;
        const char *expected;
    };
    const std::vector<Case> cases = {
        {"nothing against two lines without a final break",
         {changed(1, 1, QString(), QStringLiteral("a")),
          changed({}, 2, QString(), QStringLiteral("b"), DiffStatus::added)},
         "@@ -0,0 +1,2 @@\n+a\n+b\n\\ No newline at end of file\n"},
        {"a final break added",
         {sameRow(1, 1, QStringLiteral("a")),
          changed({}, 2, QString(), QString(), DiffStatus::added)},
         "@@ -1,1 +1,1 @@\n-a\n\\ No newline at end of file\n+a\n"},
        {"a last line appended without break",
         {sameRow(1, 1, QStringLiteral("a")), changed(2, 2, QString(), QStringLiteral("b"))},
         "@@ -1,1 +1,2 @@\n a\n+b\n\\ No newline at end of file\n"},
        {"both without a final break",
         {sameRow(1, 1, QStringLiteral("a")),
          changed(2, 2, QStringLiteral("b"), QStringLiteral("c"))},
         "@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of file\n+c\n\\ No newline at end of "
         "file\n"},
    };
    // The rows go in without withFinalBreak(), because how they end is what these cases test.
    for (const Case &c : cases)
        EXPECT_EQ(text(c.rows, HeadlessFormat::unified), QByteArray("--- L\n+++ R\n") + c.expected)
            << c.name;
}

TEST(TextOutput, StructuralHeaderRowsAreNotPatchLines)
{
    DiffRow header;
    header.isHeader = true;
    header.status = DiffStatus::modified;
    header.entityName = QStringLiteral("f");
    QList<DiffRow> rows{header, changed(1, 1, QStringLiteral("a"), QStringLiteral("b"))};
    // The list holds a copy of the first header, so changing the status here leaves that one
    // modified. The rows then start with a same and a modified header, and neither may add a line
    // or raise the hunk's counts of 1.
    header.status = DiffStatus::same;
    rows.prepend(header);
    EXPECT_EQ(text(withFinalBreak(rows), HeadlessFormat::unified),
              QByteArray("--- L\n+++ R\n@@ -1,1 +1,1 @@\n-a\n+b\n"));
}

// A structural comparison calls lines the same whose texts differ (a comment dropped, a
// line only one side has inside an unchanged declaration); the patch still changes them.
// A line diff's same rows differ only as the user asked to ignore, and stay context.
TEST(TextOutput, StructuralSameRowsWhoseTextsDifferAreChanges)
{
    // The block id marks a row as coming from a structural comparison. The last case below leaves
    // it unset, and its differing texts then produce no hunk.
    const auto structural = [](DiffRow row) {
        row.blockId = 1;
        return row;
    };
    const DiffRow dropped = structural(
        changed(2, 2, QStringLiteral("x(); // why"), QStringLiteral("x();"), DiffStatus::same));
    struct Case
    {
        const char *name;
        QList<DiffRow> rows;
        const char *expected;
    };
    // The right-only comment line has no left number, so the hunk grows from one line on the left
    // to two on the right, although the row's status is same.
    const std::vector<Case> cases = {
        {"a comment dropped from a line",
         {structural(sameRow(1, 1, QStringLiteral("a"))), dropped,
          structural(sameRow(3, 3, QStringLiteral("c")))},
         "@@ -1,3 +1,3 @@\n a\n-x(); // why\n+x();\n c\n"},
        {"a comment line only on the right",
         {structural(sameRow(1, 1, QStringLiteral("a"))),
          structural(changed({}, 2, {}, QStringLiteral("// note"), DiffStatus::same))},
         "@@ -1,1 +1,2 @@\n a\n+// note\n"},
        {"a line diff's row equal under an option",
         {changed(1, 1, QStringLiteral("A"), QStringLiteral("a"), DiffStatus::same)},
         ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(text(withFinalBreak(c.rows), HeadlessFormat::unified),
                  QByteArray("--- L\n+++ R\n") + c.expected)
            << c.name;
    // The json keeps the status the comparison gave.
    EXPECT_TRUE(text({dropped}, HeadlessFormat::json).contains("\"status\": \"same\""));
}

TEST(TextOutput, SummaryCountsMovedRows)
{
    // A moved line takes two rows, one on the side it left and one on the side it reached. Both
    // are counted, which gives 2 for the single line "m".
    QList<DiffRow> rows = {changed(1, {}, QStringLiteral("m"), {}, DiffStatus::moved),
                           sameRow(2, 1, QStringLiteral("s")),
                           changed({}, 2, {}, QStringLiteral("m"), DiffStatus::moved),
                           changed({}, 3, {}, QStringLiteral("n"), DiffStatus::added)};
    // The three bytes are the UTF-8 form of an up-down arrow. The literal is split before the 2
    // because a hex escape would otherwise take that digit as part of itself.
    EXPECT_EQ(text(rows, HeadlessFormat::summary), QByteArray("+1  -0  ~0  =1  \xE2\x86\x95"
                                                              "2\n"));
}

TEST(TextOutput, JsonRowsKeepTheirKeyOrder)
{
    // The side without a line gets null for both its number and its content, and the accented
    // letter is written as plain UTF-8 rather than as an escape.
    const QList<DiffRow> rows = {
        changed(1, {}, QString::fromUtf8("\xC3\xA9"), {}, DiffStatus::removed)};
    EXPECT_EQ(text(rows, HeadlessFormat::json),
              QByteArray("[\n  {\n    \"status\": \"removed\",\n    \"leftLine\": 1,\n"
                         "    \"rightLine\": null,\n    \"leftContent\": \"\xC3\xA9\",\n"
                         "    \"rightContent\": null\n  }\n]\n"));
    EXPECT_EQ(text({}, HeadlessFormat::json), QByteArray("[]\n"));
}

// The rows are written one by one, in the layout of the JSON library's dump.
TEST(TextOutput, JsonRowsAsTheJsonLibraryWritesThem)
{
    // The last text is empty but has a line number, so it must be written as "" and not as null;
    // null is for the side that has no line.
    const QList<QString> texts = {
        QStringLiteral("plain"),
        QStringLiteral("quote \" backslash \\ slash /"),
        QStringLiteral("\t\r\b\f\n"),
        QString::fromUtf8("\x01\x1f\x7f caf\xC3\xA9 \xF0\x9F\x98\x80"),
        QString(QChar(0xD800)) + QStringLiteral("lone surrogate"),
        QString(),
    };
    QList<DiffRow> rows;
    // The ordered type keeps keys in the order they are inserted, while the library's default type
    // would sort them by name.
    nlohmann::ordered_json expected = nlohmann::ordered_json::array();
    for (int i = 0; i < texts.size(); ++i) {
        rows << changed(i + 1, {}, texts.at(i), {}, DiffStatus::removed);
        nlohmann::ordered_json object;
        object["status"] = "removed";
        object["leftLine"] = i + 1;
        object["rightLine"] = nullptr;
        object["leftContent"] = texts.at(i).toStdString();
        object["rightContent"] = nullptr;
        expected.push_back(object);
    }
    // Indent is two spaces and non-ASCII characters stay unescaped. The replace handler keeps
    // dump() from throwing if a string is not valid UTF-8, and the final newline is added by hand
    // because dump() writes none.
    const std::string dump =
        expected.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + '\n';
    EXPECT_EQ(text(rows, HeadlessFormat::json), QByteArray::fromStdString(dump));
}

TEST(BinaryOutput, AllThreeForms)
{
    // The 16 shared bytes make two equal rows of 8. The 4 bytes left over on the left form a third
    // row at offset 16, whose status is removed but which the summary counts under ~.
    QBuffer left, right;
    left.setData(QByteArray(20, 'a'));
    right.setData(QByteArray(16, 'a'));
    left.open(QIODevice::ReadOnly);
    right.open(QIODevice::ReadOnly);
    auto render = [&](HeadlessFormat format) {
        // Reading moves the position in both buffers, so they are rewound and get a new reader for
        // each format.
        left.seek(0);
        right.seek(0);
        HexDiffRowReader rows(left, right);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        // The result is false here, where the two sides differ. An ASSERT_ macro would not compile
        // in this lambda, as it returns without a value.
        EXPECT_FALSE(writeBinaryDiffOutput(rows, QStringLiteral("a.bin"), QStringLiteral("b.bin"),
                                           format, buffer));
        return buffer.data();
    };
    EXPECT_EQ(render(HeadlessFormat::summary), QByteArray("~1  =2\n"));
    EXPECT_EQ(render(HeadlessFormat::unified), QByteArray("Binary files a.bin and b.bin differ\n"));
    // Bytes are written as decimal numbers, so 'a' appears as 97.
    const QByteArray json = render(HeadlessFormat::json);
    EXPECT_TRUE(
        json.contains("\"offset\": 16,\n    \"status\": \"removed\",\n    \"leftBytes\": [\n"
                      "      97,\n      97,\n      97,\n      97\n    ],\n"
                      "    \"rightBytes\": null\n"))
        << json.constData();
}

TEST(DirectoryOutput, AllThreeForms)
{
    const QList<FolderWalkEntry> entries = {{true, QStringLiteral("d"), DiffStatus::removed},
                                            {false, QStringLiteral("d/f"), DiffStatus::removed},
                                            {false, QStringLiteral("g"), DiffStatus::modified},
                                            {false, QStringLiteral("h"), DiffStatus::added},
                                            {false, QStringLiteral("i"), DiffStatus::same}};
    auto render = [&](HeadlessFormat format) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        writeDirectoryDiffOutput(entries, QStringLiteral("A"), QStringLiteral("B"), format, buffer);
        return buffer.data();
    };
    // Directories get a slash after their path in this form; in the JSON the path stays bare and
    // isDir tells them apart.
    EXPECT_EQ(render(HeadlessFormat::unified),
              QByteArray("--- A/\n+++ B/\n[-] d/\n[-] d/f\n[~] g\n[+] h\n[=] i\n"));
    // Only files are counted: "d" and "d/f" are both removed, yet the summary says -1.
    EXPECT_EQ(render(HeadlessFormat::summary), QByteArray("+1  -1  ~1  =1\n"));
    EXPECT_TRUE(render(HeadlessFormat::json)
                    .startsWith("[\n  {\n    \"status\": \"removed\",\n    \"path\": \"d\",\n"
                                "    \"isDir\": true\n  },\n"));
}

} // namespace

namespace {

// The patch of two texts through their decoded lines and rows, as every other
// comparison makes it.
QByteArray patchOfRows(const QByteArray &left, const QByteArray &right, DiffAlgorithm algorithm)
{
    // Only the algorithm is changed; the other options keep their defaults, which the raw byte
    // path has to match.
    const DiffOptions options = defaultDiffOptions().copyWith({.algorithm = algorithm});
    const QList<DiffRow> rows =
        computeLineDiff(decodeTextBytes(left).lines, decodeTextBytes(right).lines, options);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    writeTextDiffOutput(rows, QStringLiteral("L"), QStringLiteral("R"), HeadlessFormat::unified,
                        buffer);
    return buffer.data();
}

// The same patch straight from the raw line bytes, as the command line makes it.
QByteArray patchOfBytes(const QByteArray &left, const QByteArray &right, DiffAlgorithm algorithm)
{
    const std::optional<ByteLines> l = plainUtf8Lines(left);
    const std::optional<ByteLines> r = plainUtf8Lines(right);
    // This text and the one below stand in for a patch when the byte path declines the input. A
    // real patch starts with "--- L", so neither can equal one and the comparison fails visibly.
    if (!l || !r)
        return "not plain UTF-8";
    const std::optional<EditScript> script = diffByteLines(*l, *r, algorithm);
    if (!script)
        return "paired by position";
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    writeUnifiedDiffOutput(*script, *l, *r, QStringLiteral("L"), QStringLiteral("R"), buffer);
    return buffer.data();
}

QByteArray numberedLines(int from, int to, const char *suffix = "")
{
    QByteArray text;
    for (int i = from; i < to; ++i)
        text += "line " + QByteArray::number(i % 97) + suffix + "\n";
    return text;
}

} // namespace

TEST(TextOutput, PatchOfRawLineBytesIsThePatchOfTheRows)
{
    const QByteArray many = numberedLines(0, 400);
    // Of the 400 lines, 0 to 119 stay, 120 to 129 give way to one inserted line, 130 to 249 get a
    // suffix, and 250 to 399 stay, which leaves 391 lines.
    QByteArray edited = numberedLines(0, 120) + "inserted\n" + numberedLines(130, 250, " x") +
                        numberedLines(250, 400);
    edited.chop(1); // and no final break
    // The pairs cover empty texts, a final break on one side only, CRLF and mixed line ends,
    // multi-byte characters and repeated lines. They carry no expected patch: the test only asks
    // that both paths agree, while the exact form is pinned by the tests above.
    const std::vector<std::pair<QByteArray, QByteArray>> pairs = {
        {"", ""},
        {"", "a"},
        {"a", ""},
        {"\n", ""},
        {"a", "a\n"},
        {"a\n", "a"},
        {"a\nb", "a\nc"},
        {"a\nb\n", "a\nb"},
        {"\n\n\n", "\n"},
        {"a\r\nb\r\nc\r\n", "a\r\nB\r\nc\r\n"},
        {"a\nb\n", "a\r\nb\n"},
        {"caf\xC3\xA9\nna\xC3\xAFve\n\xF0\x9F\x98\x80\n", "caf\xC3\xA9\nnaive\n\xF0\x9F\x98\x80\n"},
        {"x\ny\nx\ny\nx\n", "y\nx\ny\n"},
        {many, edited},
        {many, many},
        {many, ""},
    };
    for (const DiffAlgorithm algorithm :
         {DiffAlgorithm::histogram, DiffAlgorithm::myers, DiffAlgorithm::patience}) {
        // Failure messages show just the first 40 bytes of each text, to keep the long pairs
        // readable.
        for (const auto &[left, right] : pairs)
            EXPECT_EQ(patchOfBytes(left, right, algorithm), patchOfRows(left, right, algorithm))
                << diffAlgorithmName(algorithm).toStdString() << ": " << left.left(40).toStdString()
                << " | " << right.left(40).toStdString();
    }
}

// "a\xC3" ends in the middle of a character, and ED A0 80 encodes a surrogate, which UTF-8 does
// not allow. The UTF-16 sample needs its length of 6 because it contains zero bytes, where a plain
// C string would end. Literals are split before an "a" that follows a hex escape, since "a" is
// itself a hex digit.
TEST(TextOutput, OnlyPlainUtf8IsTakenAsRawLines)
{
    // A byte-order mark is dropped from the text, windows-1252 and UTF-16 are
    // decoded: those sides go through their decoded lines.
    for (const QByteArray &bytes :
         {QByteArray("\xEF\xBB\xBF"
                     "a\n"),
          QByteArray("caf\xE9\n"), QByteArray("a\xC3"), QByteArray("\xED\xA0\x80\n"),
          QByteArray("\xFF\xFE"
                     "a\0\n\0",
                     6)})
        EXPECT_FALSE(plainUtf8Lines(bytes)) << bytes.toHex().toStdString();
    // An empty line in the middle counts as a line, and so does the last one without a break.
    // Lines are returned without their line breaks.
    const std::optional<ByteLines> lines = plainUtf8Lines("a\n\nb");
    // The checks below dereference the optional and index its lines, so the test has to stop here
    // if there is no value.
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->count(), 3);
    EXPECT_EQ(lines->line(0), "a");
    EXPECT_EQ(lines->line(1), "");
    EXPECT_EQ(lines->line(2), "b");
}
