#pragma once

#include "pdf/pdf_filters.h"
#include "pdf/pdf_object.h"
#include "pdf/pdf_object_parser.h"

#include <QHash>
#include <QSet>
#include <exception>
#include <memory>

namespace quorvane {

struct PdfXrefEntry
{
    int kind = 1; // 1: at a byte offset; 2: packed in an object stream
    qint64 offset = 0;
    qint64 objectStreamNumber = 0;
};

// The object store of one file: where each object lives, and the objects read so
// far. Used by one thread at a time; fetching fills the caches.
class PdfXref : public std::enable_shared_from_this<PdfXref>
{
public:
    // From the cross-reference chain, or from the recovery scan when the chain is
    // broken or leads to no catalog.
    static std::shared_ptr<PdfXref> load(const QByteArray &bytes);

    const QByteArray &bytes() const { return m_bytes; }
    const QHash<qint64, PdfXrefEntry> &entries() const { return m_entries; }
    const PdfDictionary &trailer() const;

    // The object as stored, or null when absent or unreadable.
    PdfObjectPtr getObject(qint64 objectNumber);
    // Follows references until a non-reference; null for missing objects and cycles.
    PdfObjectPtr resolve(const PdfObjectPtr &object);
    // Drops the streams stored at offsets from the object cache; each holds a copy
    // of its bytes, and a store kept across pages would keep every stream it has
    // read. One asked for again is parsed again from its offset.
    void releaseStreams();
    PdfResolver resolver();
    PdfDecodedStream decode(const PdfStream &stream, qsizetype limit = kPdfMaxDecodedBytes);
    // Appends the decoded data to out (appendPdfFiltered).
    void decodeOnto(const PdfStream &stream, qsizetype limit, QByteArray &out);

    qint64 readStartXref() const;

private:
    explicit PdfXref(QByteArray bytes);
    void addEntry(qint64 objectNumber, const PdfXrefEntry &entry);
    void readChain(qint64 start);
    std::shared_ptr<const PdfDictionary> readSection(qint64 offset);
    std::shared_ptr<const PdfDictionary> readClassicTable(qint64 offset);
    std::shared_ptr<const PdfDictionary> readXrefStream(qint64 offset);
    void recover(const std::exception &cause);
    void unpackObjectStream(qint64 streamNumber);
    void attachLengthResolver(PdfObjectParser &parser);

    QByteArray m_bytes;
    QHash<qint64, PdfXrefEntry> m_entries;
    QList<qint64> m_entryOrder; // object numbers in the order they were first stored
    QHash<qint64, PdfObjectPtr> m_objects;
    QSet<qint64> m_loadedObjectStreams;
    std::shared_ptr<const PdfDictionary> m_trailer;
    // Objects being parsed right now: a /Length leading back to one of them is absent.
    QSet<qint64> m_fetching;
    // Nesting left to parses started while others are open (through /Length).
    int m_nestingBudget;
};

} // namespace quorvane
