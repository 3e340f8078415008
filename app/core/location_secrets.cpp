#include "app/core/location_secrets.h"

#include <QRegularExpression>
#include <QUrl>
#include <optional>

namespace quorvane {

namespace {

// Parameters that carry a credential: tokens, keys, OAuth codes and the
// signatures of presigned object-store links and shared access signatures.
bool isSecretParameter(const QString &name)
{
    static const char *const names[] = {"access_token",
                                        "token",
                                        "api_key",
                                        "private_token",
                                        "sig",
                                        "signature",
                                        "code",
                                        "awsaccesskeyid",
                                        "x-amz-signature",
                                        "x-amz-credential",
                                        "x-amz-security-token",
                                        "x-goog-signature",
                                        "x-goog-credential"};
    const QString lower = QUrl::fromPercentEncoding(name.toUtf8()).trimmed().toLower();
    for (const char *candidate : names)
        if (lower == QLatin1String(candidate))
            return true;
    return false;
}

// The parameter items without the secret ones, each kept item with the
// separator it had before it; none when every item was secret.
std::optional<QString> withoutSecretParameters(const QString &items)
{
    QString kept;
    bool anyKept = false;
    bool removed = false;
    QChar separator;
    int start = 0;
    for (int i = 0; i <= items.size(); ++i) {
        if (i < items.size() && items[i] != QLatin1Char('&') && items[i] != QLatin1Char(';'))
            continue;
        const QString item = items.mid(start, i - start);
        if (isSecretParameter(item.section(QLatin1Char('='), 0, 0))) {
            removed = true;
        } else {
            if (anyKept)
                kept += separator;
            kept += item;
            anyKept = true;
        }
        if (i < items.size())
            separator = items[i];
        start = i + 1;
    }
    if (!removed)
        return items;
    if (!anyKept)
        return std::nullopt;
    return kept;
}

// Cleans the query and the fragment of the text from `from` on.
QString withoutSecretQueryAndFragment(const QString &text, int from)
{
    const int hash = int(text.indexOf(QLatin1Char('#'), from));
    const int queryEnd = hash < 0 ? int(text.size()) : hash;
    int question = int(text.indexOf(QLatin1Char('?'), from));
    if (question >= queryEnd)
        question = -1;
    QString result = text.left(question >= 0 ? question : queryEnd);
    if (question >= 0) {
        if (const auto query =
                withoutSecretParameters(text.mid(question + 1, queryEnd - question - 1)))
            result += QLatin1Char('?') + *query;
    }
    if (hash >= 0) {
        // A fragment may hold a path before its parameters ("#/cb?access_token=…").
        const QString fragment = text.mid(hash + 1);
        const int inner = int(fragment.indexOf(QLatin1Char('?')));
        const QString head = inner >= 0 ? fragment.left(inner) : QString();
        if (const auto parameters = withoutSecretParameters(fragment.mid(inner + 1)))
            result +=
                QLatin1Char('#') + (inner >= 0 ? head + QLatin1Char('?') : QString()) + *parameters;
        else if (!head.isEmpty())
            result += QLatin1Char('#') + head;
    }
    return result;
}

// "user:secret" gives "user"; a user part without a password stays.
QString withoutPassword(const QString &userInfo)
{
    const int colon = userInfo.indexOf(QLatin1Char(':'));
    return colon < 0 ? userInfo : userInfo.left(colon);
}

} // namespace

QString withoutLocationSecrets(const QString &location)
{
    static const QRegularExpression scheme(QStringLiteral("^\\s*[A-Za-z][A-Za-z0-9+.-]*://"));
    // user[:secret]@host: as the copy tools write it; no slash before the "@",
    // so local paths (also "C:\…") never match.
    static const QRegularExpression hostPath(
        QStringLiteral("^\\s*([^/\\\\@\\s:]+(?::[^/\\\\@\\s]*)?)@[^/\\\\@\\s:]+:"));

    if (const QRegularExpressionMatch url = scheme.match(location); url.hasMatch()) {
        const int authority = int(url.capturedEnd());
        int authorityEnd = authority;
        while (authorityEnd < location.size() && location[authorityEnd] != QLatin1Char('/') &&
               location[authorityEnd] != QLatin1Char('\\'))
            ++authorityEnd;
        // The last "@" before the path ends the user part, also when the
        // password holds characters a URL would have encoded ("?", "#", "@").
        const int at = location.lastIndexOf(QLatin1Char('@'), authorityEnd - 1);
        QString text = location;
        int rest = authority;
        if (at >= authority) {
            const QString userInfo = withoutPassword(location.mid(authority, at - authority));
            text = location.left(authority) + userInfo + location.mid(at);
            rest = authority + int(userInfo.size()) + 1;
        }
        return withoutSecretQueryAndFragment(text, rest);
    }
    if (const QRegularExpressionMatch copy = hostPath.match(location); copy.hasMatch()) {
        const QString userInfo = withoutPassword(copy.captured(1));
        const QString text =
            location.left(copy.capturedStart(1)) + userInfo + location.mid(copy.capturedEnd(1));
        return withoutSecretQueryAndFragment(text, int(copy.capturedStart(1) + userInfo.size()));
    }
    return location;
}

} // namespace quorvane
