#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariantMap>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace quorvane {

// One node of the unified syntax tree that every language front end builds and the
// structural matcher compares. Built only through makeUsirNode, which fills in size and
// hash; treat it as immutable afterwards.
struct UsirNode
{
    QString kind;
    std::optional<QString> value;
    int startLine = 0; // 0-based
    int endLine = 0;   // 0-based, inclusive
    std::vector<UsirNode> children;
    int size = 1;
    std::uint64_t hash = 0;
    // "normRules" (QStringList) on declarations, "package" (QString) on some roots.
    std::optional<QVariantMap> attrs;

    bool operator==(const UsirNode &) const = default;
};

// Argument order (end line first) is the one the front ends are written against.
UsirNode makeUsirNode(int endLine, int startLine, const QString &kind,
                      std::optional<QString> value = std::nullopt,
                      std::vector<UsirNode> children = {},
                      std::optional<QVariantMap> attrs = std::nullopt);

// A "usir.name" node on the given 1-based line.
UsirNode makeUsirNameNode(const QString &name, int line1Based);

// Runs of tab, LF, CR and space become one space; the result is trimmed.
QString collapseWhitespace(const QString &text);

// The last 0-based line of a "usir.file" root for this source text (never below 0).
int usirFileEndLine(const QString &source);

// The line feeds in a text, for the many short token texts as well as whole files:
// eight code units at a time where SSE2 is there (each lane of the counts takes one per
// line feed, a match being -1, summed before a lane could overflow), then four at a
// time in a 64-bit word (a unit is a line feed when it is zero once the line feed is
// taken out of it; adding 0x7fff to its low 15 bits carries into its top bit unless all
// are zero, and no carry crosses into the next unit).
inline int lineFeedsIn(QStringView text)
{
    const char16_t *p = text.utf16();
    const qsizetype n = text.size();
    int count = 0;
    qsizetype i = 0;
#if defined(__SSE2__) || defined(_M_X64)
    const __m128i feed = _mm_set1_epi16(u'\n');
    while (i + 8 <= n) {
        const qsizetype blockEnd = std::min(n - 7, i + 8 * 0x7fff);
        __m128i counts = _mm_setzero_si128();
        for (; i < blockEnd; i += 8) {
            const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
            counts = _mm_sub_epi16(counts, _mm_cmpeq_epi16(eight, feed));
        }
        // Pairs of lanes summed into four 32-bit sums, then those into one.
        __m128i sums = _mm_madd_epi16(counts, _mm_set1_epi16(1));
        sums = _mm_add_epi32(sums, _mm_shuffle_epi32(sums, _MM_SHUFFLE(1, 0, 3, 2)));
        sums = _mm_add_epi32(sums, _mm_shuffle_epi32(sums, _MM_SHUFFLE(2, 3, 0, 1)));
        count += _mm_cvtsi128_si32(sums);
    }
#endif
    constexpr std::uint64_t feeds = 0x000a000a000a000aULL;
    constexpr std::uint64_t low = 0x7fff7fff7fff7fffULL;
    for (; i + 4 <= n; i += 4) {
        std::uint64_t word;
        std::memcpy(&word, p + i, sizeof word);
        const std::uint64_t x = word ^ feeds;
        const std::uint64_t zero = ~(((x & low) + low) | x | low);
        // One bit per line feed at the foot of its unit, summed into the top unit.
        count += int(((zero >> 15) * 0x0001000100010001ULL) >> 48);
    }
    for (; i < n; ++i)
        count += p[i] == u'\n';
    return count;
}

// The stable text hash the structural hash is built from (FNV-1a over UTF-16 units).
std::uint64_t stableTextHash(const QString &text);

// The node's "normRules" attribute, empty when absent.
QStringList usirNormRules(const UsirNode &node);

} // namespace quorvane
