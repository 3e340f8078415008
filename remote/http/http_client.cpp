/*
 * Holds the network access manager of one exchange and decides which server certificates it
 * accepts. Call prepare on a request before it is sent, then pass the reply's certificate errors
 * to decideOnCertificate and its encrypted signal to acceptsEncryptedConnection. A refusal is
 * stored in the refused fields, from which the caller builds its error once the reply has failed.
 * The time-outs kept here are shared by the whole process.
 */
#include "remote/http/http_client.h"

#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QStringList>

#include <functional>

namespace quorvane {

namespace {

// Guards currentTimeouts, which is handed in and out by copy, so a change applies to timers
// started after it.
QMutex timeoutsMutex;
HttpTimeouts currentTimeouts;

QString distinguishedName(const QList<QByteArray> &attributes,
                          const std::function<QStringList(const QByteArray &)> &values)
{
    // Attributes CN with "a" and O with "X" and "Y" give "CN=a, O=X,Y"; an attribute without
    // values is left out.
    QStringList parts;
    for (const QByteArray &attribute : attributes) {
        const QStringList found = values(attribute);
        if (!found.isEmpty())
            parts << QString::fromLatin1(attribute) + QLatin1Char('=') +
                         found.join(QLatin1Char(','));
    }
    return parts.join(QStringLiteral(", "));
}

QString subjectOf(const QSslCertificate &certificate)
{
    return distinguishedName(certificate.subjectInfoAttributes(),
                             [&](const QByteArray &a) { return certificate.subjectInfo(a); });
}

QString issuerOf(const QSslCertificate &certificate)
{
    return distinguishedName(certificate.issuerInfoAttributes(),
                             [&](const QByteArray &a) { return certificate.issuerInfo(a); });
}

QString pinMismatchReason()
{
    return QStringLiteral("The server certificate does not match the pinned digest");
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
    // A policy that asks for nothing counts as none, so that prepare falls through to the
    // environment's trust store or the defaults.
    if (m_policy && m_policy->isEmpty())
        m_policy.reset();
}

HttpClient::~HttpClient() = default;

void HttpClient::prepare(QNetworkRequest &request) const
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // The sources of trust exclude each other: a pin wins over the policy's own store, and that
    // store over the environment's. With none of them the default authorities stay.
    // allowSelfSigned changes nothing here; it matters only once verification has raised errors.
    if (m_policy && m_policy->pinnedSha256) {
        // No authority at all: every certificate reaches the pin decision, so the
        // pin holds even for a certificate that a public authority signed.
        configuration.setCaCertificates({});
    } else if (m_policy && m_policy->trustStore) {
        configuration.setCaCertificates(*m_policy->trustStore);
    } else if (environmentTrustStore()) {
        configuration.setCaCertificates(
            defaultTrustWithEnvironment(configuration.caCertificates()));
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
    // An empty digest means that no certificate was found. Neither the pin nor the self-signed
    // branch can accept then, and the plain errors are reported.
    const QString digest = certificate.isNull() ? QString() : certificateSha256(certificate);
    if (m_policy && m_policy->pinnedSha256 && !digest.isEmpty()) {
        if (certificateMatchesPin(certificate, *m_policy->pinnedSha256)) {
            // Ignoring the errors lets the handshake go on. On the paths that return without this
            // call, Qt fails the reply with a handshake error, and the exchange then reads
            // refusedReason.
            reply->ignoreSslErrors(errors);
            return;
        }
        // With a pin no authority is asked, so the chain's own errors would hide the
        // one reason that counts.
        refusedReason = pinMismatchReason();
        recordRefused(certificate);
        return;
    } else if (m_policy && m_policy->allowSelfSigned && !m_policy->trustStore &&
               !digest.isEmpty()) {
        // A policy that already carries a digest accepts that one only; a different certificate
        // falls through to the refusal below. A digest recorded here lives in this client's
        // policy, and the callback carries it outside.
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
    // Several certificates of one chain can raise the same error text.
    reasons.removeDuplicates();
    refusedReason = reasons.join(QStringLiteral("; "));
    if (!digest.isEmpty())
        recordRefused(certificate);
}

void HttpClient::recordRefused(const QSslCertificate &certificate)
{
    // Copied out now, because the reply is gone by the time the error is described.
    refusedSha256 = certificateSha256(certificate);
    refusedSubject = subjectOf(certificate);
    refusedIssuer = issuerOf(certificate);
    refusedValidFrom = certificate.effectiveDate().toUTC();
    refusedValidUntil = certificate.expiryDate().toUTC();
}

void HttpClient::describeRefusedCertificate(RemoteFetchException &error) const
{
    error.certificateSha256 = refusedSha256;
    error.certificateSubject = refusedSubject;
    error.certificateIssuer = refusedIssuer;
    error.certificateValidFrom = refusedValidFrom;
    error.certificateValidUntil = refusedValidUntil;
}

bool HttpClient::acceptsEncryptedConnection(QNetworkReply *reply)
{
    // Without a pin the verification already done is enough. With one, this check is needed
    // because sslErrors is not emitted for a certificate that verified without errors.
    if (!m_policy || !m_policy->pinnedSha256)
        return true;
    const QSslCertificate certificate = reply->sslConfiguration().peerCertificate();
    if (certificateMatchesPin(certificate, *m_policy->pinnedSha256))
        return true;
    refusedReason = pinMismatchReason();
    // Without a certificate only the reason is set.
    if (!certificate.isNull())
        recordRefused(certificate);
    return false;
}

std::unique_ptr<HttpClient> createHttpClient(const std::optional<TlsPolicy> &policy)
{
    return std::make_unique<HttpClient>(policy);
}

} // namespace quorvane
