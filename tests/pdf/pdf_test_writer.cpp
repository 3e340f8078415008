/*
 * Appends PDF syntax to one growing buffer and notes the offset at which each object starts, so
 * that cross-reference data can be made from real positions. Objects go in first, then a table or
 * a cross-reference stream, then writeStartXref with the offset that the table or stream call
 * returned. Both forms of cross-reference share the subsections helper. Entries are written as
 * they are given, without a check against the buffer, so a caller can pass a list other than the
 * one entriesInUse makes.
 */
#include "tests/pdf/pdf_test_writer.h"

#include <algorithm>
#include <zlib.h>

namespace quorvane::test {

namespace {

// The entries sorted by number, cut into runs of consecutive numbers: the
// subsections of a classic table and the pairs of a stream's /Index.
QList<QList<PdfTestWriter::Entry>> subsections(QList<PdfTestWriter::Entry> entries)
{
    // The list came by value, so the sort leaves the caller's order alone. Numbers 11, 1, 2, 10
    // become the runs 1 2 and 10 11.
    std::sort(entries.begin(), entries.end(),
              [](const auto &a, const auto &b) { return a.number < b.number; });
    QList<QList<PdfTestWriter::Entry>> out;
    for (const PdfTestWriter::Entry &e : entries) {
        // The empty test must come first, as last() needs an element. A run gets its first entry
        // right after it is made, so callers may read run[0]. A repeated number starts a new run.
        if (out.isEmpty() || out.last().last().number + 1 != e.number)
            out.append(QList<PdfTestWriter::Entry>());
        out.last().append(e);
    }
    return out;
}

} // namespace

QByteArray zlibDeflate(const QByteArray &data)
{
    // compressBound gives the largest size the result can have. compress2 takes size as the room
    // available and sets it to the bytes used, to which the buffer is then cut.
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(int(size), '\0');
    compress2(reinterpret_cast<Bytef *>(out.data()), &size,
              reinterpret_cast<const Bytef *>(data.constData()), uLong(data.size()), 9);
    out.resize(int(size));
    return out;
}

PdfTestWriter::PdfTestWriter(const QByteArray &header)
    : m_bytes(header)
{
}

qint64 PdfTestWriter::addObject(qint64 number, const QByteArray &body)
{
    const qint64 at = offset();
    m_bytes += QByteArray::number(number) + " 0 obj\n" + body + "\nendobj\n";
    // An object written again keeps its place in the order and takes the new offset, so
    // entriesInUse lists it once, at its latest copy. The older bytes stay in the buffer.
    if (!m_offsets.contains(number))
        m_order.append(number);
    m_offsets.insert(number, at);
    return at;
}

qint64 PdfTestWriter::addStream(qint64 number, const QByteArray &dictionaryEntries,
                                const QByteArray &data, bool flate)
{
    // /Length has to count the bytes as stored, so compression comes before the dictionary is
    // finished.
    const QByteArray payload = flate ? zlibDeflate(data) : data;
    QByteArray dictionary = "<< " + dictionaryEntries;
    if (flate)
        dictionary += " /Filter /FlateDecode";
    dictionary += " /Length " + QByteArray::number(payload.size()) + " >>";
    return addObject(number, dictionary + "\nstream\n" + payload + "\nendstream");
}

qint64 PdfTestWriter::addObjectStream(qint64 number,
                                      const QList<std::pair<qint64, QByteArray>> &objects,
                                      bool flate)
{
    // The head holds pairs of object number and offset, counted from the start of the body.
    // Objects 5 "<<>>" and 6 "7" give the head "5 0 6 5 " and a line feed, so /First is 9. The
    // objects inside are not recorded in m_offsets; a caller lists them with type 2 entries.
    QByteArray head;
    QByteArray body;
    for (const auto &[objectNumber, text] : objects) {
        head += QByteArray::number(objectNumber) + ' ' + QByteArray::number(body.size()) + ' ';
        body += text + '\n';
    }
    head += '\n';
    return addStream(number,
                     "/Type /ObjStm /N " + QByteArray::number(objects.size()) + " /First " +
                         QByteArray::number(head.size()),
                     head + body, flate);
}

QList<PdfTestWriter::Entry> PdfTestWriter::entriesInUse() const
{
    QList<Entry> out;
    for (qint64 number : m_order)
        out.append(Entry{number, 1, m_offsets.value(number), 0});
    return out;
}

qint64 PdfTestWriter::writeXrefTable(const QList<Entry> &entries, const QByteArray &trailerEntries)
{
    const qint64 at = offset();
    m_bytes += "xref\n";
    for (const QList<Entry> &run : subsections(entries)) {
        m_bytes += QByteArray::number(run[0].number) + ' ' + QByteArray::number(run.size()) + '\n';
        for (const Entry &e : run) {
            // Each entry is exactly 20 bytes, because readers may compute its position: offset 17
            // gives "0000000017 00000 n" with a carriage return and a line feed. A free entry is
            // written with generation 65535 whatever its field3 holds.
            m_bytes += QByteArray::number(e.field2).rightJustified(10, '0') + ' ' +
                       QByteArray::number(e.type == 0 ? 65535 : e.field3).rightJustified(5, '0') +
                       (e.type == 0 ? " f\r\n" : " n\r\n");
        }
    }
    m_bytes += "trailer\n<< " + trailerEntries + " >>\n";
    return at;
}

qint64 PdfTestWriter::writeXrefStream(qint64 number, const QList<Entry> &entries,
                                      const QByteArray &dictionaryEntries, QList<int> widths,
                                      bool withIndex, bool flate)
{
    // The stream describes itself too, at the offset it is about to get.
    const qint64 at = offset();
    QList<Entry> all = entries;
    // Added before the sort, so the stream's own entry falls into the right run. Nothing is
    // appended to the buffer until addStream below, which keeps the offset true.
    all.append(Entry{number, 1, at, 0});
    QByteArray data;
    QByteArray index;
    // Writes the high byte first: 258 in width 2 gives the bytes 1 and 2. Width 0 writes nothing,
    // and bits above the width are dropped.
    auto put = [&data](qint64 value, int width) {
        for (int i = width - 1; i >= 0; --i)
            data += char((value >> (8 * i)) & 0xFF);
    };
    for (const QList<Entry> &run : subsections(all)) {
        index += QByteArray::number(run[0].number) + ' ' + QByteArray::number(run.size()) + ' ';
        for (const Entry &e : run) {
            put(e.type, widths[0]);
            put(e.field2, widths[1]);
            put(e.field3, widths[2]);
        }
    }
    QByteArray dictionary = "/Type /XRef /W [" + QByteArray::number(widths[0]) + ' ' +
                            QByteArray::number(widths[1]) + ' ' + QByteArray::number(widths[2]) +
                            "] " + dictionaryEntries;
    // Without /Index a reader assumes one run from 0 up to /Size, so leaving it out suits only
    // entries that have no gaps.
    if (withIndex)
        dictionary += " /Index [" + index.trimmed() + "]";
    addStream(number, dictionary, data, flate);
    return at;
}

void PdfTestWriter::writeStartXref(qint64 offset)
{
    m_bytes += "startxref\n" + QByteArray::number(offset) + "\n%%EOF\n";
}

QByteArray minimalPdf(const QByteArray &catalogEntries, const QByteArray &contents)
{
    // /Size is 5, one more than the highest object number, so it has to change if an object is
    // added.
    PdfTestWriter w;
    w.addObject(1, "<< /Type /Catalog /Pages 2 0 R " + catalogEntries + " >>");
    w.addObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    w.addObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R >>");
    w.addStream(4, {}, contents);
    const qint64 xref = w.writeXrefTable(w.entriesInUse(), "/Size 5 /Root 1 0 R");
    w.writeStartXref(xref);
    return w.bytes();
}

} // namespace quorvane::test
