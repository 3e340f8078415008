#pragma once

#include "app/core/merge_request.h"
#include "app/core/shell_request_channel.h"
#include "engine/quorvane_error.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QLockFile;
class QTcpServer;
class QTcpSocket;

namespace quorvane {

enum class ShellRequestErrorKind { listen, portFile, noFolder, taken };

QString shellRequestErrorKindName(ShellRequestErrorKind kind);

class ShellRequestError : public KindedError<ShellRequestError, ShellRequestErrorKind>
{
public:
    ShellRequestError(ShellRequestErrorKind kind, const QString &message)
        : KindedError("ShellRequestError", kind, message, shellRequestErrorKindName(kind))
    {
    }
};

// The running instance's side of the local request channel (see
// shell_request_channel.h). Runs on the thread that owns it, normally the
// user-interface thread; callbacks are called after the sender has its answer.
class ShellRequestListener : public QObject
{
    Q_OBJECT
public:
    // Sends the handed-off merge's outcome line to its sender; only the first
    // call counts, and none after the sender has gone.
    using MergeFinish = std::function<void(int code)>;
    using OpenCallback = std::function<void(const QString &left, const QString &right)>;
    using MergeCallback = std::function<void(const MergeRequest &request, MergeFinish finish)>;

    explicit ShellRequestListener(QObject *parent = nullptr);
    // Stops.
    ~ShellRequestListener() override;

    // Takes the channel: holds its lock, listens on 127.0.0.1 (a free port),
    // makes a new token and writes the token and port files. Throws
    // ShellRequestError: noFolder when there is no private per-user folder,
    // taken when a running instance holds the channel (its files stay as they
    // are), listen or portFile when listening or writing fails.
    void start(OpenCallback onOpen, MergeCallback onMerge);
    // Ends every pending merge with unfinishedMergeCode, stops listening and
    // removes the port and token files while they are still this listener's.
    void stop();

    quint16 port() const;

    // Decides one request line: calls nothing and answers false for anything
    // malformed, unauthenticated or incomplete, or that carries a relative path.
    struct Decision
    {
        bool accepted = false;
        bool isMerge = false;
        QString left;
        QString right;
        MergeRequest merge;
        QByteArray nonce; // set for every authenticated request
    };
    Decision decideLine(const QByteArray &line) const;

private:
    void handleConnection(QTcpSocket *socket);
    void finish(QTcpSocket *socket, const Decision &decision);
    void sendOutcome(QTcpSocket *socket, int code);

    QTcpServer *m_server = nullptr;
    std::unique_ptr<QLockFile> m_lock;
    std::optional<ShellChannelFiles> m_files;
    QByteArray m_token;
    OpenCallback m_onOpen;
    MergeCallback m_onMerge;
    // Accepted merges whose outcome is still owed, with their nonces.
    QHash<QTcpSocket *, QByteArray> m_pendingMerges;
};

} // namespace quorvane
