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

    // The decoded content streams, joined; decoded on first use and kept.
    // Raises a PdfException when a content stream cannot be decoded.
    const QByteArray &contentBytes() const;

private:
    mutable std::optional<QByteArray> m_content;
};

} // namespace quorvane
