/*
 * Checks the keys by which the diff decides whether two lines are equal. A line that matches an
 * ignore pattern gets one shared key; other lines are changed step by step as the options ask.
 * Patterns are compiled from the option text and cached per thread, and an invalid one is logged
 * and skipped. The pattern tests therefore also read the shared log and must reset it.
 */
#include "engine/app_log.h"
#include "engine/line_normalization.h"

#include "engine_test_printers.h"
#include <QThread>

#include <gtest/gtest.h>

using namespace quorvane;

namespace {

struct KeyCase
{
    const char *name;
    DiffOptionsChanges options;
    QString left;
    QString right;
    bool equal;
};

class NormalizeTest : public ::testing::TestWithParam<KeyCase>
{
};

} // namespace

TEST_P(NormalizeTest, KeysCompare)
{
    const KeyCase &c = GetParam();
    const DiffOptions o = DiffOptions().copyWith(c.options);
    // Only the equality of the two keys is tested, so most cases do not depend on how a key is
    // spelled.
    EXPECT_EQ(normalizeLineForCompare(c.left, o) == normalizeLineForCompare(c.right, o), c.equal)
        << normalizeLineForCompare(c.left, o).toStdString() << " / "
        << normalizeLineForCompare(c.right, o).toStdString();
}

// With line endings ignored, "a\r\nb" and "a\rb" both become "a\nb", but "x\r" becomes "x\n" and
// still differs from "x" until trailing whitespace is ignored too. Patterns see the raw line:
// "^ABC$" does not match "abc" even when case is ignored. They follow JavaScript's rules, where a
// dot stops at a carriage return, [^] takes any character, [] matches nothing and \s includes
// U+FEFF.
INSTANTIATE_TEST_SUITE_P(
    Cases, NormalizeTest,
    ::testing::Values(
        KeyCase{"plainDiffers", {}, "a", "a ", false},
        KeyCase{"crBecomesLfOnly", {.ignoreLineEndings = true}, "x\r", "x", false},
        KeyCase{"crlfInsideLine", {.ignoreLineEndings = true}, "a\r\nb", "a\rb", true},
        KeyCase{"crTrimmedWithTrailing",
                {.ignoreLineEndings = true, .ignoreTrailingWhitespace = true},
                "x\r",
                "x",
                true},
        KeyCase{"trailingOnlyAtEnd", {.ignoreTrailingWhitespace = true}, " x\t\u00a0", " x", true},
        KeyCase{"trailingKeepsLeading", {.ignoreTrailingWhitespace = true}, " x", "x", false},
        KeyCase{"allBlankLine", {.ignoreAllWhitespace = true}, " \t \t", "", true},
        KeyCase{"allCollapsesRuns", {.ignoreAllWhitespace = true}, "a \t b", "a b", true},
        KeyCase{"allKeepsInnerRun", {.ignoreAllWhitespace = true}, "a b", "ab", false},
        KeyCase{"allWinsOverTrailing",
                {.ignoreTrailingWhitespace = true, .ignoreAllWhitespace = true},
                "   a",
                "a",
                true},
        KeyCase{"allTrimsNel", {.ignoreAllWhitespace = true}, "a\u0085", "a", true},
        KeyCase{"caseUnicode", {.ignoreCase = true}, "\u00c4BC", "\u00e4bc", true},
        KeyCase{"caseOffDiffers", {}, "ABC", "abc", false},
        KeyCase{"patternBeatsOtherOptions",
                {.ignoreCase = true, .ignorePatterns = QString("^\\s*//")},
                "// One",
                "   // two",
                true},
        KeyCase{
            "patternSearchesAnywhere", {.ignorePatterns = QString("TODO")}, "x TODO y", "q", false},
        KeyCase{"patternSeesRawLine",
                {.ignoreCase = true, .ignorePatterns = QString("^ABC$")},
                "ABC",
                "abc",
                false},
        KeyCase{"dotStopsAtCr", {.ignorePatterns = QString("^a.b$")}, "a\rb", "axb", false},
        KeyCase{
            "dotTakesOtherChars", {.ignorePatterns = QString("^a.b$")}, "a\u00e9b", "axb", true},
        KeyCase{"spaceClassIsUnicode",
                {.ignorePatterns = QString("^\\s*#")},
                "\u00a0\ufeff#",
                "#",
                true},
        KeyCase{"spaceInsideClass", {.ignorePatterns = QString("^[\\sx]+$")}, "\u3000x", "x", true},
        KeyCase{"notSpace", {.ignorePatterns = QString("^\\S+$")}, "a\u00a0b", "ab", false},
        KeyCase{"dotInClassIsLiteral", {.ignorePatterns = QString("^[.]$")}, ".", "x", false},
        KeyCase{"anyCharClass", {.ignorePatterns = QString("^a[^]b")}, "a\rb", "a\u2028b", true},
        KeyCase{
            "emptyClassNeverMatches", {.ignorePatterns = QString("x[]|zz")}, "zz", "x zz", true},
        KeyCase{"loneSurrogateLineStillSearched",
                {.ignorePatterns = QString("TODO")},
                QString(QChar(0xD800)) + "TODO",
                "TODO",
                true},
        KeyCase{"unicodeEscape", {.ignorePatterns = QString("\\u0041x")}, "Ax", "-Ax-", true}),
    [](const auto &p) { return std::string(p.param.name); });

TEST(IgnorePatternsTest, BlankLinesSkippedAndCrTrimmed)
{
    const auto list = compileIgnorePatterns("\n   \n  ^# \r\n");
    ASSERT_EQ(list.size(), 1);
    // Spaces and the carriage return around a pattern are cut off, and lines left blank give no
    // pattern. An empty pattern would match every line.
    EXPECT_EQ(list[0].pattern(), "^#");
    const DiffOptions o = DiffOptions().copyWith({.ignorePatterns = QString("\n  \n^#")});
    EXPECT_EQ(normalizeLineForCompare("# x", o), ignoredLineKey());
    EXPECT_EQ(ignoredLineKey().size(), 13);
}

TEST(IgnorePatternsTest, InvalidPatternLoggedOncePerTextAndSkipped)
{
    appLog::resetForTests();
    configureLogging(false);
    // The first pattern has an unclosed group and the second is valid, so the test shows that one
    // bad line does not disable the others.
    const QString text = QStringLiteral("a(\n^#");
    const DiffOptions o = DiffOptions().copyWith({.ignoreCase = true, .ignorePatterns = text});
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(normalizeLineForCompare("#Q", o), ignoredLineKey());
        // Matches no valid pattern, so it only goes through the case option. Ten calls in this
        // loop leave a single record.
        EXPECT_EQ(normalizeLineForCompare("a(Q", o), "a(q");
    }
    auto records = appLog::records();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].level, LogLevel::warning);
    EXPECT_EQ(records[0].message, "Invalid ignore pattern \"a(\"");
    EXPECT_TRUE(records[0].error.has_value());

    // Another thread has its own cache and reports again.
    QThread *t = QThread::create([&] { normalizeLineForCompare("x", o); });
    t->start();
    // The thread uses o by reference and must have ended before it is deleted, and its record must
    // be in the log before the count.
    t->wait();
    delete t;
    EXPECT_EQ(appLog::records().size(), 2);

    const DiffOptions allBad = o.copyWith({.ignorePatterns = QString("(\n[")});
    // With no valid pattern left, the line is treated as usual: lower case, and the trailing space
    // stays because it is not ignored here.
    EXPECT_EQ(normalizeLineForCompare("AB ", allBad), "ab ");
    appLog::resetForTests();
}
