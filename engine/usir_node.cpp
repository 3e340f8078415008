/*
 * Builds syntax tree nodes from the leaves up: a parent takes its size and hash from its finished
 * children without descending again. The hash covers kind, value and child order but not line
 * numbers or attrs, so equal code on other lines hashes the same. The remaining functions prepare
 * text and line numbers or read attributes back.
 */
#include "usir_node.h"

namespace quorvane {

std::uint64_t stableTextHash(const QString &text)
{
    std::uint64_t h = 14695981039346656037ULL;
    for (const QChar c : text) {
        h ^= c.unicode();
        h *= 1099511628211ULL;
    }
    return h;
}

UsirNode makeUsirNode(int endLine, int startLine, const QString &kind, std::optional<QString> value,
                      std::vector<UsirNode> children, std::optional<QVariantMap> attrs)
{
    UsirNode node;
    node.kind = kind;
    node.value = std::move(value);
    node.startLine = startLine;
    node.endLine = endLine;
    node.children = std::move(children);
    node.attrs = std::move(attrs);

    // Unsigned arithmetic wraps at 64 bits, which the hash relies on.
    std::uint64_t h = stableTextHash(node.kind);
    // An empty value still changes the hash, while an absent one skips this step.
    if (node.value)
        h = h * 31 + stableTextHash(*node.value);
    int size = 1;
    for (const UsirNode &child : node.children) {
        // Multiplying first makes order count: children a, b give (h * 31 + a) * 31 + b.
        h = h * 31 + child.hash;
        size += child.size;
    }
    node.size = size;
    node.hash = h;
    return node;
}

UsirNode makeUsirNameNode(const QString &name, int line1Based)
{
    return makeUsirNode(line1Based - 1, line1Based - 1, QStringLiteral("usir.name"), name);
}

QString collapseWhitespace(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // Starting as true drops leading whitespace: "\t a \n b " becomes "a b " before the final
    // trim.
    bool previousWasSpace = true;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\t' || u == u'\n' || u == u'\r' || u == u' ') {
            if (!previousWasSpace)
                out.append(QLatin1Char(' '));
            previousWasSpace = true;
        } else {
            out.append(c);
            previousWasSpace = false;
        }
    }
    return out.trimmed();
}

int usirFileEndLine(const QString &source)
{
    if (source.isEmpty())
        return 0;
    // Both "a\nb" and "a\n" give 1; a lone CR adds no line.
    return lineFeedsIn(source);
}

QStringList usirNormRules(const UsirNode &node)
{
    if (!node.attrs)
        return {};
    const auto it = node.attrs->constFind(QStringLiteral("normRules"));
    if (it == node.attrs->constEnd())
        return {};
    return it->toStringList();
}

} // namespace quorvane
