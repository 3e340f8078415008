// Turning image items into pixels: the raw conversions per colour space and
// depth, stencil masks, and the encodings that give no image.

#include "pdf/render/pdf_image_decoding.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

using namespace quorvane;

namespace {

// Sets no filter, decode array or palette, so the data is taken as plain samples; tests add those
// fields where they need them.
PdfImageItem rawImage(PdfImageColorSpace space, int width, int height, const QByteArray &data,
                      int bits = 8)
{
    PdfImageItem item;
    item.colorSpace = space;
    item.width = width;
    item.height = height;
    item.data = data;
    item.bitsPerComponent = bits;
    return item;
}

// The RGBA bytes of pixel i, or "none".
std::string pixel(const std::optional<QByteArray> &rgba, int i)
{
    if (!rgba)
        return "none";
    // Keeps a result that is too small apart from a refused image, and prevents a read past its
    // end.
    if (rgba->size() < 4 * (i + 1))
        return "short";
    const auto *p = reinterpret_cast<const uchar *>(rgba->constData()) + 4 * i;
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]) + "," +
           std::to_string(p[3]);
}

struct RgbaCase
{
    const char *name;
    PdfImageItem item;
    int pixelIndex;
    const char *expected;
};

// Data shorter than the image needs is refused as a whole, even if the pixel asked for is covered,
// as with 8 bytes for three RGB pixels. Surplus bytes are ignored.
TEST(PdfImageToRgba, ConvertsSamplesPerColourSpaceAndDepth)
{
    // The decode array maps sample 0 to 1 and the highest sample to 0, so the zero byte becomes
    // 255.
    PdfImageItem inverted = rawImage(PdfImageColorSpace::deviceGray, 1, 1, QByteArray(1, 0));
    inverted.decode = QList<double>{1, 0};
    PdfImageItem indexed = rawImage(PdfImageColorSpace::indexed, 2, 1, QByteArray("\x01\x02", 2));
    // Two RGB entries, of which index 1 is 16, 32, 48. Index 2 lies past the end and gives black.
    // The explicit lengths here and below are needed because a zero byte would otherwise end the
    // literal.
    indexed.palette = QByteArray("\x00\x00\x00\x10\x20\x30", 6);
    const QByteArray cmyk("\x00\x00\x00\xff\xff\x00\x00\x00", 8);
    // 0xd0 is 11 01 00 00 in bits. A 2-bit sample is scaled by 255 / 3, so 1 becomes 85. Five
    // samples take 10 bits, hence two bytes a row.
    const QByteArray twoBit("\xd0\x00", 2); // 3, 1, 0, 0, 0
    const RgbaCase cases[] = {
        {"gray 0x80", rawImage(PdfImageColorSpace::deviceGray, 1, 1, "\x80"), 0, "128,128,128,255"},
        {"rgb with 9 bytes", rawImage(PdfImageColorSpace::deviceRGB, 3, 1, "abcdefghi"), 2,
         "103,104,105,255"},
        {"rgb with 10 bytes", rawImage(PdfImageColorSpace::deviceRGB, 3, 1, "abcdefghij"), 2,
         "103,104,105,255"},
        {"rgb with 8 bytes", rawImage(PdfImageColorSpace::deviceRGB, 3, 1, "abcdefgh"), 0, "none"},
        {"2-bit value 3", rawImage(PdfImageColorSpace::deviceGray, 5, 1, twoBit, 2), 0,
         "255,255,255,255"},
        {"2-bit value 1", rawImage(PdfImageColorSpace::deviceGray, 5, 1, twoBit, 2), 1,
         "85,85,85,255"},
        {"2-bit row of 5 needs 2 bytes",
         rawImage(PdfImageColorSpace::deviceGray, 5, 1, QByteArray(1, 0), 2), 0, "none"},
        {"decode 1 0 inverts", inverted, 0, "255,255,255,255"},
        {"cmyk black", rawImage(PdfImageColorSpace::deviceCMYK, 2, 1, cmyk), 0, "0,0,0,255"},
        {"cmyk cyan", rawImage(PdfImageColorSpace::deviceCMYK, 2, 1, cmyk), 1, "0,255,255,255"},
        {"palette entry", indexed, 0, "16,32,48,255"},
        {"index past the palette", indexed, 1, "0,0,0,255"},
        {"16-bit", rawImage(PdfImageColorSpace::deviceGray, 1, 1, "\x80\x80", 16), 0, "none"},
        {"unknown space", rawImage(PdfImageColorSpace::unknown, 1, 1, "\x80"), 0, "none"},
        {"no pixels", rawImage(PdfImageColorSpace::deviceGray, 0, 1, "\x80"), 0, "none"},
    };
    for (const RgbaCase &c : cases)
        EXPECT_EQ(pixel(pdfImageToRgba(c.item), c.pixelIndex), c.expected) << c.name;
}

// A stencil holds no colours of its own: painted pixels get the fill colour, the others are fully
// transparent.
TEST(PdfImageToRgba, PaintsStencilPixelsInTheFillColour)
{
    PdfImageItem mask;
    mask.isMask = true;
    mask.width = 9;
    mask.height = 1;
    mask.data = QByteArray("\xbf\x80", 2);
    // Two components are out of range on purpose: 1.5 is clamped to 255 and -1 to 0, while 0.5
    // gives 127.5, rounded to 128.
    mask.fillColor = {1.5, 0.5, -1};
    // Bits 1 0 1 1 1 1 1 1 | 1: a 0 bit is painted.
    const auto plain = pdfImageToRgba(mask);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(pixel(plain, i), i == 1 ? "255,128,0,255" : "0,0,0,0") << i;
    // Reversing the decode array swaps the roles of the bits, so now the 1 bits are painted and
    // pixel 1 alone stays clear.
    mask.decode = QList<double>{1, 0};
    const auto inverted = pdfImageToRgba(mask);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(pixel(inverted, i), i == 1 ? "0,0,0,0" : "255,128,0,255") << i;
    // Nine pixels need two bytes; with one left the mask is refused, although pixel 0 is still
    // covered.
    mask.data.chop(1);
    EXPECT_EQ(pixel(pdfImageToRgba(mask), 0), "none");
}

QByteArray jpegOf(const QColor &color)
{
    QImage image(16, 8, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 95);
    return bytes;
}

TEST(DecodePdfImage, DecodesJpegAndRawAndRefusesTheRest)
{
    PdfImageItem jpeg;
    jpeg.width = 16;
    jpeg.height = 8;
    jpeg.imageFilter = QByteArray("DCTDecode");
    jpeg.data = jpegOf(QColor(200, 30, 40));
    const auto decoded = decodePdfImage(jpeg);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->size(), QSize(16, 8));
    const QColor centre = decoded->pixelColor(8, 4);
    // JPEG is lossy, so the colour is compared with a tolerance.
    EXPECT_NEAR(centre.red(), 200, 6);
    EXPECT_NEAR(centre.green(), 30, 6);

    PdfImageItem corrupt = jpeg;
    // The start is still that of a JPEG, so it is the decoding that has to fail.
    corrupt.data = jpeg.data.left(20) + QByteArray(200, '\x55');
    EXPECT_FALSE(decodePdfImage(corrupt));

    PdfImageItem jpx = jpeg;
    // The bytes remain a decodable JPEG; the filter name alone causes the refusal.
    jpx.imageFilter = QByteArray("JPXDecode");
    EXPECT_FALSE(decodePdfImage(jpx));

    // With no filter set, the samples go through the raw conversion.
    const auto raw = decodePdfImage(rawImage(PdfImageColorSpace::deviceRGB, 1, 1, "\x10\x20\x30"));
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->pixelColor(0, 0), QColor(16, 32, 48));
}

TEST(DecodePdfImage, RefusesImagesAboveThePixelCapBeforeAllocating)
{
    // A dictionary may claim any size; the short data must not matter.
    PdfImageItem huge = rawImage(PdfImageColorSpace::deviceGray, 200000, 200000, "\x80");
    EXPECT_FALSE(pdfImageToRgba(huge));
    EXPECT_FALSE(decodePdfImage(huge));

    // A JPEG header claiming 60000 x 60000: the size is read, the pixels are not.
    QByteArray jpeg = jpegOf(Qt::red);
    // Finds the baseline frame header. After the marker come two length bytes and one for the
    // precision, so the height is at 5 and 6 and the width at 7 and 8. 0xea60 is 60000.
    const int sof = jpeg.indexOf("\xff\xc0");
    ASSERT_GT(sof, 0);
    jpeg[sof + 5] = char(0xea);
    jpeg[sof + 6] = char(0x60);
    jpeg[sof + 7] = char(0xea);
    jpeg[sof + 8] = char(0x60);
    PdfImageItem claimed;
    // The item keeps the true small size, so the cap has to be applied to the size in the JPEG
    // header as well.
    claimed.width = 16;
    claimed.height = 8;
    claimed.imageFilter = QByteArray("DCTDecode");
    claimed.data = jpeg;
    EXPECT_FALSE(decodePdfImage(claimed));
}

} // namespace
