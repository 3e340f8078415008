#include "app/core/diff_result_cache.h"
#include "state_test_support.h"

#include <gtest/gtest.h>

using namespace quorvane;
using quorvane::testing::CaseName;

namespace {

DiffRowList rowsWith(const QString &text)
{
    DiffRow row;
    row.leftLine = 1;
    row.leftText = text;
    return makeRowList({row});
}

QList<DiffRow> rowsOf(const DiffRowList &rows)
{
    return rows ? *rows : QList<DiffRow>();
}

// Runs a script of "+key" (put), "?key" (get) and "-prefix" (invalidate).
void runScript(DiffResultCache &cache, const QStringList &script)
{
    for (const QString &step : script) {
        const QString key = step.mid(1);
        if (step.startsWith('+'))
            cache.put(key, rowsWith(key));
        else if (step.startsWith('?'))
            cache.get(key);
        else
            cache.invalidatePath(key);
    }
}

struct CacheCase
{
    const char *name;
    int capacity;
    QStringList script;
    QStringList order; // least recently used first
};

class DiffResultCacheTest : public ::testing::TestWithParam<CacheCase>
{
};

} // namespace

TEST_P(DiffResultCacheTest, KeepsLeastRecentlyUsedOrder)
{
    const CacheCase &c = GetParam();
    DiffResultCache cache(c.capacity);
    runScript(cache, c.script);
    EXPECT_EQ(cache.order(), c.order);
    EXPECT_EQ(cache.size(), c.order.size());
    for (const QString &key : c.order)
        EXPECT_EQ(rowsOf(cache.get(key)), *rowsWith(key)) << key.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, DiffResultCacheTest,
    ::testing::Values(
        CacheCase{"HitProtectsFromEviction", 2, {"+a", "+b", "?a", "+c"}, {"a", "c"}},
        CacheCase{"OldestEvicted", 2, {"+a", "+b", "+c"}, {"b", "c"}},
        CacheCase{"MissKeepsOrder", 2, {"+a", "+b", "?zz"}, {"a", "b"}},
        CacheCase{"PutExistingRefreshesWithoutEviction", 2, {"+a", "+b", "+a"}, {"b", "a"}},
        CacheCase{"InvalidateByPrefix", 5, {"+/x/a|1", "+/y/b|1", "+/x/a|2", "-/x/a"}, {"/y/b|1"}},
        CacheCase{"InvalidateNothingMatches", 5, {"+a", "+b", "-q"}, {"a", "b"}},
        // A stored size below 1 must not break the cache: it keeps one entry.
        CacheCase{"ZeroCapacityKeepsOne", 0, {"+a", "+b"}, {"b"}},
        CacheCase{"NegativeCapacityKeepsOne", -3, {"+a", "+b", "+c"}, {"c"}}),
    CaseName());

TEST(DiffResultCacheTest, PutReplacesRows)
{
    DiffResultCache cache(3);
    cache.put("k", rowsWith("old"));
    cache.put("k", rowsWith("new"));
    EXPECT_EQ(rowsOf(cache.get("k")), *rowsWith("new"));
    EXPECT_EQ(cache.size(), 1);
    EXPECT_EQ(cache.get("absent"), nullptr);
}

TEST(DiffResultCacheTest, HandsOutTheStoredListItself)
{
    DiffResultCache cache(3);
    const DiffRowList rows = rowsWith("a");
    cache.put("k", rows);
    EXPECT_EQ(cache.get("k"), rows);
}
