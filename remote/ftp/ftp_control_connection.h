#pragma once

#include "remote/ftp/ftp_listing.h"
#include "remote/ftp/ftp_reply_queue.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QSslSocket;
class QTcpSocket;

namespace quorvane {

// Waits of the client, in milliseconds.
inline constexpr int ftpConnectTimeoutMs = 30000;
inline constexpr int ftpReplyTimeoutMs = 30000;
inline constexpr int ftpDataConnectTimeoutMs = 30000;
// A data connection that brings nothing for this long is given up.
inline constexpr int ftpDataIdleTimeoutMs = 30000;
inline constexpr int ftpQuitFlushTimeoutMs = 2000;
// A listing is text a server could send without end; more than this is refused.
inline constexpr qint64 ftpListingLimit = 16 * 1024 * 1024;

// Throws (protocol, "Invalid character in remote path") for CR, LF or NUL, which would
// end the command and start another on the control connection.
void checkFtpPath(const QString &path);

// One control connection of one operation. It blocks the thread it runs on (a worker),
// which must be the thread that opened it; nothing is shared or pooled.
class FtpControlConnection
{
public:
    ~FtpControlConnection();
    FtpControlConnection(const FtpControlConnection &) = delete;
    FtpControlConnection &operator=(const FtpControlConnection &) = delete;

    // Greeted, TLS set up (implicit on port 990, AUTH TLS on any other), UTF-8 asked for.
    static std::unique_ptr<FtpControlConnection> connectFtp(const QString &host, int port,
                                                            bool secure);

    void login(const QString &user, const QString &password);
    FtpReply command(const QString &text);
    FtpReply readReply();

    std::optional<qint64> size(const QString &path);
    std::optional<QDateTime> modificationTime(const QString &path);
    // Changes the working directory when it answers true.
    bool isDirectory(const QString &path);
    // Connected; on a protected connection a QSslSocket whose handshake is started, and finished
    // by the transfer once the server has answered the transfer command (servers only
    // take the handshake up after that answer).
    std::unique_ptr<QTcpSocket> openDataConnection();
    QByteArray retrieve(const QString &path, std::optional<qint64> size,
                        const std::function<bool()> &isCancelled,
                        const std::function<void(qint64 received, qint64 total)> &progress);
    QList<FtpListEntry> list(const QString &path);
    // Never fails; the server's answer is not awaited.
    void quit();

    bool isProtected() const { return m_protected; }
    const QString &host() const { return m_host; }

private:
    FtpControlConnection(QString host, bool secure);
    void startTls(int timeoutMs);
    void finishDataHandshake(QTcpSocket &data);
    // Reads the data connection to its end; a known size only reserves room for it.
    QByteArray readData(QTcpSocket &data, std::optional<qint64> sizeHint, qint64 limit,
                        const QString &limitMessage, const std::function<bool()> &isCancelled,
                        const std::function<void(qint64)> &received);
    std::optional<QString> readListing(const QString &verb);

    QString m_host;
    bool m_secure = false;
    bool m_protected = false;
    std::unique_ptr<QSslSocket> m_socket;
    FtpReplyQueue m_replies;
};

} // namespace quorvane
