/*
 * Cuts the bytes of a control connection into lines and groups these into replies by their
 * three-digit code. The state of a half-received line or multi-line reply is kept between calls of
 * feed, so chunks may end anywhere. Complete replies leave through take in the order they came.
 */
#include "remote/ftp/ftp_reply_queue.h"

namespace quorvane {

namespace {

bool startsWithCode(const QString &line)
{
    // isDigit also accepts the digits of other scripts, hence the ASCII check.
    return line.size() >= 3 && line[0].isDigit() && line[1].isDigit() && line[2].isDigit() &&
           line[0].unicode() < 128 && line[1].unicode() < 128 && line[2].unicode() < 128;
}

} // namespace

void FtpReplyQueue::feed(const QByteArray &bytes)
{
    // Lines are cut in bytes and decoded whole, so a character split between two
    // chunks stays intact.
    m_buffer.append(bytes);
    int start = 0;
    for (int nl = m_buffer.indexOf('\n'); nl >= 0; nl = m_buffer.indexOf('\n', start)) {
        int end = nl;
        if (end > start && m_buffer[end - 1] == '\r')
            --end;
        addLine(QString::fromUtf8(m_buffer.constData() + start, end - start));
        start = nl + 1;
    }
    // A last line without its newline waits for the next chunk.
    m_buffer.remove(0, start);
}

void FtpReplyQueue::addLine(const QString &line)
{
    if (!m_pendingCode) {
        // Outside an open reply, a line without a code is dropped.
        if (!startsWithCode(line))
            return;
        const int code = line.left(3).toInt();
        if (line.size() == 3) {
            m_replies.push_back({code, QString()});
        } else if (line[3] == QLatin1Char('-')) {
            m_pendingCode = code;
            m_pendingPrefix = line.left(3) + QLatin1Char(' ');
            m_lines = QStringList(line.mid(4));
        } else {
            m_replies.push_back({code, line.mid(4)});
        }
        return;
    }
    // Only the opening code followed by a space closes the reply: "220-Hi", "230 x", "220 End"
    // become one reply 220 with the text "Hi\n230 x\nEnd".
    if (line.size() >= 4 && line.startsWith(m_pendingPrefix)) {
        m_lines.append(line.mid(4));
        m_replies.push_back({*m_pendingCode, m_lines.join(QLatin1Char('\n'))});
        m_pendingCode.reset();
        m_lines.clear();
        return;
    }
    m_lines.append(line);
}

void FtpReplyQueue::close(const FtpException &error)
{
    if (!m_closedError)
        m_closedError = error;
}

FtpReply FtpReplyQueue::take()
{
    // Queued replies go out before the closing error is thrown.
    if (!m_replies.empty()) {
        FtpReply reply = std::move(m_replies.front());
        m_replies.pop_front();
        return reply;
    }
    if (m_closedError)
        throw *m_closedError;
    throw FtpException(FtpErrorKind::protocol, QStringLiteral("No reply"));
}

} // namespace quorvane
