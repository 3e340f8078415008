/*
 * Chunks are queued as they arrive and handed out as byte counts or lines, whatever their original
 * boundaries. read() loops on waitForMore() until m_buffered covers the request, then copies from
 * the front chunk on, with m_offset marking the part of it already used. Failure and end of stream
 * are only recorded on arrival and thrown once a read finds too little data, so bytes delivered
 * before them can still be read.
 */
#include "remote/ssh/ssh_socket_reader.h"

#include "remote/ssh/ssh_exception.h"

#include <algorithm>

namespace quorvane {

void SshSocketReader::setWaitAction(WaitAction wait, int idleTimeoutMs)
{
    m_wait = std::move(wait);
    m_idleTimeoutMs = idleTimeoutMs;
}

void SshSocketReader::setDeadline(qint64 milliseconds)
{
    if (milliseconds < 0) {
        m_deadline.reset();
        return;
    }
    m_deadline.emplace(milliseconds);
    m_deadlineMs = milliseconds;
}

qint64 SshSocketReader::deadlineRemaining() const
{
    return m_deadline ? m_deadline->remainingTime() : -1;
}

void SshSocketReader::add(const QByteArray &chunk)
{
    if (chunk.isEmpty())
        return;
    m_chunks.push_back(chunk);
    m_buffered += chunk.size();
}

void SshSocketReader::onError(const QString &error)
{
    if (!m_error)
        m_error = error;
}

void SshSocketReader::onDone()
{
    m_done = true;
}

void SshSocketReader::waitForMore(const QDeadlineTimer &progress)
{
    if (m_error)
        throw SshException(SshErrorKind::connection, *m_error);
    // Without a wait action nothing could refill the buffer, so a short read counts as a closed
    // connection instead of looping forever.
    if (m_done || !m_wait)
        throw SshException(SshErrorKind::connection,
                           QStringLiteral("connection closed by remote host"));
    if (m_deadline && m_deadline->hasExpired())
        throw SshException(SshErrorKind::timeout,
                           QStringLiteral("the server did not complete the handshake within %1 s")
                               .arg(m_deadlineMs / 1000.0));
    if (progress.hasExpired())
        throw SshException(SshErrorKind::timeout,
                           QStringLiteral("the server sends too slowly: one read took over %1 s")
                               .arg(m_idleTimeoutMs / 1000.0));
    qint64 wait = progress.remainingTime();
    if (m_deadline)
        wait = std::min(wait, m_deadline->remainingTime());
    const qsizetype before = m_buffered;
    // The time left can reach 0 after the checks above, hence at least 1 ms.
    m_wait(int(std::max<qint64>(wait, 1)));
    // Silence is reported only after a wait of the full idle time. With 30000 ms idle time and
    // 5000 ms left of the deadline, wait is 5000, so an empty return goes back to read() and the
    // next round throws the handshake timeout.
    if (m_buffered == before && !m_error && !m_done && wait >= m_idleTimeoutMs)
        throw SshException(
            SshErrorKind::timeout,
            QStringLiteral("the server sent nothing for %1 s").arg(m_idleTimeoutMs / 1000.0));
}

QByteArray SshSocketReader::read(qsizetype count)
{
    const QDeadlineTimer progress(m_idleTimeoutMs);
    while (m_buffered < count)
        waitForMore(progress);
    QByteArray out;
    out.reserve(count);
    while (out.size() < count) {
        const QByteArray &front = m_chunks.front();
        // For count 6 and chunks of 4 and 10 bytes, this takes 4, drops the first chunk, then
        // takes 2 and leaves m_offset at 2.
        const qsizetype take = qMin(count - out.size(), front.size() - m_offset);
        out.append(front.constData() + m_offset, take);
        m_offset += take;
        if (m_offset == front.size()) {
            m_chunks.pop_front();
            m_offset = 0;
        }
    }
    m_buffered -= count;
    return out;
}

QString SshSocketReader::readLine()
{
    QByteArray line;
    for (;;) {
        // Reading single bytes leaves whatever follows the line feed in the buffer for the packet
        // layer.
        const char c = read(1)[0];
        if (c == '\n')
            break;
        // Tested before appending: 255 bytes, a carriage return included, still pass, and one more
        // throws.
        if (line.size() == 255)
            throw SshException(SshErrorKind::protocol, QStringLiteral("banner line too long"));
        line.append(c);
    }
    if (line.endsWith('\r'))
        line.chop(1);
    QString text;
    text.reserve(line.size());
    for (const char c : std::as_const(line))
        text.append(uchar(c) > 127 ? QChar(0xFFFD) : QChar::fromLatin1(c));
    return text;
}

} // namespace quorvane
