#include "shared_line_digest.h"

#include <algorithm>

namespace quorvane {

namespace {

constexpr std::uint64_t kBase = 1000003;

} // namespace

SharedLineDigest::SharedLineDigest(const TokenList &tokens)
{
    // The eof token stands on no line of text.
    const size_t n =
        !tokens.empty() && tokens.back().kind == TokKind::eof ? tokens.size() - 1 : tokens.size();
    m_startLines.reserve(n);
    m_endLines.reserve(n);
    m_prefix.reserve(n + 1);
    m_kept.reserve(n + 1);
    m_powers.reserve(n + 1);
    m_prefix.push_back(0);
    m_kept.push_back(0);
    m_powers.push_back(1);
    for (size_t i = 0; i < n; ++i) {
        const SourceToken &t = tokens[i];
        m_startLines.push_back(t.line);
        m_endLines.push_back(std::max(t.lastLine(), t.line + lineFeedsIn(t.text)));
        const bool endsLine = i + 1 >= n || tokens[i + 1].line > t.line;
        if (t.kind == TokKind::semi && endsLine) {
            m_prefix.push_back(m_prefix.back());
            m_kept.push_back(m_kept.back());
            continue;
        }
        // Unsigned arithmetic wraps at 64 bits, which the hash relies on.
        m_prefix.push_back(m_prefix.back() * kBase + stableTextHash(t.text));
        m_kept.push_back(m_kept.back() + 1);
        m_powers.push_back(m_powers.back() * kBase);
    }
}

std::uint64_t SharedLineDigest::rangeHash(int from, int to) const
{
    return m_prefix[to] - m_prefix[from] * m_powers[m_kept[to] - m_kept[from]];
}

QString SharedLineDigest::of(int from, int to, int startLine, int endLine) const
{
    const int n = static_cast<int>(m_startLines.size());
    // Token end lines rise with the index as start lines do: a token ends before the
    // next one begins.
    const int lo = static_cast<int>(
        std::lower_bound(m_endLines.begin(), m_endLines.end(), startLine) - m_endLines.begin());
    const int hi = static_cast<int>(
        std::upper_bound(m_startLines.begin(), m_startLines.end(), endLine) - m_startLines.begin());
    from = std::clamp(from, 0, n);
    to = std::clamp(to, 0, n);
    const int beforeTo = std::max(lo, std::min(from, hi));
    const int afterFrom = std::min(hi, std::max(to, lo));
    if (m_kept[beforeTo] == m_kept[lo] && m_kept[hi] == m_kept[afterFrom])
        return QString();
    return QString::number(rangeHash(lo, beforeTo), 16) + QLatin1Char(':') +
           QString::number(rangeHash(afterFrom, hi), 16);
}

UsirNode withSharedLineDigest(UsirNode declaration, const QString &digest)
{
    if (digest.isEmpty())
        return declaration;
    std::vector<UsirNode> children = std::move(declaration.children);
    children.push_back(makeUsirNode(declaration.endLine, declaration.startLine,
                                    QStringLiteral("usir.shared_line"), digest));
    return makeUsirNode(declaration.endLine, declaration.startLine, declaration.kind,
                        std::move(declaration.value), std::move(children),
                        std::move(declaration.attrs));
}

} // namespace quorvane
