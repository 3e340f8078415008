#pragma once

#include "engine/diff_model.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace quorvane {

inline constexpr int defaultDiffCacheSize = 50;

// Least recently used map from a comparison's cache key to its rows. Keys are
// opaque to the cache except for invalidatePath, which drops every key that
// begins with a path. Row lists are shared with the screens, never copied.
class DiffResultCache
{
public:
    // A capacity below 1 would leave nothing to evict; it is kept at 1.
    explicit DiffResultCache(int capacity = defaultDiffCacheSize);

    int capacity() const { return m_capacity; }
    int size() const { return int(m_entries.size()); }

    DiffRowList get(const QString &key);
    void put(const QString &key, DiffRowList rows);
    void invalidatePath(const QString &path);

    // Least recently used first.
    const QList<QString> &order() const { return m_order; }

private:
    int m_capacity;
    QHash<QString, DiffRowList> m_entries;
    QList<QString> m_order;
};

} // namespace quorvane
