/*
 * Computes SHA-256 digests and, on top of them, keyed HMACs, as raw bytes or lower-case hex.
 * sha256 feeds the message through compress in 64-byte blocks, each updating the same eight-word
 * state, then adds the padded tail and writes the state out. hmacSha256 runs that hash twice, over
 * an inner and an outer padded key. Everything is held in local variables, so calls are
 * independent of each other.
 */
#include "shell/core/hmac_sha256.h"

#include <algorithm>

namespace quorvane {

namespace {

constexpr std::array<std::uint32_t, 64> roundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr std::size_t blockBytes = 64;

// count must lie in 1..31, as a shift by 32 would be undefined; the callers here pass 2 to 25.
std::uint32_t rotateRight(std::uint32_t value, int count)
{
    return (value >> count) | (value << (32 - count));
}

// Mixes one 64-byte block into state. Blocks must come in message order, because each result is
// the starting point for the next. Additions wrap modulo 2^32, as the algorithm requires, which is
// why all words are unsigned 32-bit.
void compress(std::array<std::uint32_t, 8> &state, const std::uint8_t *block)
{
    // The first 16 words are the block read big-endian, whatever the machine's byte order; the
    // other 48 are derived from earlier words.
    std::array<std::uint32_t, 64> w{};
    for (int i = 0; i < 16; ++i)
        w[i] = std::uint32_t(block[4 * i]) << 24 | std::uint32_t(block[4 * i + 1]) << 16 |
               std::uint32_t(block[4 * i + 2]) << 8 | std::uint32_t(block[4 * i + 3]);
    for (int i = 16; i < 64; ++i) {
        const std::uint32_t s0 =
            rotateRight(w[i - 15], 7) ^ rotateRight(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const std::uint32_t s1 =
            rotateRight(w[i - 2], 17) ^ rotateRight(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int i = 0; i < 64; ++i) {
        const std::uint32_t s1 = rotateRight(e, 6) ^ rotateRight(e, 11) ^ rotateRight(e, 25);
        const std::uint32_t choice = (e & f) ^ (~e & g);
        const std::uint32_t t1 = h + s1 + choice + roundConstants[i] + w[i];
        const std::uint32_t s0 = rotateRight(a, 2) ^ rotateRight(a, 13) ^ rotateRight(a, 22);
        const std::uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
        const std::uint32_t t2 = s0 + majority;
        // The words shift down one place, from h backwards, so each is copied before it is
        // overwritten.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // Adding the old state to the result keeps the step from being undone by running the rounds
    // backwards.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

} // namespace

std::array<std::uint8_t, 32> sha256(std::string_view message)
{
    std::array<std::uint32_t, 8> state = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                          0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(message.data());
    // Rounds down to full blocks: 130 bytes give 128, leaving 2 for the tail.
    std::size_t whole = message.size() / blockBytes * blockBytes;
    for (std::size_t offset = 0; offset < whole; offset += blockBytes)
        compress(state, bytes + offset);

    // The tail, the 0x80 marker and the bit length fill one or two last blocks.
    std::array<std::uint8_t, 2 * blockBytes> tail{};
    const std::size_t rest = message.size() - whole;
    for (std::size_t i = 0; i < rest; ++i)
        tail[i] = bytes[whole + i];
    tail[rest] = 0x80;
    // The marker and the length need 9 bytes. With 55 left over, 55 + 9 = 64 fits one block; with
    // 56 a second is needed.
    const std::size_t tailBytes = rest + 1 + 8 <= blockBytes ? blockBytes : 2 * blockBytes;
    const std::uint64_t bitLength = std::uint64_t(message.size()) * 8;
    // Big-endian, so the lowest byte of the length goes last. The bytes between marker and length
    // stay zero from the initialisation.
    for (int i = 0; i < 8; ++i)
        tail[tailBytes - 1 - i] = std::uint8_t(bitLength >> (8 * i));
    for (std::size_t offset = 0; offset < tailBytes; offset += blockBytes)
        compress(state, tail.data() + offset);

    std::array<std::uint8_t, 32> digest{};
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 4; ++j)
            digest[4 * i + j] = std::uint8_t(state[i] >> (24 - 8 * j));
    return digest;
}

std::array<std::uint8_t, 32> hmacSha256(std::string_view key, std::string_view message)
{
    // The key always fills exactly one block: a shorter one is padded with zeros, one over 64
    // bytes is replaced by its 32-byte digest, and one of exactly 64 is used as it is.
    std::string block(blockBytes, '\0');
    if (key.size() > blockBytes) {
        const auto hashed = sha256(key);
        std::copy(hashed.begin(), hashed.end(), block.begin());
    } else {
        std::copy(key.begin(), key.end(), block.begin());
    }
    std::string inner(block), outer(block);
    for (std::size_t i = 0; i < blockBytes; ++i) {
        inner[i] = char(inner[i] ^ 0x36);
        outer[i] = char(outer[i] ^ 0x5c);
    }
    // Appends the message to inner in place, so the padded key is hashed ahead of it.
    const auto innerDigest = sha256(inner.append(message));
    outer.append(reinterpret_cast<const char *>(innerDigest.data()), innerDigest.size());
    return sha256(outer);
}

std::string toLowerHex(std::string_view bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * bytes.size());
    for (char c : bytes) {
        // Without the cast, a byte from 0x80 up could be negative where char is signed, and the
        // shift would give an index outside digits.
        const auto byte = static_cast<unsigned char>(c);
        hex += digits[byte >> 4];
        hex += digits[byte & 0x0F];
    }
    return hex;
}

std::string hmacSha256Hex(std::string_view key, std::string_view message)
{
    const auto mac = hmacSha256(key, message);
    return toLowerHex(std::string_view(reinterpret_cast<const char *>(mac.data()), mac.size()));
}

} // namespace quorvane
