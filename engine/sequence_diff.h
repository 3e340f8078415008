#pragma once

#include "engine/diff_model.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <string_view>
#include <vector>

namespace quorvane {

// Lines as the sequence algorithms see them: one integer per line, equal ids
// exactly for equal comparison keys.
using LineIds = std::vector<int>;
// Key -> id slots: open addressing over a flat table of (id, hash) pairs, the
// keys kept by the caller under their ids. Interning runs once per line of
// every diff.
class KeySlots
{
public:
    // The id among the keys of this hash for which isKey(id) holds, or newId
    // (the number of keys so far), now entered under the hash, when none does.
    template <typename IsKey> int findOrAdd(uint hash, int newId, IsKey isKey)
    {
        if (2 * (static_cast<std::size_t>(newId) + 1) > m_slots.size())
            reserve(std::max(8, newId * 2));
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            Slot &slot = m_slots[at];
            if (slot.id < 0) {
                slot = {newId, hash};
                return newId;
            }
            if (slot.hash == hash && isKey(slot.id))
                return slot.id;
        }
    }
    // The table outgrows the cache: a probe issued a few keys ahead no longer
    // waits for memory.
    void prefetch(uint hash) const;
    void reserve(int keys);

private:
    // The hash sits in the slot, so that a probe reads a key only on a match.
    struct Slot
    {
        int id = -1; // none
        uint hash = 0;
    };
    std::vector<Slot> m_slots; // size a power of two
};

// Comparison key -> id, shared by the two sides of one diff.
class LineIdMap
{
public:
    // The key's id, a new one (the number of keys so far) when it is new.
    int idFor(const QString &key) { return idFor(key, hashOf(key)); }
    // The same with the key's hash already taken, after prefetch(hash).
    int idFor(const QString &key, uint hash);
    static uint hashOf(const QString &key);
    void prefetch(uint hash) const { m_slots.prefetch(hash); }
    int size() const { return static_cast<int>(m_keys.size()); }
    void reserve(int keys);

private:
    std::vector<QString> m_keys; // by id
    KeySlots m_slots;
};

// Raw line bytes -> id, for lines compared as they are (no option changes a
// key). The keys point into the caller's buffers, which outlive the map.
class ByteLineIdMap
{
public:
    int idFor(std::string_view key, uint hash);
    static uint hashOf(std::string_view key);
    void prefetch(uint hash) const { m_slots.prefetch(hash); }
    int size() const { return static_cast<int>(m_keys.size()); }
    void reserve(int keys);

private:
    std::vector<std::string_view> m_keys; // by id
    KeySlots m_slots;
};

// A bound on the work of one diff, counted in the algorithms' inner steps
// (diagonals of a Myers step, lines of a counted range, candidate pairs). Once
// it is spent the algorithms stop early and their script is incomplete: the
// caller must check exhausted() and not use it.
class DiffWorkBudget
{
public:
    explicit DiffWorkBudget(long long units)
        : m_left(units)
    {
    }
    // False once the work so far passes the budget (and from then on).
    bool spend(long long units)
    {
        m_left -= units;
        return m_left >= 0;
    }
    bool exhausted() const { return m_left < 0; }

private:
    long long m_left;
};

// Ids in order of first appearance over the left side, then the right side
// (call for the left lines first, with one map for both).
LineIds internLines(const QStringList &lines, const DiffOptions &options, LineIdMap &map);
// The same for the lines of a byte buffer: line k is the bytes [starts[k],
// starts[k + 1] - 1), the line feed between them left out.
LineIds internByteLines(const char *bytes, const std::vector<int> &starts, ByteLineIdMap &map);

// The edit script of two whole id lists under an algorithm (the structural one
// stands for Myers here).
EditScript diffLineIds(const LineIds &left, const LineIds &right, DiffAlgorithm algorithm,
                       DiffWorkBudget *budget = nullptr);

// Shortest edit script of the whole lists (greedy forward search, walked back).
// The algorithms run unbounded without a budget.
EditScript myersDiff(const LineIds &left, const LineIds &right, DiffWorkBudget *budget = nullptr);

// Edit scripts of the ranges [leftStart, leftEnd) x [rightStart, rightEnd), with
// indexes of the whole lists.
EditScript patienceDiff(const LineIds &left, const LineIds &right, int leftStart, int leftEnd,
                        int rightStart, int rightEnd, DiffWorkBudget *budget = nullptr);
EditScript histogramDiff(const LineIds &left, const LineIds &right, int leftStart, int leftEnd,
                         int rightStart, int rightEnd, DiffWorkBudget *budget = nullptr);
EditScript fallbackSegmentDiff(const LineIds &left, const LineIds &right, int leftStart,
                               int leftEnd, int rightStart, int rightEnd,
                               DiffWorkBudget *budget = nullptr);

struct CandidatePair
{
    int leftIndex = 0;
    int rightIndex = 0;

    friend bool operator==(const CandidatePair &, const CandidatePair &) = default;
};

// Longest chain of candidates with strictly increasing right indexes (patience
// sorting with back links), first pair first.
std::vector<CandidatePair> longestIncreasingChain(const std::vector<CandidatePair> &candidates);

namespace sequenceDiffDetail {
// myersDiff from saved V bands (never from direction bits) with a chosen budget
// (in integers); past it only checkpoints are kept and the steps in between are
// recomputed while walking back. Exposed so tests can force these paths.
EditScript myersDiffWithTraceBudget(const LineIds &left, const LineIds &right,
                                    long long traceBudget);
} // namespace sequenceDiffDetail

} // namespace quorvane
