/*
 * Finds a query in the texts of one side by folding both to the same case and comparing code
 * units, then keeps the hits with a current position to step through. findSearchHits does the
 * scan, and SideSearch stores its result. The hits stay in row order, which hitsOfRow relies on,
 * and they describe the rows as they were at the last search.
 */
#include "views/text/diff_search.h"

#include <algorithm>

namespace quorvane {

namespace {

// Simple case folding, one code point for one, so that the folded text keeps
// the length and the offsets of the original; the same folding as the
// toolkit's case-insensitive comparison.
void foldInto(const QString &text, QString &out)
{
    const int n = int(text.size());
    out.resize(n);
    const char16_t *in = reinterpret_cast<const char16_t *>(text.constData());
    char16_t *to = reinterpret_cast<char16_t *>(out.data());
    // ASCII first, in a loop the compiler can vectorise; the rest only when
    // the line holds other characters.
    char16_t wide = 0;
    for (int i = 0; i < n; ++i) {
        const char16_t c = in[i];
        wide |= c & 0xff80;
        // The unsigned difference is below 26 just for A to Z: 'M' gives 12 and becomes 'm', while
        // '[' gives 26 and characters before 'A' wrap to large values.
        to[i] = char16_t(c | (char16_t(c - u'A') < 26 ? 0x20 : 0));
    }
    if (!wide)
        return;
    for (int i = 0; i < n; ++i) {
        const char16_t c = in[i];
        if (c < 0x80)
            continue;
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(in[i + 1])) {
            const uint folded = QChar::toCaseFolded(QChar::surrogateToUcs4(c, in[i + 1]));
            to[i] = QChar::highSurrogate(folded);
            to[i + 1] = QChar::lowSurrogate(folded);
            ++i;
        } else {
            to[i] = QChar::toCaseFolded(c);
        }
    }
}

} // namespace

QVector<SearchHit> findSearchHits(const QList<DiffRow> &rows, Side side, const QString &query)
{
    QVector<SearchHit> hits;
    if (query.isEmpty())
        return hits;
    QString needle;
    foldInto(query, needle);
    const int length = int(needle.size());
    const char16_t *n = reinterpret_cast<const char16_t *>(needle.constData());
    QString folded;
    for (int r = 0; r < rows.size(); ++r) {
        const std::optional<QString> &text = textOf(rows[r], side);
        // Shorter texts must be skipped, or the end computed below would lie before the start.
        if (!text || text->size() < length)
            continue;
        foldInto(*text, folded);
        const char16_t *begin = reinterpret_cast<const char16_t *>(folded.constData());
        const char16_t *end = begin + (folded.size() - length + 1); // past the last start
        // Moving on by one instead of by length finds overlapping hits: "aa" in "aaa" gives starts
        // 0 and 1.
        for (const char16_t *p = std::find(begin, end, n[0]); p < end;
             p = std::find(p + 1, end, n[0]))
            if (std::equal(n + 1, n + length, p + 1))
                hits.push_back({int(p - begin), int(p - begin) + length, r});
    }
    return hits;
}

void SideSearch::search(const QList<DiffRow> &rows, Side side, const QString &newQuery)
{
    query = newQuery;
    hits = findSearchHits(rows, side, query);
    currentHit = hits.isEmpty() ? -1 : 0;
}

bool SideSearch::step(int delta)
{
    const int n = int(hits.size());
    if (n == 0)
        return false;
    // The second modulo handles negative steps: from 0 by -1 with 3 hits, -1 + 3 gives 2.
    currentHit = ((currentHit + delta) % n + n) % n;
    return true;
}

QVector<QPair<int, int>> SideSearch::hitsOfRow(int row) const
{
    QVector<QPair<int, int>> pairs;
    // The binary search needs hits sorted by row, as findSearchHits delivers them.
    auto it = std::lower_bound(hits.begin(), hits.end(), row,
                               [](const SearchHit &hit, int r) { return hit.row < r; });
    for (; it != hits.end() && it->row == row; ++it)
        pairs.push_back({it->start, it->end});
    return pairs;
}

} // namespace quorvane
