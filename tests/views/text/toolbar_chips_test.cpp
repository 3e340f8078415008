/*
 * Renders the toolbar's buttons off screen and compares pixels with the theme's colours, idle and
 * fully hovered, in the light and the dark theme. A button is painted over a plain fill, so what
 * it leaves bare shows the fill and its hover tint shows as a blend with it. The hover fade runs
 * on real time, so the tests wait it out before they paint again.
 */
#include "tests/views/text/paint_support.h"
#include "views/text/delayed_tooltip.h"
#include "views/text/toolbar_chips.h"

#include <QImage>
#include <QRawFont>
#include <QTest>
#include <gtest/gtest.h>

using namespace quorvane;
using namespace quorvane::testing;

namespace {

// The search covers nested children too. With no tooltip object it gives -1, which matches none of
// the expected delays, so the check fails without a null access.
int toolTipDelay(const QWidget &widget)
{
    const auto *tip = widget.findChild<DelayedToolTip *>();
    return tip ? tip->delayMs() : -1;
}

// The widget painted over a plain background, as the toolbar shows it.
QImage paintedOver(QWidget &widget, const QColor &under)
{
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(under);
    // DrawChildren alone leaves out the default DrawWindowBackground flag; with that flag the
    // palette's background would cover the fill.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

void hoverFully(HoverButton &button, int fadeMs)
{
    button.setHovered(true);
    // The 60 ms on top let the last step of the fade arrive, as the level must be exactly 1.0. The
    // ASSERT leaves only this helper: after a failure the calling test goes on.
    QTest::qWait(fadeMs + 60);
    ASSERT_EQ(button.hoverLevel(), 1.0);
}

TEST(ToolbarChipsTest, IconsComeFromTheIconFont)
{
    // QRawFont stands for one physical font, so a glyph that text drawing would borrow from a
    // fallback font counts as absent here.
    const QRawFont font = QRawFont::fromFont(glyphFont(15));
    for (const char32_t icon : {toolbarIcons::bookmark, toolbarIcons::fileUpload,
                                toolbarIcons::keyboardArrowUp, toolbarIcons::keyboardArrowDown})
        EXPECT_TRUE(font.supportsCharacter(uint(icon))) << std::hex << uint(icon);
}

TEST(ToolbarChipsTest, CounterAndExportTakeTheirColoursTextsAndHover)
{
    for (const bool dark : {false, true}) {
        const DiffLineColours c = themeColours(dark);
        BookmarkCounterChip chip;
        ExportButton exportButton;
        chip.setColours(c);
        exportButton.setColours(c);
        chip.setCount(12);
        EXPECT_EQ(chip.text(), QStringLiteral("12"));
        EXPECT_EQ(chip.toolTipText(), QStringLiteral("Bookmarks"));
        EXPECT_EQ(exportButton.toolTipText(), QStringLiteral("Export"));
        EXPECT_EQ(chip.contentColour(), c.accent);
        EXPECT_EQ(exportButton.contentColour(), c.mutedText);
        // The casts give the list a single element type, which the two button classes alone would
        // not.
        for (ToolbarChipButton *button : {static_cast<ToolbarChipButton *>(&chip),
                                          static_cast<ToolbarChipButton *>(&exportButton)}) {
            EXPECT_EQ(toolTipDelay(*button), 600);
            button->resize(button->sizeHint());
            // The label fits beside the icon, and a longer one widens the chip.
            EXPECT_GE(button->width(), 7 + 13 + 7);
            const QImage idle = paintedOver(*button, c.gutter);
            EXPECT_TRUE(close(idle.pixelColor(1, button->height() / 2), c.gutter)) << dark;
            EXPECT_TRUE(holds(idle, button->contentColour(), 60)) << dark;
            hoverFully(*button, ToolbarChipButton::fadeMs);
            const QImage hovered = paintedOver(*button, c.gutter);
            EXPECT_TRUE(
                close(hovered.pixelColor(1, button->height() / 2), blend(c.accent, 0.12, c.gutter)))
                << dark;
        }
        // The hint must follow the count itself: from "12" to "1234" it has to grow with no resize
        // in between.
        const int narrow = chip.sizeHint().width();
        chip.setCount(1234);
        EXPECT_GT(chip.sizeHint().width(), narrow);
    }
}

TEST(ToolbarChipsTest, NavIconButtonTakesTheAccentWhileHovered)
{
    for (const bool dark : {false, true}) {
        const DiffLineColours c = themeColours(dark);
        NavIconButton button(toolbarIcons::keyboardArrowDown);
        button.setColours(c);
        button.setToolTipText(QStringLiteral("Next change"));
        EXPECT_EQ(button.size(), QSize(20, 20));
        EXPECT_EQ(toolTipDelay(button), 400);
        EXPECT_EQ(button.toolTipText(), QStringLiteral("Next change"));

        EXPECT_EQ(button.iconColour(), c.foreground);
        const QImage idle = paintedOver(button, c.gutter);
        EXPECT_TRUE(close(idle.pixelColor(1, 10), c.gutter)) << dark;
        EXPECT_TRUE(holds(idle, c.foreground, 60)) << dark;
        // The accent must be absent while idle, or finding it after the hover would prove nothing.
        EXPECT_FALSE(holds(idle, c.accent, 60)) << dark;

        hoverFully(button, NavIconButton::fadeMs);
        // rgb() compares 8-bit channels without alpha, so a colour that was interpolated can still
        // equal the theme's own.
        EXPECT_EQ(button.iconColour().rgb(), c.accent.rgb());
        const QImage hovered = paintedOver(button, c.gutter);
        const QColor background = blend(c.accent, 0.15, c.gutter);
        EXPECT_TRUE(close(hovered.pixelColor(1, 10), background)) << dark;
        EXPECT_TRUE(holds(hovered, c.accent, 60)) << dark;
        // Leaving fades as well, so the level is read only after the same wait.
        button.setHovered(false);
        QTest::qWait(NavIconButton::fadeMs + 60);
        EXPECT_EQ(button.hoverLevel(), 0.0);
    }
}

} // namespace
