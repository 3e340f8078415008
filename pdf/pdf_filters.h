#pragma once

#include "pdf/pdf_object.h"

#include <functional>
#include <optional>

namespace quorvane {

// Follows references (the store's resolve); gives the object itself otherwise.
using PdfResolver = std::function<PdfObjectPtr(const PdfObjectPtr &)>;

struct PdfDecodedStream
{
    QByteArray data;
    // The image filter at which decoding stopped, as written in the file.
    std::optional<QByteArray> imageFilter;
};

// Decodes a stream through its Filter chain, stopping at the first image filter.
PdfDecodedStream applyPdfFilters(const PdfStream &stream, const PdfResolver &resolve);

// Inflates zlib or raw deflate data.
QByteArray inflatePdfStream(const QByteArray &data);

} // namespace quorvane
