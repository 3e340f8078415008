// The object store: the chain of cross-reference sections (classic tables,
// streams and hybrids, newest first), object streams, and lazy fetching with a
// cache. The recovery scan lives in pdf_xref_recovery.cpp.

#include "pdf/pdf_xref.h"

#include "pdf/pdf_exception.h"
#include "pdf/pdf_object_parser.h"

namespace quorvane {

namespace {

// Fetches nest through /Length references and object streams held in object
// streams; past this depth a fetch gives null instead of exhausting the stack.
constexpr int kMaxFetchDepth = 16;

// Marks an object number as being fetched for as long as the guard lives. The destructor takes the
// mark off on every way out, including when an exception passes through getObject. Copying is
// deleted because a second guard for the same number would clear the mark while the fetch is still
// running.
class FetchGuard
{
public:
    FetchGuard(QSet<qint64> &fetching, qint64 number)
        : m_fetching(fetching)
        , m_number(number)
    {
        m_fetching.insert(number);
    }
    ~FetchGuard() { m_fetching.remove(m_number); }
    FetchGuard(const FetchGuard &) = delete;
    FetchGuard &operator=(const FetchGuard &) = delete;

private:
    QSet<qint64> &m_fetching;
    qint64 m_number;
};

// Big-endian field of width bytes, stopping at the end of the data.
quint64 readField(const QByteArray &data, qsizetype &position, qint64 width)
{
    quint64 value = 0;
    for (qint64 i = 0; i < width && position < data.size(); ++i)
        value = (value << 8) | static_cast<unsigned char>(data.constData()[position++]);
    return value;
}

// Has static lifetime because trailer() returns a reference, which a local dictionary could not
// back.
const PdfDictionary &emptyDictionary()
{
    static const PdfDictionary empty;
    return empty;
}

} // namespace

// Only takes the bytes. The store knows no objects until readChain or recover has filled
// m_entries, and the nesting budget starts at its full value because no parse is open yet.
PdfXref::PdfXref(QByteArray bytes)
    : m_bytes(std::move(bytes))
    , m_nestingBudget(kPdfMaxNesting)
{
}

std::shared_ptr<PdfXref> PdfXref::load(const QByteArray &bytes)
{
    std::shared_ptr<PdfXref> xref(new PdfXref(bytes));
    try {
        xref->readChain(xref->readStartXref());
        // Fetching the catalog here also tests the chain: an offset that leads nowhere useful
        // makes /Root resolve to something other than a dictionary, and the throw sends the file
        // to the recovery scan.
        if (!xref->resolve(xref->trailer()["Root"])->asDictionary())
            throw PdfFormatException(QStringLiteral("Trailer has no /Root catalog"));
        return xref;
    } catch (const std::exception &error) {
        // Recovery starts from a new store because the failed one may already hold entries, cached
        // objects and a trailer from the broken chain. If recover finds no catalog either, its
        // exception goes to the caller of load.
        std::shared_ptr<PdfXref> fresh(new PdfXref(bytes));
        fresh->recover(error);
        return fresh;
    }
}

const PdfDictionary &PdfXref::trailer() const
{
    return m_trailer ? *m_trailer : emptyDictionary();
}

void PdfXref::addEntry(qint64 objectNumber, const PdfXrefEntry &entry)
{
    // The first entry stored for a number stays. Since readChain goes from the newest section to
    // the oldest, an object that was updated keeps its newest location.
    if (m_entries.contains(objectNumber))
        return;
    m_entries.insert(objectNumber, entry);
    m_entryOrder.append(objectNumber);
}

qint64 PdfXref::readStartXref() const
{
    // The last occurrence counts, because an incremental update appends its own startxref to the
    // end of the file. The 9 below is the length of the keyword.
    const qsizetype at = m_bytes.lastIndexOf("startxref");
    if (at < 0)
        throw PdfFormatException(QStringLiteral("No startxref found"));
    PdfLexer lexer(m_bytes, at + 9);
    const PdfToken token = lexer.nextToken();
    if (token.type != TokenType::integer)
        throw PdfFormatException(QStringLiteral("startxref not followed by an offset"));
    return token.intValue;
}

void PdfXref::readChain(qint64 start)
{
    // Offsets already read, so that a /Prev or /XRefStm pointing back into the chain cannot make
    // it loop.
    QSet<qint64> visited;
    std::optional<qint64> offset = start;
    while (offset) {
        // A bad offset ends the chain without an error and keeps what was read. If it is the very
        // first one, m_trailer stays unset, trailer() is empty and load falls back to recovery.
        if (*offset < 0 || *offset >= m_bytes.size() || visited.contains(*offset))
            break;
        visited.insert(*offset);
        const std::shared_ptr<const PdfDictionary> dictionary = readSection(*offset);
        // The trailer is that of the first section read, the newest; older sections add entries
        // only.
        if (!m_trailer)
            m_trailer = dictionary;
        // A hybrid file: the table's entries were stored first and so win.
        if (const PdfNumber *stream = (*dictionary)["XRefStm"]->asNumber()) {
            if (!visited.contains(stream->intValue())) {
                visited.insert(stream->intValue());
                // Only the entries of this stream are wanted, so its dictionary is dropped and
                // /Prev is still taken from the table's own trailer.
                readSection(stream->intValue());
            }
        }
        const PdfNumber *previous = (*dictionary)["Prev"]->asNumber();
        offset = previous ? std::optional<qint64>(previous->intValue()) : std::nullopt;
    }
}

std::shared_ptr<const PdfDictionary> PdfXref::readSection(qint64 offset)
{
    PdfLexer lexer(m_bytes, offset);
    // The lexer only peeks at the first token; the reader chosen starts again from the same
    // offset.
    if (lexer.peekToken().isKeyword("xref"))
        return readClassicTable(offset);
    return readXrefStream(offset);
}

std::shared_ptr<const PdfDictionary> PdfXref::readClassicTable(qint64 offset)
{
    PdfLexer lexer(m_bytes, offset);
    lexer.nextToken(); // xref
    // Returned for a malformed table, so that readChain never gets a null pointer. It has no
    // /Prev, which ends the chain there, while entries added before the fault stay.
    const auto empty = std::make_shared<const PdfDictionary>();
    for (;;) {
        // Each round reads either the trailer keyword or the head of a subsection, its first
        // object number and its count. A head of "5 2" is followed by two entries, for objects 5
        // and 6.
        const PdfToken token = lexer.nextToken();
        if (token.isKeyword("trailer")) {
            PdfObjectParser parser(lexer);
            const PdfObjectPtr object = parser.parseNextObject();
            if (object->asDictionary())
                return std::static_pointer_cast<const PdfDictionary>(object);
            return empty;
        }
        if (token.type != TokenType::integer)
            return empty;
        const PdfToken count = lexer.nextToken();
        if (count.type != TokenType::integer)
            return empty;
        for (qint64 i = 0; i < count.intValue; ++i) {
            const PdfToken entryOffset = lexer.nextToken();
            const PdfToken generation = lexer.nextToken();
            const PdfToken type = lexer.nextToken();
            // This also bounds the loop: a count larger than the real table stops at the first
            // token that is not an integer.
            if (entryOffset.type != TokenType::integer || generation.type != TokenType::integer)
                return empty;
            if (type.isKeyword("n"))
                addEntry(token.intValue + i, PdfXrefEntry{1, entryOffset.intValue, 0});
        }
    }
}

std::shared_ptr<const PdfDictionary> PdfXref::readXrefStream(qint64 offset)
{
    PdfLexer lexer(m_bytes);
    PdfObjectParser parser(lexer);
    const PdfObjectPtr object = parser.parseIndirectObjectAt(offset).object;
    const PdfStream *stream = object->asStream();
    if (!stream)
        throw PdfFormatException(QStringLiteral("Expected an xref stream"));
    // Decoding goes through resolver(), so a reference met here can be followed only through
    // entries that are already stored.
    const QByteArray data = decode(*stream).data;
    const PdfDictionary &dictionary = stream->dictionary();

    const PdfArray *w = dictionary["W"]->asArray();
    if (!w || w->size() < 3)
        throw PdfFormatException(QStringLiteral("xref stream missing /W"));
    qint64 widths[3];
    for (int i = 0; i < 3; ++i) {
        const PdfNumber *number = w->at(i)->asNumber();
        if (!number)
            throw PdfFormatException(QStringLiteral("xref stream missing /W"));
        // A negative width becomes zero, and readField then takes no bytes for that field.
        widths[i] = std::max<qint64>(0, number->intValue());
    }
    // A missing /Size counts as 0, which matters only without /Index, where it makes the section
    // empty. A /Size of another type is an error even when /Index is present.
    qint64 size = 0;
    const PdfObjectPtr &sizeEntry = dictionary["Size"];
    if (const PdfNumber *number = sizeEntry->asNumber())
        size = number->intValue();
    else if (!sizeEntry->isNull())
        throw PdfFormatException(QStringLiteral("xref stream has a bad /Size"));

    // Pairs of first object number and count: [3 2 10 1] covers objects 3, 4 and 10. Without
    // usable numbers, one range from 0 to /Size is taken, and a last number without a partner is
    // ignored.
    QList<qint64> index;
    if (const PdfArray *array = dictionary["Index"]->asArray()) {
        for (const PdfObjectPtr &item : array->items()) {
            if (const PdfNumber *number = item->asNumber())
                index.append(number->intValue());
        }
    }
    if (index.isEmpty())
        index = {0, size};

    // Entries of zero width would never use the data up.
    if (widths[0] + widths[1] + widths[2] == 0)
        return stream->dictionaryPtr();
    qsizetype position = 0;
    for (qsizetype pair = 0; pair + 1 < index.size(); pair += 2) {
        const qint64 first = index[pair];
        for (qint64 i = 0; i < index[pair + 1]; ++i) {
            // The counts come from the file, so the end of the data is the real limit. The break
            // leaves one range, and any range after it stops here at once.
            if (position >= data.size())
                break;
            // A type field of zero width means type 1. With widths 1, 2, 1 the bytes 01 01 2C 00
            // read as type 1, offset 300 and a third field of 0.
            const quint64 type = widths[0] == 0 ? 1 : readField(data, position, widths[0]);
            const auto field2 = qint64(readField(data, position, widths[1]));
            // The third value is not kept, but it has to be read to bring position to the next
            // record.
            readField(data, position, widths[2]);
            if (type == 1)
                addEntry(first + i, PdfXrefEntry{1, field2, 0});
            else if (type == 2)
                addEntry(first + i, PdfXrefEntry{2, 0, field2});
        }
    }
    return stream->dictionaryPtr();
}

// Looks in the cache first, then fetches by entry kind. May run inside itself, through a /Length
// reference or an object stream, so no iterator into m_objects is kept across a parse.
PdfObjectPtr PdfXref::getObject(qint64 objectNumber)
{
    if (auto cached = m_objects.constFind(objectNumber); cached != m_objects.constEnd())
        return *cached;
    const auto found = m_entries.constFind(objectNumber);
    if (found == m_entries.constEnd())
        return PdfNull::instance();
    // Each running fetch holds one number in m_fetching, so its size is the nesting depth. The
    // check must come before the guard: a second guard for the same number would remove the outer
    // one's mark.
    if (m_fetching.contains(objectNumber) || m_fetching.size() >= kMaxFetchDepth)
        return PdfNull::instance();
    const PdfXrefEntry entry = *found;
    FetchGuard guard(m_fetching, objectNumber);
    if (entry.kind == 2) {
        // Unpacking puts the stream's objects straight into m_objects; a number it did not deliver
        // reads as null.
        unpackObjectStream(entry.objectStreamNumber);
        return m_objects.value(objectNumber, PdfNull::instance());
    }
    PdfObjectPtr object;
    try {
        PdfLexer lexer(m_bytes);
        PdfObjectParser parser(lexer, {}, m_nestingBudget);
        attachLengthResolver(parser);
        object = parser.parseIndirectObjectAt(entry.offset).object;
    } catch (const PdfException &) {
        // The failure is not cached, so a later request parses the object again.
        return PdfNull::instance();
    }
    m_objects.insert(objectNumber, object);
    return object;
}

void PdfXref::releaseStreams()
{
    for (auto it = m_objects.begin(); it != m_objects.end();) {
        const auto entry = m_entries.constFind(it.key());
        // Objects from object streams must stay: their stream is listed in m_loadedObjectStreams
        // and would not be unpacked again, so an erased one would read as null from then on.
        // Callers that still hold an erased stream keep it alive through their own pointer.
        const bool atOffset = entry != m_entries.constEnd() && entry->kind != 2;
        it = atOffset && *it && (*it)->asStream() ? m_objects.erase(it) : std::next(it);
    }
}

// The resolver refers to both this store and the parser, so it must not be called after either is
// gone. A /Length that does not lead to a number is reported as absent.
void PdfXref::attachLengthResolver(PdfObjectParser &parser)
{
    parser.setLengthResolver([this, &parser](const PdfReference &reference) {
        struct BudgetScope
        {
            int &budget;
            int saved;
            ~BudgetScope() { budget = saved; }
        } scope{m_nestingBudget, m_nestingBudget};
        // The nested parse gets only the levels the outer one has left: a limit of 100 at depth 30
        // leaves 70. BudgetScope puts the old value back on return or exception, so sibling parses
        // are not charged for it.
        m_nestingBudget = parser.maxNesting() - parser.depth();
        const PdfObjectPtr object = getObject(reference.objectNumber());
        const PdfNumber *number = object->asNumber();
        return number ? std::optional<qint64>(number->intValue()) : std::nullopt;
    });
}

void PdfXref::unpackObjectStream(qint64 streamNumber)
{
    if (m_loadedObjectStreams.contains(streamNumber))
        return;
    // Marked before the fetch, so that a stream leading back to itself is not entered twice and
    // one that fails is not decoded again.
    m_loadedObjectStreams.insert(streamNumber);
    const PdfObjectPtr object = getObject(streamNumber);
    const PdfStream *stream = object->asStream();
    if (!stream)
        return;
    QByteArray data;
    try {
        data = decode(*stream).data;
    } catch (const PdfException &) {
        return;
    }
    // Both values may be references, hence resolve.
    const PdfNumber *count = resolve(stream->dictionary()["N"])->asNumber();
    const PdfNumber *first = resolve(stream->dictionary()["First"])->asNumber();
    if (!count || !first) {
        // This leaves getObject as an exception, whereas a stream that cannot be decoded just
        // leaves its objects null.
        throw PdfDataError(PdfDataErrorKind::brokenObjectStream,
                           QStringLiteral("Object stream %1 lacks /N or /First").arg(streamNumber));
    }
    PdfLexer lexer(data);
    // The whole header is read before any object, because parsing the objects moves the same
    // lexer. With /First 10, the header "11 0 12 9" puts object 11 at byte 10 and object 12 at
    // byte 19.
    QList<std::pair<qint64, qint64>> pairs;
    for (qint64 i = 0; i < count->intValue(); ++i) {
        const PdfToken number = lexer.nextToken();
        const PdfToken offset = lexer.nextToken();
        if (number.type != TokenType::integer || offset.type != TokenType::integer)
            break;
        pairs.append({number.intValue, offset.intValue});
    }
    const qint64 base = first->intValue();
    PdfObjectParser parser(lexer, {}, m_nestingBudget);
    attachLengthResolver(parser);
    for (const auto &[number, relative] : pairs) {
        // The stream may hold an outdated copy of an object that a newer section places elsewhere,
        // so only numbers whose entry names this stream are taken. Objects already cached are not
        // replaced.
        const auto entry = m_entries.constFind(number);
        if (entry == m_entries.constEnd() || entry->kind != 2 ||
            entry->objectStreamNumber != streamNumber || m_objects.contains(number))
            continue;
        // Offsets outside the data (or sums that would overflow) read as nothing.
        if (base < 0 || relative < 0 || base > data.size() || relative > data.size() - base)
            continue;
        // Each object has its own try, so a broken one does not cost the others in the stream.
        try {
            lexer.setPosition(base + relative);
            m_objects.insert(number, parser.parseNextObject());
        } catch (const PdfException &) {
        }
    }
}

// A null pointer is treated as the null object. The numbers followed are remembered, so 4 -> 5 ->
// 4 ends in null instead of looping.
PdfObjectPtr PdfXref::resolve(const PdfObjectPtr &object)
{
    PdfObjectPtr current = object ? object : PdfNull::instance();
    QSet<qint64> followed;
    while (const PdfReference *reference = current->asReference()) {
        if (followed.contains(reference->objectNumber()))
            return PdfNull::instance();
        followed.insert(reference->objectNumber());
        current = getObject(reference->objectNumber());
    }
    return current;
}

PdfResolver PdfXref::resolver()
{
    // Holds a bare pointer to the store, so the resolver must not be used after the store is gone.
    return [this](const PdfObjectPtr &object) { return resolve(object); };
}

PdfDecodedStream PdfXref::decode(const PdfStream &stream, qsizetype limit)
{
    // The filters get the resolver, so decoding can fetch further objects and fill the cache.
    return applyPdfFilters(stream, resolver(), limit);
}

void PdfXref::decodeOnto(const PdfStream &stream, qsizetype limit, QByteArray &out)
{
    appendPdfFiltered(stream, resolver(), limit, out);
}

} // namespace quorvane
