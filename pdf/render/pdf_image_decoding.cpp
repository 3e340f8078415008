/*
 * Turns the image data of a PDF into pictures that Qt can draw. decodePdfImage gives DCTDecode
 * data to Qt's image reader; without an image filter the samples go through pdfImageToRgba, which
 * leaves stencil masks to stencilToRgba, and then decodeRgbaImage copies the RGBA bytes into a
 * QImage. Both routes check the pixel count before they allocate or decode pixels. The functions
 * share no state, and unusable input comes back as an empty optional or a null image.
 */
#include "pdf/render/pdf_image_decoding.h"

#include <QBuffer>
#include <QImageReader>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace quorvane {

namespace {

// Clamps before scaling, so values outside 0 to 1 cannot wrap around in the byte. 0.5 gives 127.5,
// which rounds to 128.
uchar toByte(double v)
{
    return uchar(std::lround(std::clamp(v, 0.0, 1.0) * 255));
}

// Samples stored per pixel. An indexed image has one, the palette index; 0 marks a space that
// pdfImageToRgba rejects.
int componentsOf(PdfImageColorSpace space)
{
    switch (space) {
    case PdfImageColorSpace::deviceGray:
    case PdfImageColorSpace::indexed:
        return 1;
    case PdfImageColorSpace::deviceRGB:
        return 3;
    case PdfImageColorSpace::deviceCMYK:
        return 4;
    case PdfImageColorSpace::unknown:
        break;
    }
    return 0;
}

bool tooLarge(qint64 width, qint64 height)
{
    // The sides are 64-bit here, so the product of two int sides cannot overflow.
    return width * height > kPdfMaxImagePixels;
}

// Expects the caller to have checked the sides, as pdfImageToRgba does. Each pixel is one bit and
// each row starts on a new byte, so a width of 10 takes 2 bytes per row.
std::optional<QByteArray> stencilToRgba(const PdfImageItem &item)
{
    const qint64 width = item.width;
    const qint64 height = item.height;
    const qint64 rowBytes = (width + 7) / 8;
    if (item.data.size() < height * rowBytes)
        return std::nullopt;
    // Bits of 0 are painted by default; a decode array starting with 1 makes it the bits of 1.
    const bool inverted = item.decode && item.decode->size() >= 2 && item.decode->at(0) == 1.0;
    const uchar paintedBit = inverted ? 1 : 0;
    const uchar r = toByte(item.fillColor.r), g = toByte(item.fillColor.g),
                b = toByte(item.fillColor.b);
    // Zero-filled, so the pixels skipped below stay fully transparent.
    QByteArray out(width * height * 4, '\0');
    auto *px = reinterpret_cast<uchar *>(out.data());
    const auto *data = reinterpret_cast<const uchar *>(item.data.constData());
    for (qint64 y = 0; y < height; ++y) {
        const uchar *row = data + y * rowBytes;
        for (qint64 x = 0; x < width; ++x, px += 4) {
            // The highest bit is the leftmost pixel: x = 10 reads byte 1, shifted right by 5.
            if (((row[x >> 3] >> (7 - (x & 7))) & 1) != paintedBit)
                continue;
            px[0] = r;
            px[1] = g;
            px[2] = b;
            px[3] = 255;
        }
    }
    return out;
}

} // namespace

std::optional<QByteArray> pdfImageToRgba(const PdfImageItem &item)
{
    if (item.width <= 0 || item.height <= 0 || tooLarge(item.width, item.height))
        return std::nullopt;
    if (item.isMask)
        return stencilToRgba(item);

    const int n = componentsOf(item.colorSpace);
    const int bpc = item.bitsPerComponent;
    if (n == 0 || (bpc != 1 && bpc != 2 && bpc != 4 && bpc != 8))
        return std::nullopt;
    const int max = (1 << bpc) - 1;
    const qint64 width = item.width;
    const qint64 height = item.height;
    // Rows are padded to whole bytes: 5 RGB pixels at 4 bits are 60 bits, so 8 bytes. The size
    // check below keeps the pixel loop inside the data; surplus bytes are ignored.
    const qint64 rowBytes = (width * n * bpc + 7) / 8;
    if (item.data.size() < height * rowBytes)
        return std::nullopt;

    // Every sample value maps to one component value; a table per component keeps
    // the pass over the pixels free of arithmetic.
    const bool indexed = item.colorSpace == PdfImageColorSpace::indexed;
    std::array<std::array<double, 256>, 4> value{};
    if (!indexed) {
        for (int k = 0; k < n; ++k) {
            double dmin = 0, dmax = 1;
            // A component without its own pair in the decode array keeps the range 0 to 1. With
            // the pair 1, 0 and 2 bits, sample 1 becomes 1 - 1/3 = 0.667, which is byte 170.
            if (item.decode && item.decode->size() >= 2 * k + 2) {
                dmin = item.decode->at(2 * k);
                dmax = item.decode->at(2 * k + 1);
            }
            for (int s = 0; s <= max; ++s)
                value[k][s] = std::clamp(dmin + s * (dmax - dmin) / max, 0.0, 1.0);
        }
    }
    // This local copy has to outlive pal, which points into it.
    const QByteArray palette = item.palette.value_or(QByteArray());
    const auto *pal = reinterpret_cast<const uchar *>(palette.constData());

    QByteArray out(width * height * 4, '\0');
    auto *px = reinterpret_cast<uchar *>(out.data());
    const auto *data = reinterpret_cast<const uchar *>(item.data.constData());
    std::array<int, 4> s{};
    for (qint64 y = 0; y < height; ++y) {
        const uchar *row = data + y * rowBytes;
        for (qint64 x = 0; x < width; ++x, px += 4) {
            for (int k = 0; k < n; ++k) {
                if (bpc == 8) {
                    s[k] = row[x * n + k];
                } else {
                    // The depths allowed here divide 8, so a sample never crosses a byte. For RGB
                    // at 4 bits, x = 1 and k = 2 give bit 20: byte 2, shift 0, the low half.
                    const qint64 bit = (x * n + k) * bpc;
                    s[k] = (row[bit >> 3] >> (8 - bpc - (bit & 7))) & max;
                }
            }
            px[3] = 255;
            switch (item.colorSpace) {
            case PdfImageColorSpace::indexed:
                // The palette holds three bytes per colour. An index past its end leaves the pixel
                // black and opaque, as alpha is already set.
                if (3 * qint64(s[0]) + 2 < palette.size()) {
                    px[0] = pal[3 * s[0]];
                    px[1] = pal[3 * s[0] + 1];
                    px[2] = pal[3 * s[0] + 2];
                }
                break;
            case PdfImageColorSpace::deviceGray:
                px[0] = px[1] = px[2] = toByte(value[0][s[0]]);
                break;
            case PdfImageColorSpace::deviceRGB:
                for (int k = 0; k < 3; ++k)
                    px[k] = toByte(value[k][s[k]]);
                break;
            case PdfImageColorSpace::deviceCMYK: {
                // Plain arithmetic without a colour profile: no cyan and 0.2 black give red 0.8,
                // byte 204.
                const double black = 1 - value[3][s[3]];
                for (int k = 0; k < 3; ++k)
                    px[k] = toByte((1 - value[k][s[k]]) * black);
                break;
            }
            case PdfImageColorSpace::unknown:
                break;
            }
        }
    }
    return out;
}

QImage decodeRgbaImage(const QByteArray &pixels, int width, int height)
{
    // Extra bytes are accepted, but too few give a null image, as the copy below would read past
    // the end.
    if (width <= 0 || height <= 0 || pixels.size() < qint64(width) * height * 4)
        return {};
    QImage image(width, height, QImage::Format_RGBA8888);
    if (image.isNull())
        return {};
    const qsizetype rowBytes = qsizetype(width) * 4;
    // Copying into the image's own rows leaves the result independent of pixels.
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), pixels.constData() + y * rowBytes, rowBytes);
    return image;
}

std::optional<QImage> decodePdfImage(const PdfImageItem &item)
{
    if (item.width <= 0 || item.height <= 0)
        return std::nullopt;
    try {
        if (item.imageFilter) {
            if (*item.imageFilter != "DCTDecode")
                return std::nullopt;
            // QBuffer needs a byte array it may modify, and this one must live as long as the
            // reader.
            QByteArray data = item.data;
            QBuffer buffer(&data);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer);
            // The size is asked for before read(), so an oversized picture is refused before its
            // pixels are decoded. The result has the size stated in the data itself, which is not
            // compared with the item's.
            const QSize size = reader.size();
            if (!size.isValid() || tooLarge(size.width(), size.height()))
                return std::nullopt;
            QImage image = reader.read();
            if (image.isNull())
                return std::nullopt;
            return image;
        }
        const std::optional<QByteArray> pixels = pdfImageToRgba(item);
        if (!pixels)
            return std::nullopt;
        QImage image = decodeRgbaImage(*pixels, item.width, item.height);
        if (image.isNull())
            return std::nullopt;
        return image;
    } catch (...) {
        // Out of memory or a decoder fault: the painter shows the placeholder.
        return std::nullopt;
    }
}

} // namespace quorvane
