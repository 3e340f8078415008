// A CMap stream, then every lookup over what it parsed: the text of each code the
// sections name and of the codes around them, and the codes and CIDs of the
// input's own bytes split as a shown string.

#include "pdf/pdf_cmap.h"
#include "pdf/pdf_exception.h"

#include <cstddef>
#include <cstdint>

using namespace quorvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    try {
        const PdfCMapData parsed = parsePdfCMap(bytes);
        const PdfToUnicodeMap toUnicode(parsed);
        for (const PdfBfRange &range : parsed.bfRanges) {
            for (quint64 code : {range.low, range.high, range.low - 1, range.high + 1})
                toUnicode.textFor(code);
        }
        for (auto it = parsed.bfSingles.begin(); it != parsed.bfSingles.end(); ++it)
            toUnicode.textFor(it.key());
        const PdfCMap cmap = PdfCMap::fromStream(bytes);
        const PdfCMap identity = PdfCMap::identity();
        for (const PdfCMap *map : {&cmap, &identity}) {
            for (const auto &[length, code] : map->splitCodes(bytes.left(4096))) {
                (void)length;
                map->cidFor(code);
            }
        }
    } catch (const PdfException &) {
    }
    return 0;
}
