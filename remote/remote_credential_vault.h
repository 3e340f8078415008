#pragma once

#include "platform/secret_store.h"
#include "remote/base/remote_credential.h"
#include "remote/base/tls_policy.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>

namespace quorvane {

// The credentials kept for the session or in the user's secret store, and the
// per-host TLS trust: saved, or given in the credential dialog for this run only.
// Secrets go to the secret store only; nothing here logs them.
class RemoteCredentialVault : public QObject
{
    Q_OBJECT
public:
    // Either nothing or the store's error (an English text without secrets).
    using Done = std::function<void(const std::optional<QString> &error)>;

    // The store is not owned; without one every "device" write fails and nothing
    // is read at start.
    explicit RemoteCredentialVault(SecretStore *secretStore, QObject *parent = nullptr);

    // Secret-store keys.
    static QString credentialEntryKey(const QString &credentialKey);
    static QString trustedHostEntryKey(const QString &host);

    // The session entry, else the saved one, else none.
    std::optional<RemoteCredential> credentialFor(const QString &key) const;
    bool hasSessionCredential(const QString &key) const { return m_session.contains(key); }
    const QHash<QString, RemoteCredential> &savedCredentials() const { return m_saved; }
    const QHash<QString, TrustedHost> &trustedHosts() const { return m_trustedHosts; }
    // The one trusted for this session, else the saved one, else none.
    std::optional<TrustedHost> trustedHostFor(const QString &host) const;
    // In character-code order, so upper case comes before lower case.
    QStringList savedCredentialKeysSorted() const;
    QList<TrustedHost> trustedHostsSorted() const;

    // Keeps the credential for this fetch only, the session, or the session and
    // the secret store (waiting for the write). Does not notify.
    void rememberCredential(const QString &key, const RemoteCredential &credential,
                            RememberScope scope, Done done = {});
    // These change memory first, then the store, and notify when done.
    void removeCredential(const QString &key, Done done = {});
    // Credentials kept for the session only stay.
    void clearSavedCredentials(Done done = {});
    void saveTrustedHost(const TrustedHost &entry, Done done = {});
    void removeTrustedHost(const QString &host, Done done = {});
    // Fills the saved credentials and trusted hosts from the store, skipping
    // entries that do not decode; a store that cannot be read leaves them empty.
    void loadStoredSecrets(std::function<void()> done = {});

    // Trusts a host for this run only; never stored.
    void trustForSession(const TrustedHost &entry);
    // The TLS policy of the host's entry; none where the system's trust applies.
    // An entry that trusts the first self-signed certificate it meets records it.
    std::optional<TlsPolicy> tlsPolicyFor(const QString &host);

signals:
    void changed();

private:
    void storeWrite(const QString &key, const QString &value, Done done);
    void storeRemove(const QString &key, Done done);
    void removeEach(QStringList keys, Done done);

    SecretStore *m_store;
    QHash<QString, RemoteCredential> m_session;
    QHash<QString, RemoteCredential> m_saved;
    QHash<QString, TrustedHost> m_trustedHosts;
    // Trusted in the credential dialog for this run only; never stored.
    QHash<QString, TrustedHost> m_sessionTrustedHosts;
};

} // namespace quorvane
