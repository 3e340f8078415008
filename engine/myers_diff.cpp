// Myers' O(ND) shortest edit script. A greedy forward search extends, for each
// edit distance D, the furthest-reaching path on every diagonal k = x - y (the
// array V); every step's V is kept as a trace and the script is read by walking
// that trace back from the end. Ties go to deleting a left line first.
//
// Memory: the walk back needs, per step, only which neighbour each diagonal
// came from (one bit) and, along the path it takes, how far the path reached;
// the first is saved by the search and the second replayed from the start of
// the path. That costs (N + M)^2 / 16 bytes at worst, which is kept for inputs
// of up to about 50,000 lines in total. Longer inputs keep the saved V bands
// themselves (a band holds only the diagonals the walk back reads) up to a
// budget, then only every C-th band; the walk back recomputes the bands
// between two kept ones, which gives the same script for about twice the work.
// Common leading lines are skipped first: the search would follow them as the
// first snake anyway. Inputs without any common line need no search at all;
// inputs with few matching line pairs test a diagonal's snake only where it
// meets one of them (SparseMatches).

#include "engine/sequence_diff.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#include <emmintrin.h>
#define QUORVANE_MYERS_SSE2 1
#endif

namespace quorvane {

namespace {

// Saved V bands (in ints, 4 bytes each) kept before checkpointing starts.
constexpr long long defaultTraceBudget = 8LL * 1024 * 1024;
// Direction bits of a whole search (about 160 MB): up to N + M of ~51,900.
constexpr long long maxBitTrace = 1'350'000'000LL;
// Match points per line of input up to which the search goes by match points.
constexpr long long sparseMatchLimit = 16;

// Where diagonal i of a step starts: down from diagonal k + 1 when that reached
// further, else right from k - 1. With RecordDown, bit i of `down` is set where
// it came down (the bits must start cleared).
template <bool RecordDown> void startPosition(const int *prev, int *cur, int i, std::uint64_t *down)
{
    const int below = prev[i - 1];
    const int above = prev[i];
    cur[i] = std::max(above, below + 1);
    if constexpr (RecordDown)
        down[i >> 6] |= static_cast<std::uint64_t>(below < above) << (i & 63);
}

#ifdef QUORVANE_MYERS_SSE2
// startPosition of the four diagonals i .. i + 3 at once; `downBits` gets bit j
// set where diagonal i + j came down.
inline __m128i fourStartPositions(const int *prev, int *cur, int i, std::uint64_t &downBits)
{
    const __m128i below = _mm_loadu_si128(reinterpret_cast<const __m128i *>(prev + i - 1));
    const __m128i above = _mm_loadu_si128(reinterpret_cast<const __m128i *>(prev + i));
    const __m128i isDown = _mm_cmpgt_epi32(above, below);
    const __m128i x =
        _mm_or_si128(_mm_and_si128(isDown, above),
                     _mm_andnot_si128(isDown, _mm_add_epi32(below, _mm_set1_epi32(1))));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(cur + i), x);
    downBits = static_cast<std::uint64_t>(_mm_movemask_ps(_mm_castsi128_ps(isDown)));
    return x;
}
#endif

// The start positions of the diagonals 1 .. d-1 of step d (the two ends are
// done by the caller).
template <bool RecordDown>
void startPositions(const int *prev, int *cur, int d, std::uint64_t *down)
{
    int i = 1;
    // Up to the first multiple of 4, so that no group of four straddles two words.
    for (; i < d && i < 4; ++i)
        startPosition<RecordDown>(prev, cur, i, down);
#ifdef QUORVANE_MYERS_SSE2
    for (; i + 4 <= d; i += 4) {
        std::uint64_t bits = 0;
        fourStartPositions(prev, cur, i, bits);
        if constexpr (RecordDown)
            down[i >> 6] |= bits << (i & 63);
    }
#endif
    for (; i < d; ++i)
        startPosition<RecordDown>(prev, cur, i, down);
}

// Step d of the forward search, from the copy saved before it (prev: the d
// diagonals -(d-1), -(d-1)+2, ..., d-1) to the next copy (cur: the d + 1
// diagonals -d, ..., d). Reading one band and writing the other is the same as
// updating V in place: a step never reads a diagonal it writes. True when it
// reached (N, M).
// a and b are padded (see Padded): a snake stops at the padding, so it needs
// no bounds test.
template <bool RecordDown>
bool searchStep(const int *a, int n, const int *b, int m, int d, const int *prev, int *cur,
                std::uint64_t *down = nullptr)
{
    if (d == 0) {
        cur[0] = 0;
    } else {
        cur[0] = prev[0];         // down from diagonal k + 1
        cur[d] = prev[d - 1] + 1; // right from diagonal k - 1
        startPositions<RecordDown>(prev, cur, d, down);
    }
    if constexpr (RecordDown)
        down[0] |= 1;
    for (int i = 0, k = -d; i <= d; ++i, k += 2) {
        int x = cur[i];
        if (a[x] == b[x - k]) {
            do
                ++x;
            while (a[x] == b[x - k]);
            cur[i] = x;
        }
        if (x >= n && x - k >= m)
            return true; // the last step's bits are never read
    }
    return false;
}

// The ids of one side followed by a fill value that no id has, long enough
// for every index the search reads: a diagonal's reach can pass the end of its
// side by at most one per step, so by at most n + m.
struct Padded
{
    Padded(const int *ids, int count, int otherCount, int fill)
        : values(ids, ids + count)
    {
        values.resize(
            static_cast<std::size_t>(count) * 2 + static_cast<std::size_t>(otherCount) + 2, fill);
    }
    std::vector<int> values;
};

// Match points (x, y), a[x] = b[y], by diagonal, for inputs that have few of
// them (texts that are largely different). The search then follows a
// diagonal's snake only when its reach gets to the next match point on it (or
// to the end of both sides) instead of comparing lines on every diagonal of
// every step. A diagonal's reach never falls from one step to the next, so each
// diagonal keeps a cursor into its match points.
class SparseMatches
{
public:
    // None when there are more than `limit` match points.
    static std::optional<SparseMatches> build(const int *a, int n, const int *b, int m,
                                              long long limit)
    {
        int maxId = 0;
        for (int i = 0; i < n; ++i)
            maxId = std::max(maxId, a[i]);
        for (int j = 0; j < m; ++j)
            maxId = std::max(maxId, b[j]);
        // Right positions by id.
        std::vector<int> firstB(static_cast<std::size_t>(maxId) + 2, 0);
        for (int j = 0; j < m; ++j)
            ++firstB[static_cast<std::size_t>(b[j]) + 1];
        long long points = 0;
        for (int i = 0; i < n; ++i)
            points += firstB[static_cast<std::size_t>(a[i]) + 1];
        if (points > limit)
            return std::nullopt;
        for (std::size_t id = 1; id < firstB.size(); ++id)
            firstB[id] += firstB[id - 1];
        std::vector<int> positionsB(static_cast<std::size_t>(m));
        {
            std::vector<int> fill(firstB.begin(), firstB.end() - 1);
            for (int j = 0; j < m; ++j)
                positionsB[static_cast<std::size_t>(fill[static_cast<std::size_t>(b[j])]++)] = j;
        }
        SparseMatches s;
        s.m_n = n;
        s.m_m = m;
        s.m_maxD = n + m;
        const std::size_t diagonals = 2 * static_cast<std::size_t>(s.m_maxD) + 1;
        s.m_start.assign(diagonals + 1, 0);
        const auto eachPoint = [&](auto &&visit) {
            for (int x = 0; x < n; ++x) {
                const auto id = static_cast<std::size_t>(a[x]);
                for (int p = firstB[id]; p < firstB[id + 1]; ++p)
                    visit(x, x - positionsB[static_cast<std::size_t>(p)] + s.m_maxD);
            }
        };
        eachPoint([&](int, int off) { ++s.m_start[static_cast<std::size_t>(off) + 1]; });
        for (std::size_t off = 1; off <= diagonals; ++off)
            s.m_start[off] += s.m_start[off - 1];
        // Points of one diagonal in increasing x, as x runs upward.
        s.m_x.resize(static_cast<std::size_t>(points));
        s.m_cursor.assign(s.m_start.begin(), s.m_start.end() - 1);
        eachPoint([&](int x, int off) {
            s.m_x[static_cast<std::size_t>(s.m_cursor[static_cast<std::size_t>(off)]++)] = x;
        });
        s.m_cursor.assign(s.m_start.begin(), s.m_start.end() - 1);
        for (auto &t : s.m_threshold)
            t.assign(diagonals / 2 + 2, 0);
        for (int off = 0; off < static_cast<int>(diagonals); ++off)
            s.setThreshold(off);
        return s;
    }

    // Thresholds of the diagonals of step d: t[i] for diagonal -d + 2i. A
    // diagonal whose reach is below its threshold has no snake to follow and
    // has not reached the end.
    const int *thresholds(int d) const
    {
        const int first = m_maxD - d;
        return m_threshold[first & 1].data() + (first >> 1);
    }

    // For a diagonal whose reach x got to its threshold: the reach after the
    // snake from x (x itself when x is no match point); the cursor moves on.
    int advance(const int *a, const int *b, int k, int x)
    {
        const int off = k + m_maxD;
        int &c = m_cursor[static_cast<std::size_t>(off)];
        const int end = m_start[static_cast<std::size_t>(off) + 1];
        while (c < end && m_x[static_cast<std::size_t>(c)] < x)
            ++c;
        if (c < end && m_x[static_cast<std::size_t>(c)] == x) {
            do
                ++x;
            while (a[x] == b[x - k]);
            while (c < end && m_x[static_cast<std::size_t>(c)] < x)
                ++c;
        }
        setThreshold(off);
        return x;
    }

    // Cursors for a search that goes on from the band saved before step d
    // (the diagonals -(d-1), ..., d-1): at the first point not below their
    // reach there, and at the start for every other diagonal, whose reach can
    // only be larger when it is next computed.
    void restartFrom(const int *band, int d)
    {
        const int diagonals = 2 * m_maxD + 1;
        for (int off = 0; off < diagonals; ++off) {
            const int k = off - m_maxD;
            const auto first = m_x.begin() + m_start[static_cast<std::size_t>(off)];
            const auto end = m_x.begin() + m_start[static_cast<std::size_t>(off) + 1];
            auto at = first;
            if (d > 0 && k > -d && k < d && ((k + d - 1) & 1) == 0)
                at = std::lower_bound(first, end, band[(k + d - 1) / 2]);
            m_cursor[static_cast<std::size_t>(off)] = static_cast<int>(at - m_x.begin());
            setThreshold(off);
        }
    }

private:
    SparseMatches() = default;

    void setThreshold(int off)
    {
        const int k = off - m_maxD;
        const int c = m_cursor[static_cast<std::size_t>(off)];
        const int next = c < m_start[static_cast<std::size_t>(off) + 1]
                             ? m_x[static_cast<std::size_t>(c)]
                             : std::numeric_limits<int>::max();
        // The end: x >= n and y = x - k >= m.
        m_threshold[off & 1][static_cast<std::size_t>(off >> 1)] =
            std::min(next, std::max(m_n, m_m + k));
    }

    int m_n = 0;
    int m_m = 0;
    int m_maxD = 0;
    std::vector<int> m_start;        // by k + maxD: first point of the diagonal in m_x
    std::vector<int> m_x;            // x of the points, by diagonal, increasing
    std::vector<int> m_cursor;       // by k + maxD: first point not yet passed
    std::vector<int> m_threshold[2]; // by parity of k + maxD, at (k + maxD) / 2
};

// searchStep through SparseMatches: the same bands, bits and answer. Start
// positions and the threshold test go together, four diagonals at a time where
// SSE2 is there.
template <bool RecordDown>
bool sparseSearchStep(SparseMatches &sparse, const int *a, int n, const int *b, int m, int d,
                      const int *prev, int *cur, std::uint64_t *down = nullptr)
{
    const int *t = sparse.thresholds(d);
    // Follows diagonal i when its reach got to its threshold; true at the end.
    const auto reached = [&](int i) {
        if (cur[i] < t[i])
            return false;
        const int k = -d + 2 * i;
        const int x = sparse.advance(a, b, k, cur[i]);
        cur[i] = x;
        return x >= n && x - k >= m;
    };
    if constexpr (RecordDown)
        down[0] |= 1;
    cur[0] = d == 0 ? 0 : prev[0];
    if (reached(0))
        return true;
    if (d == 0)
        return false;
    const auto one = [&](int i) {
        startPosition<RecordDown>(prev, cur, i, down);
        return reached(i);
    };
    int i = 1;
    for (; i < d && i < 4; ++i) {
        if (one(i))
            return true;
    }
#ifdef QUORVANE_MYERS_SSE2
    [[maybe_unused]] std::uint64_t word = 0; // bits of the 64 diagonals from i & ~63
    const int groupsEnd = d - 3;
    for (; i < groupsEnd; i += 4) {
        std::uint64_t bits = 0;
        const __m128i x = fourStartPositions(prev, cur, i, bits);
        if constexpr (RecordDown) {
            word |= bits << (i & 63);
            if ((i & 63) == 60) {
                down[i >> 6] |= word;
                word = 0;
            }
        }
        const __m128i limit = _mm_loadu_si128(reinterpret_cast<const __m128i *>(t + i));
        if (_mm_movemask_ps(_mm_castsi128_ps(_mm_cmplt_epi32(x, limit))) != 0xF) {
            for (int j = i; j < i + 4; ++j) {
                if (reached(j))
                    return true;
            }
        }
    }
    if constexpr (RecordDown)
        down[(i - 1) >> 6] |= word;
#endif
    for (; i < d; ++i) {
        if (one(i))
            return true;
    }
    cur[d] = prev[d - 1] + 1;
    return reached(d);
}

// When the ids of a[0, n) and b[0, m) reach far above n + m, the same lists
// with ids 0, 1, ... (equal exactly where they were equal) into denseA and
// denseB, and true.
bool renumberIfSparse(const int *a, int n, const int *b, int m, std::vector<int> &denseA,
                      std::vector<int> &denseB)
{
    int maxId = 0;
    for (int i = 0; i < n; ++i)
        maxId = std::max(maxId, a[i]);
    for (int j = 0; j < m; ++j)
        maxId = std::max(maxId, b[j]);
    if (maxId <= 2 * (static_cast<long long>(n) + m) + 64)
        return false;
    std::vector<int> ids(a, a + n);
    ids.insert(ids.end(), b, b + m);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    const auto rank = [&](int id) {
        return static_cast<int>(std::lower_bound(ids.begin(), ids.end(), id) - ids.begin());
    };
    denseA.resize(static_cast<std::size_t>(n));
    denseB.resize(static_cast<std::size_t>(m));
    for (int i = 0; i < n; ++i)
        denseA[static_cast<std::size_t>(i)] = rank(a[i]);
    for (int j = 0; j < m; ++j)
        denseB[static_cast<std::size_t>(j)] = rank(b[j]);
    return true;
}

// True when the two bodies before the common tail of `suffix` lines share no
// line, and no tail line occurs in either body.
bool onlyTailInCommon(const int *a, int n, const int *b, int m, int suffix)
{
    const int bodyA = n - suffix;
    const int bodyB = m - suffix;
    int maxId = 0;
    for (int i = 0; i < n; ++i)
        maxId = std::max(maxId, a[i]);
    for (int j = 0; j < m; ++j)
        maxId = std::max(maxId, b[j]);
    enum : unsigned char { inA = 1, inB = 2, inTail = 4 };
    std::vector<unsigned char> seen(static_cast<std::size_t>(maxId) + 1, 0);
    for (int i = 0; i < bodyA; ++i)
        seen[static_cast<std::size_t>(a[i])] |= inA;
    for (int j = 0; j < bodyB; ++j) {
        if ((seen[static_cast<std::size_t>(b[j])] |= inB) == (inA | inB))
            return false;
    }
    for (int t = bodyA; t < n; ++t) {
        if (seen[static_cast<std::size_t>(a[t])] & (inA | inB))
            return false;
    }
    return true;
}

// Step d visits d + 1 diagonals; their snakes are not counted, as a diagonal's
// snakes over the whole search add up to at most the length of a side.
bool spendStep(DiffWorkBudget *budget, int d)
{
    return !budget || budget->spend(static_cast<long long>(d) + 1);
}

// One step of a walk back from (x, y) to the end (prevX, prevY) of the step before:
// the snake's same steps, then the step's own removal or addition (none for step 0).
// Steps are appended last first; the caller reverses them.
void stepBack(int &x, int &y, int prevX, int prevY, bool hasEdit, int leftOffset, int rightOffset,
              EditScript &out)
{
    while (x > prevX && y > prevY) {
        out.push_back({leftOffset + x - 1, rightOffset + y - 1, EditOp::same});
        --x;
        --y;
    }
    if (!hasEdit)
        return;
    if (x > prevX) {
        out.push_back({leftOffset + x - 1, -1, EditOp::removed});
        --x;
    } else {
        out.push_back({-1, rightOffset + y - 1, EditOp::added});
        --y;
    }
}

// The walk back from direction bits: the path's diagonals come from the bits
// (the last step from the final band, which the search left unfinished), its
// reach on each of them is replayed forward from the origin.
void walkBackFromBits(const int *a, int n, const int *b, int m, int leftOffset, int rightOffset,
                      DiffWorkBudget *budget, EditScript &out)
{
    const int maxD = n + m;
    std::vector<std::uint64_t> bits;
    std::vector<std::size_t> stepStart; // first word of each step's bits
    // Room for the longest search up front: pages never written cost nothing,
    // while growing would copy (and briefly double) the bits.
    const auto maxWords =
        static_cast<std::size_t>((static_cast<long long>(maxD) + 1) * (maxD + 2) / 128 + maxD + 1);
    bits.reserve(maxWords);
    std::vector<int> prev;
    std::vector<int> cur;
    prev.reserve(static_cast<std::size_t>(maxD) + 1);
    cur.reserve(static_cast<std::size_t>(maxD) + 1);
    std::optional<SparseMatches> sparse =
        SparseMatches::build(a, n, b, m, sparseMatchLimit * static_cast<long long>(maxD));
    int lastD = 0;
    for (int d = 0; d <= maxD; ++d) {
        if (!spendStep(budget, d))
            return;
        stepStart.push_back(bits.size());
        bits.resize(bits.size() + static_cast<std::size_t>(d + 64) / 64, 0);
        cur.resize(static_cast<std::size_t>(d) + 1);
        std::uint64_t *down = bits.data() + stepStart.back();
        if (sparse ? sparseSearchStep<true>(*sparse, a, n, b, m, d, prev.data(), cur.data(), down)
                   : searchStep<true>(a, n, b, m, d, prev.data(), cur.data(), down)) {
            lastD = d;
            break;
        }
        std::swap(prev, cur);
    }
    // `prev` is now the band saved before the last step.
    const auto bandAt = [&](int k) { return lastD == 0 ? 0 : prev[(k + lastD - 1) / 2]; };
    const auto cameDown = [&](int d, int k) {
        if (d == lastD)
            return k == -d || (k != d && bandAt(k - 1) < bandAt(k + 1));
        const int i = (k + d) / 2;
        return ((bits[stepStart[static_cast<std::size_t>(d)] + static_cast<std::size_t>(i >> 6)] >>
                 (i & 63)) &
                1) != 0;
    };
    std::vector<int> pathK(static_cast<std::size_t>(lastD) + 1);
    pathK[static_cast<std::size_t>(lastD)] = n - m;
    for (int d = lastD; d >= 1; --d) {
        const int k = pathK[static_cast<std::size_t>(d)];
        pathK[static_cast<std::size_t>(d - 1)] = cameDown(d, k) ? k + 1 : k - 1;
    }
    // reach[d]: how far the path got on its diagonal after step d.
    std::vector<int> reach(static_cast<std::size_t>(lastD) + 1);
    const auto snake = [&](int x, int k) {
        int y = x - k;
        while (x < n && y < m && a[x] == b[y]) {
            ++x;
            ++y;
        }
        return x;
    };
    for (int d = 0; d < lastD; ++d) {
        const int k = pathK[static_cast<std::size_t>(d)];
        const int start = d == 0 ? 0
                                 : (cameDown(d, k) ? reach[static_cast<std::size_t>(d - 1)]
                                                   : reach[static_cast<std::size_t>(d - 1)] + 1);
        reach[static_cast<std::size_t>(d)] = snake(start, k);
    }

    const std::size_t begin = out.size();
    int x = n;
    int y = m;
    for (int d = lastD; d >= 0; --d) {
        const int prevK = d == 0 ? 1 : pathK[static_cast<std::size_t>(d - 1)];
        const int prevX = d == 0 ? 0 : reach[static_cast<std::size_t>(d - 1)];
        const int prevY = prevX - prevK;
        stepBack(x, y, prevX, prevY, d > 0, leftOffset, rightOffset, out);
    }
    std::reverse(out.begin() + static_cast<std::ptrdiff_t>(begin), out.end());
}

// Script of a[0, n) x b[0, m), indexes shifted by the offsets, appended to out.
void myersInto(const int *a, int n, const int *b, int m, int leftOffset, int rightOffset,
               bool allowBitTrace, long long traceBudget, DiffWorkBudget *budget, EditScript &out)
{
    int prefix = 0;
    while (prefix < n && prefix < m && a[prefix] == b[prefix])
        ++prefix;
    for (int i = 0; i < prefix; ++i)
        out.push_back({leftOffset + i, rightOffset + i, EditOp::same});
    a += prefix;
    b += prefix;
    n -= prefix;
    m -= prefix;
    leftOffset += prefix;
    rightOffset += prefix;
    if (n == 0 && m == 0)
        return;

    // Tables below are indexed by id; a short stretch of a long text can hold
    // ids far above its length, so it is renumbered first.
    std::vector<int> denseA;
    std::vector<int> denseB;
    if (renumberIfSparse(a, n, b, m, denseA, denseB)) {
        a = denseA.data();
        b = denseB.data();
    }

    // No common line: the search deletes every left line, then inserts every
    // right one. That still holds with a common tail (the empty last line of
    // two texts that end in a line break) whose lines occur nowhere else.
    int suffix = 0;
    while (suffix < n && suffix < m && a[n - 1 - suffix] == b[m - 1 - suffix])
        ++suffix;
    if (onlyTailInCommon(a, n, b, m, suffix)) {
        for (int i = 0; i < n - suffix; ++i)
            out.push_back({leftOffset + i, -1, EditOp::removed});
        for (int j = 0; j < m - suffix; ++j)
            out.push_back({-1, rightOffset + j, EditOp::added});
        for (int t = 0; t < suffix; ++t)
            out.push_back(
                {leftOffset + n - suffix + t, rightOffset + m - suffix + t, EditOp::same});
        return;
    }

    // Ids are never negative (onlyTailInCommon indexes by them): the fill
    // values match nothing.
    const Padded paddedA(a, n, m, -1);
    const Padded paddedB(b, m, n, -2);
    a = paddedA.values.data();
    b = paddedB.values.data();

    const long long maxD64 = static_cast<long long>(n) + m;
    if (allowBitTrace && (maxD64 + 1) * (maxD64 + 2) / 2 <= maxBitTrace) {
        walkBackFromBits(a, n, b, m, leftOffset, rightOffset, budget, out);
        return;
    }
    const int maxD = n + m;
    const int checkpointEvery = std::max(16, static_cast<int>(std::ceil(std::sqrt(maxD / 2.0))));
    // The band saved before step d has d entries. Copies 0 .. fullCopies - 1
    // sit back to back in `full` (copy d at d(d-1)/2); later copies are kept
    // only every checkpointEvery steps. Copy 0 is empty: every diagonal starts
    // at 0.
    std::vector<int> full;
    std::vector<std::vector<int>> checkpoints; // copy c at c / checkpointEvery
    int fullCopies = 0;
    std::vector<int> prev;
    std::vector<int> cur;
    prev.reserve(static_cast<std::size_t>(maxD) + 1);
    cur.reserve(static_cast<std::size_t>(maxD) + 1);
    // By match points where there are few of them, forward and again for the
    // bands rebuilt while walking back.
    std::optional<SparseMatches> sparse =
        SparseMatches::build(a, n, b, m, sparseMatchLimit * static_cast<long long>(maxD));
    int lastD = 0;
    bool checkpointing = false;
    for (int d = 0; d <= maxD; ++d) {
        if (!spendStep(budget, d))
            return;
        if (!checkpointing && static_cast<long long>(full.size()) + d > traceBudget)
            checkpointing = true;
        if (!checkpointing) {
            full.insert(full.end(), prev.begin(), prev.end());
            fullCopies = d + 1;
        }
        if (d % checkpointEvery == 0) {
            if (checkpoints.size() <= static_cast<std::size_t>(d / checkpointEvery))
                checkpoints.resize(static_cast<std::size_t>(d / checkpointEvery) + 1);
            if (checkpointing)
                checkpoints[static_cast<std::size_t>(d / checkpointEvery)] = prev;
        }
        cur.resize(static_cast<std::size_t>(d) + 1);
        if (sparse ? sparseSearchStep<false>(*sparse, a, n, b, m, d, prev.data(), cur.data())
                   : searchStep<false>(a, n, b, m, d, prev.data(), cur.data())) {
            lastD = d;
            break;
        }
        std::swap(prev, cur);
    }
    std::vector<int>().swap(prev);
    std::vector<int>().swap(cur);

    // Copies rebuilt from a checkpoint, one segment at a time.
    const auto stride = static_cast<std::size_t>(lastD) + 1;
    std::vector<int> segment;
    int segmentStart = -1;
    const auto storedCopy = [&](int d) -> const int * {
        if (d < fullCopies)
            return full.data() + static_cast<std::size_t>(d) * static_cast<std::size_t>(d - 1) / 2;
        return checkpoints[static_cast<std::size_t>(d / checkpointEvery)].data();
    };
    const auto copyData = [&](int d) -> const int * {
        const int c = d - d % checkpointEvery;
        if (d < fullCopies || d == c)
            return storedCopy(d);
        if (segmentStart != c) {
            if (segment.empty())
                segment.resize(static_cast<std::size_t>(checkpointEvery) * stride);
            const int last = std::min(c + checkpointEvery - 1, lastD);
            const int *from = storedCopy(c);
            if (sparse)
                sparse->restartFrom(from, c);
            for (int s = c; s < last; ++s) {
                int *to = segment.data() + static_cast<std::size_t>(s + 1 - c) * stride;
                if (sparse)
                    sparseSearchStep<false>(*sparse, a, n, b, m, s, from, to);
                else
                    searchStep<false>(a, n, b, m, s, from, to);
                from = to;
            }
            segmentStart = c;
        }
        return segment.data() + static_cast<std::size_t>(d - c) * stride;
    };

    const std::size_t start = out.size();
    int x = n;
    int y = m;
    for (int d = lastD; d >= 0; --d) {
        const int *v = copyData(d);
        const auto at = [&](int k) { return d == 0 ? 0 : v[(k + d - 1) / 2]; };
        const int k = x - y;
        int prevK;
        if (k == -d || (k != d && at(k - 1) < at(k + 1)))
            prevK = k + 1;
        else
            prevK = k - 1;
        const int prevX = at(prevK);
        const int prevY = prevX - prevK;
        stepBack(x, y, prevX, prevY, d > 0, leftOffset, rightOffset, out);
    }
    std::reverse(out.begin() + static_cast<std::ptrdiff_t>(start), out.end());
}

} // namespace

namespace sequenceDiffDetail {
EditScript myersDiffWithTraceBudget(const LineIds &left, const LineIds &right,
                                    long long traceBudget)
{
    EditScript out;
    out.reserve(std::max(left.size(), right.size()));
    myersInto(left.data(), static_cast<int>(left.size()), right.data(),
              static_cast<int>(right.size()), 0, 0, false, traceBudget, nullptr, out);
    return out;
}
} // namespace sequenceDiffDetail

EditScript myersDiff(const LineIds &left, const LineIds &right, DiffWorkBudget *budget)
{
    EditScript out;
    out.reserve(std::max(left.size(), right.size()));
    myersInto(left.data(), static_cast<int>(left.size()), right.data(),
              static_cast<int>(right.size()), 0, 0, true, defaultTraceBudget, budget, out);
    return out;
}

EditScript fallbackSegmentDiff(const LineIds &left, const LineIds &right, int leftStart,
                               int leftEnd, int rightStart, int rightEnd, DiffWorkBudget *budget)
{
    EditScript out;
    myersInto(left.data() + leftStart, leftEnd - leftStart, right.data() + rightStart,
              rightEnd - rightStart, leftStart, rightStart, true, defaultTraceBudget, budget, out);
    return out;
}

} // namespace quorvane
