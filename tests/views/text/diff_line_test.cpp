/*
 * Checks the two ways DiffLineCache can place a line's characters, glyph by glyph or through the
 * text layout, and that columns and x positions map to each other on both. The first test lays out
 * sample lines, then measures growing prefixes with the font and compares xOfColumn and columnAt
 * with those widths. The second varies only the highlight spans, to show that they too decide
 * which path is taken.
 */
#include "tests/views/text/test_support.h"
#include "views/text/diff_line.h"

#include <QFontMetricsF>
#include <gtest/gtest.h>

using namespace quorvane;

// Plain lines are placed glyph by glyph, the rest by the text layout; both
// must give the same columns and hits as the font's own measure.
TEST(DiffLineLayout, ColumnsAndHitsAgreeWithTheFontOnEveryPath)
{
    struct Case
    {
        const char *name;
        QString text;
        bool showWhitespace;
        bool direct;
    };
    const Case cases[] = {
        {"plain", QStringLiteral("  value = compute(a, b); // caf\u00E9"), false, true},
        {"whitespace dots", QStringLiteral("a b  c"), true, true},
        {"tab shown as arrow", QStringLiteral("a\tb c"), true, false},
        {"beyond latin", QStringLiteral("x \u2713 \u4E2D y"), false, false},
        {"empty", QString(), false, true},
    };
    const DiffLineColours colours;
    for (const Case &c : cases) {
        DiffLine line;
        line.text = c.text;
        line.lineNumber = 1;
        line.fontSize = 13;
        line.showWhitespace = c.showWhitespace;
        // A new cache for each case, so key 1 cannot bring back the layout of the sample before.
        DiffLineCache cache;
        const LaidOutLine &laid = cache.layoutFor(1, line, colours);
        EXPECT_EQ(laid.direct, c.direct) << c.name;
        // Dots and arrows differ in width from the characters they stand for, so the prefixes are
        // measured on the text as shown.
        const QString shown = c.showWhitespace ? showWhitespaceGlyphs(c.text) : c.text;
        const QFontMetricsF metrics(diffTextFont(13));
        for (int col = 0; col <= shown.size(); ++col) {
            const double x = metrics.horizontalAdvance(shown.left(col));
            EXPECT_NEAR(laid.xOfColumn(col), x, 0.5) << c.name << " column " << col;
            if (col < shown.size()) {
                // A press just inside a character's left half lands before it.
                const double next = metrics.horizontalAdvance(shown.left(col + 1));
                // columnAt takes an x that includes the left margin, while xOfColumn counts from
                // the start of the text, hence the added textLeft.
                EXPECT_EQ(columnAt(line, &laid, textLeft + x + (next - x) * 0.25), col)
                    << c.name << " column " << col;
            }
        }
        // A press far past the end gives the text's length, and one left of the text gives column
        // 0.
        EXPECT_EQ(columnAt(line, &laid, textLeft + 5000), int(c.text.size())) << c.name;
        EXPECT_EQ(columnAt(line, &laid, 0), 0) << c.name;
    }
}

TEST(DiffLineLayout, BoldOrItalicHighlightsUseTheTextLayout)
{
    const QList<HighlightSpan> spans = {{QStringLiteral("fn"), QColor(Qt::blue), true, false},
                                        {QStringLiteral(" main"), std::nullopt, false, false}};
    DiffLine line;
    line.text = QStringLiteral("fn main");
    line.lineNumber = 1;
    line.fontSize = 13;
    line.highlightSpans = &spans;
    DiffLineCache cache;
    EXPECT_FALSE(cache.layoutFor(1, line, DiffLineColours()).direct);

    const QList<HighlightSpan> plain = {{QStringLiteral("fn"), QColor(Qt::blue), false, false},
                                        {QStringLiteral(" main"), std::nullopt, false, false}};
    line.highlightSpans = &plain;
    const LaidOutLine &laid = cache.layoutFor(2, line, DiffLineColours());
    EXPECT_TRUE(laid.direct);
    ASSERT_EQ(laid.colourRuns.size(), 2);
    EXPECT_EQ(laid.colourRuns[0].colour, QColor(Qt::blue));
    // The span without a colour gets a run too; run ends are offsets into the line, here 2 + 5 =
    // 7.
    EXPECT_EQ(laid.colourRuns[1].end, 7);
}
