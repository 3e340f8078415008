#pragma once

#include "pdf/pdf_display_list.h"
#include "pdf/pdf_outline.h"

#include <QByteArray>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QVector>
#include <exception>
#include <functional>
#include <optional>

namespace quorvane {

// A rectangle with the origin at the top-left corner of the displayed page, y down.
struct PdfTextBox
{
    double left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const PdfTextBox &) const = default;
};

// The visible text of one text-showing operator.
struct PdfTextItem
{
    int pageIndex = 0;
    PdfTextBox bounds;             // the union of charBoxes
    QString text;                  // trimmed, never empty
    QVector<PdfTextBox> charBoxes; // one per UTF-16 code unit of text
    // Which way the text runs on the displayed page, in quarter turns clockwise
    // from left to right (0 to 3).
    int quarterTurns = 0;
    // One em of the font along the text, and its space, on the displayed page;
    // the space is 0 when the font does not say.
    double emSize = 0;
    double spaceWidth = 0;
};

enum class PdfExtractionStatus { ok, garbledText };

struct PdfExtraction
{
    QList<QList<PdfTextItem>> pages;
    QList<QSizeF> pageSizes;
    int pageCount = 0;
    PdfExtractionStatus status = PdfExtractionStatus::ok;
    QList<PdfOutlineItem> outline;
    // Pages that failed (bad data, a broken font program, the work budget): kept
    // with their media-box size and no text. Not part of the comparison.
    QList<int> failedPages;
};

// Asked before each page: true ends the extraction with PdfExtractionCancelled.
using PdfCancelCheck = std::function<bool()>;

struct PdfExtractionCancelled : std::exception
{
    const char *what() const noexcept override { return "PDF extraction cancelled"; }
};

// Turns PDF files into positioned text, page by page. Stateless.
class NativePdfExtractionStrategy
{
public:
    // A file that cannot be read raises; a file that is no readable PDF gives the
    // empty extraction and one console line on stderr.
    PdfExtraction extract(const QString &path, const PdfCancelCheck &cancelled = {}) const;
    PdfExtraction extractBytes(const QByteArray &bytes, const PdfCancelCheck &cancelled = {}) const;
};

// The item of a run, or none when it has no visible text.
std::optional<PdfTextItem> textItemFromRun(const PdfTextRun &run, int pageIndex, double pageHeight);

// Bad units among the first 400 non-whitespace UTF-16 units of the items' texts.
double pdfGarbledRatio(const QList<QList<PdfTextItem>> &pages);

} // namespace quorvane
