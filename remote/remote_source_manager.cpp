#include "remote/remote_source_manager.h"

#include "remote/remote_protocols.h"

#include "app/core/app_state.h"
#include "engine/text_decoding.h"
#include "remote/http/http_fetch.h"

#include <QPointer>
#include <QTimer>

namespace quorvane {

namespace {

const QString credentialPrefix = QStringLiteral("cred::");
const QString trustedHostPrefix = QStringLiteral("tls::");

QString noStoreError()
{
    return QStringLiteral("No secret store is available");
}

std::optional<nlohmann::ordered_json> decodedObject(const QString &value)
{
    auto json = nlohmann::ordered_json::parse(value.toStdString(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return std::nullopt;
    return json;
}

void finished(const RemoteSourceManager::Done &done, const std::optional<QString> &error)
{
    if (done)
        done(error);
}

// Fails asynchronously, as a fetcher would, for the kinds whose fetcher is not
// part of this build.
void failUnavailable(const QString &what, RemoteDone<RemoteFetchResult> done)
{
    QTimer::singleShot(0, [what, done] { done(remoteProtocolUnavailable(what)); });
}

} // namespace

RemoteSourceManager::RemoteSourceManager(AppState &appState, SecretStore *secretStore,
                                         QObject *parent)
    : QObject(parent)
    , m_appState(appState)
    , m_store(secretStore)
{
}

RemoteSourceManager::~RemoteSourceManager() = default;

QString RemoteSourceManager::credentialEntryKey(const QString &credentialKey)
{
    return credentialPrefix + credentialKey;
}

QString RemoteSourceManager::trustedHostEntryKey(const QString &host)
{
    return trustedHostPrefix + host;
}

std::optional<RemoteCredential> RemoteSourceManager::credentialFor(const QString &key) const
{
    if (const auto it = m_session.constFind(key); it != m_session.constEnd())
        return *it;
    if (const auto it = m_saved.constFind(key); it != m_saved.constEnd())
        return *it;
    return std::nullopt;
}

std::optional<TrustedHost> RemoteSourceManager::trustedHostFor(const QString &host) const
{
    if (const auto it = m_trustedHosts.constFind(host); it != m_trustedHosts.constEnd())
        return *it;
    return std::nullopt;
}

void RemoteSourceManager::storeWrite(const QString &key, const QString &value, Done done)
{
    if (!m_store) {
        QTimer::singleShot(0, this, [done] { finished(done, noStoreError()); });
        return;
    }
    QPointer<RemoteSourceManager> self(this);
    m_store->write(key, value, [self, done](const std::optional<QString> &error) {
        if (self)
            finished(done, error);
    });
}

void RemoteSourceManager::storeRemove(const QString &key, Done done)
{
    if (!m_store) {
        QTimer::singleShot(0, this, [done] { finished(done, noStoreError()); });
        return;
    }
    QPointer<RemoteSourceManager> self(this);
    m_store->remove(key, [self, done](const std::optional<QString> &error) {
        if (self)
            finished(done, error);
    });
}

void RemoteSourceManager::rememberCredential(const QString &key, const RemoteCredential &credential,
                                             RememberScope scope, Done done)
{
    switch (scope) {
    case RememberScope::none:
        break;
    case RememberScope::session:
        m_session.insert(key, credential);
        break;
    case RememberScope::device:
        m_session.insert(key, credential);
        m_saved.insert(key, credential);
        // The kinds that are never stored live in memory for this run only.
        if (const auto json = credentialToJson(credential)) {
            storeWrite(credentialEntryKey(key), encodeSecretJson(*json), done);
            return;
        }
        break;
    }
    QTimer::singleShot(0, this, [done] { finished(done, std::nullopt); });
}

void RemoteSourceManager::removeCredential(const QString &key, Done done)
{
    m_saved.remove(key);
    m_session.remove(key);
    storeRemove(credentialEntryKey(key), [this, done](const std::optional<QString> &error) {
        if (!error)
            emit changed();
        finished(done, error);
    });
}

void RemoteSourceManager::clearSavedCredentials(Done done)
{
    removeEach(m_saved.keys(), [this, done](const std::optional<QString> &error) {
        if (!error) {
            m_saved.clear();
            emit changed();
        }
        finished(done, error);
    });
}

// One key after another, each deletion waited for; the first failure ends it.
void RemoteSourceManager::removeEach(QStringList keys, Done done)
{
    if (keys.isEmpty()) {
        QTimer::singleShot(0, this, [done] { finished(done, std::nullopt); });
        return;
    }
    const QString key = keys.takeFirst();
    m_session.remove(key);
    storeRemove(credentialEntryKey(key),
                [this, key, keys, done](const std::optional<QString> &error) {
                    if (error)
                        return finished(done, error);
                    m_saved.remove(key);
                    removeEach(keys, done);
                });
}

void RemoteSourceManager::saveTrustedHost(const TrustedHost &entry, Done done)
{
    m_trustedHosts.insert(entry.host, entry);
    storeWrite(trustedHostEntryKey(entry.host), encodeSecretJson(entry.toJson()),
               [this, done](const std::optional<QString> &error) {
                   if (!error)
                       emit changed();
                   finished(done, error);
               });
}

void RemoteSourceManager::removeTrustedHost(const QString &host, Done done)
{
    m_trustedHosts.remove(host);
    storeRemove(trustedHostEntryKey(host), [this, done](const std::optional<QString> &error) {
        if (!error)
            emit changed();
        finished(done, error);
    });
}

void RemoteSourceManager::loadStoredSecrets(std::function<void()> done)
{
    if (!m_store) {
        QTimer::singleShot(0, this, [this, done] {
            emit changed();
            if (done)
                done();
        });
        return;
    }
    QPointer<RemoteSourceManager> self(this);
    m_store->readAll([self, done](const SecretStore::Entries &entries,
                                  const std::optional<QString> &error) {
        if (!self)
            return;
        if (!error) {
            for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
                const std::optional<nlohmann::ordered_json> json = decodedObject(it.value());
                if (!json)
                    continue;
                if (it.key().startsWith(credentialPrefix)) {
                    if (auto credential = credentialFromJson(*json))
                        self->m_saved.insert(it.key().mid(credentialPrefix.size()), *credential);
                } else if (it.key().startsWith(trustedHostPrefix)) {
                    if (auto entry = TrustedHost::fromJson(*json))
                        self->m_trustedHosts.insert(entry->host, *entry);
                }
            }
        }
        emit self->changed();
        if (done)
            done();
    });
}

std::optional<TlsPolicy> RemoteSourceManager::tlsPolicyFor(const QString &host)
{
    const std::optional<TrustedHost> entry = trustedHostFor(host);
    if (!entry)
        return std::nullopt;
    std::optional<TlsPolicy> policy = entry->toTlsPolicy();
    if (policy && policy->allowSelfSigned && !policy->acceptedSha256) {
        // An entry without a digest (added in the settings) trusts the first
        // certificate it meets and keeps that one from now on.
        QPointer<RemoteSourceManager> self(this);
        policy->certificateAccepted = [self, entry](const QString &sha256) {
            if (!self)
                return;
            TrustedHost recorded = *entry;
            recorded.sha256 = sha256;
            self->saveTrustedHost(recorded);
        };
    }
    return policy;
}

void RemoteSourceManager::fetchSource(const RemoteSource &source,
                                      const RemoteCredential &credential, ProgressCallback progress,
                                      CancelTokenPtr cancel, RemoteDone<RemoteFetchResult> done)
{
    struct Dispatch
    {
        RemoteSourceManager *manager;
        const RemoteCredential &credential;
        ProgressCallback &progress;
        CancelTokenPtr &cancel;
        RemoteDone<RemoteFetchResult> &done;

        void operator()(const HttpSource &http) const
        {
            // One entry per host name, whatever the port.
            fetchHttpFile(http, credential, manager->tlsPolicyFor(http.uri.host()),
                          std::move(progress), std::move(cancel), std::move(done));
        }
        void operator()(const SshSource &ssh) const
        {
            auto fetch = remoteProtocolClients().fetchSsh;
            if (!fetch)
                return failUnavailable(QStringLiteral("SFTP"), done);
            runRemoteWork<RemoteFetchResult>(
                manager,
                [fetch, ssh, credential = credential, progress = progress, cancel = cancel] {
                    return fetch(ssh, credential, progress, cancel);
                },
                std::move(done));
        }
        void operator()(const S3Source &) const { failUnavailable(QStringLiteral("S3"), done); }
        void operator()(const AzureBlobSource &) const
        {
            failUnavailable(QStringLiteral("Azure Blob"), done);
        }
        void operator()(const GcsSource &) const
        {
            failUnavailable(QStringLiteral("Google Cloud Storage"), done);
        }
        void operator()(const FtpSource &ftp) const
        {
            auto fetch = remoteProtocolClients().fetchFtp;
            if (!fetch)
                return failUnavailable(QStringLiteral("FTP"), done);
            runRemoteWork<RemoteFetchResult>(
                manager,
                [fetch, ftp, credential = credential, progress = progress, cancel = cancel] {
                    return fetch(ftp, credential, progress, cancel);
                },
                std::move(done));
        }
    };
    std::visit(Dispatch{this, credential, progress, cancel, done}, source);
}

RemoteContentKind RemoteSourceManager::storeFetchedContent(const QString &side,
                                                           const RemoteFetchResult &result)
{
    const RemoteContentKind kind = remoteContentKind(result.contentType, result.bytes);
    m_appState.setEditedBytes(side, result.bytes);
    if (kind == RemoteContentKind::text)
        m_appState.setDocumentLines(side, decodeTextBytes(result.bytes).lines);
    else
        m_appState.discardDocument(side);
    return kind;
}

} // namespace quorvane
