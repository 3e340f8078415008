// Images in page content: image XObjects drawn with Do and inline images
// between BI, ID and EI, reduced to what a painter needs.

#include "pdf/pdf_filters.h"
#include "pdf/pdf_interpreter.h"
#include "pdf/pdf_lexer.h"
#include "pdf/pdf_xref.h"

#include <cmath>

namespace quorvane {

namespace {

// A key in its long form first, then its short one.
PdfObjectPtr entry(const PdfDictionary &dictionary, const QByteArray &longKey,
                   const QByteArray &shortKey)
{
    if (PdfObjectPtr value = dictionary.get(longKey))
        return value;
    if (PdfObjectPtr value = dictionary.get(shortKey))
        return value;
    // A null object, not a null pointer, comes back when both keys are missing, so callers can
    // pass the result to resolve and test its kind without a check of their own.
    return PdfNull::instance();
}

int integerOf(const PdfObjectPtr &object, int fallback)
{
    // Clamping before the cast keeps a huge value from wrapping: 5000000000 becomes INT_MAX, not
    // some unrelated small number.
    const PdfNumber *number = object->asNumber();
    if (!number)
        return fallback;
    return int(std::clamp<qint64>(number->intValue(), INT_MIN, INT_MAX));
}

int integerOf(const PdfOperand *operand, int fallback)
{
    // NaN and infinity must go before the cast, since converting them to int is undefined. A
    // finite 12.9 is cut to 12.
    if (!operand || operand->kind != PdfOperand::Kind::number || !std::isfinite(operand->number))
        return fallback;
    return int(std::clamp(std::trunc(operand->number), double(INT_MIN), double(INT_MAX)));
}

PdfImageColorSpace colorSpaceByName(const QByteArray &name)
{
    if (name == "DeviceGray" || name == "G" || name == "CalGray")
        return PdfImageColorSpace::deviceGray;
    if (name == "DeviceRGB" || name == "RGB" || name == "CalRGB")
        return PdfImageColorSpace::deviceRGB;
    if (name == "DeviceCMYK" || name == "CMYK")
        return PdfImageColorSpace::deviceCMYK;
    return PdfImageColorSpace::unknown;
}

bool isInlineWhitespace(char c)
{
    return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32;
}

// Tries the short key first, the reverse of entry(). The result points into the dictionary
// operand, so it lives only as long as that operand, and is null when neither key is there.
const PdfOperand *inlineEntry(const PdfOperand &dictionary, const QByteArray &shortKey,
                              const QByteArray &longKey)
{
    if (const PdfOperand *value = dictionary.value(shortKey))
        return value;
    return dictionary.value(longKey);
}

// Rebuilds an operand as an object tree, recursing through arrays and dictionaries, so that the
// dictionary of an inline image can head a PdfStream. Recursion is bounded by the nesting limit
// that readArray and readDictionary enforce while reading.
PdfObjectPtr objectOf(const PdfOperand &operand)
{
    switch (operand.kind) {
    case PdfOperand::Kind::number:
        // Operands hold every number as a double, so whole values are turned back into integers
        // here: 8.0 becomes the integer 8, 0.5 stays real. Below 1e15 a double holds whole numbers
        // exactly; NaN and infinity fail the test and stay real.
        if (operand.number == std::trunc(operand.number) && std::abs(operand.number) < 1e15)
            return makePdfInteger(qint64(operand.number));
        return makePdfReal(operand.number);
    case PdfOperand::Kind::name:
        return makePdfName(operand.bytes);
    case PdfOperand::Kind::string:
        return makePdfString(operand.bytes);
    case PdfOperand::Kind::boolean:
        return std::make_shared<PdfBoolean>(operand.boolean);
    case PdfOperand::Kind::array: {
        QList<PdfObjectPtr> items;
        for (const PdfOperand &element : operand.elements)
            items.append(objectOf(element));
        return std::make_shared<PdfArray>(std::move(items));
    }
    case PdfOperand::Kind::dictionary: {
        auto dictionary = std::make_shared<PdfDictionary>();
        for (size_t i = 0; i < operand.keys.size(); ++i)
            dictionary->set(operand.keys[i], objectOf(operand.elements[i]));
        return dictionary;
    }
    case PdfOperand::Kind::null:
        break;
    }
    return PdfNull::instance();
}

// Data under these filters stays encoded in the item, and the filter name tells the painter how to
// decode it.
bool isImageFilterName(const QByteArray &name)
{
    return name == "DCTDecode" || name == "JPXDecode" || name == "JBIG2Decode" ||
           name == "CCITTFaxDecode";
}

} // namespace

void PdfPageInterpreter::drawImageXObject(const PdfStream &stream)
{
    const PdfDictionary &d = stream.dictionary();
    PdfImageItem item;
    item.width = integerOf(m_xref->resolve(entry(d, "Width", "W")), 0);
    item.height = integerOf(m_xref->resolve(entry(d, "Height", "H")), 0);
    const PdfBoolean *mask = m_xref->resolve(entry(d, "ImageMask", "IM"))->asBoolean();
    item.isMask = mask && mask->value();
    const PdfDecodedStream decoded = applyPdfFilters(stream, m_xref->resolver());
    item.data = decoded.data;
    item.imageFilter = decoded.imageFilter;
    // Bits per component default to 1 for a mask and 8 otherwise, so isMask has to be settled
    // before this line.
    item.bitsPerComponent =
        integerOf(m_xref->resolve(entry(d, "BitsPerComponent", "BPC")), item.isMask ? 1 : 8);
    // A mask has no colours of its own. Its samples only select where paint goes, and the fill
    // colour stored below supplies the colour.
    if (item.isMask) {
        item.colorSpace = PdfImageColorSpace::deviceGray;
    } else {
        std::tie(item.colorSpace, item.palette) = imageColorSpace(entry(d, "ColorSpace", "CS"));
    }
    if (const PdfArray *decode = m_xref->resolve(entry(d, "Decode", "D"))->asArray()) {
        QList<double> values;
        for (const PdfObjectPtr &element : decode->items()) {
            const PdfNumber *number = m_xref->resolve(element)->asNumber();
            // A non-number counts as 0 instead of being dropped, so the entries after it keep
            // their places in the min/max pairs.
            values.append(number ? number->doubleValue() : 0.0);
        }
        item.decode = std::move(values);
    }
    // In PDF an image fills the unit square of user space, so the current matrix alone gives its
    // place and size on the page.
    item.matrix = m_state.ctm;
    item.fillColor = m_state.fillColor;
    item.fillAlpha = m_state.fillAlpha;
    // The size is read before the call because the item is moved into it; reading it among the
    // arguments could see data already moved away.
    const qint64 dataBytes = item.data.size();
    appendItem(std::move(item), dataBytes);
}

// Reduces a colour space object to a device space, plus an RGB palette for Indexed ones. Any form
// it can't read gives unknown with no palette. It calls itself only for the base of an Indexed
// space.
std::pair<PdfImageColorSpace, std::optional<QByteArray>>
PdfPageInterpreter::imageColorSpace(const PdfObjectPtr &object, int depth)
{
    const PdfObjectPtr resolved = m_xref->resolve(object);
    if (const PdfName *name = resolved->asName())
        return {colorSpaceByName(name->name()), std::nullopt};
    const PdfArray *array = resolved->asArray();
    // The depth limit ends the recursion when an Indexed space names itself, directly or through
    // others, as its base.
    if (!array || array->size() == 0 || depth > 8)
        return {PdfImageColorSpace::unknown, std::nullopt};
    const PdfName *familyName = m_xref->resolve(array->at(0))->asName();
    const QByteArray family = familyName ? familyName->name() : QByteArray();
    if (family == "ICCBased") {
        const PdfStream *profile = m_xref->resolve(array->at(1))->asStream();
        const PdfNumber *n =
            profile ? m_xref->resolve(profile->dictionary().get("N"))->asNumber() : nullptr;
        if (!n)
            return {PdfImageColorSpace::unknown, std::nullopt};
        // An ICC profile isn't interpreted; its component count N picks the device space, so N = 4
        // gives CMYK and N = 2 gives unknown.
        const double count = n->doubleValue();
        if (count == 1)
            return {PdfImageColorSpace::deviceGray, std::nullopt};
        if (count == 3)
            return {PdfImageColorSpace::deviceRGB, std::nullopt};
        if (count == 4)
            return {PdfImageColorSpace::deviceCMYK, std::nullopt};
        return {PdfImageColorSpace::unknown, std::nullopt};
    }
    if (family == "CalGray")
        return {PdfImageColorSpace::deviceGray, std::nullopt};
    if (family == "CalRGB" || family == "Lab")
        return {PdfImageColorSpace::deviceRGB, std::nullopt};
    if (family != "Indexed" && family != "I")
        return {PdfImageColorSpace::unknown, std::nullopt};

    if (array->size() < 4)
        return {PdfImageColorSpace::unknown, std::nullopt};
    // Only the kind of the base space matters here; a palette of the base itself is dropped.
    const PdfImageColorSpace base = imageColorSpace(array->at(1), depth + 1).first;
    // A palette has at most 256 entries; a hival outside 0..255 is clamped.
    const int hival = std::clamp(integerOf(m_xref->resolve(array->at(2)), 0), 0, 255);
    const PdfObjectPtr lookupObject = m_xref->resolve(array->at(3));
    QByteArray lookup;
    if (const PdfString *string = lookupObject->asString())
        lookup = string->bytes();
    else if (const PdfStream *lookupStream = lookupObject->asStream())
        lookup = applyPdfFilters(*lookupStream, m_xref->resolver()).data;
    else
        return {PdfImageColorSpace::unknown, std::nullopt};
    // Bytes per lookup entry: 1 for gray, 4 for CMYK and 3 for every other base, an unknown one
    // included.
    const int components = base == PdfImageColorSpace::deviceGray   ? 1
                           : base == PdfImageColorSpace::deviceCMYK ? 4
                                                                    : 3;
    // The palette is filled with zeros first, so entries that a short lookup table doesn't reach
    // stay black.
    QByteArray palette((hival + 1) * 3, '\0');
    const auto *bytes = reinterpret_cast<const unsigned char *>(lookup.constData());
    // Stops at the last whole entry. With hival 3, an RGB base and 7 lookup bytes, entries 0 and 1
    // are read, while entry 2 would need 9 bytes, so 2 and 3 remain black.
    for (int j = 0; j <= hival && qsizetype(j + 1) * components <= lookup.size(); ++j) {
        const unsigned char *e = bytes + j * components;
        unsigned char rgb[3];
        if (components == 1) {
            rgb[0] = rgb[1] = rgb[2] = e[0];
        } else if (components == 4) {
            // Each ink is subtracted from white and then darkened by black. Cyan 51 with black 0
            // gives red (1 - 0.2) * 1 * 255 = 204.
            for (int k = 0; k < 3; ++k)
                rgb[k] = static_cast<unsigned char>(
                    std::round((1 - e[k] / 255.0) * (1 - e[3] / 255.0) * 255));
        } else {
            rgb[0] = e[0];
            rgb[1] = e[1];
            rgb[2] = e[2];
        }
        for (int k = 0; k < 3; ++k)
            palette[j * 3 + k] = char(rgb[k]);
    }
    return {PdfImageColorSpace::indexed, palette};
}

// Called right after BI with the lexer of the running content. Reads key/value pairs up to ID,
// finds the end of the raw data by searching for EI, moves the lexer past it and appends one image
// item.
void PdfPageInterpreter::readInlineImage(PdfLexer &lexer)
{
    PdfOperand dictionary;
    dictionary.kind = PdfOperand::Kind::dictionary;
    std::optional<QByteArray> waitingKey;
    for (;;) {
        const PdfToken token = lexer.nextToken();
        if (token.type == TokenType::eof)
            return;
        if (token.isKeyword("ID"))
            break;
        // Without a waiting key only a name can start a pair; other tokens are skipped, so a stray
        // value doesn't shift the pairs that follow.
        if (!waitingKey) {
            if (token.type == TokenType::name)
                waitingKey = token.text;
            continue;
        }
        PdfOperand value = readOperand(lexer, token, 0);
        if (token.type == TokenType::keyword && !token.isKeyword("true") &&
            !token.isKeyword("false"))
            value = PdfOperand();
        dictionary.keys.push_back(*waitingKey);
        dictionary.elements.push_back(std::move(value));
        waitingKey.reset();
    }

    const QByteArray &content = lexer.data();
    const char *bytes = content.constData();
    qsizetype start = lexer.position();
    // A single whitespace byte separates ID from the data. No more than one is skipped, because
    // the data itself may begin with a byte of such a value.
    if (start < content.size() && isInlineWhitespace(bytes[start]))
        ++start;
    qsizetype end = -1;
    for (qsizetype p = start; p + 1 < content.size(); ++p) {
        if (bytes[p] != 'E' || bytes[p + 1] != 'I')
            continue;
        if (p != start && !isInlineWhitespace(bytes[p - 1]))
            continue;
        if (p + 2 < content.size()) {
            const char after = bytes[p + 2];
            if (!isInlineWhitespace(after) && after != '(' && after != '/' && after != '<' &&
                after != '[' && after != ']')
                continue;
        }
        end = p;
        break;
    }
    // Without an end marker the rest of the content can't be told from image data, so it is
    // skipped and nothing is drawn.
    if (end < 0) {
        lexer.setPosition(content.size());
        return;
    }
    // The lexer has to continue behind EI; otherwise the image bytes would be read as operators.
    lexer.setPosition(end + 2);
    QByteArray data = content.mid(start, end - start);
    // The whitespace before EI is a separator, not a sample, so one byte is taken off.
    if (end > start && isInlineWhitespace(bytes[end - 1]))
        data.chop(1);

    PdfImageItem item;
    item.width = integerOf(inlineEntry(dictionary, "W", "Width"), 0);
    item.height = integerOf(inlineEntry(dictionary, "H", "Height"), 0);
    const PdfOperand *mask = inlineEntry(dictionary, "IM", "ImageMask");
    item.isMask = mask && mask->kind == PdfOperand::Kind::boolean && mask->boolean;
    item.bitsPerComponent =
        integerOf(inlineEntry(dictionary, "BPC", "BitsPerComponent"), item.isMask ? 1 : 8);
    const PdfOperand *colorSpace = inlineEntry(dictionary, "CS", "ColorSpace");
    if (item.isMask)
        item.colorSpace = PdfImageColorSpace::deviceGray;
    else if (colorSpace && colorSpace->kind == PdfOperand::Kind::name)
        item.colorSpace = colorSpaceByName(colorSpace->bytes);
    if (const PdfOperand *decode = inlineEntry(dictionary, "D", "Decode");
        decode && decode->kind == PdfOperand::Kind::array) {
        QList<double> values;
        for (const PdfOperand &element : decode->elements)
            values.append(element.kind == PdfOperand::Kind::number ? element.number : 0.0);
        item.decode = std::move(values);
    }

    const PdfOperand *filter = inlineEntry(dictionary, "F", "Filter");
    QByteArray lastFilter;
    bool generalFilter = false;
    if (filter && filter->kind == PdfOperand::Kind::name) {
        lastFilter = filter->bytes;
    } else if (filter && filter->kind == PdfOperand::Kind::array && !filter->elements.empty()) {
        if (filter->elements.back().kind == PdfOperand::Kind::name)
            lastFilter = filter->elements.back().bytes;
        // With several filters the earlier ones have to be undone first, even when the last is an
        // image filter: for an ASCII85 then DCT chain, applyPdfFilters must run.
        generalFilter = filter->elements.size() > 1;
    }
    // Inline images may use short filter names; the item carries the long ones, so a painter has
    // one spelling to test.
    if (lastFilter == "DCT")
        lastFilter = "DCTDecode";
    else if (lastFilter == "CCF")
        lastFilter = "CCITTFaxDecode";
    if (isImageFilterName(lastFilter))
        item.imageFilter = lastFilter;
    else if (!lastFilter.isEmpty())
        generalFilter = true;
    if (generalFilter) {
        // General stream filters go through the reader's own chain, so a painter
        // gets samples, not compressed bytes.
        const PdfObjectPtr dictionaryObject = objectOf(dictionary);
        // The cast holds because objectOf builds a PdfDictionary for an operand of kind
        // dictionary, which was set at the start.
        const PdfStream stream(std::static_pointer_cast<const PdfDictionary>(dictionaryObject),
                               data);
        const PdfDecodedStream decoded = applyPdfFilters(stream, m_xref->resolver());
        data = decoded.data;
        if (decoded.imageFilter) {
            QByteArray name = *decoded.imageFilter;
            if (name == "DCT")
                name = "DCTDecode";
            else if (name == "CCF")
                name = "CCITTFaxDecode";
            // The chain may stop at a filter it leaves to the painter. A name that isn't an image
            // filter is cleared, so the item never announces an encoding outside the four known
            // ones.
            item.imageFilter = isImageFilterName(name) ? std::optional(name) : std::nullopt;
        }
    }
    item.data = std::move(data);
    item.matrix = m_state.ctm;
    item.fillColor = m_state.fillColor;
    item.fillAlpha = m_state.fillAlpha;
    const qint64 dataBytes = item.data.size();
    appendItem(std::move(item), dataBytes);
}

} // namespace quorvane
