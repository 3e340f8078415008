#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariantMap>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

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
// four code units at a time in a 64-bit word (a unit is a line feed when it is zero
// once the line feed is taken out of it; adding 0x7fff to its low 15 bits carries into
// its top bit unless all are zero, and no carry crosses into the next unit).
inline int lineFeedsIn(QStringView text)
{
    const char16_t *p = text.utf16();
    const qsizetype n = text.size();
    constexpr std::uint64_t feeds = 0x000a000a000a000aULL;
    constexpr std::uint64_t low = 0x7fff7fff7fff7fffULL;
    int count = 0;
    qsizetype i = 0;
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
