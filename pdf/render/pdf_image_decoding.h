#pragma once

#include "pdf/pdf_display_list.h"

#include <QByteArray>
#include <QImage>
#include <optional>

namespace quorvane {

// Images above this many pixels are drawn as the placeholder instead of being
// allocated: a crafted dictionary or JPEG header could otherwise ask for gigabytes.
inline constexpr qint64 kPdfMaxImagePixels = 100'000'000;

// Raw samples (after the stream filters) as straight 8-bit RGBA, rows top to
// bottom; none for depths, colour spaces or data the conversion does not take.
std::optional<QByteArray> pdfImageToRgba(const PdfImageItem &item);

// An image over a copy of RGBA pixels laid out as pdfImageToRgba gives them.
QImage decodeRgbaImage(const QByteArray &pixels, int width, int height);

// The image to draw for an item: JPEG data through Qt's decoder, raw samples
// through pdfImageToRgba. None for everything else; never raises.
std::optional<QImage> decodePdfImage(const PdfImageItem &item);

} // namespace quorvane
