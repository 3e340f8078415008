#pragma once

#include "pdf/pdf_object.h"

#include <QByteArray>
#include <array>
#include <optional>

namespace quorvane {

class PdfXref;

// The glyph name of each one-byte code of a simple font.
struct PdfEncoding
{
    std::array<std::optional<QByteArray>, 256> names;
    const std::optional<QByteArray> &nameFor(int code) const { return names[size_t(code & 0xFF)]; }
};

// One of the base encodings by the name a file gives it: StandardEncoding,
// WinAnsiEncoding, MacRomanEncoding, PDFDocEncoding (read as WinAnsiEncoding);
// any other name gives StandardEncoding.
const PdfEncoding &pdfBaseEncoding(const QByteArray &name);

// The encoding of a simple font from the raw Encoding entry of its dictionary
// (nullptr when absent): a base encoding name, or a dictionary with a
// BaseEncoding and a Differences array. Where the entry names no base, the
// base is implicitBase when given (the embedded program's own encoding), else
// StandardEncoding.
PdfEncoding buildPdfEncoding(const PdfObjectPtr &encodingEntry, PdfXref &xref,
                             const PdfEncoding *implicitBase = nullptr);

} // namespace quorvane
