#pragma once

#include "remote/base/remote_content_kind.h"
#include "remote/base/remote_credential.h"
#include "remote/base/remote_fetch.h"
#include "remote/base/remote_prompt.h"
#include "remote/base/remote_source.h"
#include "remote/fetch/remote_fetcher.h"
#include "remote/remote_credential_vault.h"
#include "remote/remote_source_access.h"
#include "remote/remote_watches.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <functional>
#include <memory>

namespace quorvane {

// The app-wide owner of everything remote: the credential vault, the fetch state
// of every remote side with its running fetch, the sides that turned out to be folders,
// and the watches that fetch a side again when it changed. Fetched bytes go out
// through `fetched` under the side's path text exactly as given; whoever owns the
// sides keeps them. Secrets go to the secret store only; nothing here logs them.
class RemoteSourceManager : public RemoteSourceAccess
{
    Q_OBJECT
public:
    using Done = RemoteCredentialVault::Done;

    // The store is not owned; without one every "device" write fails and nothing
    // is read at start.
    explicit RemoteSourceManager(SecretStore *secretStore, QObject *parent = nullptr);
    ~RemoteSourceManager() override;

    // The credentials and the trusted hosts.
    RemoteCredentialVault &vault() { return m_vault; }
    const RemoteCredentialVault &vault() const { return m_vault; }

    // Fetches a location with the fetcher of its kind; an HTTPS location with
    // the trust of its host's entry.
    void fetchSource(const RemoteSource &source, const RemoteCredential &credential,
                     ProgressCallback progress, CancelTokenPtr cancel,
                     RemoteDone<RemoteFetchResult> done);
    // Probes a location for a watch: its ETag, modification time and size.
    void statSource(const RemoteSource &source, const RemoteCredential &credential,
                    RemoteDone<RemoteStat> done);
    // Hands a fetched file on as the side's bytes (`fetched`) and tells its kind;
    // nothing is decoded here.
    RemoteContentKind storeFetchedContent(const QString &side, const RemoteFetchResult &result);

    // Answers none at once: for fetches that must not ask (watches).
    static CredentialPrompt noPrompt();

    // What the screens use.
    RemoteFetchState fetchStateOf(const QString &side) const override;
    void setFetchState(const QString &side, const RemoteFetchState &state);
    // The fetch of one side, at most three attempts, asking `prompt` for a
    // credential where one is needed or was refused. Every outcome ends in the
    // side's state; `done` runs once when the fetch has ended.
    void fetchSide(const QString &side, CredentialPrompt prompt,
                   std::function<void()> done = {}) override;
    void cancelFetch(const QString &side) override;
    bool isWatching(const QString &side) const override { return m_watches.isWatching(side); }
    void startWatch(const QString &side, int intervalSeconds) override;
    void stopWatch(const QString &side) override;
    bool isDirectorySide(const QString &side) const override
    {
        return m_directorySides.contains(side);
    }
    // A lister for an SSH, FTP or S3 folder; none for other kinds, a cancelled
    // prompt or a location that is not remote.
    void openDirectoryLister(const QString &location, CredentialPrompt prompt,
                             std::function<void(DirectoryListerResult)> done) override;
    void forgetLocation(const QString &side) override;

    // How SSH host keys are checked; without it, against the user's known hosts
    // alone.
    void setHostKeyChecks(HostKeyChecks checks);
    // The timers of the watches (tests tick them by hand).
    void setWatchTickerFactory(WatchTickerFactory factory);
    // The last successful fetch's stat of a side.
    std::optional<RemoteStat> lastStatOf(const QString &side) const;
    bool isFetching(const QString &side) const { return m_activeFetches.contains(side); }

    // The paths the open tabs show: a remote side that is no longer among them
    // loses its watch and its running fetch.
    void followShownPaths(const QStringList &shownPaths);

    // Stops every watch and lets go of the listeners; running fetches are left
    // to end on their own.
    void dispose();

signals:
    // A side's bytes as fetched, undecoded.
    void fetched(const QString &side, const QByteArray &bytes);

private:
    struct Fetch;
    void askThenAttempt(std::shared_ptr<Fetch> fetch);
    // The prompt, keeping the fetch in m_prompting while it is open.
    CredentialPrompt whileOpenJoinable(const std::shared_ptr<Fetch> &fetch,
                                       CredentialPrompt prompt);
    void attempt(std::shared_ptr<Fetch> fetch);
    void attemptFailed(std::shared_ptr<Fetch> fetch, const RemoteFetchException &error);
    void finishFetch(std::shared_ptr<Fetch> fetch);
    void onWatchTick(const QString &side);

    RemoteTrust trust();

    RemoteCredentialVault m_vault;
    QSet<QString> m_directorySides;
    QHash<QString, RemoteFetchState> m_fetchStates;
    QHash<QString, CancelTokenPtr> m_activeFetches;
    // The fetches whose prompt is open: another fetch of the side joins it instead of
    // opening a second dialog.
    QHash<QString, std::shared_ptr<Fetch>> m_prompting;
    RemoteWatches m_watches;
    // The remote sides the open tabs show; a side that leaves it is let go.
    QSet<QString> m_openSides;

    HostKeyChecks m_hostKeyChecks;
    bool m_disposed = false;
};

} // namespace quorvane
