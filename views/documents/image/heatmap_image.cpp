/*
 * Brightens a diff image through a lookup table, so the rounding and clamping run 256 times
 * instead of for each pixel.
 */
#include "views/documents/image/heatmap_image.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace quorvane {

QImage brightenedDiffImage(const QImage &diff, double intensity)
{
    if (intensity == 1.0 || diff.isNull())
        return diff;
    std::array<std::uint8_t, 256> scaled;
    // At intensity 4, a value of 20 becomes 80 and 100 is capped at 255.
    for (int d = 0; d < 256; ++d)
        scaled[size_t(d)] = std::uint8_t(std::min(255.0, std::round(d * intensity)));
    // This format fixes four bytes per pixel with alpha last.
    QImage out = diff.convertToFormat(QImage::Format_RGBA8888);
    for (int y = 0; y < out.height(); ++y) {
        std::uint8_t *row = out.scanLine(y);
        for (int x = 0; x < out.width(); ++x) {
            std::uint8_t *pixel = row + 4 * x;
            pixel[0] = scaled[pixel[0]];
            pixel[1] = scaled[pixel[1]];
            pixel[2] = scaled[pixel[2]];
        }
    }
    return out;
}

} // namespace quorvane
