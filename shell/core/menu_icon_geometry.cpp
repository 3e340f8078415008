/*
 * Computes the corners of the menu icon's triangle once for the upward shape, swaps or mirrors the
 * axes for the sideways ones, and builds the 32-bit pixels it is painted with.
 */
#include "shell/core/menu_icon_geometry.h"

namespace quorvane {

namespace {

int rounded(double value)
{
    return int(value + 0.5);
}

} // namespace

std::array<IconPoint, 3> menuIconTriangle(IconShape shape, int size)
{
    const double s = size;
    const double width = s - 2 * (0.06 * s);
    const double height = width * 0.86602540378;
    // For size 16, width is 14.08 and height about 12.19, giving apex 1, base 13, middle 8, low 1
    // and high 15, so the upward triangle is (8,1), (1,13), (15,13).
    const int apex = rounded(0.57 * s - 2 * height / 3);
    const int base = rounded(0.57 * s + height / 3);
    const int middle = rounded(0.5 * s);
    const int low = rounded(0.5 * s - width / 2);
    const int high = rounded(0.5 * s + width / 2);
    switch (shape) {
    case IconShape::up:
        return {{{middle, apex}, {low, base}, {high, base}}};
    case IconShape::left:
        return {{{apex, size - middle}, {base, size - low}, {base, size - high}}};
    case IconShape::right:
        return {{{size - apex, middle}, {size - base, low}, {size - base, high}}};
    }
    return {};
}

std::uint32_t menuIconPixelWithAlpha(std::uint32_t pixel)
{
    // Zero colour bits mean background, so a pure black fill would turn transparent too;
    // 0x0022D3EE becomes 0xFF22D3EE.
    return (pixel & 0x00FFFFFFu) != 0 ? (pixel | 0xFF000000u) : (pixel & 0x00FFFFFFu);
}

std::uint32_t menuIconPixel(RgbColour colour)
{
    return 0xFF000000u | std::uint32_t(colour.red) << 16 | std::uint32_t(colour.green) << 8 |
           colour.blue;
}

} // namespace quorvane
