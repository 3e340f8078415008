#pragma once

#include "remote/ftp/ftp_exception.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <deque>
#include <optional>

namespace quorvane {

struct FtpReply
{
    int code = 0;
    QString text; // the reply's lines joined with "\n"
    friend bool operator==(const FtpReply &, const FtpReply &) = default;
};

// Turns the bytes of a control connection into replies, multi-line ones included, and
// keeps those nobody asked for yet (a transfer's 226 may come before its data ends).
// Once the connection has ended every read fails with the error that ended it.
class FtpReplyQueue
{
public:
    void feed(const QByteArray &bytes);
    // The connection ended: later reads fail with this error once the queue is empty.
    void close(const FtpException &error);

    bool hasReply() const { return !m_replies.empty(); }
    // The oldest complete reply; throws the stored error when none is queued and the
    // connection has ended. Call only when hasReply() or isClosed().
    FtpReply take();
    bool isClosed() const { return m_closedError.has_value(); }
    const std::optional<FtpException> &closedError() const { return m_closedError; }

private:
    void addLine(const QString &line);

    QByteArray m_buffer;
    std::optional<int> m_pendingCode;
    QString m_pendingPrefix; // the open reply's three digits and a space
    QStringList m_lines;
    std::deque<FtpReply> m_replies;
    std::optional<FtpException> m_closedError;
};

} // namespace quorvane
