#pragma once

// Small documents whose pages run given content, for the interpreter, the
// extraction and the comparison tests.

#include "tests/pdf/pdf_test_writer.h"

#include <QByteArray>
#include <QList>
#include <utility>

namespace contentfixture {

struct Page
{
    QByteArray content;
    QByteArray mediaBox = "[0 0 612 792]";
    int rotate = 0;
    QByteArray contentEntries; // extra stream dictionary entries, e.g. a /Filter
    QByteArray contents;       // the /Contents value, when not the page's own stream
};

// Fonts of every fixture page: F1 Helvetica (WinAnsi, standard widths), F2 a
// Type0 font with 2-byte identity codes and width 1000, T3 a Type3 font.
inline const QByteArray kResources =
    "<< /Font << /F1 5 0 R /F2 6 0 R /T3 8 0 R >> /XObject << /X 10 0 R /Im 11 0 R /M 12 0 R >> "
    "/ExtGState << /A 9 0 R >> >>";

// Objects 1 to 9 are taken; tests add their own from 10 on (10, 11 and 12 are
// the XObjects the resources name). Pages are objects 100 + i, contents 200 + i.
inline QByteArray
pdf(const QList<Page> &pages, const QList<std::pair<qint64, QByteArray>> &objects = {},
    const QList<std::pair<qint64, std::pair<QByteArray, QByteArray>>> &streams = {})
{
    quorvane::test::PdfTestWriter w;
    w.addObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    QByteArray kids;
    for (int i = 0; i < pages.size(); ++i)
        kids += QByteArray::number(100 + i) + " 0 R ";
    w.addObject(2, "<< /Type /Pages /Kids [" + kids + "] /Count " +
                       QByteArray::number(pages.size()) + " >>");
    w.addObject(4, kResources);
    w.addObject(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding "
                   "/WinAnsiEncoding >>");
    w.addObject(6, "<< /Type /Font /Subtype /Type0 /BaseFont /Cid /Encoding /Identity-H "
                   "/DescendantFonts [7 0 R] >>");
    w.addObject(7, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Cid /CIDSystemInfo "
                   "<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /DW 1000 >>");
    w.addObject(8, "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1 1] /FontMatrix [0.001 0 0 "
                   "0.001 0 0] /CharProcs << >> /Encoding << /Differences [65 /A] >> /FirstChar 65 "
                   "/LastChar 65 /Widths [500] >>");
    w.addObject(9, "<< /Type /ExtGState /ca 0.5 /CA 0.25 >>");
    for (const auto &[number, body] : objects)
        w.addObject(number, body);
    for (const auto &[number, stream] : streams)
        w.addStream(number, stream.first, stream.second);
    for (int i = 0; i < pages.size(); ++i) {
        const Page &page = pages[i];
        w.addObject(
            100 + i,
            "<< /Type /Page /Parent 2 0 R /MediaBox " + page.mediaBox + " /Rotate " +
                QByteArray::number(page.rotate) + " /Resources 4 0 R /Contents " +
                (page.contents.isEmpty() ? QByteArray::number(200 + i) + " 0 R" : page.contents) +
                " >>");
        w.addStream(200 + i, page.contentEntries, page.content);
    }
    const qint64 xref = w.writeXrefTable(w.entriesInUse(), "/Size 300 /Root 1 0 R");
    w.writeStartXref(xref);
    return w.bytes();
}

} // namespace contentfixture
