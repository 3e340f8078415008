/*
 * Checks the pixel statistics and the difference image from raw RGBA buffers up to whole images.
 * pixelDiff takes two buffers of one canvas size; padToCanvas brings an image onto such a canvas,
 * and diffDecodedImages combines the two for images of any size up to a cap. Expected values are
 * worked out by hand for tiny canvases and by a plain loop for a large one. The remaining tests
 * cover the way the result is shown: the image made from the buffer, its rectangle and the short
 * texts.
 */
#include "views/documents/image/pixel_diff.h"

#include "tests/views/documents/image/image_test_files.h"
#include "views/documents/image/image_comparison.h"
#include "views/documents/image/image_statistics_texts.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace quorvane {
namespace {

using testing::filledImage;

// Takes ints so that values above 127 can be written plainly; four of them make one pixel in the
// order red, green, blue, alpha.
QByteArray rgbaBytes(std::initializer_list<int> bytes)
{
    QByteArray out;
    for (int b : bytes)
        out.append(char(b));
    return out;
}

TEST(PixelDiffTest, StatisticsOfSmallCanvases)
{
    const QByteArray mixed = rgbaBytes({10, 20, 30, 255, 200, 100, 0, 128, 0, 0, 0, 0});
    // rms is the root of the squared channel differences averaged over three channels per pixel.
    // Red against black gives sqrt(255² / 3) = 147.2243; a single difference of 10 in two pixels
    // gives sqrt(100 / 6) = 4.0825; differences of 2, 3 and 8 give sqrt(77 / 3) = 5.0662. Alpha
    // does not count, and the difference image is opaque throughout.
    const struct
    {
        const char *name;
        QByteArray left;
        QByteArray right;
        int width;
        double rms;
        int maxDelta;
        double percent;
        QByteArray diff;
    } cases[] = {
        {"identical", mixed, mixed, 3, 0, 0, 0,
         rgbaBytes({0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255})},
        {"alpha only", rgbaBytes({5, 6, 7, 255, 5, 6, 7, 0}), rgbaBytes({5, 6, 7, 0, 5, 6, 7, 255}),
         2, 0, 0, 0, rgbaBytes({0, 0, 0, 255, 0, 0, 0, 255})},
        {"red against black", rgbaBytes({255, 0, 0, 255}), rgbaBytes({0, 0, 0, 255}), 1, 147.2243,
         255, 100, rgbaBytes({255, 0, 0, 255})},
        // A pixel counts once however many of its channels differ; rms is over channels.
        {"one of two pixels", rgbaBytes({0, 10, 0, 255, 9, 9, 9, 255}),
         rgbaBytes({0, 0, 0, 255, 9, 9, 9, 255}), 2, 4.0825, 10, 50,
         rgbaBytes({0, 10, 0, 255, 0, 0, 0, 255})},
        {"right darker in every channel", rgbaBytes({3, 2, 1, 255}), rgbaBytes({1, 5, 9, 255}), 1,
         5.0662, 8, 100, rgbaBytes({2, 3, 8, 255})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        PixelDiffJob job{c.left, c.right, c.width, 1, false};
        const PixelDiffResult result = pixelDiff(job);
        // Ends the test before the optional buffer is dereferenced.
        ASSERT_TRUE(result.diff);
        EXPECT_EQ(*result.diff, c.diff);
        EXPECT_NEAR(result.rms, c.rms, 1e-3);
        EXPECT_EQ(result.maxDelta, c.maxDelta);
        EXPECT_DOUBLE_EQ(result.percentDiffering, c.percent);
        EXPECT_FALSE(result.sizeMismatch);
    }
}

// Sums, maximum and count carry across the blocks the loop works in.
TEST(PixelDiffTest, LargeCanvasCountsEveryPixel)
{
    const int width = 300, height = 50; // more pixels than one block
    QByteArray left(width * height * 4, char(0));
    QByteArray right = left;
    // Changes sit in the last pixel and just inside a later block, where a loop that loses a
    // remainder or restarts its sums would miss them.
    right[(width * height - 1) * 4 + 2] = char(200); // last pixel, blue
    right[5000 * 4] = char(3);                       // a pixel of the second block
    PixelDiffJob job{left, right, width, height, true};
    const PixelDiffResult result = pixelDiff(job);
    EXPECT_EQ(result.maxDelta, 200);
    EXPECT_DOUBLE_EQ(result.percentDiffering, 2.0 * 100 / (width * height));
    // The two differences are 200 and 3, so the sum of squares is 40000 + 9, spread over 3 × 15000
    // channels.
    EXPECT_NEAR(result.rms, std::sqrt((200.0 * 200 + 9) / 3 / (width * height)), 1e-12);
    // The flag is taken from the job; both buffers have the same size here.
    EXPECT_TRUE(result.sizeMismatch);
    ASSERT_TRUE(result.diff);
    EXPECT_EQ(uchar(result.diff->at((width * height - 1) * 4 + 2)), 200);
    // Alpha is 255 although both inputs are fully transparent.
    EXPECT_EQ(uchar(result.diff->at((width * height - 1) * 4 + 3)), 255);
}

// Canvases this large are split among threads: every stripe's pixels count once.
TEST(PixelDiffTest, LargeCanvasAgreesWithAPlainLoop)
{
    const int width = 2048, height = 1031; // not a whole number of blocks
    const qsizetype n = qsizetype(width) * height;
    QByteArray left(n * 4, Qt::Uninitialized), right(n * 4, Qt::Uninitialized);
    char *l = left.data(), *r = right.data();
    // A fixed seed gives the same pixels in each run. The unsigned arithmetic wraps by definition,
    // and the upper byte is used because the low bits of such a generator repeat quickly.
    std::uint32_t seed = 12345;
    for (qsizetype i = 0; i < n * 4; ++i) {
        seed = seed * 1664525u + 1013904223u;
        l[i] = char(seed >> 24);
        // Most pixels equal, a run of differing ones every few thousand.
        r[i] = (i / 4) % 3989 < 7 ? char(seed >> 16) : l[i];
    }
    // The sum needs 64 bits: 2048 × 1031 pixels with three channels of up to 255² = 65025 each
    // could reach about 4.1 × 10^11.
    std::uint64_t squares = 0, differing = 0;
    int maxDelta = 0;
    for (qsizetype i = 0; i < n; ++i) {
        int m = 0;
        for (int c = 0; c < 3; ++c) {
            const int d = std::abs(int(uchar(l[4 * i + c])) - int(uchar(r[4 * i + c])));
            squares += std::uint64_t(d * d);
            m = std::max(m, d);
        }
        // Counts the pixel once, whichever of its channels differ.
        differing += m > 0;
        maxDelta = std::max(maxDelta, m);
    }
    const PixelDiffResult result = pixelDiff(PixelDiffJob{left, right, width, height, false});
    EXPECT_EQ(result.maxDelta, maxDelta);
    EXPECT_DOUBLE_EQ(result.percentDiffering, double(differing) / double(n) * 100);
    EXPECT_NEAR(result.rms, std::sqrt(double(squares) / 3 / double(n)), 1e-9);
    ASSERT_TRUE(result.diff);
    for (qsizetype i : {qsizetype(0), n / 2 + 3, n - 1})
        EXPECT_EQ(uchar(result.diff->at(4 * i + 3)), 255) << i;
}

TEST(PixelDiffTest, RefusesBuffersThatDoNotFitTheCanvas)
{
    // A canvas of 2 × 1 needs 8 bytes a side, and the right buffer has only 4.
    PixelDiffJob job{QByteArray(8, 0), QByteArray(4, 0), 2, 1, false};
    EXPECT_THROW(pixelDiff(job), std::invalid_argument);
    // A default job is no error; its values have to be 0 and not NaN.
    PixelDiffJob empty;
    const PixelDiffResult result = pixelDiff(empty);
    EXPECT_EQ(result.rms, 0);
    EXPECT_EQ(result.percentDiffering, 0);
}

TEST(PadToCanvasTest, PlacesImageTopLeftOnTransparentBlack)
{
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(255, 0, 0, 255));
    image.setPixel(1, 0, qRgba(255, 255, 255, 128)); // premultiplied on the canvas
    EXPECT_EQ(padToCanvas(image, 2, 1), rgbaBytes({255, 0, 0, 255, 128, 128, 128, 128}));
    // Both rows are padded: the first gets one transparent pixel at its end, the second consists
    // of three.
    EXPECT_EQ(padToCanvas(image, 3, 2),
              rgbaBytes({255, 0, 0, 255, 128, 128, 128, 128, 0, 0, 0, 0,
                         0,   0, 0, 0,   0,   0,   0,   0,   0, 0, 0, 0}));
    // One column more than the 4096 × 4096 that the cap test below accepts.
    EXPECT_THROW(padToCanvas(image, 4097, 4096), std::invalid_argument);
}

TEST(DiffDecodedImagesTest, CanvasOfTwoSizes)
{
    const QImage wide = filledImage(100, 50, Qt::white);
    const QImage tall = filledImage(50, 100, Qt::white);
    // On the 100 × 100 canvas each image covers 2500 pixels that the other does not, 5000 of 10000
    // together. The lower right quarter is covered by neither, so both sides are transparent black
    // there and count as equal.
    const ImageComparison c = diffDecodedImages(wide, tall);
    EXPECT_TRUE(c.result.sizeMismatch);
    EXPECT_EQ(c.diffImage.size(), QSize(100, 100));
    // The parts outside the 50 × 50 overlap are white against transparent black.
    EXPECT_DOUBLE_EQ(c.result.percentDiffering, 50.0);
    EXPECT_EQ(c.result.maxDelta, 255);
    EXPECT_EQ(c.diffImage.pixel(10, 10), qRgb(0, 0, 0));
    EXPECT_EQ(c.diffImage.pixel(80, 10), qRgb(255, 255, 255));
    EXPECT_EQ(c.diffImage.pixel(80, 80), qRgb(0, 0, 0));
    EXPECT_FALSE(diffDecodedImages(wide, wide).result.sizeMismatch);
}

TEST(DiffDecodedImagesTest, CapIsCheckedBeforeAnyCanvas)
{
    const QImage full = filledImage(4096, 4096, Qt::gray);
    const ImageComparison compared = diffDecodedImages(full, filledImage(4096, 4096, Qt::black));
    ASSERT_TRUE(compared.result.diff);
    EXPECT_EQ(compared.diffImage.size(), QSize(4096, 4096));
    EXPECT_DOUBLE_EQ(compared.result.percentDiffering, 100);

    // The result for a pair above the cap: no buffer, zero statistics and the mismatch flag set.
    // No exception is thrown, unlike in padToCanvas.
    const PixelDiffResult none{std::nullopt, 0, 0, 0, true};
    EXPECT_EQ(diffDecodedImages(filledImage(4097, 4096, Qt::gray), full).result, none);
    EXPECT_TRUE(diffDecodedImages(full, filledImage(4097, 4096, Qt::gray)).diffImage.isNull());
    // Their canvas would be 100,000 × 100,000 pixels (40 GB).
    const ImageComparison thin =
        diffDecodedImages(filledImage(1, 100000, Qt::red), filledImage(100000, 1, Qt::red));
    // Each image has only 100,000 pixels, so the cap has to be tested on the common canvas and not
    // on the single images.
    EXPECT_EQ(thin.result, none);
}

TEST(ImageFromRgbaTest, SharesTheBufferAsAnImage)
{
    const QImage image = imageFromRgba(rgbaBytes({1, 2, 3, 255, 40, 50, 60, 255}), 2, 1);
    ASSERT_EQ(image.size(), QSize(2, 1));
    EXPECT_EQ(image.pixel(0, 0), qRgb(1, 2, 3));
    EXPECT_EQ(image.pixel(1, 0), qRgb(40, 50, 60));
    // Three bytes are too few for one pixel, which gives a null image.
    EXPECT_TRUE(imageFromRgba(rgbaBytes({1, 2, 3}), 1, 1).isNull());
}

// The smaller of the two side ratios is the scale, and the rest of the area is split evenly. For
// 200 × 100 in 100 × 100 it is 0.5, giving 100 × 50 with 25 above; for 10 × 10 in 300 × 100 it is
// 10, giving 100 × 100 with 100 to the left.
TEST(AspectFitRectTest, FitsAndCentres)
{
    const struct
    {
        QSizeF image;
        QSizeF area;
        QRectF fitted;
    } cases[] = {
        {{200, 100}, {100, 100}, {0, 25, 100, 50}}, // wider than the area
        {{100, 200}, {100, 100}, {25, 0, 50, 100}}, // taller
        {{10, 10}, {300, 100}, {100, 0, 100, 100}}, // small images are scaled up
        {{640, 480}, {320, 240}, {0, 0, 320, 240}}, // same aspect
        {{0, 10}, {100, 100}, {}},                  // an empty image has no rectangle
        {{10, 10}, {0, 100}, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(aspectFitRect(c.image, c.area), c.fitted)
            << c.image.width() << "x" << c.image.height();
}

TEST(StatisticsTextsTest, OneDecimalAndThinSpaces)
{
    EXPECT_EQ(rmseChipText(0), QStringLiteral("RMSE\u20090.0"));
    EXPECT_EQ(maxDeltaChipText(0), QStringLiteral("Max\u2009\u0394\u20090"));
    EXPECT_EQ(percentDifferingChipText(0), QStringLiteral("0.0%\u2009differ"));
    EXPECT_EQ(rmseChipText(147.2243), QStringLiteral("RMSE\u2009147.2"));
    EXPECT_EQ(maxDeltaChipText(255), QStringLiteral("Max\u2009\u0394\u2009255"));
    EXPECT_EQ(percentDifferingChipText(99.96), QStringLiteral("100.0%\u2009differ"));
}

} // namespace
} // namespace quorvane
