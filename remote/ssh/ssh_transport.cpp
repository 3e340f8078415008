/*
 * Takes one connection from the plain version lines to encrypted packets. exchangeVersions() has
 * to run before keyExchange(), because the exchange hash covers both version lines. keyExchange()
 * returns new ciphers without using them, and packets pass through NoneCipher until the caller
 * hands them to installCiphers(), which must happen before the next packet in either direction.
 * sendPacket() and readPacket() keep one sequence number each and give it to the cipher with every
 * packet, so both ends must count alike.
 */
#include "remote/ssh/ssh_transport.h"

#include "remote/ssh/ssh_crypto.h"
#include "remote/ssh/ssh_exception.h"
#include "remote/ssh/ssh_wire.h"

namespace quorvane {

namespace {

QString disconnectText(const QByteArray &payload)
{
    // A DISCONNECT that cannot be decoded is still reported as a disconnect, not as a format error
    // that would hide it.
    try {
        const SshDisconnect m = SshDisconnect::decode(payload);
        return QStringLiteral("server disconnected (code %1): %2")
            .arg(m.reasonCode)
            .arg(m.description);
    } catch (const SshFormatError &) {
        return QStringLiteral("server disconnected");
    }
}

// Servers may greet with text before their identification line, but not endlessly.
constexpr int maxLinesBeforeIdentification = 1024;

void expectMessage(const QByteArray &payload, quint8 number, const char *error)
{
    if (payload.isEmpty() || quint8(payload[0]) != number)
        throw SshException(SshErrorKind::protocol, QString::fromLatin1(error));
}

} // namespace

SshTransport::SshTransport(WriteAction write, CloseAction close)
    : m_write(std::move(write))
    , m_closeAction(std::move(close))
    , m_sendCipher(std::make_unique<NoneCipher>())
    , m_receiveCipher(std::make_unique<NoneCipher>())
{
}

SshTransport::~SshTransport()
{
    close();
}

void SshTransport::resumeSequenceNumbers(quint32 send, quint32 receive)
{
    m_sendSequence = send;
    m_receiveSequence = receive;
}

void SshTransport::sendPacket(const QByteArray &payload)
{
    if (m_closed)
        throw SshException(SshErrorKind::connection, QStringLiteral("connection closed"));
    // The number moves on only after sealing and writing have returned; if either throws, it stays
    // unchanged.
    m_write(m_sendCipher->sealPacket(payload, m_sendSequence));
    ++m_sendSequence; // wraps at 2^32
}

QByteArray SshTransport::readPacket()
{
    for (;;) {
        const QByteArray lengthBytes = m_reader.read(4);
        // The cipher interprets the four length bytes, since some SSH ciphers encrypt the length
        // as well.
        const quint32 length = m_receiveCipher->packetLength(lengthBytes, m_receiveSequence);
        // Checked before the rest is read, so a bogus length such as 1048577 is refused at once
        // instead of making the reader wait for that many bytes.
        if (length < 1 || length > maxPacketLength)
            throw SshException(SshErrorKind::protocol,
                               QStringLiteral("invalid packet length %1").arg(length));
        const QByteArray rest = m_reader.read(qsizetype(length) + m_receiveCipher->tagLength());
        QByteArray payload;
        try {
            payload = m_receiveCipher->openPacket(lengthBytes, rest, m_receiveSequence);
        } catch (const SshFormatError &e) {
            throw SshException(SshErrorKind::protocol, e.message());
        }
        // Counted before the payload is examined: empty, IGNORE and DEBUG packets use up a number
        // too, just as they do at the sender.
        ++m_receiveSequence;
        if (payload.isEmpty())
            continue;
        switch (quint8(payload[0])) {
        case sshmsg::ignore:
        case sshmsg::debug:
            // A skipped packet would still move the sequence number, which a strict key exchange
            // must not let pass unnoticed. Packets ahead of the server's KEXINIT are caught by the
            // count in keyExchange(), as this flag is not yet set then.
            if (m_strictKexPending)
                throw SshException(SshErrorKind::protocol,
                                   QStringLiteral("unexpected message during the strict key "
                                                  "exchange"));
            continue;
        case sshmsg::disconnect:
            throw SshException(SshErrorKind::connection, disconnectText(payload));
        case sshmsg::kexInit:
            // The first KEXINIT passes through to keyExchange(); one is refused only after
            // installCiphers().
            if (m_keysInstalled)
                throw SshException(SshErrorKind::protocol,
                                   QStringLiteral("the server asked for a new key exchange, "
                                                  "which this client does not support"));
            break;
        default:
            break;
        }
        return payload;
    }
}

void SshTransport::installCiphers(std::unique_ptr<SshPacketCipher> send,
                                  std::unique_ptr<SshPacketCipher> receive)
{
    // The sequence numbers are left alone here: they run on across the change of ciphers unless
    // keyExchange() has reset them for strict mode.
    m_sendCipher = std::move(send);
    m_receiveCipher = std::move(receive);
    m_keysInstalled = true;
}

void SshTransport::close()
{
    // Ends repeated calls, so the close action runs at most once even when the destructor follows
    // an explicit close(). The flag is set before the action, so an action that calls close()
    // again returns here.
    if (m_closed)
        return;
    m_closed = true;
    if (m_closeAction)
        m_closeAction();
}

void SshTransport::exchangeVersions()
{
    // Written directly, without packet framing or a sequence number. The line ending is not part
    // of m_clientVersion, which goes into the exchange hash without it.
    m_write((m_clientVersion + QStringLiteral("\r\n")).toLatin1());
    // Servers may send other lines before their identification line.
    QString line;
    int lines = 0;
    do {
        // The identification line counts as well, so it has to be among the first 1024 lines.
        if (++lines > maxLinesBeforeIdentification)
            throw SshException(SshErrorKind::protocol,
                               QStringLiteral("the server sent more than %1 lines and no SSH "
                                              "identification")
                                   .arg(maxLinesBeforeIdentification));
        line = m_reader.readLine();
    } while (!line.startsWith(QLatin1String("SSH-")));
    m_serverVersion = line;
    // SSH-1.99 is how a server announces that it speaks 2.0 and also older versions.
    if (!line.startsWith(QLatin1String("SSH-2.0-")) && !line.startsWith(QLatin1String("SSH-1.99-")))
        throw SshException(SshErrorKind::protocol,
                           QStringLiteral("unsupported server version: ") + line);
}

SshKexResult SshTransport::keyExchange(const QStringList &hostKeyAlgorithms)
{
    // Encoded once and kept, because the exchange hash needs exactly the bytes that were sent.
    const QByteArray clientKexInit = buildKexInit(hostKeyAlgorithms).encode();
    sendPacket(clientKexInit);

    const QByteArray serverKexInit = readPacket();
    expectMessage(serverKexInit, sshmsg::kexInit, "expected KEXINIT from server");
    const SshKexInit server = SshKexInit::decode(serverKexInit);
    checkKexAlgorithms(server);
    SshKexResult result;
    result.strictKex = server.kexAlgorithms.contains(QLatin1String(kStrictKexServer));
    if (result.strictKex) {
        // The server's KEXINIT must have been its very first packet.
        if (m_receiveSequence != 1)
            throw SshException(SshErrorKind::protocol,
                               QStringLiteral("the server sent messages before its KEXINIT in a "
                                              "strict key exchange"));
        m_strictKexPending = true;
    }
    result.cipherNames = negotiateCiphers(server);
    result.hostKeyAlgorithm = negotiateHostKeyAlgorithm(hostKeyAlgorithms, server);

    const QByteArray privateKey = sshcrypto::randomBytes(32);
    const QByteArray clientPublic = sshcrypto::x25519PublicKey(privateKey);
    SshWireWriter init;
    init.writeByte(sshmsg::kexEcdhInit);
    init.writeBytes(clientPublic);
    sendPacket(init.toBytes());

    const QByteArray replyPayload = readPacket();
    expectMessage(replyPayload, sshmsg::kexEcdhReply, "expected KEX_ECDH_REPLY");
    const SshKexEcdhReply reply = SshKexEcdhReply::decode(replyPayload);
    result.hostKey = parseHostKeyBlob(reply.hostKeyBlob);
    // Key types are compared, not names, because the two can differ: rsa-sha2-256 signs with a key
    // of type ssh-rsa.
    if (result.hostKey.keyType() != hostKeyTypeOfAlgorithm(result.hostKeyAlgorithm))
        throw SshException(SshErrorKind::hostKey,
                           QStringLiteral("the server sent a %1 host key for %2")
                               .arg(result.hostKey.keyType(), result.hostKeyAlgorithm));
    if (reply.serverPublicKey.size() != 32)
        throw SshException(SshErrorKind::protocol,
                           QStringLiteral("bad curve25519 public key length: %1")
                               .arg(reply.serverPublicKey.size()));
    QByteArray sharedSecret;
    try {
        sharedSecret = sshcrypto::x25519(privateKey, reply.serverPublicKey);
    } catch (const std::runtime_error &) {
        throw SshException(SshErrorKind::protocol,
                           QStringLiteral("invalid curve25519 public key from server"));
    }
    // The members are filled by position. Both ends must hash the same values in the same order,
    // client before server in each pair, or the signature will not match.
    SshExchangeHashInput hashInput{m_clientVersion,       m_serverVersion,   clientKexInit,
                                   serverKexInit,         reply.hostKeyBlob, clientPublic,
                                   reply.serverPublicKey, sharedSecret};
    const QByteArray h = exchangeHash(hashInput);
    // The signature over the hash shows that the server holds this host key and took part in this
    // very exchange. Whether the key is the expected one for the host is not decided here; the
    // caller gets it in the result.
    if (!result.hostKey.verifySignature(reply.signatureBlob, h, result.hostKeyAlgorithm))
        throw SshException(SshErrorKind::hostKey,
                           QStringLiteral("host key signature verification failed"));

    sendPacket(QByteArray(1, char(sshmsg::newKeys)));
    // NEWKEYS itself still uses the old count. On a fresh connection KEXINIT, KEX_ECDH_INIT and
    // NEWKEYS were 0, 1 and 2, so the next packet would be 3; in strict mode it is 0.
    if (result.strictKex)
        m_sendSequence = 0;
    // The strict flag is still set during this read, so an IGNORE before NEWKEYS is refused too.
    expectMessage(readPacket(), sshmsg::newKeys, "expected NEWKEYS");
    if (result.strictKex) {
        m_receiveSequence = 0;
        m_strictKexPending = false;
    }

    result.sessionId = h;
    // The first exchange hash doubles as the session id, so h is passed in both roles. The letters
    // are SSH's key derivation labels: A and C give the IV and key from client to server, B and D
    // those from server to client.
    result.clientToServer = createPacketCipher(result.cipherNames.clientToServer, sharedSecret, h,
                                               result.sessionId, 'A', 'C');
    result.serverToClient = createPacketCipher(result.cipherNames.serverToClient, sharedSecret, h,
                                               result.sessionId, 'B', 'D');
    return result;
}

} // namespace quorvane
