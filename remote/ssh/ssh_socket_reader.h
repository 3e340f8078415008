#pragma once

#include <QByteArray>
#include <QString>

#include <deque>
#include <functional>
#include <optional>

namespace quorvane {

// The buffer between the socket's incoming chunks and the packet layer. The socket's
// listener feeds it (add, onError, onDone); read and readLine take from it and, while too
// little is buffered, call the wait action, which blocks until the socket delivered more,
// failed, ended or the idle time ran out.
class SshSocketReader
{
public:
    // Waits at most the given milliseconds for the socket; it feeds this reader itself.
    using WaitAction = std::function<void(int timeoutMs)>;

    static constexpr int defaultIdleTimeoutMs = 30000;

    void setWaitAction(WaitAction wait, int idleTimeoutMs = defaultIdleTimeoutMs);

    void add(const QByteArray &chunk);
    void onError(const QString &error);
    void onDone();

    // Exactly count bytes.
    QByteArray read(qsizetype count);
    // One line without its line feed (and a carriage return before it), at most 255 bytes.
    QString readLine();

    qsizetype buffered() const { return m_buffered; }

private:
    void waitForMore();

    std::deque<QByteArray> m_chunks;
    qsizetype m_offset = 0;
    qsizetype m_buffered = 0;
    std::optional<QString> m_error;
    bool m_done = false;
    WaitAction m_wait;
    int m_idleTimeoutMs = defaultIdleTimeoutMs;
};

} // namespace quorvane
