/*
 * Computes and compares certificate digests, and gathers certificate authorities from PEM files.
 * trustPemFile appends to the caller's list; environmentTrustStore builds its list that way once,
 * and defaultTrustWithEnvironment puts it behind the configured one.
 */
#include "remote/base/tls_policy.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSslConfiguration>

namespace quorvane {

QString certificateSha256(const QSslCertificate &certificate)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(certificate.toDer(), QCryptographicHash::Sha256).toHex());
}

bool certificateMatchesPin(const QSslCertificate &certificate, const QString &pinnedSha256)
{
    // A null certificate has an empty DER form, which would still hash to a digest, so it is
    // refused first.
    if (certificate.isNull())
        return false;
    return certificateSha256(certificate) == pinnedSha256.trimmed().toLower();
}

bool trustPemFile(QList<QSslCertificate> &store, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QList<QSslCertificate> certificates =
        QSslCertificate::fromData(file.readAll(), QSsl::Pem);
    // Nothing has been appended yet, so a failure leaves the store as it was.
    if (certificates.isEmpty())
        return false;
    store += certificates;
    return true;
}

std::optional<QList<QSslCertificate>> environmentTrustStore()
{
    // Read once: the variables do not change while the program runs, and the system's
    // store is large.
    static const std::optional<QList<QSslCertificate>> store =
        []() -> std::optional<QList<QSslCertificate>> {
        const QString file = qEnvironmentVariable("SSL_CERT_FILE");
        const QString folders = qEnvironmentVariable("SSL_CERT_DIR");
        // A variable set to nothing counts as not set. None tells the caller to keep its
        // configured list unchanged.
        if (file.isEmpty() && folders.isEmpty())
            return std::nullopt;
        QList<QSslCertificate> found = QSslConfiguration::systemCaCertificates();
        if (!file.isEmpty())
            trustPemFile(found, file); // an unreadable file adds nothing, as with OpenSSL
        for (const QString &folder : folders.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
            const QDir dir(folder);
            // Sorting by name keeps the order of the authorities stable. A file without
            // certificates is passed over and the loop goes on.
            for (const QString &name : dir.entryList(QDir::Files | QDir::Readable, QDir::Name))
                trustPemFile(found, dir.filePath(name));
        }
        return found;
    }();
    return store;
}

QList<QSslCertificate> defaultTrustWithEnvironment(const QList<QSslCertificate> &configured)
{
    const std::optional<QList<QSslCertificate>> environment = environmentTrustStore();
    return environment ? configured + *environment : configured;
}

} // namespace quorvane
