#include "app/core/location_secrets.h"

#include <QUrl>
#include <QUrlQuery>

namespace quorvane {

namespace {

bool isSecretQueryItem(const QString &name)
{
    const QString lower = name.toLower();
    static const char *const exact[] = {"signature", "sig", "awsaccesskeyid"};
    for (const char *candidate : exact) {
        if (lower == QLatin1String(candidate))
            return true;
    }
    static const char *const signing[] = {"x-amz-signature", "x-amz-credential",
                                          "x-amz-security-token", "x-goog-signature",
                                          "x-goog-credential"};
    for (const char *candidate : signing) {
        if (lower == QLatin1String(candidate))
            return true;
    }
    return false;
}

} // namespace

QString withoutLocationSecrets(const QString &location)
{
    const QString trimmed = location.trimmed();
    if (!trimmed.contains(QLatin1String("://")))
        return location;
    QUrl url(trimmed, QUrl::TolerantMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return location;

    bool changed = false;
    if (url.userInfo(QUrl::FullyEncoded).contains(QLatin1Char(':'))) {
        url.setPassword(QString());
        changed = true;
    }
    if (url.hasQuery()) {
        QUrlQuery query(url);
        const auto items = query.queryItems(QUrl::FullyEncoded);
        QList<QPair<QString, QString>> kept;
        for (const auto &item : items) {
            if (!isSecretQueryItem(QUrl::fromPercentEncoding(item.first.toUtf8())))
                kept.append(item);
        }
        if (kept.size() != items.size()) {
            QUrlQuery cleaned;
            cleaned.setQueryItems(kept);
            if (kept.isEmpty())
                url.setQuery(QString());
            else
                url.setQuery(cleaned.query(QUrl::FullyEncoded), QUrl::StrictMode);
            changed = true;
        }
    }
    return changed ? url.toString(QUrl::FullyEncoded) : location;
}

} // namespace quorvane
