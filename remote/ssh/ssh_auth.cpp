/*
 * Logs a user in on an SSH transport whose keys are already exchanged, and offers
 * connectSshSource() as the way from host and credential to a usable connection. The order is
 * fixed: request the user authentication service, send one password or public-key request, then
 * wait for the verdict. Banners may arrive at any of these waits and are skipped. One method is
 * tried per connection, and a refusal ends the attempt.
 */
#include "remote/ssh/ssh_auth.h"

#include "remote/ssh/ssh_exception.h"
#include "remote/ssh/ssh_messages.h"
#include "remote/ssh/ssh_wire.h"

#include <QFile>

namespace quorvane {

namespace {

constexpr quint8 userAuthRequest = 50;
constexpr quint8 userAuthFailure = 51;
constexpr quint8 userAuthSuccess = 52;
constexpr quint8 userAuthBanner = 53;

QString readKeyFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw QuorvaneError(
            QStringLiteral("FileSystemException"), QStringLiteral("io"),
            QStringLiteral("Cannot read the key file %1: %2").arg(path, file.errorString()));
    // Key files are small; anything far larger is no key.
    const QByteArray bytes = file.read(1024 * 1024);
    const QString text = QString::fromUtf8(bytes);
    // fromUtf8() does not fail on bad input but substitutes replacement characters, so encoding
    // the text again exposes it: a lone byte 0xFF comes back as the three bytes EF BF BD.
    if (text.toUtf8() != bytes)
        throw QuorvaneError(QStringLiteral("FileSystemException"), QStringLiteral("io"),
                            QStringLiteral("The key file %1 is not UTF-8 text").arg(path));
    return text;
}

} // namespace

void requestUserAuthService(SshTransport &transport)
{
    transport.sendPacket(SshServiceRequest{QStringLiteral("ssh-userauth")}.encode());
    for (;;) {
        const QByteArray packet = transport.readPacket();
        const quint8 type = quint8(packet.at(0));
        if (type == sshmsg::serviceAccept)
            return;
        if (type != userAuthBanner)
            throw SshException(SshErrorKind::protocol, QStringLiteral("expected SERVICE_ACCEPT"));
    }
}

void authPassword(SshTransport &transport, const QString &user, const QString &password)
{
    SshWireWriter w;
    w.writeByte(userAuthRequest);
    w.writeString(user);
    w.writeString(QStringLiteral("ssh-connection"));
    w.writeString(QStringLiteral("password"));
    // False marks a plain login rather than a password change.
    w.writeBool(false);
    w.writeString(password);
    transport.sendPacket(w.toBytes());
    awaitAuthResult(transport, QStringLiteral("password"));
}

void authPublicKey(SshTransport &transport, const QString &user, const SshPrivateKey &key,
                   const QByteArray &sessionId)
{
    SshWireWriter request;
    request.writeByte(userAuthRequest);
    request.writeString(user);
    request.writeString(QStringLiteral("ssh-connection"));
    request.writeString(QStringLiteral("publickey"));
    // True says that a signature follows, so the key is used at once without first asking whether
    // the server would accept it.
    request.writeBool(true);
    request.writeString(key.algorithm);
    request.writeBytes(key.publicKeyBlob);
    // The signature covers the session id, length-prefixed, and then the request exactly as built
    // so far, without a prefix. It must be made before it is appended to the request. A field
    // added to the request later would not be covered, and the server's check would fail.
    SshWireWriter signedData;
    signedData.writeBytes(sessionId);
    signedData.writeRaw(request.toBytes());
    request.writeBytes(key.signBlob(signedData.toBytes()));
    transport.sendPacket(request.toBytes());
    awaitAuthResult(transport, QStringLiteral("public-key"));
}

void awaitAuthResult(SshTransport &transport, const QString &methodLabel)
{
    for (;;) {
        const QByteArray packet = transport.readPacket();
        const quint8 type = quint8(packet.at(0));
        if (type == userAuthBanner)
            continue;
        if (type == userAuthSuccess)
            return;
        // The methods the server would still accept are not read; a partial success also counts as
        // failure.
        if (type == userAuthFailure)
            throw SshException(SshErrorKind::auth,
                               methodLabel + QStringLiteral(" authentication failed"));
        throw SshException(
            SshErrorKind::protocol,
            QStringLiteral("unexpected reply %1 during %2 auth").arg(type).arg(methodLabel));
    }
}

void SshConnection::authenticate(const QString &user, const QString &password)
{
    requestUserAuthService(transport());
    authPassword(transport(), user, password);
}

void SshConnection::authenticate(const QString &user, const SshPrivateKey &key)
{
    requestUserAuthService(transport());
    // The session id comes from the key exchange, which must therefore be complete; it ties the
    // signature to this one connection.
    authPublicKey(transport(), user, key, kex().sessionId);
}

std::unique_ptr<SshConnection> connectSshSource(const SshSource &source,
                                                const RemoteCredential &credential,
                                                SshHostKeyCheck &check,
                                                const SshConnectOptions &options)
{
    auto connection = connectSsh(source.host, source.port, check, options);
    SshSocketReader &reader = connection->transport().reader();
    try {
        // Login gets only what is left of the time allowed for the handshake, not a fresh
        // allowance.
        reader.setDeadline(connection->handshakeLeftMs());
        if (const auto *password = std::get_if<SshPasswordCredential>(&credential)) {
            connection->authenticate(source.user, password->password);
        } else if (const auto *keyFile = std::get_if<SshKeyCredential>(&credential)) {
            // Reading and parsing the key stay inside the try block, so a missing file or an
            // unusable key also closes the connection.
            const SshPrivateKey key =
                parseOpenSshPrivateKey(readKeyFile(keyFile->keyPath), keyFile->passphrase);
            connection->authenticate(source.user, key);
        } else {
            throw SshException(SshErrorKind::auth,
                               QStringLiteral("SSH requires a password or private-key credential"));
        }
    } catch (...) {
        connection->close();
        throw;
    }
    // The handshake limit must not carry over into the transfers that follow the login.
    reader.setDeadline(-1);
    return connection;
}

} // namespace quorvane
