/*
 * Splits two lines into tokens, fills a table of longest-common-subsequence lengths and walks it
 * back from the end to flag the tokens of one side. The walk does not look at the requested side
 * when it picks a step, so a left call and a right call on the same pair agree on which tokens
 * match.
 */
#include "engine/word_diff.h"

#include <algorithm>
#include <vector>

namespace quorvane {

namespace {

bool isWordChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}

QList<WordDiffToken> allChanged(const QStringList &tokens)
{
    QList<WordDiffToken> out;
    out.reserve(tokens.size());
    for (const QString &t : tokens)
        out.append({t, true});
    return out;
}

} // namespace

QStringList tokenizeWords(const QString &line)
{
    QStringList tokens;
    const int n = line.size();
    int i = 0;
    while (i < n) {
        int end = i + 1;
        if (isWordChar(line[i])) {
            while (end < n && isWordChar(line[end]))
                ++end;
        } else if (line[i].isHighSurrogate() && end < n && line[end].isLowSurrogate()) {
            ++end;
        }
        tokens.append(line.mid(i, end - i));
        i = end;
    }
    return tokens;
}

QList<WordDiffToken> computeWordDiff(const QString &left, const QString &right, bool leftSide)
{
    const QStringList l = tokenizeWords(left);
    const QStringList r = tokenizeWords(right);
    const int n = l.size();
    const int m = r.size();
    if (n == 0 && m == 0)
        return {};
    if (n == 0)
        return leftSide ? QList<WordDiffToken>() : allChanged(r);
    if (m == 0)
        return leftSide ? allChanged(l) : QList<WordDiffToken>();
    // The limit counts the zero row and column too: 1999 tokens on each side give 2000 * 2000 =
    // 4,000,000 cells and are aligned, 2000 give 4,004,001 and are not.
    if (static_cast<long long>(n + 1) * (m + 1) > maxWordDiffCells)
        return allChanged(leftSide ? l : r);

    const std::size_t width = static_cast<std::size_t>(m) + 1;
    std::vector<int> table((static_cast<std::size_t>(n) + 1) * width, 0);
    const auto cell = [&](int i, int j) -> int & {
        return table[static_cast<std::size_t>(i) * width + static_cast<std::size_t>(j)];
    };
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= m; ++j)
            cell(i, j) = l[i - 1] == r[j - 1] ? cell(i - 1, j - 1) + 1
                                              : std::max(cell(i - 1, j), cell(i, j - 1));
    }

    QList<WordDiffToken> out;
    int i = n;
    int j = m;
    // The walk starts at the last tokens, so out fills backwards. A tie drops the right token
    // first: for "a b" against "a c", cell(3, 2) and cell(2, 3) are both 2, so "c" goes before
    // "b", then the space and "a" match.
    while (i > 0 || j > 0) {
        if (i > 0 && j > 0 && l[i - 1] == r[j - 1]) {
            out.append({leftSide ? l[i - 1] : r[j - 1], false});
            --i;
            --j;
        } else if (j == 0 || (i > 0 && cell(i, j - 1) < cell(i - 1, j))) {
            if (leftSide)
                out.append({l[i - 1], true});
            --i;
        } else {
            if (!leftSide)
                out.append({r[j - 1], true});
            --j;
        }
    }
    std::reverse(out.begin(), out.end());
    return out;
}

} // namespace quorvane
