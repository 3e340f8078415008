#include "views/documents/image/pixel_diff.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

namespace quorvane {

QByteArray padToCanvas(const QImage &image, int width, int height)
{
    if (width < 0 || height < 0 || qint64(width) * height > pixelDiffMaxPixels)
        throw std::invalid_argument("padToCanvas: canvas above the pixel-diff cap");
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    const qsizetype rowBytes = qsizetype(width) * 4;
    const int rows = std::min(rgba.height(), height);
    const qsizetype copied = qsizetype(std::min(rgba.width(), width)) * 4;
    // Zero-filled only where the image does not cover the canvas.
    QByteArray canvas(rowBytes * height, Qt::Uninitialized);
    char *out = canvas.data();
    for (int y = 0; y < rows; ++y) {
        char *row = out + y * rowBytes;
        std::memcpy(row, rgba.constScanLine(y), size_t(copied));
        std::memset(row + copied, 0, size_t(rowBytes - copied));
    }
    std::memset(out + rows * rowBytes, 0, size_t((height - rows) * rowBytes));
    return canvas;
}

namespace {

// Pixels per block: the block's 32-bit sum of squares cannot overflow
// (4096 × 3 × 255² < 2³²), and fixed-length inner loops vectorise well.
constexpr qsizetype diffBlock = 4096;

// Canvases of at least this many pixels are split among threads.
constexpr qsizetype parallelPixels = qsizetype(1) << 20;
constexpr qsizetype maxStripes = 8;

struct StripeStats
{
    std::uint64_t squares = 0;
    std::uint64_t differing = 0;
    std::uint32_t maxDelta = 0;
};

struct BlockStats
{
    std::uint32_t squares = 0;
    std::uint32_t differing = 0;
    std::uint32_t maxDelta = 0;
};

// Bit positions of the channels in a pixel loaded as one 32-bit word.
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr int redShift = 0, greenShift = 8, blueShift = 16, alphaShift = 24;
#else
constexpr int redShift = 24, greenShift = 16, blueShift = 8, alphaShift = 0;
#endif

inline std::uint32_t channelDelta(std::uint32_t a, std::uint32_t b, int shift)
{
    const std::int32_t d = std::int32_t((a >> shift) & 0xff) - std::int32_t((b >> shift) & 0xff);
    return std::uint32_t(d < 0 ? -d : d);
}

// Whole words, so that the loop runs on 32-bit lanes without shuffles.
BlockStats diffBlockOf(const std::uint32_t *__restrict a, const std::uint32_t *__restrict b,
                       std::uint32_t *__restrict d, qsizetype pixels)
{
    std::uint32_t squares = 0;
    std::uint32_t differing = 0;
    std::uint32_t maxDelta = 0;
    for (qsizetype i = 0; i < pixels; ++i) {
        const std::uint32_t r = channelDelta(a[i], b[i], redShift);
        const std::uint32_t g = channelDelta(a[i], b[i], greenShift);
        const std::uint32_t bl = channelDelta(a[i], b[i], blueShift);
        d[i] = (r << redShift) | (g << greenShift) | (bl << blueShift) | (0xffu << alphaShift);
        maxDelta = std::max(maxDelta, std::max(r, std::max(g, bl)));
        // Tested apart from the maximum: one value feeding two reductions stops the
        // vectoriser.
        differing += (r | g | bl) != 0 ? 1 : 0;
        squares += r * r + g * g + bl * bl;
    }
    return {squares, differing, maxDelta};
}

} // namespace

PixelDiffResult pixelDiff(const PixelDiffJob &job)
{
    const qsizetype n = qsizetype(std::max(job.width, 0)) * std::max(job.height, 0);
    if (n > pixelDiffMaxPixels)
        throw std::invalid_argument("pixelDiff: canvas above the cap");
    if (job.left.size() != n * 4 || job.right.size() != n * 4)
        throw std::invalid_argument("pixelDiff: a buffer does not match the canvas");
    PixelDiffResult result;
    result.sizeMismatch = job.sizeMismatch;
    QByteArray diff(n * 4, Qt::Uninitialized);
    // The buffers come from the allocator, so they are aligned for words.
    const auto *a = reinterpret_cast<const std::uint32_t *>(job.left.constData());
    const auto *b = reinterpret_cast<const std::uint32_t *>(job.right.constData());
    auto *d = reinterpret_cast<std::uint32_t *>(diff.data());
    // Large canvases go in stripes to a few threads: the loop is bound by memory and by the
    // first touch of the new diff buffer's pages, both of which scale with threads.
    const qsizetype blocks = (n + diffBlock - 1) / diffBlock;
    const int stripes = n < parallelPixels
                            ? 1
                            : int(std::clamp<qsizetype>(std::thread::hardware_concurrency(), 1,
                                                        std::min<qsizetype>(maxStripes, blocks)));
    std::vector<StripeStats> stats(static_cast<size_t>(stripes));
    const auto runStripe = [&](int stripe) {
        StripeStats &total = stats[size_t(stripe)];
        const qsizetype first = blocks * stripe / stripes * diffBlock;
        const qsizetype last = std::min(n, blocks * (stripe + 1) / stripes * diffBlock);
        for (qsizetype start = first; start < last; start += diffBlock) {
            const qsizetype pixels = std::min(diffBlock, last - start);
            const BlockStats s = diffBlockOf(a + start, b + start, d + start, pixels);
            total.squares += s.squares;
            total.differing += s.differing;
            total.maxDelta = std::max(total.maxDelta, s.maxDelta);
        }
    };
    std::vector<std::thread> helpers;
    for (int stripe = 1; stripe < stripes; ++stripe)
        helpers.emplace_back(runStripe, stripe);
    runStripe(0);
    for (std::thread &helper : helpers)
        helper.join();
    std::uint64_t squares = 0;
    std::uint64_t differing = 0;
    std::uint32_t maxDelta = 0;
    for (const StripeStats &s : stats) {
        squares += s.squares;
        differing += s.differing;
        maxDelta = std::max(maxDelta, s.maxDelta);
    }
    if (n > 0) {
        result.rms = std::sqrt(double(squares) / 3.0 / double(n));
        result.percentDiffering = double(differing) / double(n) * 100.0;
    }
    result.maxDelta = int(maxDelta);
    result.diff = std::move(diff);
    return result;
}

QImage imageFromRgba(QByteArray rgba, int width, int height)
{
    if (width <= 0 || height <= 0 || rgba.size() != qsizetype(width) * height * 4)
        return QImage();
    // Read-only over the shared bytes: neither the image nor the buffer is copied.
    auto *owner = new QByteArray(std::move(rgba));
    return QImage(
        reinterpret_cast<const uchar *>(owner->constData()), width, height, width * 4,
        QImage::Format_RGBA8888, [](void *bytes) { delete static_cast<QByteArray *>(bytes); },
        owner);
}

QRectF aspectFitRect(const QSizeF &image, const QSizeF &area)
{
    if (image.width() <= 0 || image.height() <= 0 || area.width() <= 0 || area.height() <= 0)
        return QRectF();
    const double aspect = image.width() / image.height();
    QSizeF fitted;
    if (aspect > area.width() / area.height())
        fitted = QSizeF(area.width(), area.width() / aspect);
    else
        fitted = QSizeF(aspect * area.height(), area.height());
    return QRectF(
        QPointF((area.width() - fitted.width()) / 2, (area.height() - fitted.height()) / 2),
        fitted);
}

} // namespace quorvane
