#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

#include <deque>
#include <functional>
#include <optional>

namespace quorvane {

// The buffer between the socket's incoming chunks and the packet layer. The socket's
// listener feeds it (add, onError, onDone); read and readLine take from it and, while too
// little is buffered, call the wait action, which blocks until the socket delivered more,
// failed, ended or the idle time ran out. Every read has to be complete within the idle
// time, so a server that trickles a byte now and then cannot hold it open, and a deadline
// may bound all reads until it is lifted (the handshake).
class SshSocketReader
{
public:
    // Waits at most the given milliseconds for the socket; it feeds this reader itself.
    using WaitAction = std::function<void(int timeoutMs)>;

    static constexpr int defaultIdleTimeoutMs = 30000;

    void setWaitAction(WaitAction wait, int idleTimeoutMs = defaultIdleTimeoutMs);
    // Bounds every read from now on to end within milliseconds in all; a negative value
    // lifts the deadline.
    void setDeadline(qint64 milliseconds);
    // What is left of the deadline (at least 0), or -1 without one.
    qint64 deadlineRemaining() const;

    void add(const QByteArray &chunk);
    void onError(const QString &error);
    void onDone();

    // Exactly count bytes.
    QByteArray read(qsizetype count);
    // One line without its line feed (and a carriage return before it), at most 255 bytes.
    QString readLine();

    qsizetype buffered() const { return m_buffered; }

private:
    void waitForMore(const QDeadlineTimer &progress);

    std::deque<QByteArray> m_chunks;
    qsizetype m_offset = 0;
    qsizetype m_buffered = 0;
    std::optional<QString> m_error;
    bool m_done = false;
    WaitAction m_wait;
    int m_idleTimeoutMs = defaultIdleTimeoutMs;
    std::optional<QDeadlineTimer> m_deadline;
    qint64 m_deadlineMs = 0;
};

} // namespace quorvane
