#pragma once

#include "remote/base/tls_policy.h"

#include <QList>
#include <QPair>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <variant>

namespace quorvane {

// One kind per way of authenticating; the stored JSON is tagged by "t" and keeps
// the fields in the order below.

struct NoCredential
{
    friend bool operator==(const NoCredential &, const NoCredential &) = default;
};
struct BearerCredential
{
    QString token;
    friend bool operator==(const BearerCredential &, const BearerCredential &) = default;
};
struct BasicCredential
{
    QString username;
    QString password;
    friend bool operator==(const BasicCredential &, const BasicCredential &) = default;
};
struct ApiKeyCredential
{
    QString headerName;
    QString value;
    friend bool operator==(const ApiKeyCredential &, const ApiKeyCredential &) = default;
};
// Headers given on the command line, in first-seen order.
struct RawHeadersCredential
{
    QList<QPair<QString, QString>> headers;
    friend bool operator==(const RawHeadersCredential &, const RawHeadersCredential &) = default;
};
struct SshPasswordCredential
{
    QString password;
    friend bool operator==(const SshPasswordCredential &, const SshPasswordCredential &) = default;
};
struct SshKeyCredential
{
    QString keyPath;
    std::optional<QString> passphrase;
    friend bool operator==(const SshKeyCredential &, const SshKeyCredential &) = default;
};
struct AwsKeysCredential
{
    QString accessKeyId;
    QString secretAccessKey;
    QString region;
    std::optional<QString> sessionToken;
    std::optional<QString> endpoint;
    friend bool operator==(const AwsKeysCredential &, const AwsKeysCredential &) = default;
};
// Keys from the environment or the shared credentials file; never stored.
struct AwsDefaultChainCredential
{
    QString region;
    std::optional<QString> endpoint;
    friend bool operator==(const AwsDefaultChainCredential &,
                           const AwsDefaultChainCredential &) = default;
};
// Neither key nor token: public access to the account.
struct AzureCredential
{
    QString account;
    std::optional<QString> sharedKey;
    std::optional<QString> sasToken;
    friend bool operator==(const AzureCredential &, const AzureCredential &) = default;
};
struct GcsCredential
{
    QString bearerToken;
    friend bool operator==(const GcsCredential &, const GcsCredential &) = default;
};
struct FtpCredential
{
    QString username;
    QString password;
    friend bool operator==(const FtpCredential &, const FtpCredential &) = default;
};
// Read back from stored entries; no fetcher uses it.
struct RepoTokenCredential
{
    QString token;
    friend bool operator==(const RepoTokenCredential &, const RepoTokenCredential &) = default;
};

using RemoteCredential =
    std::variant<NoCredential, BearerCredential, BasicCredential, ApiKeyCredential,
                 RawHeadersCredential, SshPasswordCredential, SshKeyCredential, AwsKeysCredential,
                 AwsDefaultChainCredential, AzureCredential, GcsCredential, FtpCredential,
                 RepoTokenCredential>;

// None for the kinds that are never stored (NoCredential, AwsDefaultChainCredential).
std::optional<nlohmann::ordered_json> credentialToJson(const RemoteCredential &credential);
// None for an unknown or missing tag, a missing field or a value of another type.
std::optional<RemoteCredential> credentialFromJson(const nlohmann::ordered_json &json);

// Every secret the credential holds (passwords, tokens, keys, header values), so
// that error texts can be cleaned of them.
QList<QString> credentialSecrets(const RemoteCredential &credential);

// The per-host TLS trust of HTTPS locations; the port plays no part.
struct TrustedHost
{
    QString host; // never empty; as the URL parser gives it
    TlsTrustMode mode = TlsTrustMode::systemDefault;
    // The pinned digest for pinSha256, as typed (trimmed); for allowSelfSigned the
    // digest of the one certificate that was accepted (none: the next one met).
    std::optional<QString> sha256;
    std::optional<QString> caPemPath;

    nlohmann::ordered_json toJson() const;
    // None for an entry without a host or with a value of another type.
    static std::optional<TrustedHost> fromJson(const nlohmann::ordered_json &json);
    // None where the system's trust applies (systemDefault, an empty pin, an
    // unreadable CA bundle).
    std::optional<TlsPolicy> toTlsPolicy() const;

    friend bool operator==(const TrustedHost &, const TrustedHost &) = default;
};

enum class RememberScope { none, session, device };

struct CredentialPromptResult
{
    RemoteCredential credential;
    RememberScope rememberScope = RememberScope::none;
    std::optional<TrustedHost> trustedHost;
};

// The JSON text without white space, as the secret store keeps it.
QString encodeSecretJson(const nlohmann::ordered_json &json);

} // namespace quorvane
