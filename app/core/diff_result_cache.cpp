/*
 * Keeps recent diff results in a hash beside a list of the same keys in order of use, so that get
 * and put move a key to the end and put evicts from the front once the cache is full.
 */
#include "app/core/diff_result_cache.h"

#include <algorithm>

namespace quorvane {

DiffResultCache::DiffResultCache(int capacity)
    : m_capacity(std::max(1, capacity))
{
}

DiffRowList DiffResultCache::get(const QString &key)
{
    const auto found = m_entries.constFind(key);
    if (found == m_entries.constEnd())
        return nullptr;
    m_order.removeOne(key);
    m_order.append(key);
    return *found;
}

void DiffResultCache::put(const QString &key, DiffRowList rows)
{
    // Replacing the rows of a known key does not raise the count, so nothing is evicted even when
    // full.
    if (m_entries.contains(key)) {
        m_order.removeOne(key);
    } else if (m_entries.size() >= m_capacity && !m_order.isEmpty()) {
        m_entries.remove(m_order.takeFirst());
    }
    m_entries.insert(key, std::move(rows));
    m_order.append(key);
}

void DiffResultCache::invalidatePath(const QString &path)
{
    const auto removed = std::remove_if(m_order.begin(), m_order.end(), [&](const QString &key) {
        if (!key.startsWith(path))
            return false;
        m_entries.remove(key);
        return true;
    });
    m_order.erase(removed, m_order.end());
}

} // namespace quorvane
