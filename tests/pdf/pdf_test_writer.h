#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <utility>

namespace quorvane::test {

// Builds small PDF files byte by byte for the reader's tests: objects at known
// offsets, classic tables, cross-reference streams and object streams.
class PdfTestWriter
{
public:
    struct Entry
    {
        qint64 number = 0;
        int type = 1;      // 0 free, 1 at an offset, 2 in an object stream
        qint64 field2 = 0; // offset, or the object stream's number
        qint64 field3 = 0; // generation, or the index inside the object stream
    };

    explicit PdfTestWriter(const QByteArray &header = "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n");

    qint64 offset() const { return m_bytes.size(); }
    const QByteArray &bytes() const { return m_bytes; }
    void append(const QByteArray &raw) { m_bytes += raw; }
    // The offset at which the object was last written.
    qint64 offsetOf(qint64 number) const { return m_offsets.value(number, -1); }

    // "N 0 obj", the body, "endobj"; returns its offset.
    qint64 addObject(qint64 number, const QByteArray &body);
    // A stream object; /Length is added. With flate the data are compressed.
    qint64 addStream(qint64 number, const QByteArray &dictionaryEntries, const QByteArray &data,
                     bool flate = false);
    // An object stream holding the given objects (number, body).
    qint64 addObjectStream(qint64 number, const QList<std::pair<qint64, QByteArray>> &objects,
                           bool flate = true);

    // Entries in use at the offsets of every object written so far.
    QList<Entry> entriesInUse() const;
    // A classic table with subsections for runs of numbers, then the trailer.
    qint64 writeXrefTable(const QList<Entry> &entries, const QByteArray &trailerEntries);
    // A cross-reference stream object with the given field widths; extra keys go
    // to its dictionary (/Size, /Root, /Prev and the like).
    qint64 writeXrefStream(qint64 number, const QList<Entry> &entries,
                           const QByteArray &dictionaryEntries, QList<int> widths = {1, 4, 2},
                           bool withIndex = true, bool flate = true);
    void writeStartXref(qint64 offset);

private:
    QByteArray m_bytes;
    QHash<qint64, qint64> m_offsets;
    QList<qint64> m_order;
};

QByteArray zlibDeflate(const QByteArray &data);

// A one-page document with a classic table: catalog 1, pages 2, page 3,
// contents 4. Extra catalog entries go after /Pages.
QByteArray minimalPdf(const QByteArray &catalogEntries = {},
                      const QByteArray &contents = "BT /F1 12 Tf (Hi) Tj ET");

} // namespace quorvane::test
