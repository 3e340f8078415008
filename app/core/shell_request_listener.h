#pragma once

#include "app/core/merge_request.h"
#include "engine/quorvane_error.h"

#include <QObject>
#include <QString>
#include <functional>

class QTcpServer;
class QTcpSocket;

namespace quorvane {

enum class ShellRequestErrorKind { listen, portFile };

class ShellRequestError : public KindedError<ShellRequestError, ShellRequestErrorKind>
{
public:
    ShellRequestError(ShellRequestErrorKind kind, const QString &message)
        : KindedError("ShellRequestError", kind, message,
                      kind == ShellRequestErrorKind::listen ? QStringLiteral("listen")
                                                            : QStringLiteral("portFile"))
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
    using OpenCallback = std::function<void(const QString &left, const QString &right)>;
    using MergeCallback = std::function<void(const MergeRequest &request)>;

    explicit ShellRequestListener(QObject *parent = nullptr);
    ~ShellRequestListener() override;

    // Listens on 127.0.0.1 (a free port), makes a new token and writes the
    // token and port files. Throws ShellRequestError.
    void start(OpenCallback onOpen, MergeCallback onMerge);

    quint16 port() const;

    // Decides one request line: calls nothing and answers false for anything
    // malformed, unauthenticated or incomplete. `action` tells what to run.
    struct Decision
    {
        bool accepted = false;
        bool isMerge = false;
        QString left;
        QString right;
        MergeRequest merge;
    };
    Decision decideLine(const QByteArray &line) const;

private:
    void handleConnection(QTcpSocket *socket);
    void finish(QTcpSocket *socket, const QByteArray &line);

    QTcpServer *m_server = nullptr;
    QByteArray m_token;
    OpenCallback m_onOpen;
    MergeCallback m_onMerge;
};

// Hands a merge to a running instance. True only when a listener answered that
// it took the request; false on a missing or stale port file, a missing token,
// a refused connection, a time-out (2 s to connect, 5 s for the answer) or a
// refusal.
bool sendMergeToRunningInstance(const QString &base, const QString &left, const QString &output,
                                const QString &right);

} // namespace quorvane
