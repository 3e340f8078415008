/*
 * Derives key bytes from a password with bcrypt's variant of Blowfish. bcryptPbkdf digests the
 * password once and then calls bcryptHash for each output block and round; that keys a fresh
 * cipher from the two digests and encrypts a fixed text with it. Every key expansion builds on the
 * tables the previous one left, so the order of the expansions decides the result.
 */
#include "remote/ssh/blowfish.h"

#include "remote/ssh/ssh_crypto.h"

#include <algorithm>
#include <stdexcept>

namespace quorvane {

namespace {

// Reads the key (or salt) cyclically, four bytes to a big-endian word.
class KeyStream
{
public:
    explicit KeyStream(const QByteArray &bytes)
        : m_bytes(bytes)
    {
    }
    quint32 next()
    {
        quint32 word = 0;
        // The position carries over between calls: the six bytes 1 to 6 give 0x01020304, then
        // 0x05060102, then 0x03040506.
        for (int i = 0; i < 4; ++i) {
            word = (word << 8) | quint8(m_bytes.at(m_pos));
            m_pos = (m_pos + 1) % m_bytes.size();
        }
        return word;
    }

private:
    // Only a reference, so the array has to outlive the stream; it must not be empty, since next()
    // takes a remainder by its size.
    const QByteArray &m_bytes;
    qsizetype m_pos = 0;
};

// "OxychromaticBlowfishSwatDynamite", the text bcrypt_hash encrypts.
constexpr char bcryptMagic[] = "OxychromaticBlowfishSwatDynamite";

} // namespace

void Blowfish::init()
{
    std::copy(std::begin(blowfishconst::initialP), std::end(blowfishconst::initialP), m_p.begin());
    const quint32 *boxes[4] = {blowfishconst::initialS0, blowfishconst::initialS1,
                               blowfishconst::initialS2, blowfishconst::initialS3};
    for (int b = 0; b < 4; ++b)
        std::copy(boxes[b], boxes[b] + 256, m_s[b].begin());
}

quint32 Blowfish::f(quint32 x) const
{
    // The additions rely on quint32 wrapping modulo 2^32.
    return ((m_s[0][x >> 24] + m_s[1][(x >> 16) & 0xff]) ^ m_s[2][(x >> 8) & 0xff]) +
           m_s[3][x & 0xff];
}

void Blowfish::encryptBlock(quint32 &left, quint32 &right) const
{
    quint32 l = left;
    quint32 r = right;
    for (int i = 0; i < 16; ++i) {
        l ^= m_p[i];
        r ^= f(l);
        std::swap(l, r);
    }
    // Undoes the swap of the sixteenth round, so that the last two subkeys meet the right halves.
    std::swap(l, r);
    r ^= m_p[16];
    l ^= m_p[17];
    left = l;
    right = r;
}

void Blowfish::expandKeyWithSalt(const QByteArray &salt, const QByteArray &key)
{
    KeyStream keyStream(key);
    for (quint32 &p : m_p)
        p ^= keyStream.next();
    KeyStream saltStream(salt);
    quint32 l = 0;
    quint32 r = 0;
    // Each encryption already uses the words written before it, and l, r and the salt position run
    // on from the subkeys into the boxes. The 18 subkeys take 72 salt bytes, so with a 64-byte
    // salt the first box starts at salt byte 8.
    auto fill = [&](quint32 *words, int count) {
        for (int i = 0; i < count; i += 2) {
            l ^= saltStream.next();
            r ^= saltStream.next();
            encryptBlock(l, r);
            words[i] = l;
            words[i + 1] = r;
        }
    };
    fill(m_p.data(), 18);
    for (auto &box : m_s)
        fill(box.data(), 256);
}

void Blowfish::expandKey(const QByteArray &key)
{
    KeyStream keyStream(key);
    for (quint32 &p : m_p)
        p ^= keyStream.next();
    quint32 l = 0;
    quint32 r = 0;
    auto fill = [&](quint32 *words, int count) {
        for (int i = 0; i < count; i += 2) {
            encryptBlock(l, r);
            words[i] = l;
            words[i + 1] = r;
        }
    };
    fill(m_p.data(), 18);
    for (auto &box : m_s)
        fill(box.data(), 256);
}

QByteArray bcryptHash(const QByteArray &sha2pass, const QByteArray &sha2salt)
{
    Blowfish state;
    state.expandKeyWithSalt(sha2salt, sha2pass);
    for (int i = 0; i < 64; ++i) {
        state.expandKey(sha2salt);
        state.expandKey(sha2pass);
    }
    quint32 words[8];
    for (int i = 0; i < 8; ++i) {
        words[i] = 0;
        for (int j = 0; j < 4; ++j)
            words[i] = (words[i] << 8) | quint8(bcryptMagic[i * 4 + j]);
    }
    for (int round = 0; round < 64; ++round)
        for (int i = 0; i < 8; i += 2)
            state.encryptBlock(words[i], words[i + 1]);
    QByteArray out(32, '\0');
    // The words were read big-endian but go out little-endian: 0x01020304 becomes the bytes 4, 3,
    // 2, 1.
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 4; ++j)
            out[i * 4 + j] = char((words[i] >> (8 * j)) & 0xff);
    return out;
}

QByteArray bcryptPbkdf(const QByteArray &password, const QByteArray &salt, int keyLength,
                       int rounds)
{
    if (rounds < 1 || keyLength < 1)
        throw std::invalid_argument("invalid bcrypt-pbkdf parameters");
    const QByteArray sha2pass = sshcrypto::sha512(password);
    // Blocks are interleaved, not appended. For 48 bytes the stride is 2 and the amount 24: block
    // 1 fills positions 0, 2, up to 46, and block 2 fills 1, 3, up to 47.
    const int stride = (keyLength + 31) / 32;
    const int amount = (keyLength + stride - 1) / stride;
    QByteArray key(keyLength, '\0');
    int remaining = keyLength;
    for (quint32 count = 1; remaining > 0; ++count) {
        // The block number, from 1 and big-endian, makes each block's salt differ.
        QByteArray countedSalt = salt;
        for (int shift = 24; shift >= 0; shift -= 8)
            countedSalt.append(char((count >> shift) & 0xff));
        QByteArray tmp = bcryptHash(sha2pass, sshcrypto::sha512(countedSalt));
        QByteArray out = tmp;
        // Later rounds use the previous hash as their salt, and all of them are folded into the
        // block by XOR.
        for (int r = 1; r < rounds; ++r) {
            tmp = bcryptHash(sha2pass, sshcrypto::sha512(tmp));
            for (int i = 0; i < 32; ++i)
                out[i] = char(out[i] ^ tmp[i]);
        }
        for (int i = 0; i < amount && remaining > 0; ++i) {
            const int dest = i * stride + int(count) - 1;
            if (dest >= keyLength)
                break;
            key[dest] = out[i];
            --remaining;
        }
    }
    return key;
}

} // namespace quorvane
