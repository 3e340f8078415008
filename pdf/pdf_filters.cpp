/*
 * Decodes a PDF stream by running its filters in the order the dictionary lists them, each stage's
 * output being the next one's input. The filter names and their parameter dictionaries are first
 * resolved into two lists matched by position, then a loop hands the data to the single decoders.
 * Both public functions share this chain; the appending one also passes its target buffer, so a
 * final Flate stage can write there directly.
 */
#include "pdf/pdf_filters.h"

#include "pdf/pdf_exception.h"
#include "pdf/pdf_filter_decoders.h"

#include <algorithm>
#include <vector>

namespace quorvane {

namespace {

enum class FilterAction { flate, lzw, asciiHex, ascii85, runLength, image, unknown };

// Matches exact, case-sensitive names, long or abbreviated. An unknown name is no error here; it
// raises only if the chain reaches it.
FilterAction actionOf(const QByteArray &name)
{
    if (name == "FlateDecode" || name == "Fl")
        return FilterAction::flate;
    if (name == "LZWDecode" || name == "LZW")
        return FilterAction::lzw;
    if (name == "ASCIIHexDecode" || name == "AHx")
        return FilterAction::asciiHex;
    if (name == "ASCII85Decode" || name == "A85")
        return FilterAction::ascii85;
    if (name == "RunLengthDecode" || name == "RL")
        return FilterAction::runLength;
    if (name == "DCTDecode" || name == "JPXDecode" || name == "JBIG2Decode" ||
        name == "CCITTFaxDecode" || name == "DCT" || name == "CCF")
        return FilterAction::image;
    return FilterAction::unknown;
}

// The long key wins when both are present; the short one is read only when get gives a null
// pointer.
PdfObjectPtr entry(const PdfDictionary &dictionary, const char *key, const char *shortKey)
{
    PdfObjectPtr value = dictionary.get(key);
    return value ? value : dictionary[shortKey];
}

qint64 intParameter(const PdfDictionary *parameters, const char *key, qint64 fallback,
                    const PdfResolver &resolve)
{
    if (!parameters)
        return fallback;
    // The resolver must return a non-null pointer, since its result is used without a test. A
    // value that is not a number gives the fallback, just as missing parameters do.
    const PdfObjectPtr value = resolve((*parameters)[key]);
    const PdfNumber *number = value->asNumber();
    return number ? number->intValue() : fallback;
}

PdfPredictorParameters predictorParameters(const PdfDictionary *parameters,
                                           const PdfResolver &resolve)
{
    PdfPredictorParameters p;
    p.predictor = intParameter(parameters, "Predictor", 1, resolve);
    p.colors = intParameter(parameters, "Colors", 1, resolve);
    p.bitsPerComponent = intParameter(parameters, "BitsPerComponent", 8, resolve);
    p.columns = intParameter(parameters, "Columns", 1, resolve);
    return p;
}

} // namespace

[[noreturn]] void throwPdfOutputTooLarge(const char *filter, qsizetype limit)
{
    throw PdfOutputTooLargeException(QLatin1String(filter) +
                                     QStringLiteral(" output exceeds %1 bytes").arg(limit));
}

namespace {

// The chain of applyPdfFilters. With appendTo, a last Flate stage without a
// predictor inflates straight onto its end, so that joined streams are never
// held twice; result.data is then left empty.
PdfDecodedStream runPdfFilters(const PdfStream &stream, const PdfResolver &resolve, qsizetype limit,
                               QByteArray *appendTo)
{
    const PdfDictionary &dictionary = stream.dictionary();
    // The values held keep the resolved objects alive while the chain runs.
    QList<QByteArray> names;
    const PdfObjectPtr filterEntry = resolve(entry(dictionary, "Filter", "F"));
    if (const PdfName *name = filterEntry->asName()) {
        names.append(name->name());
    } else if (const PdfArray *array = filterEntry->asArray()) {
        for (const PdfObjectPtr &item : array->items()) {
            const PdfObjectPtr resolved = resolve(item);
            if (const PdfName *itemName = resolved->asName())
                names.append(itemName->name());
        }
    }
    PdfDecodedStream result;
    result.data = stream.data();
    // Without filters the stored bytes are the result, and limit is not applied to them.
    if (names.isEmpty())
        return result;

    // One slot per filter, null where it has no parameters. A lone dictionary goes to the first
    // filter, and array items go by position: for [/A85 /Fl] with [null <<...>>], slot 0 stays
    // null and slot 1 gets the dictionary.
    std::vector<PdfObjectPtr> slots(size_t(names.size()));
    const PdfObjectPtr parameterEntry = resolve(entry(dictionary, "DecodeParms", "DP"));
    if (parameterEntry->asDictionary()) {
        slots[0] = parameterEntry;
    } else if (const PdfArray *array = parameterEntry->asArray()) {
        // The shorter list decides, so surplus parameters are ignored and filters beyond the array
        // keep a null slot.
        const qsizetype n = std::min<qsizetype>(names.size(), array->size());
        for (qsizetype i = 0; i < n; ++i) {
            PdfObjectPtr resolved = resolve(array->at(i));
            if (resolved->asDictionary())
                slots[size_t(i)] = std::move(resolved);
        }
    }

    for (qsizetype i = 0; i < names.size(); ++i) {
        const PdfDictionary *parameters =
            slots[size_t(i)] ? slots[size_t(i)]->asDictionary() : nullptr;
        switch (actionOf(names[i])) {
        case FilterAction::flate: {
            const PdfPredictorParameters predictor = predictorParameters(parameters, resolve);
            // Only the last stage may write to the target, as earlier output is still input for
            // the next filter. A predictor above 1 also rules it out, because it works on a
            // separate buffer of inflated data.
            if (appendTo && i + 1 == names.size() && predictor.predictor <= 1) {
                inflatePdfStreamOnto(result.data, limit, *appendTo);
                // The caller appends result.data as well, so the compressed input left in it would
                // otherwise follow the decoded bytes.
                result.data.clear();
                return result;
            }
            result.data = applyPdfPredictor(inflatePdfStream(result.data, limit), predictor);
            break;
        }
        case FilterAction::lzw: {
            // Only 0 and 1 are meaningful; the clamp keeps the width test from overflowing.
            const qint64 earlyChange = std::clamp<qint64>(
                intParameter(parameters, "EarlyChange", 1, resolve), -8192, 8192);
            result.data = applyPdfPredictor(decodePdfLzw(result.data, earlyChange, limit),
                                            predictorParameters(parameters, resolve));
            break;
        }
        case FilterAction::asciiHex:
            // Takes no limit: each output byte uses at least one hex digit, so the output cannot
            // outgrow the input.
            result.data = decodePdfAsciiHex(result.data);
            break;
        case FilterAction::ascii85:
            result.data = decodePdfAscii85(result.data, limit);
            break;
        case FilterAction::runLength:
            result.data = decodePdfRunLength(result.data, limit);
            break;
        case FilterAction::image:
            // The data stay encoded in the image format, with only the earlier filters undone.
            // Filters listed after this one are not run or even checked.
            result.imageFilter = names[i];
            return result;
        case FilterAction::unknown:
            throw PdfUnsupportedFilterException(QStringLiteral("Unsupported stream filter: ") +
                                                QString::fromLatin1(names[i]));
        }
    }
    return result;
}

} // namespace

PdfDecodedStream applyPdfFilters(const PdfStream &stream, const PdfResolver &resolve,
                                 qsizetype limit)
{
    return runPdfFilters(stream, resolve, limit, nullptr);
}

void appendPdfFiltered(const PdfStream &stream, const PdfResolver &resolve, qsizetype limit,
                       QByteArray &out)
{
    // After a direct inflate the returned data are empty and this adds nothing; otherwise it
    // appends the decoded bytes.
    out += runPdfFilters(stream, resolve, limit, &out).data;
}

} // namespace quorvane
