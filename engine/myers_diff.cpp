// Myers' O(ND) shortest edit script. A greedy forward search extends, for each
// edit distance D, the furthest-reaching path on every diagonal k = x - y (the
// array V); every step's V is kept as a trace and the script is read by walking
// that trace back from the end. Ties go to deleting a left line first.
//
// Memory: the walk back reads, in the copy for step D, only the D diagonals of
// the parity the step wrote, so a copy holds just that band. When the whole
// trace would exceed a budget (very different inputs), only every C-th copy is
// kept from then on; the walk back recomputes the copies between two kept ones
// from the earlier one, which gives the same script for about twice the work.
// Common leading lines are skipped first: the search would follow them as the
// first snake anyway. Inputs without any common line need no search at all.

#include "engine/sequence_diff.h"

#include <algorithm>
#include <cmath>

namespace quorvane {

namespace {

// Whole-trace size (in ints, 4 bytes each) kept before checkpointing starts.
constexpr long long defaultTraceBudget = 8LL * 1024 * 1024;

class MyersSearch
{
public:
    MyersSearch(const int *a, int n, const int *b, int m)
        : m_a(a)
        , m_n(n)
        , m_b(b)
        , m_m(m)
        , m_max(n + m)
        , m_v(static_cast<std::size_t>(2 * m_max + 3), 0)
    {
    }

    int &at(int k) { return m_v[static_cast<std::size_t>(k + m_max + 1)]; }

    // One step D of the forward search; true when it reached (N, M).
    bool step(int d)
    {
        for (int k = -d; k <= d; k += 2) {
            int x;
            if (k == -d || (k != d && at(k - 1) < at(k + 1)))
                x = at(k + 1);
            else
                x = at(k - 1) + 1;
            int y = x - k;
            while (x < m_n && y < m_m && m_a[x] == m_b[y]) {
                ++x;
                ++y;
            }
            at(k) = x;
            if (x >= m_n && y >= m_m)
                return true;
        }
        return false;
    }

    // The copy saved before step d: diagonals -(d-1), -(d-1)+2, ..., d-1.
    void saveBand(int d, std::vector<int> &band)
    {
        band.resize(static_cast<std::size_t>(d));
        for (int i = 0; i < d; ++i)
            band[static_cast<std::size_t>(i)] = at(-(d - 1) + 2 * i);
    }

    void loadBand(int d, const std::vector<int> &band)
    {
        if (d == 0)
            at(1) = 0; // the first step starts from the untouched array
        for (int i = 0; i < d; ++i)
            at(-(d - 1) + 2 * i) = band[static_cast<std::size_t>(i)];
    }

    int maxD() const { return m_max; }

private:
    const int *m_a;
    int m_n;
    const int *m_b;
    int m_m;
    int m_max;
    std::vector<int> m_v;
};

int bandValue(const std::vector<int> &band, int d, int k)
{
    if (d == 0)
        return 0;
    return band[static_cast<std::size_t>((k + d - 1) / 2)];
}

// Script of a[0, n) x b[0, m), indexes shifted by the offsets, appended to out.
void myersInto(const int *a, int n, const int *b, int m, int leftOffset, int rightOffset,
               long long traceBudget, EditScript &out)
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

    // No common line: the search would delete every left line, then insert
    // every right one.
    bool shared = false;
    if (n > 0 && m > 0 && static_cast<long long>(n) * m <= 4096) {
        for (int i = 0; i < n && !shared; ++i)
            shared = std::find(b, b + m, a[i]) != b + m;
    } else if (n > 0 && m > 0) {
        const int maxId = std::max(*std::max_element(a, a + n), *std::max_element(b, b + m));
        std::vector<bool> inLeft(static_cast<std::size_t>(maxId) + 1, false);
        for (int i = 0; i < n; ++i)
            inLeft[static_cast<std::size_t>(a[i])] = true;
        for (int j = 0; j < m && !shared; ++j)
            shared = inLeft[static_cast<std::size_t>(b[j])];
    }
    if (!shared) {
        for (int i = 0; i < n; ++i)
            out.push_back({leftOffset + i, -1, EditOp::removed});
        for (int j = 0; j < m; ++j)
            out.push_back({-1, rightOffset + j, EditOp::added});
        return;
    }

    MyersSearch search(a, n, b, m);
    const int checkpointEvery =
        std::max(16, static_cast<int>(std::ceil(std::sqrt(search.maxD() / 2.0))));
    std::vector<std::vector<int>> copies;
    long long stored = 0;
    bool checkpointing = false;
    int lastD = 0;
    for (int d = 0; d <= search.maxD(); ++d) {
        copies.emplace_back();
        if (!checkpointing && stored + d > traceBudget)
            checkpointing = true;
        if (!checkpointing || d % checkpointEvery == 0) {
            search.saveBand(d, copies.back());
            stored += d;
        }
        if (search.step(d)) {
            lastD = d;
            break;
        }
    }

    const std::size_t start = out.size();
    int x = n;
    int y = m;
    for (int d = lastD; d >= 0; --d) {
        if (d > 0 && copies[static_cast<std::size_t>(d)].empty()) {
            // Rebuild the copies after the nearest kept one, up to d.
            const int c = d - d % checkpointEvery;
            search.loadBand(c, copies[static_cast<std::size_t>(c)]);
            for (int s = c; s < d; ++s) {
                search.step(s);
                search.saveBand(s + 1, copies[static_cast<std::size_t>(s + 1)]);
            }
        }
        const std::vector<int> &v = copies[static_cast<std::size_t>(d)];
        const int k = x - y;
        int prevK;
        if (k == -d || (k != d && bandValue(v, d, k - 1) < bandValue(v, d, k + 1)))
            prevK = k + 1;
        else
            prevK = k - 1;
        const int prevX = bandValue(v, d, prevK);
        const int prevY = prevX - prevK;
        while (x > prevX && y > prevY) {
            out.push_back({leftOffset + x - 1, rightOffset + y - 1, EditOp::same});
            --x;
            --y;
        }
        if (d > 0) {
            if (x > prevX) {
                out.push_back({leftOffset + x - 1, -1, EditOp::removed});
                --x;
            } else {
                out.push_back({-1, rightOffset + y - 1, EditOp::added});
                --y;
            }
        }
        if (checkpointing && d % checkpointEvery != 0)
            std::vector<int>().swap(copies[static_cast<std::size_t>(d)]);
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
              static_cast<int>(right.size()), 0, 0, traceBudget, out);
    return out;
}
} // namespace sequenceDiffDetail

EditScript myersDiff(const LineIds &left, const LineIds &right)
{
    return sequenceDiffDetail::myersDiffWithTraceBudget(left, right, defaultTraceBudget);
}

EditScript fallbackSegmentDiff(const LineIds &left, const LineIds &right, int leftStart,
                               int leftEnd, int rightStart, int rightEnd)
{
    EditScript out;
    myersInto(left.data() + leftStart, leftEnd - leftStart, right.data() + rightStart,
              rightEnd - rightStart, leftStart, rightStart, defaultTraceBudget, out);
    return out;
}

} // namespace quorvane
