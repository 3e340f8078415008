/*
 * Follows syntax colouring from a file name to the screen: the path gives a language, the
 * highlighter splits its lines into spans, a KSyntaxHighlighting style maps to a class name, and
 * the class name to a colour for dark or light. The plain tests call these functions directly. The
 * fixture at the end opens a real screen and checks that the spans reach the diff view and follow
 * the palette. That palette belongs to the whole application, so the fixture puts the light one
 * back after each test.
 */
#include "app/ui/app_palette.h"
#include "app/ui/app_root.h"
#include "engine/language_for_path.h"
#include "tests/views/text/test_support.h"
#include "views/text/diff_view.h"
#include "views/text/syntax_colouring.h"

#include <KSyntaxHighlighting/Theme>
#include <QApplication>
#include <gtest/gtest.h>

using namespace quorvane;
using namespace quorvane::testing;
using KSyntaxHighlighting::Theme;

namespace {

// Joins with no separator, so that comparing the result with the source line shows any character
// that was lost, doubled or moved.
QString joined(const QList<HighlightSpan> &spans)
{
    QString out;
    for (const HighlightSpan &span : spans)
        out += span.text;
    return out;
}

// The colour of the span that holds `piece` on a line, or none.
std::optional<QColor> colourOf(const QList<HighlightSpan> &spans, const QString &piece)
{
    // The piece must lie inside a single span, and the first span that holds it wins. A piece
    // split over two spans gives no colour, so the comparison with the expected one fails.
    for (const HighlightSpan &span : spans) {
        if (span.text.contains(piece))
            return span.colour;
    }
    return std::nullopt;
}

// The class must have a colour for that brightness, since the optional is dereferenced without a
// test.
QColor mapped(const char *className, bool dark)
{
    return *highlightColour(QLatin1String(className), dark);
}

} // namespace

TEST(SyntaxColouring, TheClassTableAndTheTwoMaps)
{
    EXPECT_EQ(highlightClassNames().size(), 32);
    EXPECT_EQ(highlightClassNames().first(), "keyword");
    EXPECT_EQ(highlightClassNames().last(), "addition");
    const struct
    {
        Theme::TextStyle style;
        const char *className; // nullptr: no colour
    } styles[] = {{Theme::Keyword, "keyword"},
                  {Theme::ControlFlow, "keyword"},
                  {Theme::BuiltIn, "built_in"},
                  {Theme::Extension, "built_in"},
                  {Theme::Function, "title.function_"},
                  {Theme::Variable, "variable"},
                  {Theme::DataType, "type"},
                  {Theme::DecVal, "number"},
                  {Theme::BaseN, "number"},
                  {Theme::Float, "number"},
                  {Theme::Constant, "literal"},
                  {Theme::Char, "string"},
                  {Theme::String, "string"},
                  {Theme::VerbatimString, "string"},
                  {Theme::SpecialString, "regexp"},
                  {Theme::SpecialChar, "subst"},
                  {Theme::Comment, "comment"},
                  {Theme::Documentation, "comment"},
                  {Theme::RegionMarker, "comment"},
                  {Theme::Annotation, "doctag"},
                  {Theme::Alert, "doctag"},
                  {Theme::Preprocessor, "meta"},
                  {Theme::Import, "meta"},
                  {Theme::Attribute, "attr"},
                  {Theme::Normal, nullptr},
                  {Theme::Operator, nullptr},
                  {Theme::Others, nullptr},
                  {Theme::Error, nullptr}};
    for (const auto &row : styles) {
        const std::optional<QString> got = highlightClassForStyle(row.style);
        if (row.className) {
            EXPECT_EQ(got, QString::fromLatin1(row.className)) << row.style;
            // A style mapped to a class that has no colour would still show as plain text, so the
            // second step is checked too.
            EXPECT_TRUE(highlightColour(*got, true)) << row.className;
        } else {
            EXPECT_EQ(got, std::nullopt) << row.style;
        }
    }
    // The number reads as alpha, red, green, blue: 0xFFFF7B72 is opaque with red 255, green 123
    // and blue 114.
    EXPECT_EQ(mapped("keyword", true), QColor::fromRgba(0xFFFF7B72));
    EXPECT_EQ(mapped("keyword", false), QColor::fromRgba(0xFFCF222E));
    EXPECT_EQ(mapped("addition", false), QColor::fromRgba(0xFF116329));
    // An unknown class gives no colour at all, not a default one.
    EXPECT_EQ(highlightColour("invented-class", true), std::nullopt);
}

TEST(SyntaxColouring, EachLanguageOfTheExtensionMapFindsADefinition)
{
    // One file name per language id of the extension map.
    const char *const names[] = {
        "a.dart", "a.js",   "a.ts",   "a.py",    "a.java", "a.c",          "a.cpp",    "a.go",
        "a.rs",   "a.rb",   "a.php",  "a.swift", "a.kt",   "a.cs",         "a.html",   "a.xml",
        "a.css",  "a.scss", "a.less", "a.json",  "a.yaml", "a.toml",       "a.sh",     "a.ps1",
        "a.sql",  "a.md",   "a.r",    "a.scala", "a.lua",  "a.dockerfile", "a.groovy", "a.ex",
        "a.hs",   "a.fs",   "a.clj",  "a.erl",   "a.tf"};
    for (const char *name : names) {
        const std::optional<QString> language = languageForPath(QLatin1String(name));
        // Has to stop the test on failure, because the next statement dereferences the language.
        ASSERT_TRUE(language) << name;
        // The spans are not looked at. Getting a value shows that a definition was found, as an
        // unknown language gives nullopt.
        EXPECT_TRUE(highlightLines({"x"}, *language, false))
            << name << " " << language->toStdString();
    }
    // The one id without a shipped definition stays plain.
    EXPECT_EQ(highlightLines({"set nocompatible"}, "vim", false), std::nullopt);
}

TEST(SyntaxColouring, LinesOfRealLanguagesKeepTheirTextsAndGetTheirColours)
{
    const struct
    {
        const char *language;
        QStringList lines;
        const char *keyword; // coloured as a keyword, or nullptr
        const char *str;     // coloured as a string, or nullptr
        const char *comment; // coloured as a comment, or nullptr
    } cases[] = {
        {"cpp",
         {"#include <x>", "int main() { return 0; } // end", ""},
         "return",
         nullptr,
         "// end"},
        {"python", {"def f(x):", "    return 'a'  # note", ""}, "def", "'a'", "# note"},
        {"javascript", {"const s = \"q\"; /* c */", ""}, "const", "\"q\"", "/* c */"},
        {"rust", {"fn main() { let s = \"r\"; } // x", ""}, "fn", "\"r\"", "// x"},
        {"go",
         {"package main", "func f() string { return \"g\" } // y", ""},
         "return",
         "\"g\"",
         "// y"},
        {"java", {"class A { String s = \"j\"; } // z", ""}, "class", "\"j\"", "// z"},
        {"json", {"{\"key\": \"value\", \"n\": 1}", ""}, nullptr, "\"value\"", nullptr},
        {"xml", {"<a href=\"v\"><!-- c --></a>", ""}, nullptr, "\"v\"", "<!-- c -->"},
    };
    for (const auto &c : cases) {
        for (const bool dark : {true, false}) {
            const std::optional<HighlightedLines> lines =
                highlightLines(c.lines, QLatin1String(c.language), dark);
            ASSERT_TRUE(lines) << c.language;
            ASSERT_EQ(lines->size(), c.lines.size()) << c.language;
            for (int i = 0; i < c.lines.size(); ++i)
                EXPECT_EQ(joined((*lines)[i]), c.lines[i]) << c.language << " line " << i;
            // The empty last line of each case must come back as an entry with no spans; dropping
            // it would shift rows against the text.
            EXPECT_TRUE(lines->last().isEmpty()) << c.language;
            // Every case ends in an empty line, so this is the last line with text: index 1 of the
            // three cpp lines, index 0 of the two xml lines.
            const QList<HighlightSpan> &all = (*lines)[c.lines.size() - 2];
            if (c.keyword) {
                // The first line's spans are appended because the python case has "def" there,
                // while its string and comment stand on the next line.
                EXPECT_EQ(colourOf(all + (*lines)[0], c.keyword), mapped("keyword", dark))
                    << c.language;
            }
            if (c.str) {
                EXPECT_EQ(colourOf(all, c.str), mapped("string", dark)) << c.language;
            }
            if (c.comment) {
                EXPECT_EQ(colourOf(all, c.comment), mapped("comment", dark)) << c.language;
            }
        }
    }
}

TEST(SyntaxColouring, AMultiLineCommentIsColouredOnEveryLine)
{
    // The comment opens on the first line and closes on the third, so the highlighter's state has
    // to carry over. Taken alone, "two" would be ordinary code.
    const QStringList lines{"int a; /* one", "two", "three */ int b;"};
    const std::optional<HighlightedLines> out = highlightLines(lines, "cpp", true);
    ASSERT_TRUE(out);
    EXPECT_EQ(colourOf((*out)[0], "/* one"), mapped("comment", true));
    // The whole middle line is one span. The assertion also guards the index below.
    ASSERT_EQ((*out)[1].size(), 1);
    EXPECT_EQ((*out)[1][0].colour, mapped("comment", true));
    EXPECT_EQ(colourOf((*out)[2], "three */"), mapped("comment", true));
    // No lines give nullopt, the same answer as an unknown language, and not an empty list.
    EXPECT_EQ(highlightLines({}, "cpp", true), std::nullopt);
    EXPECT_EQ(highlightLines({"x"}, "no-such-language", true), std::nullopt);
}

namespace {

class ColouredScreenTest : public ::testing::Test, protected TextScreenParts
{
protected:
    void TearDown() override
    {
        // The screen goes first, so that it does not react to the palette change below.
        view.reset();
        QApplication::setPalette(themePalette(AppPalette::light()));
    }
    void openSources()
    {
        writeFile(dir.filePath("a.cpp"), "int a = 1; // left\n");
        writeFile(dir.filePath("b.cpp"), "int a = 2; // right\n");
        open(dir.filePath("a.cpp"), dir.filePath("b.cpp"));
        // The wait inside open covers comparing and loading, so the spans are polled for
        // separately. A failed assertion leaves this helper but not the test that called it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return bool(view->highlights(true)); }, 30000));
    }
    std::optional<QColor> commentColour(bool left) const
    {
        // Gives nullopt while the side has no spans yet, so it can be polled. Looks at the first
        // line alone, where both sources have their comment.
        const SideHighlights &spans = view->highlights(left);
        return spans ? colourOf(spans->first(), "//") : std::nullopt;
    }
};

} // namespace

TEST_F(ColouredScreenTest, TheThemeSwitchColoursBothSidesAgainWithoutAComparison)
{
    // Set before the screen exists, so that the first colouring is already the dark one.
    QApplication::setPalette(themePalette(AppPalette::dark()));
    openSources();
    EXPECT_EQ(commentColour(true), mapped("comment", true));
    EXPECT_EQ(commentColour(false), mapped("comment", true));
    EXPECT_EQ(view->diffView()->params().leftHighlights, view->highlights(true));
    const DiffRowList rows = view->rows();

    QApplication::setPalette(themePalette(AppPalette::light()));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return commentColour(false) == mapped("comment", false); }, 30000));
    // The wait watched the right side, and the left is read with no further wait, so it must be
    // coloured no later than the right.
    EXPECT_EQ(commentColour(true), mapped("comment", false));
    EXPECT_EQ(view->rows(), rows) << "no new comparison";

    // The same brightness again colours nothing.
    const SideHighlights before = view->highlights(true);
    QApplication::setPalette(themePalette(AppPalette::light()));
    // There is no event to wait for when nothing should happen. The fixed pause gives an unwanted
    // colouring time to show up.
    QTest::qWait(200);
    EXPECT_EQ(view->highlights(true), before);

    // With the setting off the view gets no spans.
    settings->setSyntaxHighlighting(false);
    // Read without a wait: the spans have to be gone by the time the setter returns.
    EXPECT_FALSE(view->diffView()->params().leftHighlights);
    EXPECT_FALSE(view->diffView()->params().rightHighlights);
}
