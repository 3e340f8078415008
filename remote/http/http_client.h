#pragma once

#include "remote/base/remote_fetch.h"
#include "remote/base/tls_policy.h"

#include <QSslError>
#include <QString>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace quorvane {

// One HTTP client per fetch or probe: its own network access manager and the
// TLS trust of its policy. Verification stays on (the system's certificate
// authorities, peer verified) unless the policy says otherwise.
class HttpClient
{
public:
    explicit HttpClient(std::optional<TlsPolicy> policy);
    ~HttpClient();
    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;

    QNetworkAccessManager &network() { return *m_network; }
    // Puts the TLS configuration of the policy on a request.
    void prepare(QNetworkRequest &request) const;
    // Makes the policy's decision on the certificate errors of a reply: accepts a
    // pinned or recorded certificate, refuses everything else.
    void decideOnCertificate(QNetworkReply *reply, const QList<QSslError> &errors);
    // Checked once the connection is encrypted: a pin holds also when the
    // certificate passed ordinary verification.
    bool acceptsEncryptedConnection(QNetworkReply *reply);

    // The server certificate of the last refused handshake and why it was refused.
    std::optional<QString> refusedSha256;
    std::optional<QString> refusedSubject;
    std::optional<QString> refusedIssuer;
    std::optional<QDateTime> refusedValidFrom;
    std::optional<QDateTime> refusedValidUntil;
    QString refusedReason;
    // The refused certificate's details onto an error.
    void describeRefusedCertificate(RemoteFetchException &error) const;

private:
    void recordRefused(const QSslCertificate &certificate);

    std::unique_ptr<QNetworkAccessManager> m_network;
    std::optional<TlsPolicy> m_policy;
};

std::unique_ptr<HttpClient> createHttpClient(const std::optional<TlsPolicy> &policy);

// How long a request waits for its response head, and how long a transfer may go
// without a byte after it. Tests lower them.
struct HttpTimeouts
{
    int headMilliseconds = 30000;
    int idleMilliseconds = 30000;
};
HttpTimeouts httpTimeouts();
void setHttpTimeouts(const HttpTimeouts &timeouts);

} // namespace quorvane
