/*
 * Checks the cryptographic primitives against published test vectors, then the host-key layer
 * built on them. The primitive tests feed fixed hex input and mostly compare the result as hex
 * text. The host-key tests need RSA signatures over chosen data, so TestRsaKey generates a key,
 * its blob() goes through parseHostKeyBlob, and its raw signatures are wrapped by signatureBlob
 * before verifySignature sees them. The RSA key is fresh on each run, so those cases assert
 * verdicts and sizes, not signature bytes.
 */
#include "remote/ssh/ssh_crypto.h"
#include "remote/ssh/ssh_host_key.h"
#include "remote/ssh/ssh_wire.h"

#include "tests/remote/ssh/ssh_test_support.h"

#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

using namespace quorvane;
using sshtest::hex;

TEST(SshPrimitives, chacha20BlockFunctionOfRfc8439)
{
    // Section 2.3.2: the IETF layout's counter word 1 and nonce 00000009 0000004a 00000000
    // are, in the original layout, the 64-bit counter 0x0900000000000001 and the nonce
    // 0000004a00000000.
    const QByteArray key = hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    // Encrypting 64 zero bytes returns the keystream block itself, since XOR with zero changes
    // nothing. The counter is laid out little-endian, so 0x0900000000000001 puts 1 in the low word
    // and the bytes 00 00 00 09 in the high one.
    const QByteArray block = sshcrypto::chacha20(key, 0x0900000000000001ULL,
                                                 hex("0000004a00000000"), QByteArray(64, '\0'));
    EXPECT_EQ(block.toHex(),
              QByteArray("10f1e7e4d13b5915500fdd1fa32071c4c7d1f4c733c068030422aa9ac3d46c4e"
                         "d2826446079faa0914c2d705d98b02a2b5129cd1de164eb9cbd083e8a2503c4e"));
}

TEST(SshPrimitives, poly1305OfRfc8439)
{
    const QByteArray key = hex("85d6be7857556d337f4452fe42d506a80103808afb0db2fd4abff6af4149f51b");
    EXPECT_EQ(sshcrypto::poly1305(key, "Cryptographic Forum Research Group").toHex(),
              QByteArray("a8061dc1305136c6c22b8baf0c0127a9"));
}

TEST(SshPrimitives, x25519OfRfc7748)
{
    EXPECT_EQ(
        sshcrypto::x25519(hex("a546e36bf0527c9d3b16154b82465edd62144c0ac1fc5a18506a2244ba449ac4"),
                          hex("e6db6867583030db3594c1a424b15f7c726624ec26b3353b10a903a6d0ab1c4c"))
            .toHex(),
        QByteArray("c3da55379de9c6908e94ea4df28d084f32eccf03491c71f754b4075577a28552"));
    const QByteArray alice =
        hex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
    const QByteArray bob = hex("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb");
    EXPECT_EQ(sshcrypto::x25519PublicKey(alice).toHex(),
              QByteArray("8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a"));
    EXPECT_EQ(sshcrypto::x25519PublicKey(bob).toHex(),
              QByteArray("de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f"));
    // This is hex text, unlike the raw keys above, so it is compared with toHex() output. Both
    // sides have to reach it, each from its own private key and the other's public key.
    const QByteArray shared = "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742";
    EXPECT_EQ(sshcrypto::x25519(alice, sshcrypto::x25519PublicKey(bob)).toHex(), shared);
    EXPECT_EQ(sshcrypto::x25519(bob, sshcrypto::x25519PublicKey(alice)).toHex(), shared);
    // A low-order point gives the all-zero secret, which is refused.
    EXPECT_THROW(sshcrypto::x25519(alice, QByteArray(32, '\0')), std::runtime_error);
}

TEST(SshPrimitives, ed25519OfRfc8032)
{
    struct Case
    {
        const char *publicKey;
        const char *message;
        const char *signature;
    };
    const Case cases[] = {
        {"d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
         "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e3970"
         "1cf9b46bd25bf5f0595bbe24655141438e7a100b"},
        {"3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
         "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613"
         "d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"},
    };
    for (const Case &c : cases) {
        const QByteArray key = hex(c.publicKey), message = hex(c.message);
        QByteArray signature = hex(c.signature);
        EXPECT_TRUE(sshcrypto::ed25519Verify(key, message, signature)) << c.publicKey;
        // The appended byte makes the message differ even in the first case, where it is empty.
        EXPECT_FALSE(sshcrypto::ed25519Verify(key, message + "x", signature));
        // The flip comes after the accepting check because it alters the signature in place. Byte
        // 10 lies in the first 32 bytes, the encoded point R.
        signature[10] = char(signature[10] ^ 1);
        EXPECT_FALSE(sshcrypto::ed25519Verify(key, message, signature));
        EXPECT_FALSE(sshcrypto::ed25519Verify(key, message, signature.left(63)));
    }
}

namespace {

// A fresh RSA key: its public blob and a signer over the given hash.
struct TestRsaKey
{
    // Owned by this object and freed in its destructor, so an instance is used in place and not
    // copied.
    EVP_PKEY *key = nullptr;
    QByteArray n, e;
    TestRsaKey()
    {
        key = EVP_RSA_gen(2048);
        BIGNUM *bn = nullptr, *be = nullptr;
        // With a null pointer passed in, OpenSSL allocates the number and the caller has to free
        // it.
        EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_N, &bn);
        EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_E, &be);
        // BN_num_bytes gives the minimal length, so neither array starts with a zero byte. A
        // 2048-bit modulus takes 256 bytes.
        n.resize(BN_num_bytes(bn));
        e.resize(BN_num_bytes(be));
        BN_bn2bin(bn, reinterpret_cast<uchar *>(n.data()));
        BN_bn2bin(be, reinterpret_cast<uchar *>(e.data()));
        BN_free(bn);
        BN_free(be);
    }
    ~TestRsaKey() { EVP_PKEY_free(key); }
    QByteArray blob() const
    {
        SshWireWriter w;
        w.writeString(QStringLiteral("ssh-rsa"));
        // The exponent precedes the modulus in an ssh-rsa key blob; in the other order a parser
        // would take one for the other.
        w.writeMpint(e);
        w.writeMpint(n);
        return w.toBytes();
    }
    // Hashes data with md and signs the result with PKCS #1 v1.5 padding, OpenSSL's default for
    // RSA keys. An exchange hash passed in is therefore hashed a second time, as the SSH signature
    // algorithms do.
    QByteArray sign(const EVP_MD *md, const QByteArray &data) const
    {
        EVP_MD_CTX *ctx = EVP_MD_CTX_new();
        EVP_DigestSignInit(ctx, nullptr, md, nullptr, key);
        size_t length = 0;
        // A null output buffer makes this call report only the size needed; the second call writes
        // the signature.
        EVP_DigestSign(ctx, nullptr, &length, reinterpret_cast<const uchar *>(data.constData()),
                       size_t(data.size()));
        QByteArray out(int(length), '\0');
        EVP_DigestSign(ctx, reinterpret_cast<uchar *>(out.data()), &length,
                       reinterpret_cast<const uchar *>(data.constData()), size_t(data.size()));
        EVP_MD_CTX_free(ctx);
        return out;
    }
};

// The name is a separate argument so that a case can label a signature with an algorithm it was
// not made for.
QByteArray signatureBlob(const char *name, const QByteArray &signature)
{
    SshWireWriter w;
    w.writeString(QString::fromLatin1(name));
    w.writeBytes(signature);
    return w.toBytes();
}

} // namespace

TEST(SshHostKeySignature, rsaSignaturesAndTheirRefusals)
{
    const TestRsaKey rsa;
    const SshHostKey key = parseHostKeyBlob(rsa.blob());
    ASSERT_TRUE(key.rsa);
    EXPECT_EQ(key.keyType(), QStringLiteral("ssh-rsa"));
    EXPECT_EQ(key.rsa->byteLength(), 256);
    const QByteArray h = sshcrypto::sha256("exchange hash");
    const QByteArray s256 = rsa.sign(EVP_sha256(), h);
    const QByteArray s512 = rsa.sign(EVP_sha512(), h);
    const QByteArray s1 = rsa.sign(EVP_sha1(), h);
    QByteArray notBelowN = QByteArray(1, '\0') + rsa.n; // n itself, padded
    // Keeping the last 256 of 257 bytes drops the zero again and leaves n, the smallest value an
    // RSA signature must not reach.
    notBelowN = notBelowN.right(256);
    QByteArray aboveN = rsa.n;
    // With the first and last bytes at 0xFF the number cannot be smaller than n, whichever n was
    // generated.
    aboveN[255] = char(0xFF);
    aboveN[0] = char(0xFF);
    struct Case
    {
        const char *name;
        QByteArray signature;
        QByteArray data;
        // Passed to verifySignature apart from the name inside the blob; the two have to agree.
        const char *negotiated;
        bool valid;
    };
    // The 257-byte row encodes the same integer as the valid signature, so only an exact length
    // check refuses it. In the SHA-1 row both names agree and the signature is genuine, so the
    // refusal rests on the algorithm alone.
    const Case cases[] = {
        {"rsa-sha2-256", s256, h, "rsa-sha2-256", true},
        {"rsa-sha2-512", s512, h, "rsa-sha2-512", true},
        {"rsa-sha2-256", s256, h + "x", "rsa-sha2-256", false},                 // other data
        {"rsa-sha2-512", s256, h, "rsa-sha2-512", false},                       // hash mismatch
        {"rsa-sha2-256", s256.mid(1), h, "rsa-sha2-256", false},                // too short
        {"rsa-sha2-256", QByteArray(1, '\0') + s256, h, "rsa-sha2-256", false}, // too long
        {"rsa-sha2-256", notBelowN, h, "rsa-sha2-256", false},
        {"rsa-sha2-256", aboveN, h, "rsa-sha2-256", false},
        {"ssh-rsa", s1, h, "ssh-rsa", false},             // SHA-1 refused
        {"rsa-sha2-256", s256, h, "rsa-sha2-512", false}, // not negotiated
        {"ssh-ed25519", s256, h, "ssh-ed25519", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(key.verifySignature(signatureBlob(c.name, c.signature), c.data,
                                      QString::fromLatin1(c.negotiated)),
                  c.valid)
            << c.name << " " << c.signature.size();
}

TEST(SshHostKeySignature, blobsAndEncoding)
{
    SshWireWriter w;
    w.writeString(QStringLiteral("ssh-ed25519"));
    w.writeBytes(QByteArray(31, 'k'));
    EXPECT_EQ(sshtest::thrownMessage([&] { parseHostKeyBlob(w.toBytes()); }),
              QStringLiteral("bad ed25519 host key length: 31"));
    // The blob ends after the type name, so the type has to be refused before any further field is
    // read.
    SshWireWriter other;
    other.writeString(QStringLiteral("ecdsa-sha2-nistp256"));
    EXPECT_EQ(sshtest::thrownMessage([&] { parseHostKeyBlob(other.toBytes()); }),
              QStringLiteral("unsupported host-key type: ecdsa-sha2-nistp256"));
    // The SHA-256 DigestInfo prefix is 19 bytes and the hash 32, together 51. With 00 01, a
    // closing 00 and at least eight FF bytes, the smallest length is 62: 64 leaves room for ten FF
    // bytes, and 61 is refused.
    const QByteArray em = emsaPkcs1v15Encode(QByteArray(32, '\x5a'), QStringLiteral("sha256"), 64);
    EXPECT_EQ(em.left(2).toHex(), QByteArray("0001"));
    EXPECT_EQ(em.size(), 64);
    EXPECT_EQ(em.mid(2, 10), QByteArray(10, char(0xFF)));
    EXPECT_THROW(emsaPkcs1v15Encode(QByteArray(32, 'x'), QStringLiteral("sha256"), 61),
                 std::invalid_argument);
    EXPECT_THROW(sshcrypto::digestByName(QStringLiteral("md5"), "x"), std::invalid_argument);
    EXPECT_EQ(i2osp(hex("0102"), 4).toHex(), QByteArray("00000102"));
    // Input longer than the requested length loses its high bytes instead of raising an error.
    EXPECT_EQ(i2osp(hex("010203"), 2).toHex(), QByteArray("0203"));
}

TEST(SshHostKeySignature, fingerprintHasNoPadding)
{
    // OpenSSH's form: unpadded base64 of the SHA-256 of the blob.
    const QByteArray blob = QByteArray::fromBase64(
        "AAAAC3NzaC1lZDI1NTE5AAAAICBvZzfCDutqDz9d4HziBe14u3M6uHjgxHDXzOwGVui8");
    // A 32-byte digest encodes to 43 base64 characters and one '=', which is left off.
    EXPECT_EQ(hostKeyFingerprint(blob),
              QStringLiteral("SHA256:aRqjECr/3tYiXvvdS6wMoWa89TY8PXSMbcsMInY3DJE"));
}
