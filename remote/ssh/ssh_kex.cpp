#include "remote/ssh/ssh_kex.h"

#include "remote/ssh/ssh_crypto.h"
#include "remote/ssh/ssh_exception.h"
#include "remote/ssh/ssh_wire.h"

namespace quorvane {

namespace {

// Both names denote the same exchange (RFC 8731).
const char *const kexAlgorithmTable[] = {"curve25519-sha256", "curve25519-sha256@libssh.org"};

const char *const hostKeyAlgorithmTable[] = {"ssh-ed25519", "rsa-sha2-512", "rsa-sha2-256"};

// Every cipher is an AEAD cipher, so the MAC names offered are never used.
const char *const macAlgorithmTable[] = {"hmac-sha2-256", "hmac-sha2-512"};

struct CipherAlgorithm
{
    const char *name;
    int keyLength;
    int ivLength; // 0: the cipher takes no IV
    std::unique_ptr<SshPacketCipher> (*create)(const QByteArray &key, const QByteArray &iv);
};

std::unique_ptr<SshPacketCipher> makeAesGcm(const QByteArray &key, const QByteArray &iv)
{
    return std::make_unique<AesGcmCipher>(key, iv);
}

std::unique_ptr<SshPacketCipher> makeChaChaPoly(const QByteArray &key, const QByteArray &)
{
    return std::make_unique<ChaChaPolyCipher>(key);
}

const CipherAlgorithm cipherTable[] = {
    {"aes256-gcm@openssh.com", 32, 12, makeAesGcm},
    {"chacha20-poly1305@openssh.com", 64, 0, makeChaChaPoly},
    {"aes128-gcm@openssh.com", 16, 12, makeAesGcm},
};

template <typename Table> QStringList names(const Table &table)
{
    QStringList out;
    for (const char *name : table)
        out << QString::fromLatin1(name);
    return out;
}

QString firstCommon(const QStringList &ours, const QStringList &theirs)
{
    for (const QString &name : ours) {
        if (theirs.contains(name))
            return name;
    }
    return {};
}

QByteArray mpintOf(const QByteArray &magnitude)
{
    SshWireWriter w;
    w.writeMpint(magnitude);
    return w.toBytes();
}

} // namespace

QByteArray SshKexInit::encode() const
{
    SshWireWriter w;
    w.writeByte(sshmsg::kexInit);
    w.writeRaw(cookie);
    for (const QStringList *list :
         {&kexAlgorithms, &serverHostKeyAlgorithms, &encryptionClientToServer,
          &encryptionServerToClient, &macClientToServer, &macServerToClient,
          &compressionClientToServer, &compressionServerToClient, &languagesClientToServer,
          &languagesServerToClient})
        w.writeNameList(*list);
    w.writeBool(firstKexPacketFollows);
    w.writeUint32(reserved);
    return w.toBytes();
}

SshKexInit SshKexInit::decode(const QByteArray &payload)
{
    SshWireReader r(payload);
    r.readByte();
    SshKexInit k;
    k.cookie = r.take(16);
    for (QStringList *list :
         {&k.kexAlgorithms, &k.serverHostKeyAlgorithms, &k.encryptionClientToServer,
          &k.encryptionServerToClient, &k.macClientToServer, &k.macServerToClient,
          &k.compressionClientToServer, &k.compressionServerToClient, &k.languagesClientToServer,
          &k.languagesServerToClient})
        *list = r.readNameList();
    k.firstKexPacketFollows = r.readBool();
    k.reserved = r.readUint32();
    return k;
}

SshKexEcdhReply SshKexEcdhReply::decode(const QByteArray &payload)
{
    SshWireReader r(payload);
    r.readByte();
    SshKexEcdhReply reply;
    reply.hostKeyBlob = r.readBytes();
    reply.serverPublicKey = r.readBytes();
    reply.signatureBlob = r.readBytes();
    return reply;
}

QStringList sshKexAlgorithms()
{
    return names(kexAlgorithmTable);
}

QStringList sshCipherAlgorithms()
{
    QStringList out;
    for (const CipherAlgorithm &c : cipherTable)
        out << QString::fromLatin1(c.name);
    return out;
}

QStringList sshHostKeyAlgorithms(const QStringList &knownKeyTypes)
{
    // Known types move to the front but keep the client's order among themselves, so a
    // host known by several keys is still reached with the preferred one.
    QStringList known, rest;
    for (const QString &algorithm : names(hostKeyAlgorithmTable))
        (knownKeyTypes.contains(hostKeyTypeOfAlgorithm(algorithm)) ? known : rest) << algorithm;
    return known + rest;
}

QStringList sshVerifiableHostKeyTypes()
{
    QStringList types;
    for (const QString &algorithm : names(hostKeyAlgorithmTable))
        if (!types.contains(hostKeyTypeOfAlgorithm(algorithm)))
            types << hostKeyTypeOfAlgorithm(algorithm);
    return types;
}

SshKexInit buildKexInit(const QStringList &hostKeyAlgorithms)
{
    SshKexInit k;
    k.cookie = sshcrypto::randomBytes(16);
    // The strict key exchange marker: a server that answers with its own marker
    // resets the sequence numbers at NEWKEYS and allows nothing else during the
    // first exchange, which closes the prefix-truncation attack on the handshake.
    k.kexAlgorithms = sshKexAlgorithms() + QStringList{QString::fromLatin1(kStrictKexClient)};
    k.serverHostKeyAlgorithms = hostKeyAlgorithms;
    k.encryptionClientToServer = sshCipherAlgorithms();
    k.encryptionServerToClient = sshCipherAlgorithms();
    k.macClientToServer = names(macAlgorithmTable);
    k.macServerToClient = names(macAlgorithmTable);
    k.compressionClientToServer = QStringList{QStringLiteral("none")};
    k.compressionServerToClient = QStringList{QStringLiteral("none")};
    return k;
}

void checkKexAlgorithms(const SshKexInit &server)
{
    if (firstCommon(sshKexAlgorithms(), server.kexAlgorithms).isEmpty())
        throw SshException(SshErrorKind::protocol,
                           QStringLiteral("no common key-exchange algorithm"));
    if (firstCommon(names(hostKeyAlgorithmTable), server.serverHostKeyAlgorithms).isEmpty())
        throw SshException(SshErrorKind::protocol,
                           QStringLiteral("no common host-key algorithm (need ed25519 or "
                                          "rsa-sha2)"));
}

SshNegotiatedCiphers negotiateCiphers(const SshKexInit &server)
{
    SshNegotiatedCiphers out;
    out.clientToServer = firstCommon(sshCipherAlgorithms(), server.encryptionClientToServer);
    if (out.clientToServer.isEmpty())
        throw SshException(SshErrorKind::protocol, QStringLiteral("no common c2s cipher"));
    out.serverToClient = firstCommon(sshCipherAlgorithms(), server.encryptionServerToClient);
    if (out.serverToClient.isEmpty())
        throw SshException(SshErrorKind::protocol, QStringLiteral("no common s2c cipher"));
    return out;
}

QString negotiateHostKeyAlgorithm(const QStringList &offered, const SshKexInit &server)
{
    const QString chosen = firstCommon(offered, server.serverHostKeyAlgorithms);
    if (chosen.isEmpty())
        throw SshException(SshErrorKind::protocol,
                           QStringLiteral("no common host-key algorithm (need ed25519 or "
                                          "rsa-sha2)"));
    return chosen;
}

QByteArray exchangeHash(const SshExchangeHashInput &input)
{
    SshWireWriter w;
    w.writeString(input.clientVersion);
    w.writeString(input.serverVersion);
    w.writeBytes(input.clientKexInit);
    w.writeBytes(input.serverKexInit);
    w.writeBytes(input.hostKeyBlob);
    w.writeBytes(input.clientPublicKey);
    w.writeBytes(input.serverPublicKey);
    w.writeMpint(input.sharedSecret);
    return sshcrypto::sha256(w.toBytes());
}

QByteArray deriveSshKey(const QByteArray &sharedSecret, const QByteArray &exchangeHash, char letter,
                        const QByteArray &sessionId, int length)
{
    const QByteArray prefix = mpintOf(sharedSecret) + exchangeHash;
    QByteArray key = sshcrypto::sha256(prefix + letter + sessionId);
    while (key.size() < length)
        key += sshcrypto::sha256(prefix + key);
    return key.left(length);
}

std::unique_ptr<SshPacketCipher> createPacketCipher(const QString &name,
                                                    const QByteArray &sharedSecret,
                                                    const QByteArray &exchangeHash,
                                                    const QByteArray &sessionId, char ivLetter,
                                                    char keyLetter)
{
    for (const CipherAlgorithm &c : cipherTable) {
        if (name != QLatin1String(c.name))
            continue;
        const QByteArray iv =
            c.ivLength ? deriveSshKey(sharedSecret, exchangeHash, ivLetter, sessionId, c.ivLength)
                       : QByteArray();
        return c.create(deriveSshKey(sharedSecret, exchangeHash, keyLetter, sessionId, c.keyLength),
                        iv);
    }
    throw SshException(SshErrorKind::protocol, QStringLiteral("unsupported cipher ") + name);
}

} // namespace quorvane
