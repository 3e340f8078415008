#pragma once

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <optional>

namespace quorvane {

// Canvases of more pixels than this (4096 × 4096) are not compared.
inline constexpr qint64 pixelDiffMaxPixels = 16'777'216;

// An RGBA buffer holds 4 bytes a pixel (red, green, blue, alpha; colour premultiplied by
// alpha), rows from the top without gaps: pixel (x, y) at byte (y × width + x) × 4.

// The request of the pixel comparison: both images on the common canvas.
struct PixelDiffJob
{
    QByteArray left;
    QByteArray right;
    int width = 0;
    int height = 0;
    bool sizeMismatch = false;
};

struct PixelDiffResult
{
    // Per pixel the absolute red, green and blue differences and alpha 255; absent when the
    // canvas was too large to compare.
    std::optional<QByteArray> diff;
    double rms = 0;
    int maxDelta = 0;
    double percentDiffering = 0;
    bool sizeMismatch = false;

    bool operator==(const PixelDiffResult &) const = default;
};

// The image's premultiplied RGBA bytes at the top-left corner of a width × height canvas that
// is transparent black elsewhere. Throws std::invalid_argument for a canvas above the cap.
QByteArray padToCanvas(const QImage &image, int width, int height);

// Compares two canvases channel by channel in one pass; alpha is not compared. Throws
// std::invalid_argument when a buffer does not hold width × height pixels or the canvas is
// above the cap.
PixelDiffResult pixelDiff(const PixelDiffJob &job);

// An image over an RGBA buffer (straight alpha), sharing its bytes.
QImage imageFromRgba(QByteArray rgba, int width, int height);

// The largest rectangle of the image's aspect that fits the area, centred in it.
QRectF aspectFitRect(const QSizeF &image, const QSizeF &area);

} // namespace quorvane
