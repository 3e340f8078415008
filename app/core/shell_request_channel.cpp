#include "app/core/shell_request_channel.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <nlohmann/json.hpp>

namespace quorvane {

namespace {

using Json = nlohmann::ordered_json;

QByteArray jsonLine(const Json &object)
{
    std::string text = object.dump(-1, ' ', false, Json::error_handler_t::replace);
    text += '\n';
    return QByteArray::fromStdString(text);
}

std::string utf8(const QString &text)
{
    return text.toUtf8().toStdString();
}

} // namespace

QString shellRuntimeFolder()
{
#ifdef Q_OS_WIN
    QString folder = QDir::tempPath();
#else
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath() + QStringLiteral("/quorvane-runtime");
#endif
    QDir dir(folder);
    if (!dir.exists() && QDir().mkpath(folder))
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder;
}

QString portFilePath()
{
    return shellRuntimeFolder() + QStringLiteral("/quorvane_port.txt");
}

QString tokenFilePath()
{
    return shellRuntimeFolder() + QStringLiteral("/quorvane_token.txt");
}

QByteArray encodeMergeRequestLine(const MergeRequest &request, const QString &token)
{
    Json object;
    object["action"] = "merge";
    object["base"] = utf8(request.base);
    object["left"] = utf8(request.left);
    object["right"] = utf8(request.right);
    object["output"] = utf8(request.output);
    object["token"] = utf8(token);
    return jsonLine(object);
}

QByteArray encodeOpenRequestLine(const QString &left, const QString &right, const QString &token)
{
    Json object;
    object["action"] = "open";
    object["left"] = utf8(left);
    object["right"] = utf8(right);
    object["token"] = utf8(token);
    return jsonLine(object);
}

QByteArray encodeAcknowledgementLine(bool accepted)
{
    Json object;
    object["ok"] = accepted;
    return jsonLine(object);
}

bool acknowledgementAccepted(const QByteArray &line)
{
    const Json value =
        Json::parse(line.constData(), line.constData() + line.size(), nullptr, false);
    if (!value.is_object())
        return false;
    const auto it = value.find("ok");
    return it != value.end() && it->is_boolean() && it->get<bool>();
}

std::optional<quint16> readPortFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = file.read(64).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9')
            return std::nullopt;
    bool ok = false;
    const uint port = text.toUInt(&ok);
    if (!ok || port == 0 || port > 65535)
        return std::nullopt;
    return quint16(port);
}

std::optional<QString> readTokenFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString token = QString::fromUtf8(file.read(1024)).trimmed();
    if (token.isEmpty())
        return std::nullopt;
    return token;
}

} // namespace quorvane
