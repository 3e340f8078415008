// PdfDocument.open with the page walk, every page's contents and the outline.

#include "pdf/pdf_document.h"
#include "pdf/pdf_exception.h"
#include "pdf/pdf_outline.h"

#include <cstddef>
#include <cstdint>

using namespace quorvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    try {
        const PdfDocument document = PdfDocument::open(bytes);
        for (const PdfPage &page : document.pages()) {
            try {
                page.contentBytes();
            } catch (const PdfException &) {
            }
        }
        readPdfOutline(document);
    } catch (const PdfException &) {
    } catch (const PdfDataError &) {
        // A broken object stream fails the open; that is its documented way out.
    }
    return 0;
}
