#include "remote/ssh/ssh_private_key.h"

#include "remote/ssh/blowfish.h"
#include "remote/ssh/ssh_exception.h"
#include "remote/ssh/ssh_wire.h"

#include <QRegularExpression>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <memory>
#include <stdexcept>

namespace quorvane {

namespace {

[[noreturn]] void authError(const QString &message)
{
    throw SshException(SshErrorKind::auth, message);
}

const unsigned char *u(const QByteArray &bytes)
{
    return reinterpret_cast<const unsigned char *>(bytes.constData());
}

struct BnFree
{
    void operator()(BIGNUM *bn) const { BN_clear_free(bn); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

Bn bn(const QByteArray &magnitude)
{
    return Bn(BN_bin2bn(u(magnitude), int(magnitude.size()), nullptr));
}

struct PkeyFree
{
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

QByteArray signWith(EVP_PKEY *key, const EVP_MD *md, const QByteArray &data)
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    size_t length = 0;
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, md, nullptr, key) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &length, u(data), size_t(data.size())) != 1)
        throw std::runtime_error("signature set-up failed");
    QByteArray signature(qsizetype(length), '\0');
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(signature.data()), &length,
                       u(data), size_t(data.size())) != 1)
        throw std::runtime_error("signing failed");
    signature.resize(qsizetype(length));
    return signature;
}

QByteArray aesCtr(const QByteArray &key, const QByteArray &iv, const QByteArray &input)
{
    const EVP_CIPHER *cipher = key.size() == 32   ? EVP_aes_256_ctr()
                               : key.size() == 24 ? EVP_aes_192_ctr()
                                                  : EVP_aes_128_ctr();
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        EVP_CIPHER_CTX_free);
    QByteArray out(input.size(), '\0');
    int written = 0;
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), cipher, nullptr, u(key), u(iv)) != 1 ||
        EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(out.data()), &written,
                          u(input), int(input.size())) != 1)
        throw std::runtime_error("AES-CTR failed");
    return out;
}

bool isClassicPem(const QString &text)
{
    static const QRegularExpression marker(
        QStringLiteral("-----BEGIN (RSA |EC |ENCRYPTED )?PRIVATE KEY-----"));
    return marker.match(text).hasMatch();
}

} // namespace

QByteArray RsaPrivateKey::signSha256(const QByteArray &data) const
{
    // OpenSSL wants the CRT exponents as well; they follow from d, p and q.
    std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> ctx(BN_CTX_new(), BN_CTX_free);
    Bn bnN = bn(n), bnE = bn(e), bnD = bn(d), bnP = bn(p), bnQ = bn(q), bnIqmp = bn(iqmp);
    Bn dmp1(BN_new()), dmq1(BN_new()), pm1(BN_dup(bnP.get())), qm1(BN_dup(bnQ.get()));
    if (!ctx || !bnN || !bnE || !bnD || !bnP || !bnQ || !bnIqmp || !dmp1 || !dmq1 || !pm1 || !qm1 ||
        !BN_sub_word(pm1.get(), 1) || !BN_sub_word(qm1.get(), 1) ||
        !BN_mod(dmp1.get(), bnD.get(), pm1.get(), ctx.get()) ||
        !BN_mod(dmq1.get(), bnD.get(), qm1.get(), ctx.get()))
        throw std::runtime_error("RSA key set-up failed");
    std::unique_ptr<OSSL_PARAM_BLD, decltype(&OSSL_PARAM_BLD_free)> build(OSSL_PARAM_BLD_new(),
                                                                          OSSL_PARAM_BLD_free);
    if (!build || !OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_N, bnN.get()) ||
        !OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_E, bnE.get()) ||
        !OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_D, bnD.get()) ||
        !OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_FACTOR1, bnP.get()) ||
        !OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_FACTOR2, bnQ.get()) ||
        !OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_EXPONENT1, dmp1.get()) ||
        !OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_EXPONENT2, dmq1.get()) ||
        !OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_COEFFICIENT1, bnIqmp.get()))
        throw std::runtime_error("RSA key set-up failed");
    std::unique_ptr<OSSL_PARAM, decltype(&OSSL_PARAM_free)> params(
        OSSL_PARAM_BLD_to_param(build.get()), OSSL_PARAM_free);
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> pctx(
        EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr), EVP_PKEY_CTX_free);
    EVP_PKEY *raw = nullptr;
    if (!params || !pctx || EVP_PKEY_fromdata_init(pctx.get()) != 1 ||
        EVP_PKEY_fromdata(pctx.get(), &raw, EVP_PKEY_KEYPAIR, params.get()) != 1)
        throw std::runtime_error("RSA key set-up failed");
    Pkey key(raw);
    return signWith(key.get(), EVP_sha256(), data);
}

QByteArray SshPrivateKey::signBlob(const QByteArray &data) const
{
    QByteArray signature;
    if (rsa) {
        signature = rsa->signSha256(data);
    } else {
        Pkey key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, u(ed25519Seed),
                                              size_t(ed25519Seed.size())));
        if (!key)
            throw std::runtime_error("Ed25519 key set-up failed");
        signature = signWith(key.get(), nullptr, data);
    }
    SshWireWriter w;
    w.writeString(algorithm);
    w.writeBytes(signature);
    return w.toBytes();
}

QString pemBody(const QString &text)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QString body;
    for (const QString &line : text.split(lineBreak)) {
        if (line.startsWith(QLatin1String("-----")))
            continue;
        body += line.trimmed();
    }
    return body;
}

QByteArray decryptOpenSshPrivateSection(const QString &cipherName, const QString &kdfName,
                                        const QByteArray &kdfOptions, const QByteArray &section,
                                        const std::optional<QString> &passphrase)
{
    if (kdfName != QLatin1String("bcrypt"))
        authError(QStringLiteral("Unsupported key KDF \"%1\". Re-encrypt with: ssh-keygen -p -f "
                                 "<key>.")
                      .arg(kdfName));
    if (!passphrase || passphrase->isEmpty())
        authError(QStringLiteral("This private key is encrypted; a passphrase is required."));
    int keyLength = 0;
    if (cipherName == QLatin1String("aes256-ctr"))
        keyLength = 32;
    else if (cipherName == QLatin1String("aes192-ctr"))
        keyLength = 24;
    else if (cipherName == QLatin1String("aes128-ctr"))
        keyLength = 16;
    else
        authError(QStringLiteral("Unsupported key cipher \"%1\". Re-encrypt with the default: "
                                 "ssh-keygen -p -Z aes256-ctr -f <key>.")
                      .arg(cipherName));
    SshWireReader options(kdfOptions);
    const QByteArray salt = options.readBytes();
    const quint32 rounds = options.readUint32();
    // OpenSSH writes 16; a file asking for more than a long wait is not one of its files.
    if (rounds > 1u << 20)
        authError(QStringLiteral("Could not decrypt the private key - wrong passphrase, or "
                                 "corrupt key."));
    QByteArray derived;
    try {
        derived = bcryptPbkdf(passphrase->toUtf8(), salt, keyLength + 16, int(rounds));
    } catch (const std::invalid_argument &) {
        authError(QStringLiteral("Could not decrypt the private key - wrong passphrase, or "
                                 "corrupt key."));
    }
    return aesCtr(derived.left(keyLength), derived.mid(keyLength, 16), section);
}

SshPrivateKey parseOpenSshPrivateKey(const QString &text, const std::optional<QString> &passphrase)
{
    if (isClassicPem(text))
        authError(QStringLiteral("Classic PEM keys are not supported. Convert to the OpenSSH "
                                 "ed25519 format with: ssh-keygen -p -m RFC4716 (or generate -t "
                                 "ed25519)."));
    if (!text.contains(QLatin1String("-----BEGIN OPENSSH PRIVATE KEY-----")))
        authError(QStringLiteral("Unrecognised private-key format."));
    // Characters outside Latin-1 become '?', which the strict decoding refuses.
    const auto decoded = QByteArray::fromBase64Encoding(
        pemBody(text).toLatin1(),
        QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        authError(QStringLiteral("Private key is not valid base64."));
    const QByteArray bytes = *decoded;
    static const QByteArray magic("openssh-key-v1\0", 15);
    if (!bytes.startsWith(magic))
        authError(QStringLiteral("Not an OpenSSH private key."));
    SshWireReader r(bytes.mid(15));
    const QString cipherName = r.readString();
    const QString kdfName = r.readString();
    const QByteArray kdfOptions = r.readBytes();
    if (r.readUint32() != 1)
        authError(QStringLiteral("Multi-key files are not supported."));
    r.readBytes();
    QByteArray section = r.readBytes();
    if (cipherName != QLatin1String("none") || kdfName != QLatin1String("none"))
        section =
            decryptOpenSshPrivateSection(cipherName, kdfName, kdfOptions, section, passphrase);
    SshWireReader s(section);
    if (s.readUint32() != s.readUint32())
        authError(QStringLiteral("Could not decrypt the private key - wrong passphrase, or "
                                 "corrupt key."));
    const QString type = s.readString();
    SshPrivateKey key;
    SshWireWriter blob;
    if (type == QLatin1String("ssh-ed25519")) {
        const QByteArray publicKey = s.readBytes();
        const QByteArray privateKey = s.readBytes();
        if (privateKey.size() != 64)
            authError(QStringLiteral("Malformed ed25519 private key."));
        key.algorithm = type;
        key.ed25519Seed = privateKey.left(32);
        blob.writeString(type);
        blob.writeBytes(publicKey);
    } else if (type == QLatin1String("ssh-rsa")) {
        RsaPrivateKey rsa;
        rsa.n = s.readMpint();
        rsa.e = s.readMpint();
        rsa.d = s.readMpint();
        rsa.iqmp = s.readMpint();
        rsa.p = s.readMpint();
        rsa.q = s.readMpint();
        key.algorithm = QStringLiteral("rsa-sha2-256");
        blob.writeString(type);
        blob.writeMpint(rsa.e);
        blob.writeMpint(rsa.n);
        key.rsa = std::move(rsa);
    } else {
        authError(QStringLiteral("Unsupported key type \"%1\". Only ed25519 and RSA keys are "
                                 "supported (or use password authentication).")
                      .arg(type));
    }
    key.publicKeyBlob = blob.toBytes();
    return key;
}

} // namespace quorvane
