/*
 * Hands one request to the running instance over the loopback port named in the channel files,
 * then checks the replies. send has to come first: it stores the socket, token and nonce that
 * waitForOutcome needs to verify the second line. Both read through readLine, which keeps bytes
 * beyond the first line in m_buffer, so an outcome that arrives together with the acknowledgement
 * is not lost. sendMergeToRunningInstance joins these steps for a merge.
 */
#include "app/core/shell_request_sender.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpSocket>

namespace quorvane {

namespace {

// Answers and outcomes are short; anything longer is not one.
constexpr int maxAnswerBytes = 1024;

} // namespace

// Defined here because the header only forward-declares QTcpSocket, and the unique_ptr needs the
// full type to delete it.
ShellRequestSender::ShellRequestSender() = default;
ShellRequestSender::~ShellRequestSender() = default;

bool ShellRequestSender::send(const ShellRequest &request)
{
    const std::optional<ShellChannelFiles> files = shellChannelFiles();
    if (!files)
        return false;
    const std::optional<quint16> port = readPortFile(files->portFile);
    const std::optional<QByteArray> token = readTokenFile(files->tokenFile);
    if (!port || !token)
        return false;
    m_token = *token;
    // Ties the replies to this request: an answer made for another nonce fails the check.
    m_nonce = randomHex(shellRequestNonceBytes);
    m_buffer.clear();
    m_socket = std::make_unique<QTcpSocket>();
    m_socket->connectToHost(QHostAddress::LocalHost, *port);
    if (!m_socket->waitForConnected(shellConnectTimeoutMs))
        return false;
    const QByteArray line = encodeRequestLine(withAbsolutePaths(request), m_nonce, m_token);
    // This only queues the bytes; the blocking wait in readLine sends them, so no event loop is
    // needed.
    if (m_socket->write(line) != line.size())
        return false;
    const std::optional<QByteArray> answer = readLine(shellAnswerTimeoutMs);
    return answer && acknowledgementVerified(*answer, m_token, m_nonce);
}

std::optional<int> ShellRequestSender::waitForOutcome()
{
    if (!m_socket)
        return std::nullopt;
    const std::optional<QByteArray> line = readLine(-1);
    return line ? verifiedOutcome(*line, m_token, m_nonce) : std::nullopt;
}

std::optional<QByteArray> ShellRequestSender::readLine(int timeoutMs)
{
    // One deadline for the whole line, not for each wait: if the first bytes take 3000 of 5000 ms,
    // 2000 ms remain for the rest.
    const QDeadlineTimer deadline(timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever)
                                                : QDeadlineTimer(timeoutMs));
    for (;;) {
        // The buffer is searched before the socket is read, as the previous call may have left a
        // complete line in it.
        const int end = m_buffer.indexOf('\n');
        if (end >= 0) {
            const QByteArray line = m_buffer.left(end);
            m_buffer.remove(0, end + 1);
            return line;
        }
        if (m_buffer.size() > maxAnswerBytes || deadline.hasExpired())
            return std::nullopt;
        // Bytes that have already arrived are read without waiting, since the wait reports only
        // new data.
        if (m_socket->bytesAvailable() == 0 &&
            !m_socket->waitForReadyRead(deadline.isForever() ? -1
                                                             : int(deadline.remainingTime()))) {
            // Closed, or the time is up: what came before still counts.
            m_buffer += m_socket->readAll();
            if (!m_buffer.contains('\n'))
                return std::nullopt;
            continue;
        }
        m_buffer += m_socket->readAll();
    }
}

std::optional<int> sendMergeToRunningInstance(const QString &base, const QString &left,
                                              const QString &output, const QString &right,
                                              const std::function<void(const QString &)> &notice)
{
    ShellRequestSender sender;
    // The field order differs from this function's parameters: both sides come first, then base
    // and output.
    if (!sender.send(ShellRequest{ShellAction::merge, left, right, base, output}))
        return std::nullopt;
    const auto tell = [&notice](const QString &line) {
        if (notice)
            notice(line);
    };
    tell(QStringLiteral("quorvane: the merge is open in the running window; waiting for it to "
                        "end"));
    if (const std::optional<int> code = sender.waitForOutcome())
        return code;
    tell(QStringLiteral("quorvane: the running window ended the merge without a result"));
    // The merge was accepted, so a code is returned instead of nothing; nothing would make the
    // caller open the same merge again.
    return unfinishedMergeCode;
}

} // namespace quorvane
