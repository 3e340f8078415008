#pragma once

#include "engine/diff_model.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVector>
#include <optional>

namespace quorvane {

// One occurrence of a side's query: code units [start, end) of the row's text.
struct SearchHit
{
    int start = 0;
    int end = 0;
    int row = 0;
    friend bool operator==(const SearchHit &, const SearchHit &) = default;
};

// Every case-insensitive literal occurrence of query in the side's row texts,
// in row order, overlapping ones included. The offsets count code units of the
// row's own text, so a character whose lower case is longer (such as "İ")
// cannot shift the later hits of its line.
QVector<SearchHit> findSearchHits(const QList<DiffRow> &rows, Side side, const QString &query);

// The search state of one side of the view.
struct SideSearch
{
    QString query;
    QVector<SearchHit> hits;
    int currentHit = -1;

    void clear()
    {
        query.clear();
        hits.clear();
        currentHit = -1;
    }
    // Runs the search anew for query.
    void search(const QList<DiffRow> &rows, Side side, const QString &newQuery);
    // Moves the current hit by delta, wrapping at the ends; false without hits.
    bool step(int delta);
    std::optional<SearchHit> current() const
    {
        if (currentHit < 0 || currentHit >= hits.size())
            return std::nullopt;
        return hits[currentHit];
    }
    // The (start, end) pairs of the row's hits.
    QVector<QPair<int, int>> hitsOfRow(int row) const;
};

} // namespace quorvane
