/*
 * Turns a certificate into the lowercase hex SHA-256 of its DER form, compares that with a pinned
 * digest, and appends the certificates of a PEM file to a caller's list.
 */
#include "remote/http/tls_policy.h"

#include <QCryptographicHash>
#include <QFile>

namespace quorvane {

QString certificateSha256(const QSslCertificate &certificate)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(certificate.toDer(), QCryptographicHash::Sha256).toHex());
}

bool certificateMatchesPin(const QSslCertificate &certificate, const QString &pinnedSha256)
{
    if (certificate.isNull())
        return false;
    // Only the pin is trimmed and lowercased, as toHex() already gives lowercase digits; a pin
    // with colons between the bytes does not match.
    return certificateSha256(certificate) == pinnedSha256.trimmed().toLower();
}

bool trustPemFile(QList<QSslCertificate> &store, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QList<QSslCertificate> certificates =
        QSslCertificate::fromData(file.readAll(), QSsl::Pem);
    if (certificates.isEmpty())
        return false;
    store += certificates;
    return true;
}

} // namespace quorvane
