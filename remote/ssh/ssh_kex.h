#pragma once

#include "remote/ssh/ssh_host_key.h"
#include "remote/ssh/ssh_messages.h"
#include "remote/ssh/ssh_packet_cipher.h"

#include <QByteArray>
#include <QStringList>

#include <memory>

namespace quorvane {

// SSH_MSG_KEXINIT as it travels.
struct SshKexInit
{
    QByteArray cookie; // 16 bytes
    QStringList kexAlgorithms;
    QStringList serverHostKeyAlgorithms;
    QStringList encryptionClientToServer;
    QStringList encryptionServerToClient;
    QStringList macClientToServer;
    QStringList macServerToClient;
    QStringList compressionClientToServer;
    QStringList compressionServerToClient;
    QStringList languagesClientToServer;
    QStringList languagesServerToClient;
    bool firstKexPacketFollows = false;
    quint32 reserved = 0;

    QByteArray encode() const;
    static SshKexInit decode(const QByteArray &payload);
};

// SSH_MSG_KEX_ECDH_REPLY.
struct SshKexEcdhReply
{
    QByteArray hostKeyBlob;     // K_S
    QByteArray serverPublicKey; // Q_S
    QByteArray signatureBlob;

    static SshKexEcdhReply decode(const QByteArray &payload);
};

struct SshNegotiatedCiphers
{
    QString clientToServer;
    QString serverToClient;
};

// The names this client offers, in its order of preference.
QStringList sshKexAlgorithms();
QStringList sshCipherAlgorithms();
// The host-key algorithms to offer: those of the key types the host is known by first,
// then the rest, each group in the client's order.
QStringList sshHostKeyAlgorithms(const QStringList &knownKeyTypes = {});
// The key types whose host keys this client can check ("ssh-ed25519", "ssh-rsa").
QStringList sshVerifiableHostKeyTypes();

// Markers of the strict key exchange in the kex algorithm lists.
inline constexpr char kStrictKexClient[] = "kex-strict-c-v00@openssh.com";
inline constexpr char kStrictKexServer[] = "kex-strict-s-v00@openssh.com";

SshKexInit buildKexInit(const QStringList &hostKeyAlgorithms);
void checkKexAlgorithms(const SshKexInit &server);
SshNegotiatedCiphers negotiateCiphers(const SshKexInit &server);
// The first of the client's host-key algorithms that the server also lists.
QString negotiateHostKeyAlgorithm(const QStringList &offered, const SshKexInit &server);

struct SshExchangeHashInput
{
    QString clientVersion;
    QString serverVersion;
    QByteArray clientKexInit;
    QByteArray serverKexInit;
    QByteArray hostKeyBlob;
    QByteArray clientPublicKey;
    QByteArray serverPublicKey;
    QByteArray sharedSecret; // 32 bytes, an unsigned big-endian number
};
QByteArray exchangeHash(const SshExchangeHashInput &input);

QByteArray deriveSshKey(const QByteArray &sharedSecret, const QByteArray &exchangeHash, char letter,
                        const QByteArray &sessionId, int length);
std::unique_ptr<SshPacketCipher> createPacketCipher(const QString &name,
                                                    const QByteArray &sharedSecret,
                                                    const QByteArray &exchangeHash,
                                                    const QByteArray &sessionId, char ivLetter,
                                                    char keyLetter);

} // namespace quorvane
