#include "app/core/shell_request_listener.h"

#include "app/core/shell_request_channel.h"
#include "engine/text_decoding.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <nlohmann/json.hpp>

namespace quorvane {

namespace {

constexpr int connectionIdleMs = 10000;
constexpr int sendConnectMs = 2000;
constexpr int sendAnswerMs = 5000;

// Writes a file readable by the user only, replacing it atomically.
void writePrivateFile(const QString &path, const QByteArray &content)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() ||
        !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner) || !file.commit())
        throw ShellRequestError(ShellRequestErrorKind::portFile, QStringLiteral("cannot write ") +
                                                                     path + QStringLiteral(": ") +
                                                                     file.errorString());
}

bool sameToken(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (int i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return difference == 0;
}

// A string member trimmed at both ends; an absent member counts as empty, any
// other type as unusable.
std::optional<QString> stringMember(const nlohmann::json &object, const char *name)
{
    const auto it = object.find(name);
    if (it == object.end())
        return QString();
    if (!it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>()).trimmed();
}

} // namespace

ShellRequestListener::ShellRequestListener(QObject *parent)
    : QObject(parent)
{
}

ShellRequestListener::~ShellRequestListener() = default;

void ShellRequestListener::start(OpenCallback onOpen, MergeCallback onMerge)
{
    m_onOpen = std::move(onOpen);
    m_onMerge = std::move(onMerge);

    QByteArray random(shellRequestTokenBytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(
        reinterpret_cast<quint32 *>(random.data()),
        reinterpret_cast<quint32 *>(random.data() + random.size()));
    m_token = random.toHex();

    delete m_server;
    m_server = new QTcpServer(this);
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        throw ShellRequestError(ShellRequestErrorKind::listen, m_server->errorString());
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server->nextPendingConnection())
            handleConnection(socket);
    });

    // The token first: a sender that finds the new port also finds its token.
    writePrivateFile(tokenFilePath(), m_token);
    writePrivateFile(portFilePath(), QByteArray::number(m_server->serverPort()));
}

quint16 ShellRequestListener::port() const
{
    return m_server ? m_server->serverPort() : 0;
}

ShellRequestListener::Decision ShellRequestListener::decideLine(const QByteArray &line) const
{
    Decision decision;
    if (m_token.isEmpty() || !decodeUtf8Strict(line))
        return decision;
    const nlohmann::json value =
        nlohmann::json::parse(line.constData(), line.constData() + line.size(), nullptr, false);
    if (!value.is_object())
        return decision;
    const auto token = value.find("token");
    if (token == value.end() || !token->is_string() ||
        !sameToken(QByteArray::fromStdString(token->get<std::string>()), m_token))
        return decision;
    const auto action = value.find("action");
    if (action == value.end() || !action->is_string())
        return decision;
    const std::string name = action->get<std::string>();
    const std::optional<QString> left = stringMember(value, "left");
    const std::optional<QString> right = stringMember(value, "right");
    if (!left || !right || left->isEmpty() || right->isEmpty())
        return decision;
    if (name == "open") {
        decision.accepted = bool(m_onOpen);
        decision.left = *left;
        decision.right = *right;
    } else if (name == "merge") {
        const std::optional<QString> base = stringMember(value, "base");
        const std::optional<QString> output = stringMember(value, "output");
        if (!base || !output || base->isEmpty() || output->isEmpty())
            return decision;
        decision.accepted = bool(m_onMerge);
        decision.isMerge = true;
        decision.merge = MergeRequest{*base, *left, *right, *output};
    }
    return decision;
}

void ShellRequestListener::handleConnection(QTcpSocket *socket)
{
    socket->setParent(this);
    auto *buffer = new QByteArray;
    auto *done = new bool(false);
    auto *idle = new QTimer(socket);
    idle->setSingleShot(true);
    connect(idle, &QTimer::timeout, socket, [socket] { socket->abort(); });
    idle->start(connectionIdleMs);

    connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer, done] {
        if (*done) {
            socket->readAll(); // one request per connection: the rest is not read
            return;
        }
        buffer->append(socket->readAll());
        int end = -1;
        for (int i = 0; i < buffer->size(); ++i) {
            if (buffer->at(i) == '\n' || buffer->at(i) == '\r') {
                end = i;
                break;
            }
        }
        if (end < 0 && buffer->size() <= maxShellRequestBytes)
            return;
        *done = true;
        // A line longer than the cap is refused whole.
        finish(socket, end >= 0 && end <= maxShellRequestBytes ? buffer->left(end) : QByteArray());
    });
    connect(socket, &QTcpSocket::disconnected, this, [socket, buffer, done] {
        delete buffer;
        delete done;
        socket->deleteLater();
    });
}

void ShellRequestListener::finish(QTcpSocket *socket, const QByteArray &line)
{
    const Decision decision = decideLine(line);
    socket->write(encodeAcknowledgementLine(decision.accepted));
    socket->disconnectFromHost();
    if (!decision.accepted)
        return;
    if (decision.isMerge)
        m_onMerge(decision.merge);
    else
        m_onOpen(decision.left, decision.right);
}

bool sendMergeToRunningInstance(const QString &base, const QString &left, const QString &output,
                                const QString &right)
{
    const std::optional<quint16> port = readPortFile(portFilePath());
    const std::optional<QString> token = readTokenFile(tokenFilePath());
    if (!port || !token)
        return false;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, *port);
    if (!socket.waitForConnected(sendConnectMs))
        return false;
    const QByteArray request =
        encodeMergeRequestLine(MergeRequest{base, left, right, output}, *token);
    if (socket.write(request) != request.size())
        return false;
    QByteArray answer;
    QElapsedTimer clock;
    clock.start();
    while (!answer.contains('\n') && answer.size() < 1024) {
        const qint64 remainingMs = sendAnswerMs - clock.elapsed();
        if (remainingMs <= 0)
            return false;
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(int(remainingMs))) {
            answer += socket.readAll();
            break;
        }
        answer += socket.readAll();
    }
    const int end = answer.indexOf('\n');
    return end >= 0 && acknowledgementAccepted(answer.left(end));
}

} // namespace quorvane
