// Each stream filter with its parameters: the first bytes choose the filter, an
// optional image filter after it, and the predictor parameters; the rest is the
// stream data. Chains of expanding filters are left out on purpose: two of them
// multiply into outputs near the cap, which only slows the search down.

#include "pdf/pdf_exception.h"
#include "pdf/pdf_filters.h"

#include <cstddef>
#include <cstdint>

using namespace quorvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 6)
        return 0;
    static const char *const names[] = {
        "FlateDecode", "LZWDecode", "ASCIIHexDecode", "ASCII85Decode", "RunLengthDecode",
        "DCTDecode",   "Fl",        "Crypt"};
    auto filters = std::make_shared<PdfDictionary>();
    QList<PdfObjectPtr> chain = {makePdfName(names[data[0] & 7])};
    if (data[0] & 0x08)
        chain.append(makePdfName("DCTDecode"));
    if (data[0] & 0x10)
        chain.prepend(makePdfName("AHx"));
    auto parameters = std::make_shared<PdfDictionary>();
    static const int predictors[] = {1, 2, 10, 11, 12, 13, 14, 15};
    static const int bits[] = {1, 2, 4, 8, 16, 8, 8, -8};
    parameters->set("Predictor", makePdfInteger(predictors[data[3] & 7]));
    parameters->set("Colors", makePdfInteger(((data[3] >> 3) & 3) + 1));
    parameters->set("BitsPerComponent", makePdfInteger(bits[(data[3] >> 5) & 7]));
    parameters->set("Columns", makePdfInteger(data[4] + 1));
    parameters->set("EarlyChange", makePdfInteger(data[5] & 1));
    filters->set("Filter", std::make_shared<PdfArray>(chain));
    filters->set("DecodeParms", parameters);
    const PdfStream stream(filters,
                           QByteArray(reinterpret_cast<const char *>(data + 6), int(size - 6)));
    try {
        applyPdfFilters(stream, [](const PdfObjectPtr &o) { return o; });
    } catch (const PdfException &) {
    }
    return 0;
}
