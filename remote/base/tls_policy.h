#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <functional>
#include <optional>

namespace quorvane {

enum class TlsTrustMode { systemDefault, pinSha256, customCa, allowSelfSigned };

QString tlsTrustModeName(TlsTrustMode mode);

// What one HTTPS fetch or probe trusts beyond (or instead of) the system's
// certificate authorities. At most one of the three is in effect.
struct TlsPolicy
{
    // Accepts a certificate the system does not trust, but only the one whose
    // digest was recorded; without a recorded digest the first one met, which
    // is then reported through certificateAccepted so that it can be recorded.
    bool allowSelfSigned = false;
    std::optional<QString> acceptedSha256;
    std::function<void(const QString &sha256)> certificateAccepted;
    // Only these certificate authorities (the user's CA bundle), not the system's.
    std::optional<QList<QSslCertificate>> trustStore;
    // The expected SHA-256 of the server certificate in hexadecimal.
    std::optional<QString> pinnedSha256;

    bool isEmpty() const { return !allowSelfSigned && !trustStore && !pinnedSha256; }
};

// Lower-case hexadecimal SHA-256 of the certificate's DER encoding.
QString certificateSha256(const QSslCertificate &certificate);
// True when that digest equals the pinned value, compared without regard to case;
// a value with separators (colons between byte pairs) never matches.
bool certificateMatchesPin(const QSslCertificate &certificate, const QString &pinnedSha256);
// Adds the certificates of a PEM file to the store; false on an unreadable file
// or a file without a valid certificate.
bool trustPemFile(QList<QSslCertificate> &store, const QString &path);
// The authorities of SSL_CERT_FILE (one PEM bundle) and SSL_CERT_DIR (folders of PEM
// files, separated by ':'), which OpenSSL's own tools trust, with the system's own
// beside them; none when neither variable is set.
std::optional<QList<QSslCertificate>> environmentTrustStore();
// The configured authorities with those of the environment added.
QList<QSslCertificate> defaultTrustWithEnvironment(const QList<QSslCertificate> &configured);

} // namespace quorvane
