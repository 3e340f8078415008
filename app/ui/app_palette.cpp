/*
 * Holds the two constant colour sets and picks one by comparing the brightness of a toolkit
 * palette's window and text colours. Widgets call of() with their own palette(), which leads
 * through isDark() to a reference to dark() or light(). Separate helpers measure contrast and
 * choose black or white text for a given background.
 */
#include "app/ui/app_palette.h"

#include <QPalette>
#include <algorithm>
#include <cmath>

namespace quorvane {

namespace {

// Takes alpha first, whereas QColor takes it last: argb(42, 34, 197, 94) becomes QColor(34, 197,
// 94, 42).
constexpr QColor argb(int a, int r, int g, int b)
{
    return QColor(r, g, b, a);
}

} // namespace

// The values fill the fields by position, in the order AppPalette declares them. All fields have
// the same type, so the compiler does not notice two swapped entries; a new or moved field needs
// the same change here and in light().
const AppPalette &AppPalette::dark()
{
    // The status fills are translucent so that they tint the dark background.
    static const AppPalette palette{
        argb(255, 22, 23, 30),    argb(255, 29, 30, 39),    argb(255, 34, 35, 45),
        argb(255, 46, 47, 60),    argb(255, 232, 233, 240), argb(255, 141, 143, 158),
        argb(255, 72, 74, 90),    argb(255, 72, 74, 90),    argb(255, 19, 20, 26),
        argb(255, 248, 80, 0),    argb(255, 34, 211, 238),  argb(42, 34, 197, 94),
        argb(255, 22, 163, 74),   argb(255, 74, 222, 128),  argb(42, 239, 68, 68),
        argb(255, 220, 38, 38),   argb(255, 248, 113, 113), argb(42, 245, 158, 11),
        argb(255, 217, 119, 6),   argb(255, 251, 191, 36),  argb(26, 100, 116, 139),
        argb(255, 100, 116, 139), argb(255, 148, 163, 184), argb(255, 107, 108, 126),
        argb(51, 45, 27, 105),    argb(255, 167, 139, 250), argb(255, 196, 181, 253),
        argb(51, 6, 78, 59),      argb(255, 52, 211, 153),  argb(255, 110, 231, 183)};
    return palette;
}

const AppPalette &AppPalette::light()
{
    // The status texts are darker than their strong colours: on the status
    // fills and tints they keep a contrast of at least 4.5:1.
    static const AppPalette palette{
        argb(255, 237, 238, 241), argb(255, 255, 255, 255), argb(255, 248, 248, 250),
        argb(255, 209, 209, 216), argb(255, 44, 45, 58),    argb(255, 108, 110, 126),
        argb(255, 160, 163, 177), argb(255, 160, 163, 177), argb(255, 228, 229, 233),
        argb(255, 248, 80, 0),    argb(255, 34, 211, 238),  argb(255, 220, 252, 231),
        argb(255, 21, 128, 61),   argb(255, 22, 101, 52),   argb(255, 254, 226, 226),
        argb(255, 185, 28, 28),   argb(255, 153, 27, 27),   argb(255, 254, 243, 199),
        argb(255, 180, 83, 9),    argb(255, 146, 64, 14),   argb(255, 226, 232, 240),
        argb(255, 71, 85, 105),   argb(255, 51, 65, 85),    argb(255, 136, 136, 153),
        argb(255, 237, 233, 254), argb(255, 124, 58, 237),  argb(255, 91, 33, 182),
        argb(255, 209, 250, 229), argb(255, 5, 150, 105),   argb(255, 6, 95, 70)};
    return palette;
}

// Equal lightness counts as light. For the dark set the window has lightness 26 and the text 236,
// so the result is true.
bool AppPalette::isDark(const QPalette &themePalette)
{
    return themePalette.color(QPalette::Window).lightness() <
           themePalette.color(QPalette::WindowText).lightness();
}

const AppPalette &AppPalette::of(const QPalette &themePalette)
{
    return forBrightness(isDark(themePalette));
}

double contrastRatio(const QColor &a, const QColor &b)
{
    // Relative luminance of sRGB, as the web content guidelines define it.
    const auto luminance = [](const QColor &c) {
        const auto linear = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. White on
    // black gives 1.05 / 0.05 = 21, equal colours give 1. Alpha plays no part.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// On the amber (217, 119, 6) white reaches about 3.2 and black about 6.6, so black is returned; a
// tie goes to white.
QColor readableTextOn(const QColor &background)
{
    const QColor white(255, 255, 255);
    const QColor black(0, 0, 0);
    // One of the two always reaches 4.5:1.
    return contrastRatio(white, background) >= contrastRatio(black, background) ? white : black;
}

} // namespace quorvane
