#pragma once

#include "engine/usir_node.h"
#include "source_token.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace quorvane {

// What else stands on a top-level declaration's lines. The matcher compares a
// declaration by its lines and calls them the same where the two trees agree under a
// named rewrite, so whatever else shares those lines (another declaration, a statement
// no rule reads, as all over minified code) must reach the declaration's hash too.
class SharedLineDigest
{
public:
    // Reads the tokens where it is asked: they must outlive it.
    explicit SharedLineDigest(const TokenList &tokens);

    // A digest of the tokens on 1-based lines [startLine, endLine] outside the token
    // range [from, to); empty when there are none. A ";" that ends its line is left out:
    // the line break ends the statement all the same.
    QString of(int from, int to, int startLine, int endLine) const;

private:
    struct RangeHash
    {
        std::uint64_t hash = 0;
        bool empty = true; // no token of the range is kept
    };
    RangeHash rangeHash(int from, int to) const;
    bool kept(int i) const;
    int lastLineOf(int i) const;
    void makePrefixes() const;

    const TokenList &m_tokens;
    int m_n; // the tokens that stand on lines: all but the eof token
    // Made at the first long range (one line of minified code holds thousands of
    // declarations) and read from then on; until then the few tokens a declaration
    // shares its lines with, most often none, are hashed where they stand.
    mutable std::vector<std::uint64_t> m_prefix; // polynomial hash of the kept tokens of [0, i)
    mutable std::vector<int> m_kept;             // how many tokens of [0, i) are kept
    mutable std::vector<std::uint64_t> m_powers; // kBase to the power of a kept count
};

// The declaration with a last child carrying the digest of what shares its lines, when
// there is any.
UsirNode withSharedLineDigest(UsirNode declaration, const QString &digest);

} // namespace quorvane
