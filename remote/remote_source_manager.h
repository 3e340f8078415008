#pragma once

#include "platform/secret_store.h"
#include "remote/remote_content_kind.h"
#include "remote/remote_credential.h"
#include "remote/remote_fetch.h"
#include "remote/remote_source.h"

#include <QHash>
#include <QObject>
#include <functional>

namespace quorvane {

class AppState;

// The app-wide owner of everything remote: credentials kept for the session or
// in the user's secret store, the per-host TLS trust, the dispatch of a fetch to
// the fetcher of its kind, and the content a fetch stores into the AppState.
// Secrets go to the secret store only; nothing here logs them.
class RemoteSourceManager : public QObject
{
    Q_OBJECT
public:
    // Either nothing or the store's error (an English text without secrets).
    using Done = std::function<void(const std::optional<QString> &error)>;

    // The state and the store are not owned; without a store every "device"
    // write fails and nothing is read at start.
    RemoteSourceManager(AppState &appState, SecretStore *secretStore, QObject *parent = nullptr);
    ~RemoteSourceManager() override;

    // Secret-store keys.
    static QString credentialEntryKey(const QString &credentialKey);
    static QString trustedHostEntryKey(const QString &host);

    // The session entry, else the saved one, else none.
    std::optional<RemoteCredential> credentialFor(const QString &key) const;
    bool hasSessionCredential(const QString &key) const { return m_session.contains(key); }
    const QHash<QString, RemoteCredential> &sessionCredentials() const { return m_session; }
    const QHash<QString, RemoteCredential> &savedCredentials() const { return m_saved; }
    const QHash<QString, TrustedHost> &trustedHosts() const { return m_trustedHosts; }
    std::optional<TrustedHost> trustedHostFor(const QString &host) const;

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

    // Fetches a location with the fetcher of its kind; an HTTPS location with
    // the trust of its host's entry.
    void fetchSource(const RemoteSource &source, const RemoteCredential &credential,
                     ProgressCallback progress, CancelTokenPtr cancel,
                     RemoteDone<RemoteFetchResult> done);
    // Stores a fetched file as the side's bytes and, for text, its lines; a binary
    // file drops an earlier document of the side.
    RemoteContentKind storeFetchedContent(const QString &side, const RemoteFetchResult &result);

signals:
    // A credential or trusted-host operation finished, or the stored secrets were read.
    void changed();

private:
    void storeWrite(const QString &key, const QString &value, Done done);
    void storeRemove(const QString &key, Done done);
    void removeEach(QStringList keys, Done done);
    std::optional<TlsPolicy> tlsPolicyFor(const QString &host);

    AppState &m_appState;
    SecretStore *m_store;
    QHash<QString, RemoteCredential> m_session;
    QHash<QString, RemoteCredential> m_saved;
    QHash<QString, TrustedHost> m_trustedHosts;
};

} // namespace quorvane
