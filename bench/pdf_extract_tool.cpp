// Prints a PDF file's extraction page by page: the text items with their
// boxes, then the reading-order lines. Not part of the product: the pdftotext
// comparisons and the speed script (pdf_extract.sh) run it, one process per file.
//
//   pdf_extract_tool FILE [--items] [--lines]   (both when neither is given)

#include "pdf/pdf_fallback_fonts.h"
#include "pdf/pdf_text_compare.h"

#include <QCoreApplication>
#include <QString>
#include <cstdio>
#include <exception>

using namespace quorvane;

// Extracts the text of one PDF and writes it as plain records, one per line, that a script can
// compare. Arguments are read first, then the substitute fonts are loaded, then the whole file is
// extracted before anything is printed. Each page gives a header, its items and its lines, and a
// status record closes the output. The exit code is 2 for a missing path and 1 when extraction
// throws; a page marked failed or garbled text still ends with 0.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    QString path;
    bool items = arguments.contains(QStringLiteral("--items"));
    bool lines = arguments.contains(QStringLiteral("--lines"));
    for (const QString &argument : arguments) {
        // Anything not starting with two dashes is taken as the file, and the last such argument
        // wins. Unrecognised options are passed over.
        if (!argument.startsWith(QLatin1String("--")))
            path = argument;
    }
    if (path.isEmpty()) {
        std::fprintf(stderr, "usage: pdf_extract_tool FILE [--items] [--lines]\n");
        return 2;
    }
    if (!items && !lines)
        items = lines = true;
    loadFallbackFonts(QStringLiteral(QUORVANE_SUBSTITUTE_FACES_DIR));
    PdfExtraction extraction;
    try {
        extraction = NativePdfExtractionStrategy().extract(path);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    QByteArray out;
    // Lines are built for the whole document in one call, and only when asked for, so an
    // items-only run does not pay for them.
    const QList<PdfTextLine> textLines =
        lines ? buildPdfTextLines(extraction.pages, extraction.pageSizes, false)
              : QList<PdfTextLine>();
    qsizetype nextLine = 0;
    for (int i = 0; i < extraction.pages.size(); ++i) {
        // A page without a recorded size gets an invalid size, printed as -1x-1, instead of an
        // out-of-range access.
        const QSizeF size = extraction.pageSizes.value(i);
        out += "page " + QByteArray::number(i + 1) + ' ' + QByteArray::number(size.width()) + 'x' +
               QByteArray::number(size.height()) +
               (extraction.failedPages.contains(i) ? " failed" : "") + '\n';
        if (items) {
            for (const PdfTextItem &item : extraction.pages[i]) {
                out += "item " + QByteArray::number(item.bounds.left, 'f', 2) + ' ' +
                       QByteArray::number(item.bounds.top, 'f', 2) + ' ' +
                       QByteArray::number(item.bounds.right, 'f', 2) + ' ' +
                       QByteArray::number(item.bounds.bottom, 'f', 2) + ' ' + item.text.toUtf8() +
                       '\n';
            }
        }
        // The cursor carries on from page to page, so each line is visited once. This relies on
        // the lines being sorted by page: a line for an earlier page would stop the cursor there
        // and hold back all that follow.
        for (; nextLine < textLines.size() && textLines[nextLine].pageIndex == i; ++nextLine)
            out += "line " + textLines[nextLine].text.toUtf8() + '\n';
        // Output is written out once it passes 1 MiB, checked after each page, so memory use does
        // not grow with the whole document's text.
        if (out.size() > (1 << 20)) {
            std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
            out.clear();
        }
    }
    out += "status " +
           QByteArray(extraction.status == PdfExtractionStatus::ok ? "ok" : "garbledText") + '\n';
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    return 0;
}
