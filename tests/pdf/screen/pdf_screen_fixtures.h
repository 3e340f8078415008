#pragma once

// Small PDF files for the screen's tests: Helvetica text at given places, and
// optionally an outline, an image or an encryption entry.

#include "tests/pdf/pdf_test_writer.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

namespace pdfscreen {

struct Document
{
    QList<QByteArray> pages; // content streams, drawn on 612 x 792 pages
    QByteArray catalogEntries;
    QByteArray trailerEntries;
    QByteArray xobjects; // entries of the pages' /XObject dictionary
    QList<std::pair<qint64, QByteArray>> objects;
    QList<std::pair<qint64, std::pair<QByteArray, QByteArray>>> streams;
};

inline QByteArray escaped(const QString &text)
{
    QByteArray out;
    for (const char c : text.toLatin1()) {
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

// A line in the font whose codes 1 to 8 read as private-use characters.
inline QByteArray unreadableLine(double x, double y)
{
    return "BT /F2 12 Tf " + QByteArray::number(x) + ' ' + QByteArray::number(y) +
           " Td (\001\002\003\004\005\006\007\010) Tj ET\n";
}

// One line drawn by one text operator, its baseline at (x, y) in PDF space.
inline QByteArray line(double x, double y, const QString &text)
{
    return "BT /F1 12 Tf " + QByteArray::number(x) + ' ' + QByteArray::number(y) + " Td (" +
           escaped(text) + ") Tj ET\n";
}

// One line drawn word by word, each word its own text operator.
inline QByteArray wordByWord(double x, double y, const QStringList &words)
{
    QByteArray out;
    for (const QString &word : words) {
        out += line(x, y, word);
        x += 7 * word.size() + 6;
    }
    return out;
}

// Lines of text from the top of the page down, 20 points apart.
inline QByteArray lines(const QStringList &texts, double x = 72, double top = 700)
{
    QByteArray out;
    for (int i = 0; i < texts.size(); ++i)
        out += line(x, top - 20 * i, texts[i]);
    return out;
}

inline QByteArray build(const Document &doc)
{
    quorvane::test::PdfTestWriter w;
    w.addObject(1, "<< /Type /Catalog /Pages 2 0 R " + doc.catalogEntries + " >>");
    QByteArray kids;
    for (int i = 0; i < doc.pages.size(); ++i)
        kids += QByteArray::number(100 + i) + " 0 R ";
    w.addObject(2, "<< /Type /Pages /Kids [" + kids + "] /Count " +
                       QByteArray::number(doc.pages.size()) + " >>");
    w.addObject(4, "<< /Font << /F1 5 0 R /F2 6 0 R >> /XObject << " + doc.xobjects + " >> >>");
    w.addObject(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding "
                   "/WinAnsiEncoding >>");
    // Codes 1 to 8 name private-use characters, as broken encoders leave them.
    w.addObject(6, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << "
                   "/Differences [1 /uniE001 /uniE002 /uniE003 /uniE004 /uniE005 /uniE006 "
                   "/uniE007 /uniE008] >> >>");
    for (const auto &[number, body] : doc.objects)
        w.addObject(number, body);
    for (const auto &[number, stream] : doc.streams)
        w.addStream(number, stream.first, stream.second);
    for (int i = 0; i < doc.pages.size(); ++i) {
        w.addObject(100 + i, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                             "/Resources 4 0 R /Contents " +
                                 QByteArray::number(200 + i) + " 0 R >>");
        w.addStream(200 + i, {}, doc.pages[i]);
    }
    const qint64 xref =
        w.writeXrefTable(w.entriesInUse(), "/Size 300 /Root 1 0 R " + doc.trailerEntries);
    w.writeStartXref(xref);
    return w.bytes();
}

inline Document pagesOf(const QList<QByteArray> &pages)
{
    Document doc;
    doc.pages = pages;
    return doc;
}

// "Chapter 1" on the first page, "Chapter 2" on the second with "Section 2.1"
// below it, and "Appendix" without a page.
inline void addOutline(Document &doc)
{
    doc.catalogEntries += "/Outlines 20 0 R";
    doc.objects += {
        {20, "<< /Type /Outlines /First 21 0 R /Last 24 0 R /Count 3 >>"},
        {21, "<< /Title (Chapter 1) /Parent 20 0 R /Next 22 0 R /Dest [100 0 R /Fit] >>"},
        {22, "<< /Title (Chapter 2) /Parent 20 0 R /Prev 21 0 R /Next 24 0 R "
             "/First 23 0 R /Last 23 0 R /Count -1 /Dest [101 0 R /Fit] >>"},
        {23, "<< /Title (Section 2.1) /Parent 22 0 R /Dest [101 0 R /Fit] >>"},
        {24, "<< /Title (Appendix) /Parent 20 0 R /Prev 22 0 R >>"},
    };
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace pdfscreen
