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

// A stream whose decoded output would exceed this fails instead of exhausting
// memory: compressed bombs of a few kilobytes are easy to write.
inline constexpr qsizetype kPdfMaxDecodedBytes = qsizetype(256) * 1024 * 1024;

// Decodes a stream through its Filter chain, stopping at the first image filter.
// Every filter's output is capped at limit (PdfOutputTooLargeException).
PdfDecodedStream applyPdfFilters(const PdfStream &stream, const PdfResolver &resolve,
                                 qsizetype limit = kPdfMaxDecodedBytes);

// Decodes as applyPdfFilters does and appends the data to out, a last Flate
// stage straight onto its end.
void appendPdfFiltered(const PdfStream &stream, const PdfResolver &resolve, qsizetype limit,
                       QByteArray &out);

// Inflates zlib or raw deflate data.
QByteArray inflatePdfStream(const QByteArray &data);

} // namespace quorvane
