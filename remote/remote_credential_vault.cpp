/*
 * Keeps credentials and trusted TLS hosts in memory and mirrors the lasting ones to a secret store
 * as encoded JSON under prefixed keys. Lookups read memory only, session entries before saved
 * ones, so what the store holds is visible only after loadStoredSecrets() has run. Changes update
 * the maps and pass through storeWrite() or storeRemove(), which report to an optional callback
 * and answer with an error when there is no store.
 */
#include "remote/remote_credential_vault.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>

namespace quorvane {

namespace {

// The prefixes tell the two kinds of entry apart on loading; entries written under another prefix
// are ignored, so changing one hides what is already stored.
const QString credentialPrefix = QStringLiteral("cred::");
const QString trustedHostPrefix = QStringLiteral("tls::");

QString noStoreError()
{
    return QStringLiteral("No secret store is available");
}

std::optional<nlohmann::ordered_json> decodedObject(const QString &value)
{
    // The false turns parse exceptions off, so malformed text gives a discarded value. Valid JSON
    // that is not an object, such as [1], is refused as well.
    auto json = nlohmann::ordered_json::parse(value.toStdString(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return std::nullopt;
    return json;
}

void finished(const RemoteCredentialVault::Done &done, const std::optional<QString> &error)
{
    if (done)
        done(error);
}

} // namespace

RemoteCredentialVault::RemoteCredentialVault(SecretStore *secretStore, QObject *parent)
    : QObject(parent)
    , m_store(secretStore)
{
}

QString RemoteCredentialVault::credentialEntryKey(const QString &credentialKey)
{
    return credentialPrefix + credentialKey;
}

QString RemoteCredentialVault::trustedHostEntryKey(const QString &host)
{
    return trustedHostPrefix + host;
}

// A session credential hides a saved one without replacing it: after key "a" is saved and then
// remembered for the session, the newer one is returned while m_saved still holds the older.
std::optional<RemoteCredential> RemoteCredentialVault::credentialFor(const QString &key) const
{
    if (const auto it = m_session.constFind(key); it != m_session.constEnd())
        return *it;
    if (const auto it = m_saved.constFind(key); it != m_saved.constEnd())
        return *it;
    return std::nullopt;
}

std::optional<TrustedHost> RemoteCredentialVault::trustedHostFor(const QString &host) const
{
    if (const auto it = m_sessionTrustedHosts.constFind(host);
        it != m_sessionTrustedHosts.constEnd())
        return *it;
    if (const auto it = m_trustedHosts.constFind(host); it != m_trustedHosts.constEnd())
        return *it;
    return std::nullopt;
}

void RemoteCredentialVault::storeWrite(const QString &key, const QString &value, Done done)
{
    if (!m_store) {
        // Answers from the event loop, so the caller's remaining code runs before the callback.
        // With this as context, the timer is dropped if the vault is destroyed first.
        QTimer::singleShot(0, this, [done] { finished(done, noStoreError()); });
        return;
    }
    // The store may answer after the vault is gone, and the callbacks passed in here capture this.
    // They run only while the pointer is set; otherwise the answer is dropped.
    QPointer<RemoteCredentialVault> self(this);
    m_store->write(key, value, [self, done](const std::optional<QString> &error) {
        if (self)
            finished(done, error);
    });
}

void RemoteCredentialVault::storeRemove(const QString &key, Done done)
{
    if (!m_store) {
        QTimer::singleShot(0, this, [done] { finished(done, noStoreError()); });
        return;
    }
    QPointer<RemoteCredentialVault> self(this);
    m_store->remove(key, [self, done](const std::optional<QString> &error) {
        if (self)
            finished(done, error);
    });
}

void RemoteCredentialVault::rememberCredential(const QString &key,
                                               const RemoteCredential &credential,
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
            // A credential the store refused is not listed as saved; it still
            // serves this session.
            storeWrite(credentialEntryKey(key), encodeSecretJson(*json),
                       [this, key, credential, done](const std::optional<QString> &error) {
                           // The comparison protects a newer save: if A is being written, B is
                           // remembered under the same key and A's write then fails, m_saved holds
                           // B and keeps it.
                           if (error && m_saved.value(key) == credential)
                               m_saved.remove(key);
                           finished(done, error);
                       });
            return;
        }
        break;
    }
    // Reached when nothing had to be written: scope none, scope session, or a device credential
    // without a JSON form. The callback gets success on a later turn of the event loop.
    QTimer::singleShot(0, this, [done] { finished(done, std::nullopt); });
}

void RemoteCredentialVault::removeCredential(const QString &key, Done done)
{
    // Both maps are cleared before the store is asked, so lookups stop finding the credential at
    // once.
    m_saved.remove(key);
    m_session.remove(key);
    // Listeners hear of it also when the store refused: the memory has changed.
    storeRemove(credentialEntryKey(key), [this, done](const std::optional<QString> &error) {
        emit changed();
        finished(done, error);
    });
}

void RemoteCredentialVault::clearSavedCredentials(Done done)
{
    // Walks a snapshot of the saved keys, so credentials held for the session alone are kept.
    removeEach(m_saved.keys(), [this, done](const std::optional<QString> &error) {
        if (!error) {
            m_saved.clear();
            emit changed();
        }
        finished(done, error);
    });
}

// One key after another, each deletion waited for; the first failure ends it.
void RemoteCredentialVault::removeEach(QStringList keys, Done done)
{
    // With keys a, b, c and a failure at b, a is gone from both maps, b has left the session map
    // but is still saved, and c is untouched.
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
                    // The captured list is already one key shorter, so the chain ends at the empty
                    // list, which reports success.
                    removeEach(keys, done);
                });
}

void RemoteCredentialVault::saveTrustedHost(const TrustedHost &entry, Done done)
{
    // Takes effect before the store answers, though a session entry for the same host still comes
    // first in trustedHostFor().
    m_trustedHosts.insert(entry.host, entry);
    storeWrite(trustedHostEntryKey(entry.host), encodeSecretJson(entry.toJson()),
               [this, done](const std::optional<QString> &error) {
                   if (!error)
                       emit changed();
                   finished(done, error);
               });
}

void RemoteCredentialVault::removeTrustedHost(const QString &host, Done done)
{
    m_trustedHosts.remove(host);
    m_sessionTrustedHosts.remove(host);
    storeRemove(trustedHostEntryKey(host), [this, done](const std::optional<QString> &error) {
        emit changed();
        finished(done, error);
    });
}

// The callback carries no error: after a failed read the maps keep what they had, and changed() is
// emitted all the same.
void RemoteCredentialVault::loadStoredSecrets(std::function<void()> done)
{
    if (!m_store) {
        QTimer::singleShot(0, this, [this, done] {
            emit changed();
            if (done)
                done();
        });
        return;
    }
    QPointer<RemoteCredentialVault> self(this);
    m_store->readAll([self, done](const SecretStore::Entries &entries,
                                  const std::optional<QString> &error) {
        if (!self)
            return;
        if (!error) {
            for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
                const std::optional<nlohmann::ordered_json> json = decodedObject(it.value());
                // One entry that can't be decoded is skipped and the rest still load.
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

std::optional<TlsPolicy> RemoteCredentialVault::tlsPolicyFor(const QString &host)
{
    const std::optional<TrustedHost> entry = trustedHostFor(host);
    if (!entry)
        return std::nullopt;
    std::optional<TlsPolicy> policy = entry->toTlsPolicy();
    // An entry that already has a digest, or does not allow self-signed certificates, gets no
    // callback and is never rewritten here.
    if (policy && policy->allowSelfSigned && !policy->acceptedSha256) {
        // An entry without a digest (added in the settings) trusts the first
        // certificate it meets and keeps that one from now on.
        QPointer<RemoteCredentialVault> self(this);
        // Settled when the policy is made, by the same preference as trustedHostFor(): a digest
        // learned for a session entry stays in memory, while one for a saved entry goes to the
        // store.
        const bool forSession = m_sessionTrustedHosts.contains(host);
        policy->certificateAccepted = [self, entry, forSession](const QString &sha256) {
            if (!self)
                return;
            // Works on a copy of the entry as it was when the policy was made, with only the
            // digest changed.
            TrustedHost recorded = *entry;
            recorded.sha256 = sha256;
            if (forSession)
                self->m_sessionTrustedHosts.insert(recorded.host, recorded);
            else
                self->saveTrustedHost(recorded);
        };
    }
    return policy;
}

QStringList RemoteCredentialVault::savedCredentialKeysSorted() const
{
    // Lists saved credentials only; those remembered for the session are left out.
    QStringList keys = m_saved.keys();
    std::sort(keys.begin(), keys.end());
    return keys;
}

QList<TrustedHost> RemoteCredentialVault::trustedHostsSorted() const
{
    QList<TrustedHost> hosts = m_trustedHosts.values();
    // Compares host names by code unit, so upper case sorts before lower case.
    std::sort(hosts.begin(), hosts.end(),
              [](const TrustedHost &a, const TrustedHost &b) { return a.host < b.host; });
    return hosts;
}

// Memory only: nothing is written and changed() is not emitted. The entry hides a saved one for
// the host until removeTrustedHost() drops both.
void RemoteCredentialVault::trustForSession(const TrustedHost &entry)
{
    m_sessionTrustedHosts.insert(entry.host, entry);
}

} // namespace quorvane
