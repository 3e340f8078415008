#include "views/text/diff_search.h"

#include <algorithm>

namespace quorvane {

QVector<SearchHit> findSearchHits(const QList<DiffRow> &rows, Side side, const QString &query)
{
    QVector<SearchHit> hits;
    if (query.isEmpty())
        return hits;
    // Case-insensitive matching folds one code unit against one, so a hit
    // spans as many code units of the text as the query has.
    const int length = int(query.size());
    for (int r = 0; r < rows.size(); ++r) {
        const std::optional<QString> &text = textOf(rows[r], side);
        if (!text || text->size() < length)
            continue;
        for (qsizetype at = text->indexOf(query, 0, Qt::CaseInsensitive); at >= 0;
             at = text->indexOf(query, at + 1, Qt::CaseInsensitive))
            hits.push_back({int(at), int(at) + length, r});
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
    currentHit = ((currentHit + delta) % n + n) % n;
    return true;
}

QVector<QPair<int, int>> SideSearch::hitsOfRow(int row) const
{
    QVector<QPair<int, int>> pairs;
    auto it = std::lower_bound(hits.begin(), hits.end(), row,
                               [](const SearchHit &hit, int r) { return hit.row < r; });
    for (; it != hits.end() && it->row == row; ++it)
        pairs.push_back({it->start, it->end});
    return pairs;
}

} // namespace quorvane
