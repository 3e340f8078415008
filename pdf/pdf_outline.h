#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace quorvane {

class PdfDocument;

struct PdfOutlineItem
{
    QString title; // never empty
    std::optional<int> pageIndex;
    QList<PdfOutlineItem> children;
    bool operator==(const PdfOutlineItem &) const = default;
};

// The document's bookmarks; empty without an outline. Malformed pieces end a
// level or leave an item without a page, they never raise a PdfException.
QList<PdfOutlineItem> readPdfOutline(const PdfDocument &document);

} // namespace quorvane
