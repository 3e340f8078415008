#include "remote/base/remote_credential.h"

namespace quorvane {

namespace {

using Json = nlohmann::ordered_json;

std::string utf8(const QString &text)
{
    return text.toStdString();
}

QString fromUtf8(const std::string &text)
{
    return QString::fromStdString(text);
}

Json optionalText(const std::optional<QString> &value)
{
    return value ? Json(utf8(*value)) : Json(nullptr);
}

// Reading fields: a required field must be a text; an optional one a text, null
// or absent. A field of another type fails the whole entry.
class FieldReader
{
public:
    explicit FieldReader(const Json &json)
        : m_json(json)
    {
    }

    QString required(const char *name)
    {
        const auto it = m_json.find(name);
        if (it == m_json.end() || !it->is_string()) {
            m_ok = false;
            return {};
        }
        return fromUtf8(it->get<std::string>());
    }

    std::optional<QString> optional(const char *name)
    {
        const auto it = m_json.find(name);
        if (it == m_json.end() || it->is_null())
            return std::nullopt;
        if (!it->is_string()) {
            m_ok = false;
            return std::nullopt;
        }
        return fromUtf8(it->get<std::string>());
    }

    bool ok() const { return m_ok; }

private:
    const Json &m_json;
    bool m_ok = true;
};

// The text form of any JSON value: a text as it is, everything else as JSON.
QString textForm(const Json &value)
{
    return value.is_string() ? fromUtf8(value.get<std::string>()) : fromUtf8(value.dump());
}

template <typename T> std::optional<RemoteCredential> unless(const FieldReader &reader, T value)
{
    if (!reader.ok())
        return std::nullopt;
    return RemoteCredential(std::move(value));
}

} // namespace

std::optional<Json> credentialToJson(const RemoteCredential &credential)
{
    struct Writer
    {
        std::optional<Json> operator()(const NoCredential &) const { return std::nullopt; }
        std::optional<Json> operator()(const AwsDefaultChainCredential &) const
        {
            return std::nullopt;
        }
        std::optional<Json> operator()(const BearerCredential &c) const
        {
            return Json{{"t", "bearer"}, {"token", utf8(c.token)}};
        }
        std::optional<Json> operator()(const BasicCredential &c) const
        {
            return Json{
                {"t", "basic"}, {"username", utf8(c.username)}, {"password", utf8(c.password)}};
        }
        std::optional<Json> operator()(const ApiKeyCredential &c) const
        {
            return Json{
                {"t", "apiKey"}, {"headerName", utf8(c.headerName)}, {"value", utf8(c.value)}};
        }
        std::optional<Json> operator()(const RawHeadersCredential &c) const
        {
            Json headers = Json::object();
            for (const auto &[name, value] : c.headers)
                headers[utf8(name)] = utf8(value);
            return Json{{"t", "rawHeaders"}, {"headers", headers}};
        }
        std::optional<Json> operator()(const SshPasswordCredential &c) const
        {
            return Json{{"t", "sshPassword"}, {"password", utf8(c.password)}};
        }
        std::optional<Json> operator()(const SshKeyCredential &c) const
        {
            return Json{{"t", "sshKey"},
                        {"keyPath", utf8(c.keyPath)},
                        {"passphrase", optionalText(c.passphrase)}};
        }
        std::optional<Json> operator()(const AwsKeysCredential &c) const
        {
            return Json{{"t", "awsKeys"},
                        {"accessKeyId", utf8(c.accessKeyId)},
                        {"secretAccessKey", utf8(c.secretAccessKey)},
                        {"region", utf8(c.region)},
                        {"sessionToken", optionalText(c.sessionToken)},
                        {"endpoint", optionalText(c.endpoint)}};
        }
        std::optional<Json> operator()(const AzureCredential &c) const
        {
            return Json{{"t", "azure"},
                        {"account", utf8(c.account)},
                        {"sharedKey", optionalText(c.sharedKey)},
                        {"sasToken", optionalText(c.sasToken)}};
        }
        std::optional<Json> operator()(const GcsCredential &c) const
        {
            return Json{{"t", "gcs"}, {"bearerToken", utf8(c.bearerToken)}};
        }
        std::optional<Json> operator()(const FtpCredential &c) const
        {
            return Json{
                {"t", "ftp"}, {"username", utf8(c.username)}, {"password", utf8(c.password)}};
        }
        std::optional<Json> operator()(const RepoTokenCredential &c) const
        {
            return Json{{"t", "repoToken"}, {"token", utf8(c.token)}};
        }
    };
    return std::visit(Writer{}, credential);
}

std::optional<RemoteCredential> credentialFromJson(const Json &json)
{
    if (!json.is_object())
        return std::nullopt;
    const auto tag = json.find("t");
    if (tag == json.end() || !tag->is_string())
        return std::nullopt;
    const std::string t = tag->get<std::string>();
    FieldReader r(json);
    if (t == "bearer")
        return unless(r, BearerCredential{r.required("token")});
    if (t == "basic") {
        BasicCredential c;
        c.username = r.required("username");
        c.password = r.required("password");
        return unless(r, c);
    }
    if (t == "apiKey") {
        ApiKeyCredential c;
        c.headerName = r.required("headerName");
        c.value = r.required("value");
        return unless(r, c);
    }
    if (t == "rawHeaders") {
        const auto headers = json.find("headers");
        if (headers == json.end() || !headers->is_object())
            return std::nullopt;
        RawHeadersCredential c;
        for (const auto &[name, value] : headers->items())
            c.headers.append({fromUtf8(name), textForm(value)});
        return c;
    }
    if (t == "sshPassword")
        return unless(r, SshPasswordCredential{r.required("password")});
    if (t == "sshKey") {
        SshKeyCredential c;
        c.keyPath = r.required("keyPath");
        c.passphrase = r.optional("passphrase");
        return unless(r, c);
    }
    if (t == "awsKeys") {
        AwsKeysCredential c;
        c.accessKeyId = r.required("accessKeyId");
        c.secretAccessKey = r.required("secretAccessKey");
        c.region = r.required("region");
        c.sessionToken = r.optional("sessionToken");
        c.endpoint = r.optional("endpoint");
        return unless(r, c);
    }
    if (t == "azure") {
        AzureCredential c;
        c.account = r.required("account");
        c.sharedKey = r.optional("sharedKey");
        c.sasToken = r.optional("sasToken");
        return unless(r, c);
    }
    if (t == "gcs")
        return unless(r, GcsCredential{r.required("bearerToken")});
    if (t == "ftp") {
        FtpCredential c;
        c.username = r.required("username");
        c.password = r.required("password");
        return unless(r, c);
    }
    if (t == "repoToken")
        return unless(r, RepoTokenCredential{r.required("token")});
    return std::nullopt;
}

QList<QString> credentialSecrets(const RemoteCredential &credential)
{
    struct Collector
    {
        QList<QString> operator()(const NoCredential &) const { return {}; }
        QList<QString> operator()(const AwsDefaultChainCredential &) const { return {}; }
        QList<QString> operator()(const BearerCredential &c) const { return {c.token}; }
        QList<QString> operator()(const BasicCredential &c) const { return {c.password}; }
        QList<QString> operator()(const ApiKeyCredential &c) const { return {c.value}; }
        QList<QString> operator()(const RawHeadersCredential &c) const
        {
            QList<QString> values;
            for (const auto &header : c.headers)
                values << header.second;
            return values;
        }
        QList<QString> operator()(const SshPasswordCredential &c) const { return {c.password}; }
        QList<QString> operator()(const SshKeyCredential &c) const
        {
            return c.passphrase ? QList<QString>{*c.passphrase} : QList<QString>{};
        }
        QList<QString> operator()(const AwsKeysCredential &c) const
        {
            QList<QString> values{c.secretAccessKey};
            if (c.sessionToken)
                values << *c.sessionToken;
            return values;
        }
        QList<QString> operator()(const AzureCredential &c) const
        {
            QList<QString> values;
            if (c.sharedKey)
                values << *c.sharedKey;
            if (c.sasToken)
                values << *c.sasToken;
            return values;
        }
        QList<QString> operator()(const GcsCredential &c) const { return {c.bearerToken}; }
        QList<QString> operator()(const FtpCredential &c) const { return {c.password}; }
        QList<QString> operator()(const RepoTokenCredential &c) const { return {c.token}; }
    };
    QList<QString> secrets = std::visit(Collector{}, credential);
    secrets.removeAll(QString());
    return secrets;
}

QString tlsTrustModeName(TlsTrustMode mode)
{
    switch (mode) {
    case TlsTrustMode::systemDefault:
        return QStringLiteral("systemDefault");
    case TlsTrustMode::pinSha256:
        return QStringLiteral("pinSha256");
    case TlsTrustMode::customCa:
        return QStringLiteral("customCa");
    case TlsTrustMode::allowSelfSigned:
        return QStringLiteral("allowSelfSigned");
    }
    return QStringLiteral("systemDefault");
}

Json TrustedHost::toJson() const
{
    return Json{{"host", utf8(host)},
                {"mode", utf8(tlsTrustModeName(mode))},
                {"sha256", optionalText(sha256)},
                {"caPemPath", optionalText(caPemPath)}};
}

std::optional<TrustedHost> TrustedHost::fromJson(const Json &json)
{
    if (!json.is_object())
        return std::nullopt;
    FieldReader r(json);
    TrustedHost entry;
    entry.host = r.required("host");
    if (!r.ok() || entry.host.isEmpty())
        return std::nullopt;
    const auto mode = json.find("mode");
    if (mode != json.end() && mode->is_string()) {
        const QString name = fromUtf8(mode->get<std::string>());
        for (TlsTrustMode m :
             {TlsTrustMode::pinSha256, TlsTrustMode::customCa, TlsTrustMode::allowSelfSigned})
            if (name == tlsTrustModeName(m))
                entry.mode = m;
    }
    entry.sha256 = r.optional("sha256");
    entry.caPemPath = r.optional("caPemPath");
    if (!r.ok())
        return std::nullopt;
    return entry;
}

std::optional<TlsPolicy> TrustedHost::toTlsPolicy() const
{
    TlsPolicy policy;
    switch (mode) {
    case TlsTrustMode::systemDefault:
        return std::nullopt;
    case TlsTrustMode::pinSha256:
        if (!sha256 || sha256->trimmed().isEmpty())
            return std::nullopt;
        policy.pinnedSha256 = sha256->trimmed();
        return policy;
    case TlsTrustMode::customCa: {
        if (!caPemPath || caPemPath->isEmpty())
            return std::nullopt;
        QList<QSslCertificate> store;
        // An unreadable bundle falls back to the system's trust.
        if (!trustPemFile(store, *caPemPath))
            return std::nullopt;
        policy.trustStore = store;
        return policy;
    }
    case TlsTrustMode::allowSelfSigned:
        policy.allowSelfSigned = true;
        if (sha256 && !sha256->trimmed().isEmpty())
            policy.acceptedSha256 = sha256->trimmed().toLower();
        return policy;
    }
    return std::nullopt;
}

QString encodeSecretJson(const Json &json)
{
    return fromUtf8(json.dump());
}

} // namespace quorvane
