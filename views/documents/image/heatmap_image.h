#pragma once

#include <QImage>

namespace quorvane {

// The diff image with red, green and blue multiplied by `intensity` and saturating at 255
// (min(255, d × k), rounded), alpha kept. An intensity of exactly 1 returns the image as it is.
QImage brightenedDiffImage(const QImage &diff, double intensity);

} // namespace quorvane
