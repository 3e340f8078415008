// A whole file through the renderer: open, the first pages interpreted in render
// mode with their fonts' outlines, made into drawings and drawn at a small scale.
// Bad data may fail pages, never the process.

#include "pdf/pdf_exception.h"
#include "pdf/pdf_fallback_fonts.h"
#include "pdf/render/pdf_page_renderer.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace quorvane;

namespace {

// Pages drawn per input: the first few show what a file does to the renderer.
constexpr int kPagesPerInput = 3;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The substitute faces give the standard fonts outlines; where the build
    // folder has none, those fonts draw nothing and the rest still runs.
    static const bool faces = [] {
        loadFallbackFonts(QString::fromLocal8Bit(qgetenv("QUORVANE_FUZZ_FACES")));
        return true;
    }();
    (void)faces;
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    PdfRenderDocument document;
    try {
        document = openPdfRenderDocument(bytes);
    } catch (const std::exception &) {
        return 0;
    }
    for (int page = 0; page < std::min(document.pageCount(), kPagesPerInput); ++page) {
        try {
            document.renderPageNow(page, 0.25);
        } catch (const PdfException &) {
        }
    }
    return 0;
}
