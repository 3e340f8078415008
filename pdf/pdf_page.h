#pragma once

#include "pdf/pdf_geometry.h"
#include "pdf/pdf_object.h"

#include <memory>
#include <optional>

namespace quorvane {

class PdfXref;

// One leaf of the page tree with the values it inherits.
struct PdfPage
{
    std::shared_ptr<PdfXref> xref;
    std::shared_ptr<const PdfDictionary> dictionary;
    // None for a page dictionary written directly inside a Kids array.
    std::optional<qint64> objectNumber;
    PdfRect mediaBox{0, 0, 612, 792};
    int rotation = 0;
    std::shared_ptr<const PdfDictionary> resources;

    // The decoded content streams, joined. Decoded on every call and not kept: a
    // page is interpreted once per use, and a document kept open would otherwise
    // hold every page's content. Raises a PdfException when a content stream
    // cannot be decoded or the joined content exceeds the decoders' cap.
    QByteArray contentBytes() const;
};

} // namespace quorvane
