// The TIFF and PNG predictors that follow Flate and LZW. PNG rows choose their
// own filter by their tag byte, whatever Predictor value above 2 the file gives.

#include "pdf/pdf_filter_decoders.h"

#include <algorithm>
#include <cstdlib>

namespace quorvane {

namespace {

// Keeps products of outside numbers far from overflow while keeping their sign.
qint64 clampParameter(qint64 value)
{
    constexpr qint64 bound = qint64(1) << 20;
    return std::clamp(value, -bound, bound);
}

QByteArray applyTiff(const QByteArray &data, qint64 rowWidth, qint64 colors)
{
    QByteArray out = data;
    auto *bytes = reinterpret_cast<unsigned char *>(out.data());
    const qint64 rows = out.size() / rowWidth;
    for (qint64 row = 0; row < rows; ++row) {
        unsigned char *r = bytes + row * rowWidth;
        for (qint64 i = colors; i < rowWidth; ++i)
            r[i] = static_cast<unsigned char>(r[i] + r[i - colors]);
    }
    return out;
}

QByteArray applyPng(const QByteArray &data, qint64 rowWidth, qint64 bytesPerPixel)
{
    const qint64 rows = data.size() / (rowWidth + 1);
    QByteArray out(qsizetype(rows * rowWidth), '\0');
    const auto *in = reinterpret_cast<const unsigned char *>(data.constData());
    auto *o = reinterpret_cast<unsigned char *>(out.data());
    for (qint64 row = 0; row < rows; ++row) {
        const int tag = in[row * (rowWidth + 1)];
        const unsigned char *src = in + row * (rowWidth + 1) + 1;
        unsigned char *dst = o + row * rowWidth;
        const unsigned char *prior = row > 0 ? dst - rowWidth : nullptr;
        for (qint64 i = 0; i < rowWidth; ++i) {
            const int left = i >= bytesPerPixel ? dst[i - bytesPerPixel] : 0;
            const int up = prior ? prior[i] : 0;
            const int upperLeft = (prior && i >= bytesPerPixel) ? prior[i - bytesPerPixel] : 0;
            int add = 0;
            switch (tag) {
            case 1:
                add = left;
                break;
            case 2:
                add = up;
                break;
            case 3:
                add = (left + up) / 2;
                break;
            case 4: {
                const int p = left + up - upperLeft;
                const int pa = std::abs(p - left);
                const int pb = std::abs(p - up);
                const int pc = std::abs(p - upperLeft);
                add = (pa <= pb && pa <= pc) ? left : (pb <= pc ? up : upperLeft);
                break;
            }
            default:
                break;
            }
            dst[i] = static_cast<unsigned char>(src[i] + add);
        }
    }
    return out;
}

} // namespace

QByteArray applyPdfPredictor(const QByteArray &data, const PdfPredictorParameters &parameters)
{
    if (parameters.predictor <= 1)
        return data;
    const qint64 colors = clampParameter(parameters.colors);
    const qint64 bits = clampParameter(parameters.bitsPerComponent);
    const qint64 columns = clampParameter(parameters.columns);
    const qint64 sum = colors * bits * columns + 7;
    const qint64 rowWidth = sum / 8;
    if (sum < 0 || rowWidth == 0)
        return data;
    if (parameters.predictor == 2) {
        // A negative colour count would reach ahead of the byte being predicted.
        if (bits != 8 || colors < 1)
            return data;
        return applyTiff(data, rowWidth, colors);
    }
    // Negative factors that multiply to a positive width give no usable pixel
    // size; one byte keeps every reference behind the byte being decoded.
    const qint64 bytesPerPixel = std::max<qint64>(1, (colors * bits + 7) / 8);
    return applyPng(data, rowWidth, bytesPerPixel);
}

} // namespace quorvane
