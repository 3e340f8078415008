// A whole file through text extraction: open, every page interpreted, the
// garbled ratio. Bad data may fail pages, never the process.

#include "pdf/pdf_text_extraction.h"

#include <cstddef>
#include <cstdint>

using namespace quorvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const PdfExtraction extraction = NativePdfExtractionStrategy().extractBytes(bytes);
    pdfGarbledRatio(extraction.pages);
    return 0;
}
