#pragma once

#include "pdf/pdf_text_extraction.h"
#include "pdf/view/pdf_page_layout.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <optional>

namespace quorvane {

// One selectable piece of a pane's text: a code unit with its own box, or a
// whole item. The box is in content coordinates (the column of pages).
struct PdfSelectionEntry
{
    QString text;
    PdfTextBox rect;
    int pageIndex = 0;
    bool operator==(const PdfSelectionEntry &) const = default;
};

// The entries of the rendered pages' items, in reading order per page.
QList<PdfSelectionEntry> buildSelectionEntries(const QMap<int, QList<PdfTextItem>> &itemsByPage,
                                               const QList<QSizeF> &pageSizes,
                                               const PdfPageLayout &layout);

// The entry nearest to the content point (the first of equals); 0 without entries.
int hitTestEntry(const QList<PdfSelectionEntry> &entries, QPointF point);

// The entries between start and end joined with line feeds between lines and
// pages and spaces across wide gaps; empty unless both ends are set.
QString selectedText(const QList<PdfSelectionEntry> &entries, std::optional<int> start,
                     std::optional<int> end);

// The selected boxes in page coordinates, by page.
QHash<int, QList<QRectF>> selectionRects(const QList<PdfSelectionEntry> &entries,
                                         std::optional<int> start, std::optional<int> end,
                                         const QList<QSizeF> &pageSizes,
                                         const PdfPageLayout &layout);

} // namespace quorvane
