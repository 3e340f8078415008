#pragma once

#include "shell/core/menu_state.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace quorvane {

struct IconPoint
{
    int x = 0;
    int y = 0;

    bool operator==(const IconPoint &) const = default;
};

// The triangle of the item's icon in an S x S bitmap, y growing downwards: an
// equilateral triangle with a margin of 6 % on each side, its centroid at 57 %
// along its axis.
std::array<IconPoint, 3> menuIconTriangle(IconShape shape, int size);

// A 32-bit pixel (blue, green, red, alpha from the low byte up) as the menu
// draws it: opaque where the fill left colour, fully transparent elsewhere.
std::uint32_t menuIconPixelWithAlpha(std::uint32_t pixel);

// The pixel of the colour in the same layout, fully opaque.
std::uint32_t menuIconPixel(RgbColour colour);

} // namespace quorvane
