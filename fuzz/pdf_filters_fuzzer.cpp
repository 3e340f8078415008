// Each stream filter with its parameters: the first bytes choose a chain of up
// to three filters and the predictor parameters, the rest is the stream data.

#include "pdf/pdf_exception.h"
#include "pdf/pdf_filters.h"

#include <cstddef>
#include <cstdint>

using namespace quorvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 6)
        return 0;
    static const char *const names[] = {"FlateDecode", "LZWDecode",       "ASCIIHexDecode",
                                        "ASCII85Decode", "RunLengthDecode", "DCTDecode",
                                        "Fl",            "Crypt"};
    auto filters = std::make_shared<PdfDictionary>();
    QList<PdfObjectPtr> chain;
    for (int i = 0; i < 3; ++i) {
        if (data[0] & (1 << (i + 5)))
            chain.append(makePdfName(names[(data[i] >> 1) & 7]));
    }
    if (chain.isEmpty())
        chain.append(makePdfName(names[data[0] & 7]));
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
    const PdfStream stream(filters, QByteArray(reinterpret_cast<const char *>(data + 6),
                                               int(size - 6)));
    try {
        applyPdfFilters(stream, [](const PdfObjectPtr &o) { return o; });
    } catch (const PdfException &) {
    }
    return 0;
}
