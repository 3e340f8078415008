/*
 * Turns byte arrays into OpenSSL calls and back, for random data, hashes, MACs, ChaCha20, X25519,
 * Ed25519 and raw RSA. Small owning pointer types free each OpenSSL object on every exit path, so
 * the functions can throw or return early at any step. No state is kept between calls. Generating,
 * hashing, encrypting and deriving throw on failure, whereas the Ed25519 check answers false and
 * the RSA operation answers with an empty array.
 */
#include "remote/ssh/ssh_crypto.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include <memory>
#include <stdexcept>

namespace quorvane::sshcrypto {

namespace {

// The free function is a template argument and not a stored pointer, so the deleter has no state.
// unique_ptr skips it for null, which lets a failed OpenSSL constructor be wrapped first and
// tested afterwards.
template <typename T, void (*Free)(T *)> struct Deleter
{
    void operator()(T *p) const { Free(p); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, Deleter<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>>;
using PKey = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using PKeyCtx = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX, EVP_MD_CTX_free>>;
using Mac = std::unique_ptr<EVP_MAC, Deleter<EVP_MAC, EVP_MAC_free>>;
using MacCtx = std::unique_ptr<EVP_MAC_CTX, Deleter<EVP_MAC_CTX, EVP_MAC_CTX_free>>;
using Bn = std::unique_ptr<BIGNUM, Deleter<BIGNUM, BN_free>>;
using ParamBld = std::unique_ptr<OSSL_PARAM_BLD, Deleter<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free>>;
using Params = std::unique_ptr<OSSL_PARAM, Deleter<OSSL_PARAM, OSSL_PARAM_free>>;

const uchar *u(const QByteArray &bytes)
{
    return reinterpret_cast<const uchar *>(bytes.constData());
}

// The overload for output buffers. data() detaches a shared QByteArray, so OpenSSL writes into
// this array alone and not into a copy that shares its storage.
uchar *u(QByteArray &bytes)
{
    return reinterpret_cast<uchar *>(bytes.data());
}

// Being noreturn, it can end a failed check without a return value after it. The text names the
// operation only, as in "OpenSSL: digest"; OpenSSL's own error queue is not read.
[[noreturn]] void fail(const char *what)
{
    throw std::runtime_error(std::string("OpenSSL: ") + what);
}

QByteArray digest(const EVP_MD *md, const QByteArray &data)
{
    QByteArray out(EVP_MD_get_size(md), Qt::Uninitialized);
    unsigned int length = 0;
    if (EVP_Digest(data.constData(), size_t(data.size()), u(out), &length, md, nullptr) != 1)
        fail("digest");
    return out;
}

// Shared by HMAC and Poly1305. params selects the digest for HMAC and is null for Poly1305, which
// has nothing to select.
QByteArray mac(const char *name, const OSSL_PARAM *params, const QByteArray &key,
               const QByteArray &message)
{
    Mac algorithm(EVP_MAC_fetch(nullptr, name, nullptr));
    if (!algorithm)
        fail("mac");
    MacCtx ctx(EVP_MAC_CTX_new(algorithm.get()));
    if (!ctx || EVP_MAC_init(ctx.get(), u(key), size_t(key.size()), params) != 1 ||
        EVP_MAC_update(ctx.get(), u(message), size_t(message.size())) != 1)
        fail("mac");
    // The size is asked for after init because an HMAC's length depends on the digest set there:
    // 20 bytes for SHA-1, against 16 for Poly1305.
    QByteArray out(int(EVP_MAC_CTX_get_mac_size(ctx.get())), Qt::Uninitialized);
    size_t length = 0;
    if (EVP_MAC_final(ctx.get(), u(out), &length, size_t(out.size())) != 1)
        fail("mac");
    out.truncate(qsizetype(length));
    return out;
}

// Returns null when OpenSSL rejects the bytes, for example an X25519 key that is not 32 bytes
// long. Nothing is thrown here, so callers must test the result and choose between an exception
// and a plain false.
PKey rawKey(int type, bool isPrivate, const QByteArray &bytes)
{
    PKey key(isPrivate
                 ? EVP_PKEY_new_raw_private_key(type, nullptr, u(bytes), size_t(bytes.size()))
                 : EVP_PKEY_new_raw_public_key(type, nullptr, u(bytes), size_t(bytes.size())));
    return key;
}

} // namespace

QByteArray randomBytes(int count)
{
    QByteArray out(count, Qt::Uninitialized);
    // A count of zero skips OpenSSL and gives an empty array.
    if (count > 0 && RAND_bytes(u(out), count) != 1)
        fail("random");
    return out;
}

QByteArray sha1(const QByteArray &data)
{
    return digest(EVP_sha1(), data);
}

QByteArray sha256(const QByteArray &data)
{
    return digest(EVP_sha256(), data);
}

QByteArray sha512(const QByteArray &data)
{
    return digest(EVP_sha512(), data);
}

// Names are matched exactly and in lower case, so "SHA256" is refused like an unknown hash.
QByteArray digestByName(const QString &hashName, const QByteArray &data)
{
    if (hashName == QLatin1String("sha256"))
        return sha256(data);
    if (hashName == QLatin1String("sha512"))
        return sha512(data);
    if (hashName == QLatin1String("sha1"))
        return sha1(data);
    throw std::invalid_argument(("unsupported hash " + hashName).toStdString());
}

QByteArray hmacSha1(const QByteArray &key, const QByteArray &data)
{
    // A writable array, because the parameter constructor takes a non-const char pointer. The
    // parameter refers to this array without copying it, so it must outlive the mac() call. The 0
    // passed as its size makes OpenSSL measure the string.
    char digestName[] = "SHA1";
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digestName, 0),
        OSSL_PARAM_construct_end()};
    return mac("HMAC", params, key, data);
}

bool constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    // Different lengths return at once, so the length is not hidden by the timing. CRYPTO_memcmp
    // needs equal sizes for its single length argument.
    if (a.size() != b.size())
        return false;
    return CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

QByteArray chacha20(const QByteArray &key, quint64 counter, const QByteArray &nonce,
                    const QByteArray &input)
{
    if (key.size() != 32 || nonce.size() != 8)
        throw std::invalid_argument("chacha20 needs a 32-byte key and an 8-byte nonce");
    // OpenSSL's state words 12..15 come from the IV as little-endian words: the 64-bit
    // counter (low word first) and then the 64-bit nonce give the original layout.
    QByteArray iv(16, '\0');
    // Writes the counter with its low byte first: 0x0102 gives iv[0] = 0x02 and iv[1] = 0x01, and
    // the other six counter bytes are zero.
    for (int i = 0; i < 8; ++i)
        iv[i] = char(counter >> (8 * i));
    // Replaces exactly eight bytes with the nonce, whose size was checked above, so the IV stays
    // at 16 bytes.
    iv.replace(8, 8, nonce);
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    QByteArray out(input.size(), Qt::Uninitialized);
    int length = 0;
    // A stream cipher puts out as many bytes as it takes in and holds nothing back, so no final
    // call is needed. Applying the function again with the same key, counter and nonce restores
    // the input.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_chacha20(), nullptr, u(key), u(iv)) != 1 ||
        EVP_EncryptUpdate(ctx.get(), u(out), &length, u(input), int(input.size())) != 1)
        fail("chacha20");
    return out;
}

QByteArray poly1305(const QByteArray &key, const QByteArray &message)
{
    if (key.size() != 32)
        throw std::invalid_argument("poly1305 needs a 32-byte key");
    return mac("POLY1305", nullptr, key, message);
}

QByteArray x25519PublicKey(const QByteArray &privateKey)
{
    PKey key = rawKey(EVP_PKEY_X25519, true, privateKey);
    QByteArray out(32, Qt::Uninitialized);
    size_t length = 32;
    if (!key || EVP_PKEY_get_raw_public_key(key.get(), u(out), &length) != 1 || length != 32)
        fail("x25519 public key");
    return out;
}

// Both sides reach the same 32 bytes, each from its own private key and the other's public key.
QByteArray x25519(const QByteArray &privateKey, const QByteArray &peerPublicKey)
{
    PKey own = rawKey(EVP_PKEY_X25519, true, privateKey);
    PKey peer = rawKey(EVP_PKEY_X25519, false, peerPublicKey);
    if (!own || !peer)
        fail("x25519 key");
    PKeyCtx ctx(EVP_PKEY_CTX_new(own.get(), nullptr));
    QByteArray out(32, Qt::Uninitialized);
    size_t length = 32;
    // OpenSSL refuses the all-zero result of a low-order peer point here.
    if (!ctx || EVP_PKEY_derive_init(ctx.get()) != 1 ||
        EVP_PKEY_derive_set_peer(ctx.get(), peer.get()) != 1 ||
        EVP_PKEY_derive(ctx.get(), u(out), &length) != 1 || length != 32)
        fail("x25519");
    return out;
}

bool ed25519Verify(const QByteArray &publicKey, const QByteArray &message,
                   const QByteArray &signature)
{
    if (publicKey.size() != 32 || signature.size() != 64)
        return false;
    PKey key = rawKey(EVP_PKEY_ED25519, false, publicKey);
    MdCtx ctx(EVP_MD_CTX_new());
    // Ed25519 hashes internally, so no digest is named, and the message has to go through the
    // one-shot EVP_DigestVerify instead of being fed in pieces.
    if (!key || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // OpenSSL reports a mismatch as 0 and other errors as 0 or a negative value. Comparing with 1
    // turns all of them into false.
    return EVP_DigestVerify(ctx.get(), u(signature), size_t(signature.size()), u(message),
                            size_t(message.size())) == 1;
}

QByteArray rsaPublicOperation(const QByteArray &modulus, const QByteArray &exponent,
                              const QByteArray &signature)
{
    Bn n(BN_bin2bn(u(modulus), int(modulus.size()), nullptr));
    Bn e(BN_bin2bn(u(exponent), int(exponent.size()), nullptr));
    Bn s(BN_bin2bn(u(signature), int(signature.size()), nullptr));
    // The signature must be below the modulus as a number, whatever the lengths of the arrays. A
    // zero modulus is turned away before a key is built from it.
    if (!n || !e || !s || BN_is_zero(n.get()) || BN_cmp(s.get(), n.get()) >= 0)
        return {};
    ParamBld build(OSSL_PARAM_BLD_new());
    if (!build || OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) != 1 ||
        OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_E, e.get()) != 1)
        return {};
    Params params(OSSL_PARAM_BLD_to_param(build.get()));
    PKeyCtx fromData(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY *raw = nullptr;
    if (!params || !fromData || EVP_PKEY_fromdata_init(fromData.get()) != 1 ||
        EVP_PKEY_fromdata(fromData.get(), &raw, EVP_PKEY_PUBLIC_KEY, params.get()) != 1)
        return {};
    // Takes ownership of the key that fromdata returned through the plain pointer, so the returns
    // below release it.
    PKey key(raw);
    PKeyCtx ctx(EVP_PKEY_CTX_new(key.get(), nullptr));
    // Leading zeros do not count: a modulus of 257 bytes starting with 0x00 and then 0x80 or more
    // gives k = 256. A 255-byte signature then gets one zero byte in front.
    const int k = bigIntByteLength(modulus);
    // Left-pad the signature to the modulus length: the raw operation wants k bytes.
    QByteArray input = QByteArray(qMax(0, k - int(signature.size())), '\0') + signature;
    QByteArray out(k, Qt::Uninitialized);
    size_t length = size_t(k);
    // verify_recover without padding gives the bare power modulo n. The padding bytes stay in the
    // result for the caller to compare.
    if (!ctx || EVP_PKEY_verify_recover_init(ctx.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_NO_PADDING) != 1 ||
        EVP_PKEY_verify_recover(ctx.get(), u(out), &length, u(input), size_t(input.size())) != 1)
        return {};
    if (length != size_t(k))
        return {};
    return out;
}

// Counts the bytes after leading zeros; an empty or all-zero array gives 0. For 01 00 01 the two
// lower bytes give 16 bits and the top byte one more, and 17 bits round up to 3 bytes.
int bigIntByteLength(const QByteArray &magnitude)
{
    qsizetype start = 0;
    while (start < magnitude.size() && magnitude.at(int(start)) == 0)
        ++start;
    if (start == magnitude.size())
        return 0;
    int bits = int(magnitude.size() - start - 1) * 8;
    for (uchar top = uchar(magnitude.at(int(start))); top; top >>= 1)
        ++bits;
    return (bits + 7) / 8;
}

} // namespace quorvane::sshcrypto
