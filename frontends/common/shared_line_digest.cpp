/*
 * Hashes the tokens that share a declaration's lines but lie outside its own token range, and
 * hangs the result on the declaration's node. of() turns the lines into a token range by binary
 * search, cuts it around the declaration and has rangeHash() hash each side without the tokens
 * kept() rejects. The prefix arrays are filled at most once, inside a const call, so calls on one
 * object must not run at the same time.
 */
#include "shared_line_digest.h"

#include <algorithm>
#include <ranges>

namespace quorvane {

namespace {

constexpr std::uint64_t kBase = 1000003;

} // namespace

SharedLineDigest::SharedLineDigest(const TokenList &tokens)
    : m_tokens(tokens)
    // The eof token stands on no line of text.
    , m_n(int(!tokens.empty() && tokens.back().kind == TokKind::eof ? tokens.size() - 1
                                                                    : tokens.size()))
{
}

bool SharedLineDigest::kept(int i) const
{
    const SourceToken &t = m_tokens[size_t(i)];
    if (t.kind != TokKind::semi)
        return true;
    // In "a; b" on one line the ";" is kept, since b starts on the same line; the last ";" before
    // the eof token counts as ending its line.
    const bool endsLine = i + 1 >= m_n || m_tokens[size_t(i) + 1].line > t.line;
    return !endsLine;
}

int SharedLineDigest::lastLineOf(int i) const
{
    const SourceToken &t = m_tokens[size_t(i)];
    return std::max(t.lastLine(), t.line + lineFeedsIn(t.text));
}

void SharedLineDigest::makePrefixes() const
{
    m_prefix.reserve(size_t(m_n) + 1);
    m_kept.reserve(size_t(m_n) + 1);
    m_prefix.push_back(0);
    m_kept.push_back(0);
    m_powers.push_back(1);
    for (int i = 0; i < m_n; ++i) {
        // A dropped token repeats the entries before it, so both arrays stay indexed by token,
        // while m_powers grows only with the kept count.
        if (!kept(i)) {
            m_prefix.push_back(m_prefix.back());
            m_kept.push_back(m_kept.back());
            continue;
        }
        // Unsigned arithmetic wraps at 64 bits, which the hash relies on.
        m_prefix.push_back(m_prefix.back() * kBase + stableTextHash(m_tokens[size_t(i)].text));
        m_kept.push_back(m_kept.back() + 1);
        m_powers.push_back(m_powers.back() * kBase);
    }
}

SharedLineDigest::RangeHash SharedLineDigest::rangeHash(int from, int to) const
{
    // The same polynomial either way: each kept token multiplies what came before it
    // in the range by kBase and adds its own hash.
    constexpr int longRange = 64;
    if (m_prefix.empty() && to - from > longRange)
        makePrefixes();
    if (!m_prefix.empty()) {
        const int count = m_kept[size_t(to)] - m_kept[size_t(from)];
        // With token hashes a, b, c, the range [1, 3) is (a*B*B + b*B + c) - a*B*B = b*B + c,
        // where B is kBase.
        return {m_prefix[size_t(to)] - m_prefix[size_t(from)] * m_powers[size_t(count)],
                count == 0};
    }
    RangeHash h;
    for (int i = from; i < to; ++i) {
        if (kept(i)) {
            h.hash = h.hash * kBase + stableTextHash(m_tokens[size_t(i)].text);
            h.empty = false;
        }
    }
    return h;
}

QString SharedLineDigest::of(int from, int to, int startLine, int endLine) const
{
    // Token end lines rise with the index as start lines do: a token ends before the
    // next one begins.
    const auto tokens = std::views::iota(0, m_n);
    // Searching by last line lets in a token that starts above startLine but reaches down to it.
    const int lo = int(
        std::ranges::lower_bound(tokens, startLine, {}, [this](int i) { return lastLineOf(i); }) -
        tokens.begin());
    const int hi =
        int(std::ranges::upper_bound(tokens, endLine, {},
                                     [this](int i) { return m_tokens[size_t(i)].line; }) -
            tokens.begin());
    from = std::clamp(from, 0, m_n);
    to = std::clamp(to, 0, m_n);
    // The clamps keep both ranges from running backwards: a declaration that starts before lo
    // leaves an empty first side.
    const int beforeTo = std::max(lo, std::min(from, hi));
    const int afterFrom = std::min(hi, std::max(to, lo));
    const RangeHash before = rangeHash(lo, beforeTo);
    const RangeHash after = rangeHash(afterFrom, hi);
    if (before.empty && after.empty)
        return QString();
    // Two separate hashes tell a token before the declaration from the same token after it.
    return QString::number(before.hash, 16) + QLatin1Char(':') + QString::number(after.hash, 16);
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
