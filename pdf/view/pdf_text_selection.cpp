/*
 * Flattens the text items of a pane's pages into one ordered list of boxes, so that a selection is
 * just two indices into that list. hitTestEntry turns a point into an index, and selectedText and
 * selectionRects turn a pair of indices into a string and into boxes to draw. Indices belong to
 * the list they were found in and lose their meaning when the entries are rebuilt. selectionRects
 * needs the page sizes and layout the entries were built with, because it subtracts the page
 * origins that were added then.
 */
#include "pdf/view/pdf_text_selection.h"

#include <algorithm>
#include <cmath>

namespace quorvane {

namespace {

// Pages are centred in the column: a page 600 wide in a column 620 wide starts at x = 10. A page
// without a listed top is placed at y = 0.
QPointF pageOrigin(const QList<QSizeF> &pageSizes, const PdfPageLayout &layout, int page)
{
    const double dx = (layout.contentWidth - pdfPageSizeAt(pageSizes, page).width()) / 2;
    const double dy = page >= 0 && page < layout.pageTops.size() ? layout.pageTops[page] : 0;
    return {dx, dy};
}

PdfTextBox moved(PdfTextBox box, QPointF by)
{
    return {box.left + by.x(), box.top + by.y(), box.right + by.x(), box.bottom + by.y()};
}

double axisDistance(double v, double low, double high)
{
    if (v < low)
        return low - v;
    if (v > high)
        return v - high;
    return 0;
}

} // namespace

QList<PdfSelectionEntry> buildSelectionEntries(const QMap<int, QList<PdfTextItem>> &itemsByPage,
                                               const QList<QSizeF> &pageSizes,
                                               const PdfPageLayout &layout)
{
    QList<PdfSelectionEntry> entries;
    for (auto it = itemsByPage.begin(); it != itemsByPage.end(); ++it) {
        const int page = it.key();
        const QPointF origin = pageOrigin(pageSizes, layout, page);
        for (const PdfTextItem &item : it.value()) {
            // Splitting into code units needs one box for each of them. If the counts differ, the
            // boxes can't be matched to the text, and the item is selectable only as a whole.
            if (item.charBoxes.size() == item.text.size()) {
                for (qsizetype i = 0; i < item.text.size(); ++i)
                    entries.append({item.text.mid(i, 1), moved(item.charBoxes[i], origin), page});
            } else {
                entries.append({item.text, moved(item.bounds, origin), page});
            }
        }
    }
    // Within a line (tops closer than 4 points) left to right, else top to bottom.
    // The order is not transitive for sloped text; a stable merge sort stays safe.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const PdfSelectionEntry &a, const PdfSelectionEntry &b) {
                         if (a.pageIndex != b.pageIndex)
                             return a.pageIndex < b.pageIndex;
                         // Tops of 100 and 103 count as one line and are ordered by their left
                         // edges; tops of 100 and 105 are ordered by height.
                         if (std::abs(a.rect.top - b.rect.top) > 4)
                             return a.rect.top < b.rect.top;
                         return a.rect.left < b.rect.left;
                     });
    return entries;
}

int hitTestEntry(const QList<PdfSelectionEntry> &entries, QPointF point)
{
    int best = 0;
    double bestScore = 0;
    for (int i = 0; i < entries.size(); ++i) {
        const PdfTextBox &r = entries[i].rect;
        const double dx = axisDistance(point.x(), r.left, r.right);
        const double dy = axisDistance(point.y(), r.top, r.bottom);
        const double score = dx * dx + dy * dy;
        // The first entry sets the score to beat, and the strict comparison keeps the earlier
        // entry on a tie. Squared distances are enough for ranking, so no root is taken.
        if (i == 0 || score < bestScore) {
            best = i;
            bestScore = score;
        }
        // Zero means the point is inside the box or on its edge, and no later entry can be nearer.
        if (score == 0)
            break;
    }
    return best;
}

QString selectedText(const QList<PdfSelectionEntry> &entries, std::optional<int> start,
                     std::optional<int> end)
{
    if (!start || !end)
        return {};
    // A selection may be dragged backwards, so the ends are put in order here. Both ends are
    // included, and the loop's size check covers an end past the list, including index 0 of an
    // empty one.
    const int from = std::max(0, std::min(*start, *end));
    const int to = std::max(*start, *end);
    QString out;
    const PdfSelectionEntry *previous = nullptr;
    for (int i = from; i <= to && i < entries.size(); ++i) {
        const PdfSelectionEntry &entry = entries[i];
        if (previous) {
            // The limits scale with the previous entry's height: at a height of 10, a top that
            // differs by more than 6 starts a new line, and a horizontal gap above 5 becomes a
            // space.
            const double height = previous->rect.bottom - previous->rect.top;
            if (entry.pageIndex != previous->pageIndex ||
                std::abs(entry.rect.top - previous->rect.top) > 0.6 * height)
                out += QLatin1Char('\n');
            else if (entry.rect.left - previous->rect.right > 0.5 * height)
                out += QLatin1Char(' ');
        }
        out += entry.text;
        previous = &entry;
    }
    return out;
}

QHash<int, QList<QRectF>> selectionRects(const QList<PdfSelectionEntry> &entries,
                                         std::optional<int> start, std::optional<int> end,
                                         const QList<QSizeF> &pageSizes,
                                         const PdfPageLayout &layout)
{
    QHash<int, QList<QRectF>> rects;
    if (!start || !end)
        return rects;
    const int from = std::max(0, std::min(*start, *end));
    const int to = std::max(*start, *end);
    for (int i = from; i <= to && i < entries.size(); ++i) {
        const PdfSelectionEntry &entry = entries[i];
        const PdfTextBox box = moved(entry.rect, -pageOrigin(pageSizes, layout, entry.pageIndex));
        rects[entry.pageIndex].append(
            QRectF(QPointF(box.left, box.top), QPointF(box.right, box.bottom)));
    }
    return rects;
}

} // namespace quorvane
