// A TrueType program parsed, every glyph outlined and the character map asked
// for the codes a PDF font can show.

#include "pdf/pdf_exception.h"
#include "pdf/pdf_truetype_font.h"

#include <cstddef>
#include <cstdint>

using namespace quorvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    try {
        isTrueTypeWithGlyf(bytes);
        const TrueTypeFont font = parseTrueTypeFont(bytes);
        for (int g = -1; g <= font.glyphCount(); ++g)
            font.glyphOutline(g);
        for (qint64 code = 0; code < 512; ++code)
            font.glyphIdForCode(code);
        for (const qint64 code : {0xF020LL, 0xFFFFLL, 0x10000LL, 0x1F600LL, -1LL})
            font.glyphIdForCode(code);
    } catch (const PdfException &) {
    } catch (const PdfDataError &) {
    }
    return 0;
}
