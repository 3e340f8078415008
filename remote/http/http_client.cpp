#include "remote/http/http_client.h"

#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QStringList>

namespace quorvane {

namespace {

QMutex timeoutsMutex;
HttpTimeouts currentTimeouts;

QString subjectOf(const QSslCertificate &certificate)
{
    QStringList parts;
    for (const QByteArray &attribute : certificate.subjectInfoAttributes()) {
        const QStringList values = certificate.subjectInfo(attribute);
        if (!values.isEmpty())
            parts << QString::fromLatin1(attribute) + QLatin1Char('=') +
                         values.join(QLatin1Char(','));
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace

HttpTimeouts httpTimeouts()
{
    QMutexLocker lock(&timeoutsMutex);
    return currentTimeouts;
}

void setHttpTimeouts(const HttpTimeouts &timeouts)
{
    QMutexLocker lock(&timeoutsMutex);
    currentTimeouts = timeouts;
}

HttpClient::HttpClient(std::optional<TlsPolicy> policy)
    : m_network(std::make_unique<QNetworkAccessManager>())
    , m_policy(std::move(policy))
{
    if (m_policy && m_policy->isEmpty())
        m_policy.reset();
}

HttpClient::~HttpClient() = default;

void HttpClient::prepare(QNetworkRequest &request) const
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (m_policy && m_policy->pinnedSha256) {
        // No authority at all: every certificate reaches the pin decision, so the
        // pin holds even for a certificate that a public authority signed.
        configuration.setCaCertificates({});
    } else if (m_policy && m_policy->trustStore) {
        configuration.setCaCertificates(*m_policy->trustStore);
    }
    request.setSslConfiguration(configuration);
}

void HttpClient::decideOnCertificate(QNetworkReply *reply, const QList<QSslError> &errors)
{
    QSslCertificate certificate;
    for (const QSslError &error : errors)
        if (!error.certificate().isNull()) {
            certificate = error.certificate();
            break;
        }
    if (certificate.isNull()) {
        const QList<QSslCertificate> chain = reply->sslConfiguration().peerCertificateChain();
        if (!chain.isEmpty())
            certificate = chain.first();
    }
    const QString digest = certificate.isNull() ? QString() : certificateSha256(certificate);
    if (m_policy && m_policy->pinnedSha256 && !digest.isEmpty()) {
        if (certificateMatchesPin(certificate, *m_policy->pinnedSha256)) {
            reply->ignoreSslErrors(errors);
            return;
        }
    } else if (m_policy && m_policy->allowSelfSigned && !m_policy->trustStore &&
               !digest.isEmpty()) {
        if (!m_policy->acceptedSha256) {
            // The first certificate met is the one trusted from now on.
            m_policy->acceptedSha256 = digest;
            if (m_policy->certificateAccepted)
                m_policy->certificateAccepted(digest);
        }
        if (*m_policy->acceptedSha256 == digest) {
            reply->ignoreSslErrors(errors);
            return;
        }
    }
    QStringList reasons;
    for (const QSslError &error : errors)
        reasons << error.errorString();
    reasons.removeDuplicates();
    refusedReason = reasons.join(QStringLiteral("; "));
    if (!digest.isEmpty()) {
        refusedSha256 = digest;
        refusedSubject = subjectOf(certificate);
    }
}

bool HttpClient::acceptsEncryptedConnection(QNetworkReply *reply)
{
    if (!m_policy || !m_policy->pinnedSha256)
        return true;
    const QSslCertificate certificate = reply->sslConfiguration().peerCertificate();
    if (certificateMatchesPin(certificate, *m_policy->pinnedSha256))
        return true;
    refusedReason = QStringLiteral("The server certificate does not match the pinned digest");
    if (!certificate.isNull()) {
        refusedSha256 = certificateSha256(certificate);
        refusedSubject = subjectOf(certificate);
    }
    return false;
}

std::unique_ptr<HttpClient> createHttpClient(const std::optional<TlsPolicy> &policy)
{
    return std::make_unique<HttpClient>(policy);
}

} // namespace quorvane
