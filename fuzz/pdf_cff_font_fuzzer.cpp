// A CFF program, bare or inside an OpenType file, parsed and every glyph
// outlined and named, with the name and CID lookups (the encoding is read
// while parsing).

#include "pdf/pdf_cff_font.h"
#include "pdf/pdf_exception.h"

#include <cstddef>
#include <cstdint>

using namespace quorvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    try {
        const std::optional<PdfByteRange> table =
            bytes.startsWith("OTTO") ? findCffTableRange(bytes) : std::nullopt;
        const CffFont font = table ? parseCffFont(bytes, *table) : parseCffFont(bytes);
        for (int g = -1; g <= font.glyphCount(); ++g) {
            font.glyphOutline(g);
            font.glyphName(g);
        }
        for (const char *name : {"A", "acute", "alpha.sc", ".notdef"})
            font.glyphIdForName(name);
        for (int cid = 0; cid < 64; ++cid)
            font.glyphIdForCid(cid);
    } catch (const PdfException &) {
    } catch (const PdfDataError &) {
    }
    return 0;
}
