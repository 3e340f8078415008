#pragma once

#include "app/core/shell_request_channel.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QTcpSocket;

namespace quorvane {

inline constexpr int shellConnectTimeoutMs = 2000;
inline constexpr int shellAnswerTimeoutMs = 5000;

// The sending side of the local request channel, shared by every sender (a
// second instance handing over a merge, the Explorer extension). Blocking and
// without widgets; one request per object.
class ShellRequestSender
{
public:
    ShellRequestSender();
    ~ShellRequestSender();

    // Sends the request, its paths made absolute against this process's
    // working folder, to the instance named by the channel files. True only
    // after an acknowledgement with the right MAC; false on a missing folder,
    // port or token file, a refused connection, a time-out (shellConnectTimeoutMs
    // to connect, shellAnswerTimeoutMs for the answer), a refusal or an answer
    // without the right MAC.
    bool send(const ShellRequest &request);

    // After an accepted merge: waits, without a time limit (the user is
    // merging), for the outcome line. None when the connection ends without one
    // that carries the right MAC.
    std::optional<int> waitForOutcome();

private:
    // One line, read until a line feed; none when the connection ends or the
    // time is up first (timeoutMs < 0: no limit).
    std::optional<QByteArray> readLine(int timeoutMs);

    std::unique_ptr<QTcpSocket> m_socket;
    QByteArray m_token;
    QByteArray m_nonce;
    QByteArray m_buffer;
};

// The merge hand-off of a second instance. None when no running instance took
// the merge: it then opens in this instance. Otherwise the code to end with:
// the code of the running instance's outcome line, or unfinished (1) when the
// connection ended without a valid one. `notice` gets the lines for the
// standard error stream (the wait may be long).
std::optional<int>
sendMergeToRunningInstance(const QString &base, const QString &left, const QString &output,
                           const QString &right,
                           const std::function<void(const QString &)> &notice = {});

} // namespace quorvane
