// Selecting rendered text without widgets: the entries of the rendered pages,
// the hit test and the joining of the selected pieces.

#include "pdf/view/pdf_text_selection.h"

#include <gtest/gtest.h>

using namespace quorvane;

namespace {

PdfSelectionEntry entry(const char *text, double left, double top, double right, double bottom,
                        int page = 0)
{
    return {QString::fromUtf8(text), {left, top, right, bottom}, page};
}

TEST(PdfSelectionEntries, SplitItemsIntoCodeUnitsAndSortThemPerLine)
{
    PdfTextItem word;
    word.text = QStringLiteral("ab");
    word.charBoxes = {{10, 100, 15, 110}, {15, 100, 20, 110}};
    word.bounds = {10, 100, 20, 110};
    PdfTextItem lower; // one box for three units: stays whole
    lower.text = QStringLiteral("xyz");
    lower.charBoxes = {{5, 200, 9, 210}};
    lower.bounds = {5, 200, 30, 210};
    PdfTextItem sameLineLeft; // 3 points higher: same line, so ordered by left
    sameLineLeft.text = QStringLiteral("q");
    sameLineLeft.bounds = {0, 97, 4, 107};
    const QList<QSizeF> sizes{QSizeF(300, 400), QSizeF(500, 400)};
    const PdfPageLayout layout = layoutPages(sizes, 2);
    const QMap<int, QList<PdfTextItem>> items{{0, {lower, word, sameLineLeft}}, {1, {word}}};
    const QList<PdfSelectionEntry> entries = buildSelectionEntries(items, sizes, layout);
    // Page 0 is centred 100 points in and starts at 8; page 1 starts at 416.
    const QList<PdfSelectionEntry> expected{
        entry("q", 100, 105, 104, 115),  entry("a", 110, 108, 115, 118),
        entry("b", 115, 108, 120, 118),  entry("xyz", 105, 208, 130, 218),
        entry("a", 10, 516, 15, 526, 1), entry("b", 15, 516, 20, 526, 1)};
    EXPECT_EQ(entries, expected);
}

TEST(PdfSelectionHitTest, FindsTheNearestEntryAndTheFirstOfEquals)
{
    const QList<PdfSelectionEntry> entries{entry("a", 0, 0, 10, 10), entry("b", 20, 0, 30, 10),
                                           entry("c", 20, 0, 30, 10)};
    const struct
    {
        QPointF point;
        int expected;
    } cases[] = {{{5, 5}, 0},  {{25, 5}, 1},   {{14, 5}, 0},
                 {{16, 5}, 1}, {{15, 100}, 0}, {{40, -3}, 1}};
    for (const auto &c : cases)
        EXPECT_EQ(hitTestEntry(entries, c.point), c.expected) << c.point.x() << "," << c.point.y();
    EXPECT_EQ(hitTestEntry({}, {5, 5}), 0);
}

TEST(PdfSelectedText, JoinsLinesPagesAndWordsAsTheyStand)
{
    // Height 10: a gap above 5 is a space, a top 6 or more away a new line.
    const QList<PdfSelectionEntry> entries{
        entry("H", 0, 0, 6, 10),     entry("i", 6, 0, 9, 10), // one word
        entry("y", 14.5, 0, 20, 10),                          // gap 5.5
        entry("o", 24, 1, 30, 11),                            // gap 4, top +1
        entry("n", 0, 20, 6, 30),                             // next line
        entry("p", 0, 20, 6, 30, 1),                          // next page
    };
    EXPECT_EQ(selectedText(entries, 0, 5), "Hi yo\nn\np");
    EXPECT_EQ(selectedText(entries, 3, 1), "i yo");
    EXPECT_EQ(selectedText(entries, 4, 99), "n\np");
    EXPECT_EQ(selectedText(entries, std::nullopt, 2), "");
    EXPECT_EQ(selectedText(entries, 2, std::nullopt), "");
}

TEST(PdfSelectionRects, MoveBoxesBackIntoPageCoordinates)
{
    const QList<QSizeF> sizes{QSizeF(300, 400), QSizeF(500, 400)};
    const PdfPageLayout layout = layoutPages(sizes, 2);
    const QList<PdfSelectionEntry> entries{entry("a", 110, 108, 115, 118),
                                           entry("b", 10, 516, 15, 526, 1)};
    const auto rects = selectionRects(entries, 1, 0, sizes, layout);
    EXPECT_EQ(rects.value(0), (QList<QRectF>{QRectF(10, 100, 5, 10)}));
    EXPECT_EQ(rects.value(1), (QList<QRectF>{QRectF(10, 100, 5, 10)}));
    EXPECT_TRUE(selectionRects(entries, std::nullopt, 0, sizes, layout).isEmpty());
}

} // namespace
