/*
 * Builds and checks the lines two processes exchange over the local channel, and names and reads
 * the files through which they find each other. A sender makes its paths absolute, encodes the
 * request with a fresh nonce under the shared token, and keeps the nonce, which ties the
 * acknowledgement and the later outcome to this request. The checking functions recompute the MAC
 * from the parsed values, so both ends must build its input alike. Nothing is remembered between
 * calls: token and nonce are passed in.
 */
#include "app/core/shell_request_channel.h"

#include "app/core/path_classification.h"
#include "engine/text_decoding.h"
#include "platform/user_runtime_folder.h"
#include "shell/core/open_request.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <nlohmann/json.hpp>

namespace quorvane {

namespace {

using Json = nlohmann::ordered_json;

QByteArray jsonLine(const Json &object)
{
    // Invalid UTF-8 is replaced instead of throwing. The compact form escapes line feeds inside
    // strings, so the one added below is the only one and marks the end of the message.
    std::string text = object.dump(-1, ' ', false, Json::error_handler_t::replace);
    text += '\n';
    return QByteArray::fromStdString(text);
}

std::string utf8(const QString &text)
{
    return text.toUtf8().toStdString();
}

QByteArray hmacHex(const QByteArray &token, const QByteArray &message)
{
    return QMessageAuthenticationCode::hash(message, token, QCryptographicHash::Sha256).toHex();
}

// Compares in time independent of where the texts differ.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    // Leaving early here tells only that the lengths differ, and a SHA-256 MAC in hex has a fixed
    // length of 64.
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (int i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return difference == 0;
}

// The same word goes into the JSON and into the MAC input, so senders and listeners must change it
// together.
const char *actionName(ShellAction action)
{
    return action == ShellAction::merge ? "merge" : "open";
}

// Every field with its length in front, so no two requests share a MAC input;
// the label keeps it apart from the answers' inputs, which begin with the nonce.
QByteArray requestMac(const ShellRequest &request, const QByteArray &nonce, const QByteArray &token)
{
    QByteArray message("request");
    // Sizes count UTF-8 bytes, not characters. The fields "ab" and "c" add "2:ab1:c", while "a"
    // and "bc" add "1:a2:bc", although the joined texts are equal.
    const auto add = [&message](const QByteArray &field) {
        message += QByteArray::number(field.size()) + ':' + field;
    };
    add(actionName(request.action));
    add(nonce);
    // Base and output count for an open request too, as "0:" when empty. Its line leaves them out,
    // so they must be empty for the listener to arrive at the same MAC.
    add(request.base.toUtf8());
    add(request.left.toUtf8());
    add(request.right.toUtf8());
    add(request.output.toUtf8());
    return hmacHex(token, message);
}

QByteArray outcomeMac(int code, const QByteArray &nonce, const QByteArray &token)
{
    // For code 3 the input is the nonce and ":3". An acknowledgement signs the bare nonce, so its
    // MAC does not pass for an outcome's.
    return hmacHex(token, nonce + ':' + QByteArray::number(code));
}

Json parseObject(const QByteArray &line)
{
    // The last argument turns exceptions off: malformed text gives a discarded value, for which
    // is_object() is false.
    return Json::parse(line.constData(), line.constData() + line.size(), nullptr, false);
}

std::optional<QByteArray> stringMember(const Json &object, const char *name)
{
    const auto it = object.find(name);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return QByteArray::fromStdString(it->get<std::string>());
}

// Accepts just the form randomHex() writes: 32 bytes as 64 lower-case digits.
bool isNonce(const QByteArray &text)
{
    if (text.size() != 2 * shellRequestNonceBytes)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

} // namespace

bool isRequestPath(const QString &path)
{
    // A path that names its drive or share, as the Windows extension sends
    // it, is absolute whichever system reads the request.
    return QDir::isAbsolutePath(path) || isAbsoluteWindowsPath(path.toStdU16String()) ||
           isRemoteLocation(path);
}

QString absoluteRequestPath(const QString &path)
{
    // An empty path means an unused side and stays empty; joined below, it would become the
    // working folder.
    if (path.isEmpty() || isRequestPath(path))
        return path;
    QString relative = path;
    // "././a" becomes "a", while "../a" does not match and keeps its dots.
    while (relative.startsWith(QLatin1String("./")))
        relative.remove(0, 2);
    return QDir(QDir::currentPath()).filePath(relative);
}

ShellRequest withAbsolutePaths(ShellRequest request)
{
    for (QString *path : {&request.left, &request.right, &request.base, &request.output})
        *path = absoluteRequestPath(*path);
    return request;
}

std::optional<ShellChannelFiles> shellChannelFiles()
{
    const std::optional<QString> folder = userRuntimeFolder();
    if (!folder)
        return std::nullopt;
    return ShellChannelFiles{*folder + QStringLiteral("/quorvane_port.txt"),
                             *folder + QStringLiteral("/quorvane_token.txt"),
                             *folder + QStringLiteral("/quorvane_channel.lock")};
}

QByteArray randomHex(int byteCount)
{
    QByteArray random(byteCount, Qt::Uninitialized);
    for (int i = 0; i < byteCount; ++i)
        random[i] = char(QRandomGenerator::system()->bounded(256));
    return random.toHex();
}

QByteArray encodeRequestLine(const ShellRequest &request, const QByteArray &nonce,
                             const QByteArray &token)
{
    Json object;
    object["action"] = actionName(request.action);
    if (request.action == ShellAction::merge)
        object["base"] = utf8(request.base);
    object["left"] = utf8(request.left);
    object["right"] = utf8(request.right);
    if (request.action == ShellAction::merge)
        object["output"] = utf8(request.output);
    object["nonce"] = nonce.toStdString();
    // Made from the request's fields, not from the JSON text, so member order and escaping do not
    // affect it.
    object["mac"] = requestMac(request, nonce, token).toStdString();
    return jsonLine(object);
}

std::optional<ReceivedShellRequest> verifiedRequestLine(const QByteArray &line,
                                                        const QByteArray &token)
{
    // Anyone can compute a MAC under an empty token, so no line is accepted with one.
    if (token.isEmpty() || !decodeUtf8Strict(line))
        return std::nullopt;
    const Json value = parseObject(line);
    if (!value.is_object())
        return std::nullopt;
    const std::optional<QByteArray> action = stringMember(value, "action");
    const std::optional<QByteArray> nonce = stringMember(value, "nonce");
    const std::optional<QByteArray> mac = stringMember(value, "mac");
    if (!action || !nonce || !mac || !isNonce(*nonce))
        return std::nullopt;
    ReceivedShellRequest received;
    received.nonce = *nonce;
    ShellRequest &request = received.request;
    if (*action == "open")
        request.action = ShellAction::open;
    else if (*action == "merge")
        request.action = ShellAction::merge;
    else
        return std::nullopt;
    // An absent path member counts as empty; one of another type is malformed.
    const auto path = [&value](const char *name, QString &into) {
        const auto it = value.find(name);
        if (it == value.end())
            return true;
        if (!it->is_string())
            return false;
        into = QString::fromStdString(it->get<std::string>());
        return true;
    };
    if (!path("left", request.left) || !path("right", request.right))
        return std::nullopt;
    // For an open request these two members are not looked at and stay empty, as its MAC expects.
    if (request.action == ShellAction::merge &&
        (!path("base", request.base) || !path("output", request.output)))
        return std::nullopt;
    // The request leaves this function only after this check, which covers the action, the nonce
    // and all four paths.
    if (!sameBytes(*mac, requestMac(request, *nonce, token)))
        return std::nullopt;
    return received;
}

QByteArray encodeAcknowledgementLine(bool accepted, const QByteArray &token,
                                     const QByteArray &nonce)
{
    Json object;
    object["ok"] = accepted;
    // A refusal carries no MAC; to acknowledgementVerified() it is the same as a line that fails
    // the check.
    if (accepted)
        object["mac"] = hmacHex(token, nonce).toStdString();
    return jsonLine(object);
}

bool acknowledgementVerified(const QByteArray &line, const QByteArray &token,
                             const QByteArray &nonce)
{
    const Json value = parseObject(line);
    if (!value.is_object() || token.isEmpty())
        return false;
    const auto ok = value.find("ok");
    const std::optional<QByteArray> mac = stringMember(value, "mac");
    // The order matters: get<bool>() throws on another type, and the MAC may be absent.
    return ok != value.end() && ok->is_boolean() && ok->get<bool>() && mac &&
           sameBytes(*mac, hmacHex(token, nonce));
}

QByteArray encodeOutcomeLine(int code, const QByteArray &token, const QByteArray &nonce)
{
    Json object;
    object["code"] = code;
    // The code is part of the MAC input, so a line whose code was changed from 1 to 0 on the way
    // yields none.
    object["mac"] = outcomeMac(code, nonce, token).toStdString();
    return jsonLine(object);
}

std::optional<int> verifiedOutcome(const QByteArray &line, const QByteArray &token,
                                   const QByteArray &nonce)
{
    const Json value = parseObject(line);
    if (!value.is_object() || token.isEmpty())
        return std::nullopt;
    const auto code = value.find("code");
    const std::optional<QByteArray> mac = stringMember(value, "mac");
    // Exit codes are 0..255.
    if (code == value.end() || !code->is_number_integer() || !mac)
        return std::nullopt;
    // Read as 64 bits so that 4294967296 fails the range check instead of turning into 0 as an
    // int.
    const qint64 number = code->get<qint64>();
    if (number < 0 || number > 255 || !sameBytes(*mac, outcomeMac(int(number), nonce, token)))
        return std::nullopt;
    return int(number);
}

std::optional<quint16> readPortFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = file.read(64).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // Refuses a sign, as in "+80", whatever toUInt() would make of it.
    for (char c : text)
        if (c < '0' || c > '9')
            return std::nullopt;
    bool ok = false;
    const uint port = text.toUInt(&ok);
    // Checked before narrowing: 65616 would become port 80 as a quint16.
    if (!ok || port == 0 || port > 65535)
        return std::nullopt;
    return quint16(port);
}

std::optional<QByteArray> readTokenFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Trimming drops a final line feed, which would otherwise change every MAC. The content is not
    // checked for being hex.
    const QByteArray token = file.read(1024).trimmed();
    if (token.isEmpty())
        return std::nullopt;
    return token;
}

} // namespace quorvane
