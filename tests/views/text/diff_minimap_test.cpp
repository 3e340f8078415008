/*
 * Paints minimap pictures from hand-made rows and reads single pixels back, then checks the
 * viewport rectangle, the glyph table and presses on the strip of a shown DiffView. For the
 * pictures, row and inputOf build the input, over computes the colour a translucent fill should
 * leave on the gutter, and near compares with a small tolerance. The last test needs an exposed
 * window and a finished picture before it presses.
 */
#include "views/text/diff_minimap.h"
#include "views/text/diff_view.h"
#include "views/text/diff_view_body.h"

#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace quorvane;

namespace {

// The colours lie far apart, so a pixel read back tells which fill painted it despite the
// tolerance in near.
const QColor gutter(10, 10, 10);
const QColor faint(200, 200, 200);
const QColor foreground(255, 255, 255);
const QColor moved(0, 0, 255);
const QColor modified(255, 0, 0);

DiffRow row(DiffStatus status, int line, const QString &text)
{
    DiffRow r;
    r.status = status;
    r.leftLine = line;
    r.leftText = text;
    r.rightLine = line;
    r.rightText = text;
    return r;
}

// Without items, one row item per row is made in row order. That loop needs the size of rows, so
// it must run before rows is moved into the input.
MinimapInput inputOf(QList<DiffRow> rows, std::vector<DisplayItem> items = {}, int height = 100)
{
    MinimapInput input;
    if (items.empty())
        for (int i = 0; i < rows.size(); ++i)
            items.push_back({DisplayItem::Kind::row, i, -1});
    input.items = std::move(items);
    input.rows = makeRowList(std::move(rows));
    input.rowHeight = 20;
    input.gutter = gutter;
    input.faintText = faint;
    input.foreground = foreground;
    input.movedStrong = moved;
    input.modifiedStrong = modified;
    input.surface = QColor(50, 50, 50);
    input.height = height;
    return input;
}

// The colour blended over the gutter by a fill of `colour` at `opacity`.
QColor over(const QColor &colour, double opacity)
{
    // For example, modified at 0.5 gives red 10 * 0.5 + 255 * 0.5 = 132.5 and green and blue 5.
    return QColor::fromRgbF(gutter.redF() * (1 - opacity) + colour.redF() * opacity,
                            gutter.greenF() * (1 - opacity) + colour.greenF() * opacity,
                            gutter.blueF() * (1 - opacity) + colour.blueF() * opacity);
}

// Two steps per channel leave room for rounding in the blend; alpha is not compared.
bool near(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
           std::abs(a.blue() - b.blue()) <= 2;
}

} // namespace

TEST(DiffMinimap, BandsPerStatusAndFold)
{
    // Five items of 20 px over a strip of 100: one band of 20 px each.
    const MinimapInput input =
        inputOf({row(DiffStatus::added, 1, ""), row(DiffStatus::removed, 2, ""),
                 row(DiffStatus::modified, 3, ""), row(DiffStatus::moved, 4, ""),
                 row(DiffStatus::same, 5, "")},
                {{DisplayItem::Kind::row, 0, -1},
                 {DisplayItem::Kind::row, 1, -1},
                 {DisplayItem::Kind::row, 2, -1},
                 {DisplayItem::Kind::row, 3, -1},
                 {DisplayItem::Kind::fold, -1, 0}},
                96);
    // Four rows of 20 and a fold of 24 make 104 px of content, which the 96 px picture has to
    // shrink.
    EXPECT_EQ(minimapContentHeight(input.items, 20), 4 * 20 + 24);
    const QImage image = minimapPicture(input);
    ASSERT_EQ(image.size(), QSize(64, 96));
    const double scale = 96.0 / 104.0;
    // Turns a content position into a picture row: 92, the middle of the fold at 80 to 104,
    // becomes 84.9 and so pixel 84. The row texts are empty, so no character covers the bands.
    const auto at = [&](double contentY) {
        return image.pixelColor(30, static_cast<int>(contentY * scale));
    };
    // Added, removed and modified rows share one colour and opacity; the positions are the middles
    // of their bands.
    for (const double y : {10.0, 30.0, 50.0})
        EXPECT_TRUE(near(at(y), over(modified, 0.5))) << y;
    EXPECT_TRUE(near(at(70), over(moved, 0.35)));
    EXPECT_TRUE(near(at(92), over(faint, 0.3)));
}

TEST(DiffMinimap, CharactersInTheirColoursCutAtTheEdgeAndTheBookmarkTick)
{
    const QString longLine(100, QLatin1Char('x'));
    // Two rows of 20 px fill the height of 40 exactly, so content and picture positions are the
    // same. At 0.8 px a character, the 100 characters would reach x 80, past the picture's 64.
    MinimapInput input =
        inputOf({row(DiffStatus::same, 1, "ab"), row(DiffStatus::same, 2, longLine)}, {}, 40);
    // Without spans or glyphs every character is a foreground run.
    QImage plain = minimapPicture(input);
    EXPECT_TRUE(near(plain.pixelColor(0, 0), foreground));
    EXPECT_TRUE(near(plain.pixelColor(1, 0), foreground)); // "b" ends at 1.6
    EXPECT_TRUE(near(plain.pixelColor(3, 0), gutter));
    EXPECT_TRUE(near(plain.pixelColor(63, 20), foreground)); // cut at the edge
    // With spans each block takes its span's colour.
    auto spans = std::make_shared<QVector<QList<HighlightSpan>>>();
    // One span list per row, in row order, so the second row needs its own entry even though it is
    // empty.
    spans->append(QList<HighlightSpan>{HighlightSpan{"a", QColor(0, 255, 0)},
                                       HighlightSpan{"b", std::nullopt}});
    spans->append(QList<HighlightSpan>());
    input.spans = spans;
    const QImage coloured = minimapPicture(input);
    EXPECT_TRUE(near(coloured.pixelColor(0, 0), QColor(0, 255, 0)));
    EXPECT_TRUE(near(coloured.pixelColor(1, 0), foreground));
    // A bookmark's tick at x 61 to 64 of its band, gone without it.
    input.bookmarks = {2};
    const QImage ticked = minimapPicture(input);
    EXPECT_TRUE(near(ticked.pixelColor(62, 30), QColor::fromRgba(0xFFF85000)) ||
                ticked.pixelColor(62, 30).red() > 200);
    EXPECT_TRUE(near(ticked.pixelColor(62, 10), gutter));
    input.bookmarks.clear();
    // The same pixel is bare gutter once the bookmark is gone, so the red read above came from the
    // tick.
    EXPECT_TRUE(near(minimapPicture(input).pixelColor(62, 30), gutter));
}

TEST(DiffMinimap, TheViewportRectangleAndTheGlyphTable)
{
    // 10,000 rows of 20 px in 800 px, scrolled to the end.
    const double T = 10000 * 20.0;
    const std::optional<MinimapViewport> end = minimapViewport(T - 600, 600, T, 800);
    ASSERT_TRUE(end);
    // At the end the top would be 199400 / 200000 * 800 = 797.6. With the minimum height of 4 the
    // rectangle would reach 801.6, so it has to be moved up to stay inside the strip.
    EXPECT_LE(end->top + end->height, 800.0);
    EXPECT_GT(end->height, 0);
    const std::optional<MinimapViewport> start = minimapViewport(0, 600, T, 800);
    EXPECT_EQ(start->height, 4.0); // 2.4 raised to 4
    // A viewport without height has no rectangle.
    EXPECT_FALSE(minimapViewport(0, 0, T, 800));

    const std::shared_ptr<const GlyphDensityTable> table = glyphDensityTable();
    EXPECT_EQ(table, glyphDensityTable()) << "one measurement per process";
    EXPECT_LT(table->entries[0][0] + table->entries[0][1], 0.001); // the space
    // The table starts at character 32, so 'M' (77) is entry 45. An entry holds the ink of the
    // upper half, then of the lower half.
    const auto &m = table->entries[size_t('M' - 32)];
    EXPECT_GT(m[0], 0.05);
    const auto &underscore = table->entries[size_t('_' - 32)];
    EXPECT_GT(underscore[1], underscore[0]); // ink in the lower half
}

TEST(DiffMinimap, APressScrollsItsPane)
{
    QList<DiffRow> rows;
    for (int i = 0; i < 2000; ++i)
        rows << row(DiffStatus::same, i + 1, QStringLiteral("line %1").arg(i));
    DiffViewParams params;
    params.rows = makeRowList(rows);
    params.showMinimap = true;
    DiffView view(std::move(params));
    view.resize(900, 600);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    DiffMinimap *strip = view.minimap(Side::right);
    ASSERT_TRUE(strip->isVisible());
    // The picture may not be there as soon as the strip is visible, so the test waits until there
    // is one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !strip->image().isNull(); }, 30000));
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(30, strip->height() - 1));
    QScrollBar *bar = view.body()->scrollBar(Side::right);
    EXPECT_EQ(bar->value(), bar->maximum());
    // Without a scroll range the check above would hold trivially as 0 == 0.
    EXPECT_GT(bar->maximum(), 0);
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(30, 0));
    EXPECT_EQ(bar->value(), 0);
}
