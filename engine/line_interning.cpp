// Lines become integer ids through their comparison keys, so the sequence
// algorithms compare integers and each line is normalised exactly once.

#include "engine/line_normalization.h"
#include "engine/sequence_diff.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

namespace quorvane {

namespace {

// The table's hash of a key: its bytes eight at a time, each step a multiply
// and a shift, then a final mix so that the low bits the table uses depend on
// every byte. Several times faster than hashing unit by unit, which showed in
// every diff of many lines.
uint hashOfBytes(const unsigned char *bytes, std::size_t size)
{
    constexpr std::uint64_t multiplier = 0xBF58476D1CE4E5B9ULL;
    std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ size;
    std::size_t left = size;
    for (; left >= 8; left -= 8, bytes += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes, 8);
        h = (h ^ word) * multiplier;
        h ^= h >> 29;
    }
    if (left > 0) {
        // The last eight bytes, overlapping the ones hashed already, rather
        // than a copy of variable length (a call per key).
        std::uint64_t word = 0;
        if (size >= 8) {
            std::memcpy(&word, bytes + left - 8, 8);
        } else {
            for (std::size_t k = 0; k < left; ++k)
                word |= std::uint64_t(bytes[k]) << (8 * k);
        }
        h = (h ^ word) * multiplier;
        h ^= h >> 29;
    }
    h ^= h >> 32;
    h *= 0x94D049BB133111EBULL;
    h ^= h >> 31;
    return static_cast<uint>(h);
}

// Keys go through the table a block at a time: each block's slots are
// prefetched while its keys are made and hashed.
template <typename Key, typename Map, typename KeyOf>
LineIds internInBlocks(int count, Map &map, const KeyOf &keyOf)
{
    LineIds ids;
    ids.reserve(static_cast<std::size_t>(count));
    map.reserve(std::max(map.size(), count));
    constexpr int block = 16;
    std::array<Key, block> keys;
    std::array<uint, block> hashes{};
    for (int start = 0; start < count; start += block) {
        const int n = std::min(block, count - start);
        for (int k = 0; k < n; ++k) {
            keys[k] = keyOf(start + k);
            hashes[k] = Map::hashOf(keys[k]);
            map.prefetch(hashes[k]);
        }
        for (int k = 0; k < n; ++k)
            ids.push_back(map.idFor(keys[k], hashes[k]));
    }
    return ids;
}

} // namespace

void KeySlots::reserve(int keys)
{
    std::size_t slotCount = 16;
    while (slotCount < 2 * static_cast<std::size_t>(keys))
        slotCount *= 2;
    if (slotCount <= m_slots.size())
        return;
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

void KeySlots::prefetch(uint hash) const
{
#if defined(__GNUC__) || defined(__clang__)
    if (!m_slots.empty())
        __builtin_prefetch(&m_slots[hash & (m_slots.size() - 1)]);
#else
    Q_UNUSED(hash);
#endif
}

uint LineIdMap::hashOf(const QString &key)
{
    return hashOfBytes(reinterpret_cast<const unsigned char *>(key.constData()),
                       static_cast<std::size_t>(key.size()) * sizeof(QChar));
}

void LineIdMap::reserve(int keys)
{
    m_keys.reserve(static_cast<std::size_t>(keys));
    m_slots.reserve(keys);
}

int LineIdMap::idFor(const QString &key, uint hash)
{
    const int id = m_slots.findOrAdd(
        hash, size(), [&](int known) { return m_keys[static_cast<std::size_t>(known)] == key; });
    if (id == size())
        m_keys.push_back(key);
    return id;
}

uint ByteLineIdMap::hashOf(std::string_view key)
{
    return hashOfBytes(reinterpret_cast<const unsigned char *>(key.data()), key.size());
}

void ByteLineIdMap::reserve(int keys)
{
    m_keys.reserve(static_cast<std::size_t>(keys));
    m_slots.reserve(keys);
}

int ByteLineIdMap::idFor(std::string_view key, uint hash)
{
    const int id = m_slots.findOrAdd(
        hash, size(), [&](int known) { return m_keys[static_cast<std::size_t>(known)] == key; });
    if (id == size())
        m_keys.push_back(key);
    return id;
}

LineIds internLines(const QStringList &lines, const DiffOptions &options, LineIdMap &map)
{
    const IgnorePatternList noPatterns;
    const IgnorePatternList &patterns =
        options.ignorePatterns.isEmpty() ? noPatterns : ignorePatternsFor(options.ignorePatterns);
    return internInBlocks<QString>(static_cast<int>(lines.size()), map, [&](int k) {
        return normalizeLineForCompare(lines[k], options, patterns);
    });
}

LineIds internByteLines(const char *bytes, const std::vector<int> &starts, ByteLineIdMap &map)
{
    return internInBlocks<std::string_view>(static_cast<int>(starts.size()) - 1, map, [&](int k) {
        const auto at = static_cast<std::size_t>(k);
        return std::string_view(bytes + starts[at],
                                static_cast<std::size_t>(starts[at + 1] - 1 - starts[at]));
    });
}

} // namespace quorvane
