#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariantMap>
#include <algorithm>
#include <cstdint>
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

// The line feeds in a text: a plain loop the compiler can unroll, for the many short
// token texts as well as whole files.
inline int lineFeedsIn(QStringView text)
{
    return static_cast<int>(std::count(text.utf16(), text.utf16() + text.size(), u'\n'));
}

// The stable text hash the structural hash is built from (FNV-1a over UTF-16 units).
std::uint64_t stableTextHash(const QString &text);

// The node's "normRules" attribute, empty when absent.
QStringList usirNormRules(const UsirNode &node);

} // namespace quorvane
