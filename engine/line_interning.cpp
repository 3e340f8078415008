// Lines become integer ids through their comparison keys, so the sequence
// algorithms compare integers and each line is normalised exactly once.

#include "engine/line_normalization.h"
#include "engine/sequence_diff.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

namespace quorvane {

namespace {

// The table's hash of a key: its UTF-16 units eight bytes at a time, each
// step a multiply and a shift, then a final mix so that the low bits the
// table uses depend on every unit. Several times faster than hashing unit by
// unit, which showed in every diff of many lines.
} // namespace

uint LineIdMap::hashOf(const QString &key)
{
    constexpr std::uint64_t multiplier = 0xBF58476D1CE4E5B9ULL;
    const auto *bytes = reinterpret_cast<const unsigned char *>(key.constData());
    std::size_t left = static_cast<std::size_t>(key.size()) * sizeof(QChar);
    std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ left;
    for (; left >= 8; left -= 8, bytes += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes, 8);
        h = (h ^ word) * multiplier;
        h ^= h >> 29;
    }
    if (left > 0) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes, left);
        h = (h ^ word) * multiplier;
        h ^= h >> 29;
    }
    h ^= h >> 32;
    h *= 0x94D049BB133111EBULL;
    h ^= h >> 31;
    return static_cast<uint>(h);
}

void LineIdMap::reserve(int keys)
{
    m_keys.reserve(static_cast<std::size_t>(keys));
    std::size_t slotCount = 16;
    while (slotCount < 2 * static_cast<std::size_t>(keys))
        slotCount *= 2;
    if (slotCount > m_slots.size()) {
        const std::vector<Slot> old = std::exchange(m_slots, std::vector<Slot>(slotCount));
        const std::size_t mask = slotCount - 1;
        for (const Slot &slot : old) {
            if (slot.id < 0)
                continue;
            std::size_t at = slot.hash & mask;
            while (m_slots[at].id >= 0)
                at = (at + 1) & mask;
            m_slots[at] = slot;
        }
    }
}

void LineIdMap::grow()
{
    reserve(std::max(8, size() * 2));
}

void LineIdMap::prefetch(uint hash) const
{
#if defined(__GNUC__) || defined(__clang__)
    if (!m_slots.empty())
        __builtin_prefetch(&m_slots[hash & (m_slots.size() - 1)]);
#else
    Q_UNUSED(hash);
#endif
}

int LineIdMap::idFor(const QString &key, uint hash)
{
    if (2 * (m_keys.size() + 1) > m_slots.size())
        grow();
    const std::size_t mask = m_slots.size() - 1;
    std::size_t at = hash & mask;
    while (true) {
        const Slot &slot = m_slots[at];
        if (slot.id < 0)
            break;
        if (slot.hash == hash && m_keys[static_cast<std::size_t>(slot.id)] == key)
            return slot.id;
        at = (at + 1) & mask;
    }
    const int id = size();
    m_slots[at] = {id, hash};
    m_keys.push_back(key);
    return id;
}

LineIds internLines(const QStringList &lines, const DiffOptions &options, LineIdMap &map)
{
    const IgnorePatternList noPatterns;
    const IgnorePatternList &patterns =
        options.ignorePatterns.isEmpty() ? noPatterns : ignorePatternsFor(options.ignorePatterns);
    LineIds ids;
    ids.reserve(static_cast<std::size_t>(lines.size()));
    map.reserve(std::max(map.size(), static_cast<int>(lines.size())));
    // Keys go through the table a block at a time: each block's slots are
    // prefetched while its keys are made and hashed.
    constexpr int block = 16;
    std::array<QString, block> keys;
    std::array<uint, block> hashes{};
    for (int start = 0; start < lines.size(); start += block) {
        const int count = std::min(block, static_cast<int>(lines.size()) - start);
        for (int k = 0; k < count; ++k) {
            keys[k] = normalizeLineForCompare(lines[start + k], options, patterns);
            hashes[k] = LineIdMap::hashOf(keys[k]);
            map.prefetch(hashes[k]);
        }
        for (int k = 0; k < count; ++k)
            ids.push_back(map.idFor(keys[k], hashes[k]));
    }
    return ids;
}

} // namespace quorvane
