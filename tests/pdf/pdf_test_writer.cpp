#include "tests/pdf/pdf_test_writer.h"

#include <algorithm>
#include <zlib.h>

namespace quorvane::test {

QByteArray zlibDeflate(const QByteArray &data)
{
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
    if (!m_offsets.contains(number))
        m_order.append(number);
    m_offsets.insert(number, at);
    return at;
}

qint64 PdfTestWriter::addStream(qint64 number, const QByteArray &dictionaryEntries,
                                const QByteArray &data, bool flate)
{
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
    QList<Entry> sorted = entries;
    std::sort(sorted.begin(), sorted.end(),
              [](const Entry &a, const Entry &b) { return a.number < b.number; });
    const qint64 at = offset();
    m_bytes += "xref\n";
    for (qsizetype i = 0; i < sorted.size();) {
        qsizetype j = i + 1;
        while (j < sorted.size() && sorted[j].number == sorted[j - 1].number + 1)
            ++j;
        m_bytes += QByteArray::number(sorted[i].number) + ' ' + QByteArray::number(j - i) + '\n';
        for (qsizetype k = i; k < j; ++k) {
            const Entry &e = sorted[k];
            m_bytes += QByteArray::number(e.field2).rightJustified(10, '0') + ' ' +
                       QByteArray::number(e.type == 0 ? 65535 : e.field3).rightJustified(5, '0') +
                       (e.type == 0 ? " f\r\n" : " n\r\n");
        }
        i = j;
    }
    m_bytes += "trailer\n<< " + trailerEntries + " >>\n";
    return at;
}

qint64 PdfTestWriter::writeXrefStream(qint64 number, const QList<Entry> &entries,
                                      const QByteArray &dictionaryEntries, QList<int> widths,
                                      bool withIndex, bool flate)
{
    QList<Entry> sorted = entries;
    // The stream describes itself too, at the offset it is about to get.
    const qint64 at = offset();
    sorted.append(Entry{number, 1, at, 0});
    std::sort(sorted.begin(), sorted.end(),
              [](const Entry &a, const Entry &b) { return a.number < b.number; });
    QByteArray data;
    QByteArray index;
    auto put = [&data](qint64 value, int width) {
        for (int i = width - 1; i >= 0; --i)
            data += char((value >> (8 * i)) & 0xFF);
    };
    for (qsizetype i = 0; i < sorted.size();) {
        qsizetype j = i + 1;
        while (j < sorted.size() && sorted[j].number == sorted[j - 1].number + 1)
            ++j;
        index += QByteArray::number(sorted[i].number) + ' ' + QByteArray::number(j - i) + ' ';
        for (qsizetype k = i; k < j; ++k) {
            put(sorted[k].type, widths[0]);
            put(sorted[k].field2, widths[1]);
            put(sorted[k].field3, widths[2]);
        }
        i = j;
    }
    QByteArray dictionary = "/Type /XRef /W [" + QByteArray::number(widths[0]) + ' ' +
                            QByteArray::number(widths[1]) + ' ' + QByteArray::number(widths[2]) +
                            "] " + dictionaryEntries;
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
