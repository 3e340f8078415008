/*
 * Pins the colours of the application's dark and light palettes and the legibility rules they must
 * meet. A table reaches the palette fields through pointers to members, so one loop can compare
 * both shared palettes with their expected values. Further tests check which palette is picked for
 * a given theme, and measure text contrast on fills blended over the grounds they are painted on.
 * A changed colour therefore has to be updated in the table and must still pass the contrast
 * limits.
 */
#include "app/ui/app_palette.h"

#include <QPalette>
#include <gtest/gtest.h>

using namespace quorvane;

namespace {

struct Swatch
{
    // A pointer to member lets the same row read its colour from either palette with the .*
    // operator.
    QColor AppPalette::*field;
    const char *name;
    QRgb dark; // 0xAARRGGBB
    QRgb light;
};

// The top byte is alpha, and it matters for the dark fills: 0x2A is 42 of 255, about 16 % opaque,
// and 0x33 is 20 %. The light fills are opaque, so they look the same on whatever lies below.
const Swatch kSwatches[] = {
    {&AppPalette::background, "background", 0xFF16171E, 0xFFEDEEF1},
    {&AppPalette::surface, "surface", 0xFF1D1E27, 0xFFFFFFFF},
    {&AppPalette::surfaceRaised, "surfaceRaised", 0xFF22232D, 0xFFF8F8FA},
    {&AppPalette::border, "border", 0xFF2E2F3C, 0xFFD1D1D8},
    {&AppPalette::primaryText, "primaryText", 0xFFE8E9F0, 0xFF2C2D3A},
    {&AppPalette::mutedText, "mutedText", 0xFF8D8F9E, 0xFF6C6E7E},
    {&AppPalette::dimText, "dimText", 0xFF484A5A, 0xFFA0A3B1},
    {&AppPalette::gutterText, "gutterText", 0xFF484A5A, 0xFFA0A3B1},
    {&AppPalette::deepBackground, "deepBackground", 0xFF13141A, 0xFFE4E5E9},
    {&AppPalette::accent, "accent", 0xFFF85000, 0xFFF85000},
    {&AppPalette::cyan, "cyan", 0xFF22D3EE, 0xFF22D3EE},
    {&AppPalette::addedFill, "addedFill", 0x2A22C55E, 0xFFDCFCE7},
    {&AppPalette::addedStrong, "addedStrong", 0xFF16A34A, 0xFF15803D},
    {&AppPalette::addedText, "addedText", 0xFF4ADE80, 0xFF166534},
    {&AppPalette::removedFill, "removedFill", 0x2AEF4444, 0xFFFEE2E2},
    {&AppPalette::removedStrong, "removedStrong", 0xFFDC2626, 0xFFB91C1C},
    {&AppPalette::removedText, "removedText", 0xFFF87171, 0xFF991B1B},
    {&AppPalette::modifiedFill, "modifiedFill", 0x2AF59E0B, 0xFFFEF3C7},
    {&AppPalette::modifiedStrong, "modifiedStrong", 0xFFD97706, 0xFFB45309},
    {&AppPalette::modifiedText, "modifiedText", 0xFFFBBF24, 0xFF92400E},
    {&AppPalette::movedFill, "movedFill", 0x1A64748B, 0xFFE2E8F0},
    {&AppPalette::movedStrong, "movedStrong", 0xFF64748B, 0xFF475569},
    {&AppPalette::movedText, "movedText", 0xFF94A3B8, 0xFF334155},
    {&AppPalette::scrollbarThumb, "scrollbarThumb", 0xFF6B6C7E, 0xFF888899},
    {&AppPalette::mergeLeftFill, "mergeLeftFill", 0x332D1B69, 0xFFEDE9FE},
    {&AppPalette::mergeLeftStrong, "mergeLeftStrong", 0xFFA78BFA, 0xFF7C3AED},
    {&AppPalette::mergeLeftText, "mergeLeftText", 0xFFC4B5FD, 0xFF5B21B6},
    {&AppPalette::mergeRightFill, "mergeRightFill", 0x33064E3B, 0xFFD1FAE5},
    {&AppPalette::mergeRightStrong, "mergeRightStrong", 0xFF34D399, 0xFF059669},
    {&AppPalette::mergeRightText, "mergeRightText", 0xFF6EE7B7, 0xFF065F46},
};

} // namespace

TEST(AppPalette, EveryFieldHoldsItsColourInBothThemes)
{
    // A new colour in AppPalette changes its size and stops the build here. The assertion does not
    // look at the table, so the new row has to be added together with the new count.
    static_assert(sizeof(AppPalette) == 30 * sizeof(QColor));
    for (const Swatch &swatch : kSwatches) {
        // rgba() keeps the alpha byte, so a fill with the right hue but the wrong translucency
        // fails too.
        EXPECT_EQ((AppPalette::dark().*swatch.field).rgba(), swatch.dark) << swatch.name;
        EXPECT_EQ((AppPalette::light().*swatch.field).rgba(), swatch.light) << swatch.name;
    }
}

TEST(AppPalette, AccentIsOpaqueOrangeInBothThemes)
{
    for (const AppPalette *palette : {&AppPalette::dark(), &AppPalette::light()}) {
        EXPECT_EQ(palette->accent.alpha(), 255);
        EXPECT_EQ(palette->accent.red(), 248);
        EXPECT_EQ(palette->accent.green(), 80);
        EXPECT_EQ(palette->accent.blue(), 0);
    }
}

TEST(AppPalette, OfFollowsTheThemeBrightness)
{
    QPalette darkTheme;
    darkTheme.setColor(QPalette::Window, QColor(22, 23, 30));
    // Window and text are set as an opposed pair, light text on a dark window here and the reverse
    // below, as a real theme would have them.
    darkTheme.setColor(QPalette::WindowText, QColor(232, 233, 240));
    QPalette lightTheme;
    lightTheme.setColor(QPalette::Window, QColor(237, 238, 241));
    lightTheme.setColor(QPalette::WindowText, QColor(44, 45, 58));
    // Addresses are compared, not colours: of() has to hand out the shared palette itself, not an
    // equal copy.
    EXPECT_EQ(&AppPalette::of(darkTheme), &AppPalette::dark());
    EXPECT_EQ(&AppPalette::of(lightTheme), &AppPalette::light());
    EXPECT_EQ(&AppPalette::forBrightness(true), &AppPalette::dark());
}

namespace {

// A translucent colour laid over an opaque one.
QColor over(const QColor &top, const QColor &bottom, double alpha = -1)
{
    // A negative alpha means that the top colour's own alpha counts. A given one replaces it,
    // which turns an opaque colour into a tint.
    const double a = alpha >= 0 ? alpha : top.alphaF();
    // Plain source-over blending per channel, with an opaque result. For red 220 at 0.15 over red
    // 22 it gives 220 * 0.15 + 22 * 0.85 = 51.7.
    return QColor::fromRgbF(top.redF() * a + bottom.redF() * (1 - a),
                            top.greenF() * a + bottom.greenF() * (1 - a),
                            top.blueF() * a + bottom.blueF() * (1 - a));
}

TEST(AppPalette, TextOnEveryStatusColourMeetsTheContrastOfAA)
{
    // Checks the measure itself first: white on black is the largest ratio possible, (1 + 0.05) /
    // (0 + 0.05) = 21.
    EXPECT_NEAR(contrastRatio(Qt::white, Qt::black), 21.0, 1e-9);
    // This is the light theme's primary text on its removedStrong colour. At about 2.1 it is far
    // below 4.5, which is why a notice takes its text colour from readableTextOn() instead.
    EXPECT_NEAR(contrastRatio(QColor(44, 45, 58), QColor(185, 28, 28)), 2.1, 0.05);
    struct Family
    {
        const char *name;
        QColor AppPalette::*fill;
        QColor AppPalette::*strong;
        QColor AppPalette::*text;
    };
    const Family families[] = {
        {"added", &AppPalette::addedFill, &AppPalette::addedStrong, &AppPalette::addedText},
        {"removed", &AppPalette::removedFill, &AppPalette::removedStrong, &AppPalette::removedText},
        {"modified", &AppPalette::modifiedFill, &AppPalette::modifiedStrong,
         &AppPalette::modifiedText},
        {"moved", &AppPalette::movedFill, &AppPalette::movedStrong, &AppPalette::movedText},
        {"merge left", &AppPalette::mergeLeftFill, &AppPalette::mergeLeftStrong,
         &AppPalette::mergeLeftText},
        {"merge right", &AppPalette::mergeRightFill, &AppPalette::mergeRightStrong,
         &AppPalette::mergeRightText},
    };
    for (const bool dark : {false, true}) {
        const AppPalette &p = AppPalette::forBrightness(dark);
        for (const Family &f : families) {
            const std::string where = std::string(dark ? "dark " : "light ") + f.name;
            // A notice on the strong colour.
            EXPECT_GE(contrastRatio(readableTextOn(p.*f.strong), p.*f.strong), 4.5) << where;
            // Translucent fills have no contrast of their own until they are laid over a ground,
            // so both grounds are tried. For the opaque light fills the ground cancels out.
            for (const QColor &ground : {p.background, p.surface}) {
                // Row text on the fill, badge text on its tint of the strong colour.
                EXPECT_GE(contrastRatio(p.*f.text, over(p.*f.fill, ground)), 4.5) << where;
                EXPECT_GE(contrastRatio(p.*f.text, over(p.*f.strong, ground, 0.15)), 4.5) << where;
            }
        }
    }
}

} // namespace
