/*
 * Speaks the client side of FTP over one blocking control socket, with a separate passive data
 * connection for each transfer. Commands and replies are matched by order alone, so each reply
 * must be read before the next command goes out, including the second reply that ends a transfer.
 * A secure connection encrypts the control socket before login and then has the data connections
 * protected too, each resuming the control session. The calls go connect, login, then transfers or
 * queries. A lost connection is remembered in the reply queue and reported again to later
 * commands.
 */
#include "remote/ftp/ftp_control_connection.h"

#include "platform/large_buffer.h"
#include "remote/base/tls_policy.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSslConfiguration>
#include <QSslSocket>

namespace quorvane {

namespace {

// How often a blocked read looks at the cancel test and at the end of a protected transfer.
constexpr int pollMs = 20;
// The most a read of a data connection asks for beyond what the socket already holds.
constexpr qint64 dataReadChunk = 256 * 1024;

FtpException socketError(const QAbstractSocket &socket)
{
    return FtpException(FtpErrorKind::connection, socket.errorString());
}

// A handshake failure; one whose certificate did not verify is marked so that it can be
// reported as an untrusted server.
FtpException handshakeError(const QSslSocket &socket)
{
    // An empty list means the handshake failed for another reason than the certificate, for
    // example a dropped connection.
    const QList<QSslError> errors = socket.sslHandshakeErrors();
    if (errors.isEmpty())
        return socketError(socket);
    FtpException error(FtpErrorKind::connection, errors.first().errorString());
    error.certificateUntrusted = true;
    const QSslCertificate certificate = socket.peerCertificate();
    // The fingerprint and subject are filled in only when the server did present a certificate.
    if (!certificate.isNull()) {
        error.certificateSha256 = certificateSha256(certificate);
        error.certificateSubject = certificate.subjectDisplayName();
    }
    return error;
}

bool hasLineBreakOrNul(const QString &text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')) ||
           text.contains(QChar(0));
}

// Takes the port from a reply such as "Entering Extended Passive Mode (|||6446|)". The text
// between the parentheses splits at "|" into five fields, of which the fourth, at index 3, is
// "6446".
std::optional<int> epsvPort(const QString &text)
{
    const int open = text.indexOf(QLatin1Char('('));
    const int close = open < 0 ? -1 : text.indexOf(QLatin1Char(')'), open);
    if (close < 0)
        return std::nullopt;
    const QStringList fields = text.mid(open + 1, close - open - 1).split(QLatin1Char('|'));
    if (fields.size() != 5)
        return std::nullopt;
    bool ok = false;
    const int port = fields[3].toInt(&ok);
    return ok && port > 0 && port < 65536 ? std::optional<int>(port) : std::nullopt;
}

// Finds six comma-separated numbers anywhere in the text, as servers differ in what they put
// around them. The last two are the high and low byte of the port: "19,137" gives 19 * 256 + 137 =
// 5001.
std::optional<int> pasvPort(const QString &text)
{
    static const QRegularExpression numbers(
        QStringLiteral("(\\d+)\\s*,\\s*(\\d+)\\s*,\\s*(\\d+)\\s*,\\s*(\\d+)\\s*,\\s*(\\d+)\\s*,"
                       "\\s*(\\d+)"));
    const QRegularExpressionMatch match = numbers.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const int p1 = match.captured(5).toInt();
    const int p2 = match.captured(6).toInt();
    if (p1 > 255 || p2 > 255)
        return std::nullopt;
    const int port = p1 * 256 + p2;
    return port > 0 ? std::optional<int>(port) : std::nullopt;
}

// 150 announces that the data connection is about to be used, 125 that it is already open.
bool isTransferStart(int code)
{
    return code == 150 || code == 125;
}

// 226 reports the data connection closed after success, 250 the file action completed.
bool isTransferDone(int code)
{
    return code == 226 || code == 250;
}

} // namespace

// Applies the same test as command, so that a caller can reject a path before anything is sent.
void checkFtpPath(const QString &path)
{
    if (hasLineBreakOrNul(path))
        throw FtpException(FtpErrorKind::protocol,
                           QStringLiteral("Invalid character in remote path"));
}

FtpControlConnection::FtpControlConnection(QString host, bool secure)
    : m_host(std::move(host))
    , m_secure(secure)
    , m_socket(std::make_unique<QSslSocket>())
{
}

FtpControlConnection::~FtpControlConnection()
{
    // Also runs when connectFtp throws half-way, as the unique_ptr there already owns the
    // connection.
    quit();
}

std::unique_ptr<FtpControlConnection> FtpControlConnection::connectFtp(const QString &host,
                                                                       int port, bool secure)
{
    std::unique_ptr<FtpControlConnection> connection(new FtpControlConnection(host, secure));
    QSslSocket &socket = *connection->m_socket;
    // Data connections resume the control connection's session, which servers ask for
    // so that nobody else can take the data connection over.
    QSslConfiguration config = socket.sslConfiguration();
    // Qt turns session persistence off by default, and the configuration would then carry no
    // session for a data connection to resume.
    config.setSslOption(QSsl::SslOptionDisableSessionPersistence, false);
    if (environmentTrustStore())
        config.setCaCertificates(defaultTrustWithEnvironment(config.caCertificates()));
    socket.setSslConfiguration(config);
    // Set before any handshake, since the certificate is checked against this name.
    socket.setPeerVerifyName(host);

    QElapsedTimer clock;
    clock.start();
    socket.connectToHost(host, quint16(port));
    if (!socket.waitForConnected(ftpConnectTimeoutMs)) {
        if (socket.error() == QAbstractSocket::SocketTimeoutError)
            throw FtpException(FtpErrorKind::timeout, QStringLiteral("Connection timed out"));
        throw socketError(socket);
    }
    // On port 990 the TLS handshake comes before the greeting. On other ports the greeting arrives
    // in the clear and the AUTH TLS command switches to TLS.
    const bool implicitTls = secure && port == 990;
    // Connecting and handshake share one time budget here. The minimum of 1 keeps the rest from
    // becoming negative, which Qt could take as waiting without a limit.
    if (implicitTls)
        connection->startTls(std::max(1, int(ftpConnectTimeoutMs - clock.elapsed())));

    const FtpReply greeting = connection->readReply();
    if (greeting.code != 220)
        throw FtpException(FtpErrorKind::connection, QStringLiteral("Unexpected greeting: ") +
                                                         QString::number(greeting.code));
    if (secure && !implicitTls) {
        // Sent before login, so the user name and password travel only over the encrypted
        // connection.
        const FtpReply auth = connection->command(QStringLiteral("AUTH TLS"));
        if (auth.code != 234)
            throw FtpException(FtpErrorKind::connection,
                               QStringLiteral("Server refused AUTH TLS (") +
                                   QString::number(auth.code) + QLatin1Char(')'));
        connection->startTls(ftpConnectTimeoutMs);
    }
    // A refusal is a reply like any other, so servers without UTF-8 support are served
    // all the same; a server that does not answer at all ends the login here.
    connection->command(QStringLiteral("OPTS UTF8 ON"));
    return connection;
}

void FtpControlConnection::startTls(int timeoutMs)
{
    m_socket->startClientEncryption();
    // Also fails when the certificate does not verify, which handshakeError then tells apart from
    // a plain socket error.
    if (!m_socket->waitForEncrypted(timeoutMs)) {
        if (m_socket->error() == QAbstractSocket::SocketTimeoutError)
            throw FtpException(FtpErrorKind::timeout, QStringLiteral("Connection timed out"));
        throw handshakeError(*m_socket);
    }
}

// Sends one line and returns the next reply. For a transfer command that is only the opening
// reply; the closing one has to be fetched with readReply after the data.
FtpReply FtpControlConnection::command(const QString &text)
{
    // A name from a workspace or a listing must never add a command of its own.
    if (hasLineBreakOrNul(text))
        throw FtpException(FtpErrorKind::protocol,
                           QStringLiteral("Invalid character in remote path"));
    // After a loss of connection, the first error is thrown again instead of writing to a dead
    // socket.
    if (m_replies.isClosed())
        throw *m_replies.closedError();
    const QByteArray line = text.toUtf8() + "\r\n";
    if (m_socket->write(line) != line.size())
        throw socketError(*m_socket);
    m_socket->flush();
    return readReply();
}

// Works through what is parsed, then what is buffered, and only then looks at the socket's state.
// A last reply sent just before the server closed is thus still delivered.
FtpReply FtpControlConnection::readReply()
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (m_replies.hasReply() || m_replies.isClosed())
            return m_replies.take();
        if (m_socket->bytesAvailable() > 0) {
            m_replies.feed(m_socket->readAll());
            continue;
        }
        if (m_socket->state() != QAbstractSocket::ConnectedState) {
            // Recorded rather than thrown, so that the next round reports it through take and
            // later commands find it as well.
            m_replies.close(
                FtpException(FtpErrorKind::connection, QStringLiteral("Connection closed")));
            continue;
        }
        // The clock covers the whole reply and is not restarted by incoming bytes, so a server
        // sending single characters cannot prolong the wait.
        const qint64 left = ftpReplyTimeoutMs - clock.elapsed();
        if (left <= 0)
            throw FtpException(FtpErrorKind::timeout, QStringLiteral("Control reply timed out"));
        // A timeout goes back to the check of the remaining time, which throws. Bytes that came
        // along with an error are read before the error counts.
        if (!m_socket->waitForReadyRead(int(left))) {
            const auto error = m_socket->error();
            if (error == QAbstractSocket::SocketTimeoutError)
                continue;
            if (m_socket->bytesAvailable() > 0)
                continue;
            if (error == QAbstractSocket::RemoteHostClosedError ||
                m_socket->state() != QAbstractSocket::ConnectedState)
                m_replies.close(
                    FtpException(FtpErrorKind::connection, QStringLiteral("Connection closed")));
            else
                m_replies.close(socketError(*m_socket));
        }
    }
}

void FtpControlConnection::login(const QString &user, const QString &password)
{
    const FtpReply userReply = command(QStringLiteral("USER ") + user);
    // 331 asks for a password and 332 for an account; both are answered with PASS. A server that
    // replies 230 to USER has already logged the user in and gets no password.
    if (userReply.code == 331 || userReply.code == 332) {
        const FtpReply passReply = command(QStringLiteral("PASS ") + password);
        // 202 means that the command was superfluous, which is accepted as a login too.
        if (passReply.code != 230 && passReply.code != 202)
            throw FtpException(FtpErrorKind::auth, QStringLiteral("Login failed (") +
                                                       QString::number(passReply.code) +
                                                       QLatin1Char(')'));
    } else if (userReply.code != 230) {
        throw FtpException(FtpErrorKind::auth, QStringLiteral("Login rejected (") +
                                                   QString::number(userReply.code) +
                                                   QLatin1Char(')'));
    }
    if (!m_secure)
        return;
    // A secure location never sends its data in the clear: a server that will not
    // protect data connections is refused rather than used unprotected.
    for (const QString &step : {QStringLiteral("PBSZ 0"), QStringLiteral("PROT P")}) {
        // The order matters: PBSZ has to precede PROT, and "P" then selects private, that is
        // encrypted, data connections.
        const FtpReply reply = command(step);
        if (reply.code != 200)
            throw FtpException(FtpErrorKind::connection,
                               QStringLiteral("Server refused data protection (") +
                                   QString::number(reply.code) + QLatin1Char(')'));
    }
    // Set only once both steps were accepted; openDataConnection decides by it whether to use TLS.
    m_protected = true;
}

// Binary type is selected first, because in text mode a server may count converted line ends or
// refuse SIZE. A refusal or an unreadable number means an unknown size, not an error.
std::optional<qint64> FtpControlConnection::size(const QString &path)
{
    command(QStringLiteral("TYPE I"));
    const FtpReply reply = command(QStringLiteral("SIZE ") + path);
    if (reply.code != 213)
        return std::nullopt;
    bool ok = false;
    const qint64 value = reply.text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// As with size, a server that does not know the command gives no value instead of a failure.
std::optional<QDateTime> FtpControlConnection::modificationTime(const QString &path)
{
    const FtpReply reply = command(QStringLiteral("MDTM ") + path);
    if (reply.code != 213)
        return std::nullopt;
    return parseFtpTimestamp(reply.text.trimmed());
}

// Probes by really changing into the path, so on success the server's working directory is
// different afterwards and relative paths resolve from there.
bool FtpControlConnection::isDirectory(const QString &path)
{
    return command(QStringLiteral("CWD ") + path).code == 250;
}

// Asks for a passive port and connects to it. The caller must send the transfer command next and
// complete the TLS handshake only after its opening reply.
std::unique_ptr<QTcpSocket> FtpControlConnection::openDataConnection()
{
    std::optional<int> port;
    const FtpReply epsv = command(QStringLiteral("EPSV"));
    // EPSV is tried first as its reply consists of the port alone. If it is refused or cannot be
    // parsed, the port stays empty and PASV is asked.
    if (epsv.code == 229)
        port = epsvPort(epsv.text);
    if (!port) {
        const FtpReply pasv = command(QStringLiteral("PASV"));
        if (pasv.code != 227)
            throw FtpException(FtpErrorKind::protocol, QStringLiteral("PASV failed (") +
                                                           QString::number(pasv.code) +
                                                           QLatin1Char(')'));
        port = pasvPort(pasv.text);
    }
    if (!port)
        throw FtpException(FtpErrorKind::protocol,
                           QStringLiteral("Could not parse passive-mode reply"));

    // The address of a passive reply is never used: a server could name any host.
    std::unique_ptr<QTcpSocket> data;
    if (m_protected) {
        auto tls = std::make_unique<QSslSocket>();
        // The control connection's configuration carries its session, which the data
        // connection resumes.
        tls->setSslConfiguration(m_socket->sslConfiguration());
        // The data connection is checked against the same name as the control connection.
        tls->setPeerVerifyName(m_host);
        data = std::move(tls);
    } else {
        data = std::make_unique<QTcpSocket>();
    }
    // A plain data connection is read without the socket's own buffer, straight into the
    // transfer's bytes.
    data->connectToHost(m_host, quint16(*port),
                        m_protected ? QIODevice::ReadWrite
                                    : QIODevice::ReadWrite | QIODevice::Unbuffered);
    if (!data->waitForConnected(ftpDataConnectTimeoutMs)) {
        if (data->error() == QAbstractSocket::SocketTimeoutError)
            throw FtpException(FtpErrorKind::timeout, QStringLiteral("Data connection timed out"));
        throw socketError(*data);
    }
    // Only starts the handshake. Many servers begin their side after the transfer command, so
    // waiting for the end here would block both sides.
    if (auto *tls = qobject_cast<QSslSocket *>(data.get())) {
        tls->startClientEncryption();
        tls->flush();
    }
    return data;
}

void FtpControlConnection::finishDataHandshake(QTcpSocket &data)
{
    auto *tls = qobject_cast<QSslSocket *>(&data);
    // Does nothing for a plain socket, or when the handshake was completed in the meantime.
    if (!tls || tls->isEncrypted())
        return;
    if (!tls->waitForEncrypted(ftpDataConnectTimeoutMs)) {
        // Built before the abort, while the socket still holds the details of the failure.
        const FtpException error =
            tls->error() == QAbstractSocket::SocketTimeoutError
                ? FtpException(FtpErrorKind::timeout, QStringLiteral("Data connection timed out"))
                : handshakeError(*tls);
        tls->abort();
        throw error;
    }
    // A resumed handshake ends with the client's own message, which would otherwise wait
    // in the socket's buffer while the server waits for it.
    tls->flush();
}

// Reads until the server ends the data and returns all of it. It throws on cancel, on more than
// `limit` bytes, on a broken connection and when no data arrives for the idle timeout. The size
// hint affects only how much memory is reserved, so a wrong one does no harm to the result.
QByteArray FtpControlConnection::readData(QTcpSocket &data, std::optional<qint64> sizeHint,
                                          qint64 limit, const QString &limitMessage,
                                          const std::function<bool()> &isCancelled,
                                          const std::function<void(qint64)> &received)
{
    // A server ends a protected transfer with a TLS close alert and then waits for ours (or
    // for the connection to close) before it answers the transfer command. The TLS socket
    // reports that alert only as an error and stays connected, so the alert itself marks
    // the end of the data. It may already have come with the handshake.
    bool closedByServer = data.error() == QAbstractSocket::RemoteHostClosedError;
    const QMetaObject::Connection watch = QObject::connect(
        &data, &QAbstractSocket::errorOccurred, [&closedByServer](QAbstractSocket::SocketError e) {
            if (e == QAbstractSocket::RemoteHostClosedError)
                closedByServer = true;
        });
    // The slot refers to a local variable, so it has to be disconnected on every way out,
    // exceptions included. The caller's socket lives longer than this call.
    const auto unwatch = qScopeGuard([&watch] { QObject::disconnect(watch); });
    // Always throws, so the code after a call of it does not run.
    const auto fail = [&data](const FtpException &error) {
        data.abort();
        throw error;
    };
    QByteArray bytes;
    // One byte more than announced, so that the read which finds the end fits as well.
    if (sizeHint && *sizeHint > 0)
        reserveLargeBuffer(bytes, qsizetype(std::min(*sizeHint, limit) + 1));
    QElapsedTimer idle;
    idle.start();
    for (;;) {
        // One byte beyond the limit is asked for, so that an overrun shows.
        const qint64 room = limit - bytes.size() + 1;
        // Reads stay within the room reserved for an announced size.
        const qint64 spare = bytes.capacity() - bytes.size();
        // For an announced size of 1000, at least 1001 bytes are reserved, and after 1000 of them
        // the last spare byte is used to find the end without growing the array. Without spare
        // room, the read asks for what the socket holds or 256 KiB, whichever is more. With a
        // limit of 10 and 10 bytes held, the room is 1, and an 11th byte reveals the overrun.
        const qint64 want =
            std::min(spare > 0 ? spare : std::max(data.bytesAvailable(), dataReadChunk), room);
        const qsizetype kept = bytes.size();
        bytes.resize(kept + qsizetype(want));
        const qint64 got = data.read(bytes.data() + kept, want);
        // Cuts the array back to what really arrived; read returns -1 on an error, which counts as
        // nothing.
        bytes.resize(kept + qsizetype(std::max<qint64>(got, 0)));
        if (got > 0) {
            if (isCancelled && isCancelled())
                fail(FtpException(FtpErrorKind::protocol, QStringLiteral("Cancelled")));
            if (bytes.size() > limit)
                fail(FtpException(FtpErrorKind::protocol, limitMessage));
            if (received)
                received(bytes.size());
            // Measures the time since the last bytes, not the whole transfer, so a large file over
            // a slow line may take as long as it needs.
            idle.restart();
            continue;
        }
        // Reached only when a read gave nothing, so all buffered data has been taken before a
        // closed connection counts as the end.
        if (data.state() != QAbstractSocket::ConnectedState) {
            // The server closing the connection is the end of the data; a reset or the
            // like broke it.
            const auto error = data.error();
            // A timeout can be left over from an earlier poll, and UnknownSocketError is what a
            // socket without any error reports; neither means that the data was cut off.
            if (error != QAbstractSocket::RemoteHostClosedError &&
                error != QAbstractSocket::SocketTimeoutError &&
                error != QAbstractSocket::UnknownSocketError)
                throw socketError(data);
            return bytes;
        }
        // Checked after the empty read for the same reason. The abort closes this side, which the
        // server waits for.
        if (closedByServer) {
            data.abort();
            return bytes;
        }
        if (isCancelled && isCancelled())
            fail(FtpException(FtpErrorKind::protocol, QStringLiteral("Cancelled")));
        if (idle.elapsed() >= ftpDataIdleTimeoutMs)
            fail(FtpException(FtpErrorKind::timeout, QStringLiteral("Data transfer timed out")));
        // The short wait keeps cancelling responsive. Each condition below is settled by the next
        // round: more data, the end of the data, or the idle timeout.
        if (!data.waitForReadyRead(pollMs)) {
            const auto error = data.error();
            if (error == QAbstractSocket::SocketTimeoutError ||
                error == QAbstractSocket::RemoteHostClosedError ||
                data.state() != QAbstractSocket::ConnectedState || data.bytesAvailable() > 0)
                continue;
            fail(socketError(data));
        }
    }
}

// Downloads a file in a fixed order: binary type, data connection, RETR with its opening reply,
// handshake, data, closing reply. The given size serves as buffer hint and progress total.
QByteArray
FtpControlConnection::retrieve(const QString &path, std::optional<qint64> size,
                               const std::function<bool()> &isCancelled,
                               const std::function<void(qint64 received, qint64 total)> &progress)
{
    command(QStringLiteral("TYPE I"));
    std::unique_ptr<QTcpSocket> data = openDataConnection();
    const FtpReply start = command(QStringLiteral("RETR ") + path);
    if (!isTransferStart(start.code)) {
        // No transfer will follow, so the open data connection is dropped before the failure is
        // examined.
        data->abort();
        if (start.code == 550) {
            // Servers answer 550 for a missing file as well as for a directory, so a change into
            // the path decides which error is reported.
            if (isDirectory(path))
                throw FtpException(FtpErrorKind::isDirectory,
                                   QStringLiteral("This path is a directory"));
            throw FtpException(FtpErrorKind::notFound, QStringLiteral("File not found (550)"));
        }
        throw FtpException(FtpErrorKind::protocol, QStringLiteral("RETR failed (") +
                                                       QString::number(start.code) +
                                                       QLatin1Char(')'));
    }
    finishDataHandshake(*data);
    // Progress receives a total of 0 when the size is unknown.
    const qint64 total = size.value_or(0);
    QByteArray bytes =
        readData(*data, size, remoteSizeLimit, QStringLiteral("File exceeds the size limit"),
                 isCancelled, [&](qint64 received) {
                     if (progress)
                         progress(received, total);
                 });
    // Closes this end first, as a server may hold back its final reply until the data connection
    // is gone.
    data.reset();
    // The second reply to RETR. Left unread, it would be taken for the answer to the next command.
    const FtpReply done = readReply();
    if (!isTransferDone(done.code))
        throw FtpException(FtpErrorKind::protocol, QStringLiteral("Transfer incomplete (") +
                                                       QString::number(done.code) +
                                                       QLatin1Char(')'));
    return bytes;
}

// Runs one listing command in the current directory. For LIST, a refused or incomplete transfer
// throws; for any other verb it gives none, so that the caller can try LIST instead.
std::optional<QString> FtpControlConnection::readListing(const QString &verb)
{
    std::unique_ptr<QTcpSocket> data = openDataConnection();
    const FtpReply start = command(verb);
    if (!isTransferStart(start.code)) {
        data->abort();
        if (verb == QLatin1String("LIST"))
            throw FtpException(FtpErrorKind::protocol, QStringLiteral("LIST failed (") +
                                                           QString::number(start.code) +
                                                           QLatin1Char(')'));
        return std::nullopt;
    }
    finishDataHandshake(*data);
    // A listing has its own size limit and runs without a cancel test or progress.
    const QByteArray bytes =
        readData(*data, std::nullopt, ftpListingLimit, QStringLiteral("Listing too large"), {}, {});
    data.reset();
    const FtpReply done = readReply();
    if (!isTransferDone(done.code)) {
        if (verb == QLatin1String("LIST"))
            throw FtpException(FtpErrorKind::protocol, QStringLiteral("Listing incomplete (") +
                                                           QString::number(done.code) +
                                                           QLatin1Char(')'));
        return std::nullopt;
    }
    return QString::fromUtf8(bytes);
}

QList<FtpListEntry> FtpControlConnection::list(const QString &path)
{
    // The path goes through CWD and the listing command gets no argument, so a name with spaces or
    // a leading "-" is not mistaken for options of LIST.
    const FtpReply cwd = command(QStringLiteral("CWD ") + path);
    if (cwd.code != 250)
        throw FtpException(FtpErrorKind::notFound, QStringLiteral("No such directory (") +
                                                       QString::number(cwd.code) +
                                                       QLatin1Char(')'));
    command(QStringLiteral("TYPE I"));
    // MLSD comes first because its format is defined for programs, while LIST output is meant for
    // people and has to be interpreted.
    if (const std::optional<QString> text = readListing(QStringLiteral("MLSD")))
        return parseMlsdListing(*text);
    // The dereference relies on readListing throwing for LIST rather than returning none.
    return parseUnixListing(*readListing(QStringLiteral("LIST")));
}

// May be called more than once: the first call releases the socket and later ones return at once.
// No other method may be used afterwards, as they access the socket without a test.
void FtpControlConnection::quit()
{
    if (!m_socket)
        return;
    if (m_socket->state() == QAbstractSocket::ConnectedState) {
        // The goodbye is only written out, within a short time limit; its reply is not awaited, so
        // a server that hangs cannot hold up the destructor for long.
        m_socket->write("QUIT\r\n");
        QElapsedTimer clock;
        clock.start();
        while (m_socket->bytesToWrite() > 0 && clock.elapsed() < ftpQuitFlushTimeoutMs)
            if (!m_socket->waitForBytesWritten(int(ftpQuitFlushTimeoutMs - clock.elapsed())))
                break;
    }
    m_socket->abort();
    m_socket.reset();
}

} // namespace quorvane
