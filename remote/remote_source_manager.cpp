/*
 * Turns a remote location into fetched bytes or an open folder lister, with credentials and TLS
 * trust taken from the vault. A fetch runs from fetchSide() through an optional prompt to
 * attempt(), whose failure may prompt again and lead back to attempt(); finishFetch() then tells
 * the caller. A map from side to cancel token shows which work is current, and late callbacks
 * compare their token with it before touching the side's state. Watches probe on a ticker and go
 * through fetchSide() when the remote side has changed. Callbacks hold the manager weakly, so work
 * that outlives it ends without effect.
 */
#include "remote/remote_source_manager.h"

#include "remote/base/remote_content_kind.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>

namespace quorvane {

RemoteSourceManager::RemoteSourceManager(SecretStore *secretStore, QObject *parent)
    : RemoteSourceAccess(parent)
    , m_vault(secretStore)
{
    // Passes the vault's signal on as the manager's own, so a screen that listens to the manager
    // also hears of removed credentials and saved hosts.
    connect(&m_vault, &RemoteCredentialVault::changed, this, &RemoteSourceAccess::changed);
}

RemoteSourceManager::~RemoteSourceManager()
{
    dispose();
}

RemoteTrust RemoteSourceManager::trust()
{
    // The returned function may be kept by work that outlives the manager. Once the vault is gone
    // it answers with no policy, which means the system's trust.
    QPointer<RemoteCredentialVault> vault(&m_vault);
    return RemoteTrust{
        [vault](const QString &host) { return vault ? vault->tlsPolicyFor(host) : std::nullopt; },
        m_hostKeyChecks};
}

void RemoteSourceManager::fetchSource(const RemoteSource &source,
                                      const RemoteCredential &credential, ProgressCallback progress,
                                      CancelTokenPtr cancel, RemoteDone<RemoteFetchResult> done)
{
    // The trust is built anew for each call, so host-key checks set with setHostKeyChecks() count
    // from the next fetch or stat on.
    fetchRemote(this, source, credential, trust(), std::move(progress), std::move(cancel),
                std::move(done));
}

// Runs before the side's state turns to success, so a receiver connected directly to fetched()
// already has the bytes when changed() announces the success.
RemoteContentKind RemoteSourceManager::storeFetchedContent(const QString &side,
                                                           const RemoteFetchResult &result)
{
    // Only the bytes: the screens decode them in their workers.
    emit fetched(side, result.bytes);
    return remoteContentKind(result.contentType, result.bytes);
}

void RemoteSourceManager::statSource(const RemoteSource &source, const RemoteCredential &credential,
                                     RemoteDone<RemoteStat> done)
{
    statRemote(this, source, credential, trust(), std::move(done));
}

// ---- Fetching one side ----

namespace {

// Progress is a fraction: an attempt starts at 0 and a success is set with 1.
RemoteFetchState stateOf(RemoteFetchPhase phase, double progress = 0)
{
    RemoteFetchState state;
    state.phase = phase;
    state.progress = progress;
    return state;
}

RemoteFetchState errorState(RemoteFetchErrorKind kind, const QString &message,
                            std::optional<int> httpStatus = std::nullopt)
{
    RemoteFetchState state = stateOf(RemoteFetchPhase::error);
    state.errorKind = kind;
    state.errorMessage = message;
    state.httpStatus = httpStatus;
    return state;
}

QString credentialNotSaved(const QString &storeError)
{
    return QStringLiteral("The credential could not be saved to this device: ") + storeError;
}

// Counts the first attempt too: failures with the counter at 0 and 1 may ask again, and a failure
// at 2 is final, so one fetch runs at most three attempts.
constexpr int maxAttempts = 3;

} // namespace

// What one fetchSide() request carries through its prompts, store writes and attempts. The pending
// callbacks share ownership of it, so it lives until the last of them has run or been dropped.
struct RemoteSourceManager::Fetch
{
    QString side;
    RemoteSource source;
    QString key;
    RemoteCredential credential = NoCredential{};
    CredentialPrompt prompt;
    // May stand for several callers, when later requests joined an open prompt. finishFetch()
    // empties it before the call, so it runs once.
    std::function<void()> done;
    // The token of what runs now: a prompt or an attempt. Cancelling it ends the
    // fetch quietly.
    CancelTokenPtr token;
    // Passed on with the next prompt. It is still false when an HTTP side is refused for the first
    // time, since that attempt went out without asking.
    bool asked = false;
    // Rises only when a failed attempt is followed by an answered prompt. The prompt before a
    // first attempt does not use up a try.
    int attempt = 0;
    // The secret store refused to keep the answer: what the side's state says.
    std::optional<QString> storeError;
};

// Answers as a user who closes the dialog would, but from the event loop, so the caller's code
// after the prompt call runs first. A fetch refused for lack of a credential then ends idle, not
// in error.
CredentialPrompt RemoteSourceManager::noPrompt()
{
    return [](const CredentialPromptRequest &, PromptAnswer answer) {
        QTimer::singleShot(0, [answer] { answer(std::nullopt); });
    };
}

RemoteFetchState RemoteSourceManager::fetchStateOf(const QString &side) const
{
    return m_fetchStates.value(side, RemoteFetchState::idleState());
}

void RemoteSourceManager::setFetchState(const QString &side, const RemoteFetchState &state)
{
    // The state is stored before the signal, so a slot that reads fetchStateOf() sees the new one.
    // Directly connected slots run inside this call.
    m_fetchStates.insert(side, state);
    emit changed();
}

std::optional<RemoteStat> RemoteSourceManager::lastStatOf(const QString &side) const
{
    return m_watches.lastStatOf(side);
}

void RemoteSourceManager::setHostKeyChecks(HostKeyChecks checks)
{
    m_hostKeyChecks = std::move(checks);
}

void RemoteSourceManager::setWatchTickerFactory(WatchTickerFactory factory)
{
    m_watches.setTickerFactory(std::move(factory));
}

// Finds the credential for the side and starts with a prompt or an attempt. For a location that
// does not parse or that names a folder, `done` runs before this function returns; otherwise it
// runs when the fetch ends.
void RemoteSourceManager::fetchSide(const QString &side, CredentialPrompt prompt,
                                    std::function<void()> done)
{
    const std::optional<RemoteSource> source = parseRemoteLocation(side);
    if (!source) {
        setFetchState(side, errorState(RemoteFetchErrorKind::unknown,
                                       QStringLiteral("Not a recognised remote path")));
        if (done)
            done();
        return;
    }
    // Here the path alone shows a folder, so nothing is sent. A folder that only the server can
    // tell is marked later, in attemptFailed().
    if (isDirectoryPath(*source)) {
        m_directorySides.insert(side);
        setFetchState(side, RemoteFetchState::idleState());
        if (done)
            done();
        return;
    }
    // One request, one dialog: a fetch of a side whose prompt is open waits for it.
    if (const std::shared_ptr<Fetch> asking = m_prompting.value(side)) {
        // The joining request's own prompt is not used; only its callback is added, after the
        // earlier ones. If A opened the dialog and B and then C joined, they are told in the order
        // A, B, C.
        if (done)
            asking->done = [first = std::move(asking->done), done = std::move(done)] {
                if (first)
                    first();
                done();
            };
        return;
    }
    // A newer request replaces a running one. The old fetch finds its token cancelled, leaves the
    // side's state alone and only runs its own `done`.
    if (const CancelTokenPtr running = m_activeFetches.take(side))
        running->cancel();

    auto fetch = std::make_shared<Fetch>();
    fetch->side = side;
    fetch->source = *source;
    fetch->key = credentialKey(*source);
    // A missing entry and a remembered "none" both end up as NoCredential. The
    // hasSessionCredential() test below tells them apart, so a user who chose to go without a
    // credential is not asked again in this session.
    fetch->credential =
        m_vault.credentialFor(fetch->key).value_or(RemoteCredential(NoCredential{}));
    // Wrapped once here, so the first prompt and the prompts after a failure can all be joined by
    // a later request.
    fetch->prompt = whileOpenJoinable(fetch, prompt ? std::move(prompt) : noPrompt());
    fetch->done = std::move(done);
    fetch->token = std::make_shared<CancelToken>();
    // Registered before any prompt opens, so cancelFetch() can reach a fetch that is still waiting
    // for its answer, and a watch tick skips the side.
    m_activeFetches.insert(side, fetch->token);

    // HTTP goes out without a credential first and asks only when refused; the
    // other kinds ask first unless an answer (also "none") is remembered.
    const bool needsAnswer = std::holds_alternative<NoCredential>(fetch->credential) &&
                             !std::holds_alternative<HttpSource>(*source) &&
                             !m_vault.hasSessionCredential(fetch->key);
    if (needsAnswer)
        askThenAttempt(fetch);
    else
        attempt(fetch);
}

// Wraps a prompt so that the fetch stands in m_prompting from the moment the prompt is called
// until it is answered. fetchSide() looks there to join an open dialog.
CredentialPrompt RemoteSourceManager::whileOpenJoinable(const std::shared_ptr<Fetch> &fetch,
                                                        CredentialPrompt prompt)
{
    QPointer<RemoteSourceManager> self(this);
    // Weak: the fetch holds this prompt.
    const std::weak_ptr<Fetch> weak = fetch;
    return [self, weak, prompt = std::move(prompt)](const CredentialPromptRequest &request,
                                                    PromptAnswer answer) {
        const std::shared_ptr<Fetch> asking = weak.lock();
        // Entered before the prompt is called: a prompt that answered at once would otherwise
        // leave an entry behind after its dialog had closed.
        if (self && asking)
            self->m_prompting.insert(asking->side, asking);
        prompt(request, [self, weak,
                         answer = std::move(answer)](std::optional<CredentialPromptResult> result) {
            const std::shared_ptr<Fetch> answered = weak.lock();
            // Removes the entry only if it is still this fetch's. The side may have been cancelled
            // and asked for again meanwhile, and the newer dialog must stay joinable.
            if (self && answered && self->m_prompting.value(answered->side) == answered)
                self->m_prompting.remove(answered->side);
            // Comes after the removal, so a request made while the answer is handled does not join
            // a dialog that has already closed.
            answer(std::move(result));
        });
    };
}

// Asks first, waits for the vault to keep the answer, then makes the first attempt.
void RemoteSourceManager::askThenAttempt(std::shared_ptr<Fetch> fetch)
{
    QPointer<RemoteSourceManager> self(this);
    fetch->prompt(CredentialPromptRequest{fetch->source, false, std::nullopt},
                  [self, fetch](std::optional<CredentialPromptResult> answer) {
                      // Cancelled while the dialog was open: the answer is dropped without being
                      // remembered, and the state stays as the canceller set it. With the manager
                      // gone, `done` is not called.
                      if (!self || fetch->token->isCancelled())
                          return self ? self->finishFetch(fetch) : void();
                      // Closing the dialog is a choice, not a failure, so the side goes back to
                      // idle without an error.
                      if (!answer) {
                          self->m_activeFetches.remove(fetch->side);
                          self->setFetchState(fetch->side, RemoteFetchState::idleState());
                          return self->finishFetch(fetch);
                      }
                      fetch->asked = true;
                      fetch->credential = answer->credential;
                      self->m_vault.rememberCredential(
                          fetch->key, answer->credential, answer->rememberScope,
                          [self, fetch](const std::optional<QString> &error) {
                              if (!self)
                                  return;
                              // A refused write does not stop the fetch, which already holds the
                              // credential. The text is kept for the success state.
                              if (error)
                                  fetch->storeError = credentialNotSaved(*error);
                              // The dialog has closed by now but the token is still registered, so
                              // a cancel or a newer request for the side during the store write
                              // shows up here.
                              if (fetch->token->isCancelled())
                                  return self->finishFetch(fetch);
                              self->attempt(fetch);
                          });
                  });
}

void RemoteSourceManager::attempt(std::shared_ptr<Fetch> fetch)
{
    // Each attempt gets its own token, so progress and results can be matched to the attempt they
    // came from and not just to the side.
    fetch->token = std::make_shared<CancelToken>();
    m_activeFetches.insert(fetch->side, fetch->token);
    setFetchState(fetch->side, stateOf(RemoteFetchPhase::fetching));

    QPointer<RemoteSourceManager> self(this);
    const CancelTokenPtr token = fetch->token;
    // Workers report progress on their own thread; the state changes here.
    ProgressCallback progress = [self, token, side = fetch->side](double fraction) {
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, token, side, fraction] {
                // Queued progress can arrive late. If 0.9 is delivered after the success, the
                // token is not cancelled but is no longer registered, so the finished state is not
                // turned back to fetching.
                if (self && !token->isCancelled() && self->m_activeFetches.value(side) == token)
                    self->setFetchState(side, stateOf(RemoteFetchPhase::fetching, fraction));
            },
            Qt::QueuedConnection);
    };
    fetchSource(fetch->source, fetch->credential, std::move(progress), token,
                [self, fetch, token](RemoteOutcome<RemoteFetchResult> outcome) {
                    if (!self)
                        return;
                    // Cancelled meanwhile: the state and the running fetch belong to
                    // whoever cancelled it.
                    if (token->isCancelled())
                        return self->finishFetch(fetch);
                    // Unregistered for success and failure alike, before either is handled.
                    // attemptFailed() registers a new token if it asks again.
                    self->m_activeFetches.remove(fetch->side);
                    if (auto *error = std::get_if<RemoteFetchException>(&outcome))
                        return self->attemptFailed(fetch, *error);
                    const auto &result = std::get<RemoteFetchResult>(outcome);
                    const RemoteContentKind kind = self->storeFetchedContent(fetch->side, result);
                    // Gives the side's watch the stat of the copy just fetched, so later probes
                    // are compared with this content.
                    self->m_watches.recordFetched(fetch->side, RemoteStat::fromFetchResult(result));
                    RemoteFetchState state = stateOf(RemoteFetchPhase::success, 1);
                    state.contentType = result.contentType.value_or(QString());
                    state.contentKind = kind;
                    // The content is there, but the user chose to keep the credential or
                    // the trusted host on this device and it is not kept there: the side
                    // is fetched and says so.
                    if (fetch->storeError)
                        state.errorMessage = *fetch->storeError;
                    // Set before finishFetch(), so the caller's `done` finds the final state.
                    self->setFetchState(fetch->side, state);
                    self->finishFetch(fetch);
                });
}

// Decides whether a failed attempt ends the fetch or leads to another prompt. The attempt's token
// has already been unregistered by the caller.
void RemoteSourceManager::attemptFailed(std::shared_ptr<Fetch> fetch,
                                        const RemoteFetchException &error)
{
    const QString &side = fetch->side;
    switch (error.kind()) {
    case RemoteFetchErrorKind::cancelled:
        setFetchState(side, RemoteFetchState::idleState());
        return finishFetch(fetch);
    // The server reports a folder where the path did not show one. The side is marked so that
    // screens can list it, and it ends idle instead of in error.
    case RemoteFetchErrorKind::isDirectory:
        m_directorySides.insert(side);
        setFetchState(side, RemoteFetchState::idleState());
        return finishFetch(fetch);
    default:
        break;
    }
    // Only the dialog of an HTTP(S) side offers a way to trust a certificate:
    // for the other kinds asking again could not change the answer.
    const bool trustCanBeChosen = std::holds_alternative<HttpSource>(fetch->source);
    // A refused credential can be asked for again on any kind of source, an untrusted certificate
    // only on HTTP. With the counter at 2 neither asks, and the error is shown.
    const bool askAgain =
        (error.kind() == RemoteFetchErrorKind::unauthorized ||
         (error.kind() == RemoteFetchErrorKind::tlsUntrusted && trustCanBeChosen)) &&
        fetch->attempt < maxAttempts - 1;
    if (!askAgain) {
        setFetchState(side, errorState(error.kind(), error.message(), error.httpStatus()));
        return finishFetch(fetch);
    }

    CredentialPromptRequest request{fetch->source, fetch->asked, std::nullopt};
    const bool untrusted = error.kind() == RemoteFetchErrorKind::tlsUntrusted;
    // Without a fingerprint the dialog gets no certificate. Missing subject or issuer texts become
    // empty strings, and missing dates stay unset.
    if (untrusted && error.certificateSha256)
        request.certificate = PresentedCertificate{
            *error.certificateSha256, error.certificateSubject.value_or(QString()),
            error.certificateIssuer.value_or(QString()), error.certificateValidFrom,
            error.certificateValidUntil};
    if (untrusted) {
        // The HttpSource access cannot fail: an untrusted certificate on another kind of source
        // has already returned above as an error.
        const std::optional<TrustedHost> entry =
            m_vault.trustedHostFor(std::get<HttpSource>(fetch->source).uri.host());
        // Tells the dialog that the host already has a pinned certificate and still failed, unlike
        // a host met for the first time.
        request.pinMismatch = entry && entry->mode == TlsTrustMode::pinSha256;
    }
    // While the prompt is open the side counts as fetching for a watch, and
    // cancelling the side drops the answer.
    fetch->token = std::make_shared<CancelToken>();
    m_activeFetches.insert(side, fetch->token);
    QPointer<RemoteSourceManager> self(this);
    fetch->prompt(
        request, [self, fetch, error, untrusted](std::optional<CredentialPromptResult> answer) {
            if (!self || fetch->token->isCancelled())
                return self ? self->finishFetch(fetch) : void();
            self->m_activeFetches.remove(fetch->side);
            if (!answer) {
                self->setFetchState(fetch->side, RemoteFetchState::idleState());
                return self->finishFetch(fetch);
            }
            fetch->asked = true;
            fetch->credential = answer->credential;
            // A trust for this session stays in memory; only one for the
            // device goes to the store.
            if (answer->trustedHost && answer->rememberScope != RememberScope::device)
                self->m_vault.trustForSession(*answer->trustedHost);
            else if (answer->trustedHost)
                self->m_vault.saveTrustedHost(
                    *answer->trustedHost, [self, fetch](const std::optional<QString> &storeError) {
                        // A refused host write does not end the fetch either. The vault changes
                        // its memory before the store, so the retry need not wait for this write
                        // to trust the host.
                        if (self && storeError)
                            fetch->storeError = QStringLiteral("The trusted host could not be "
                                                               "saved to this device: ") +
                                                *storeError;
                    });
            // Copied because the store's answer may come after this callback has returned and
            // `answer` is gone.
            const std::optional<TrustedHost> trusted = answer->trustedHost;
            self->m_vault.rememberCredential(
                fetch->key, answer->credential, answer->rememberScope,
                [self, fetch, error, untrusted, trusted](const std::optional<QString> &storeError) {
                    if (!self)
                        return;
                    if (storeError)
                        fetch->storeError = credentialNotSaved(*storeError);
                    if (fetch->token->isCancelled())
                        return self->finishFetch(fetch);
                    // A credential alone does not make the certificate trusted, so another attempt
                    // would meet the same refusal. The fetch ends with the error of the attempt
                    // that failed.
                    if (untrusted && !trusted) {
                        self->setFetchState(fetch->side,
                                            errorState(RemoteFetchErrorKind::tlsUntrusted,
                                                       error.message(), error.httpStatus()));
                        return self->finishFetch(fetch);
                    }
                    // Raised before the retry, so its own failure is measured against maxAttempts
                    // with the new count.
                    ++fetch->attempt;
                    self->attempt(fetch);
                });
        });
}

// The common end of a fetch. `done` is taken out before it is called, so a second call does
// nothing, as does a fetch started without a callback.
void RemoteSourceManager::finishFetch(std::shared_ptr<Fetch> fetch)
{
    if (auto done = std::exchange(fetch->done, nullptr))
        done();
}

// Dropping the prompt entry lets the next request open a dialog of its own instead of joining the
// cancelled one. The state is set here because a cancelled fetch leaves it alone; that fetch's
// `done` runs later, when its pending callback returns.
void RemoteSourceManager::cancelFetch(const QString &side)
{
    m_prompting.remove(side);
    if (const CancelTokenPtr running = m_activeFetches.take(side))
        running->cancel();
    setFetchState(side, RemoteFetchState::idleState());
}

void RemoteSourceManager::forgetLocation(const QString &side)
{
    stopWatch(side);
    m_prompting.remove(side);
    if (const CancelTokenPtr running = m_activeFetches.take(side))
        running->cancel();
    // Removed rather than set to idle, so nothing is held for a closed side; fetchStateOf()
    // answers idle for a missing entry.
    m_fetchStates.remove(side);
    m_directorySides.remove(side);
    m_watches.forget(side);
    emit changed();
}

// ---- Folders ----

void RemoteSourceManager::openDirectoryLister(const QString &location, CredentialPrompt prompt,
                                              std::function<void(DirectoryListerResult)> done)
{
    const std::optional<RemoteSource> source = parseRemoteLocation(location);
    const bool listable = source && isListableRemote(*source);
    QPointer<RemoteSourceManager> self(this);
    if (!listable) {
        // Tied to `this`, so the answer is dropped if the manager is destroyed first.
        QTimer::singleShot(0, this, [done] { done({}); });
        return;
    }
    const QString key = credentialKey(*source);
    // The trust is read when the lister is opened, after any prompt, not when the folder was asked
    // for.
    const auto open = [self, source = *source, done](const RemoteCredential &credential) {
        if (!self)
            return;
        DirectoryListerResult result;
        result.lister = openRemoteLister(source, credential, self->trust());
        done(std::move(result));
    };
    const RemoteCredential credential =
        m_vault.credentialFor(key).value_or(RemoteCredential(NoCredential{}));
    // A remembered "none" counts as an answer here too. The lister is opened from the event loop,
    // so `done` does not run inside this call.
    if (!std::holds_alternative<NoCredential>(credential) || m_vault.hasSessionCredential(key)) {
        QTimer::singleShot(0, this, [open, credential] { open(credential); });
        return;
    }
    (prompt ? prompt
            : noPrompt())(CredentialPromptRequest{*source, false, std::nullopt},
                          [self, key, open, done](std::optional<CredentialPromptResult> answer) {
                              if (!self)
                                  return;
                              // The flag sets a closed dialog apart from a location that cannot be
                              // listed; both come without a lister.
                              if (!answer)
                                  return done(DirectoryListerResult{nullptr, true});
                              const RemoteCredential given = answer->credential;
                              // The folder opens with the given credential whether or not the
                              // store kept it.
                              self->m_vault.rememberCredential(
                                  key, given, answer->rememberScope,
                                  [open, given](const std::optional<QString> &) { open(given); });
                          });
}

// ---- Watches ----

void RemoteSourceManager::startWatch(const QString &side, int intervalSeconds)
{
    if (m_disposed)
        return;
    QPointer<RemoteSourceManager> self(this);
    m_watches.start(side, intervalSeconds, [self, side] {
        if (self)
            self->onWatchTick(side);
    });
    emit changed();
}

void RemoteSourceManager::stopWatch(const QString &side)
{
    // Stopping a side that has no watch sends no signal.
    if (m_watches.stop(side))
        emit changed();
}

void RemoteSourceManager::onWatchTick(const QString &side)
{
    // A side that is being fetched, or is waiting for its dialog, is left alone: a fetch from here
    // would cancel that work.
    if (m_activeFetches.contains(side) || !m_watches.isWatching(side))
        return;
    const std::optional<RemoteSource> source = parseRemoteLocation(side);
    if (!source)
        return;
    const RemoteCredential credential =
        m_vault.credentialFor(credentialKey(*source)).value_or(RemoteCredential(NoCredential{}));
    // Identifies the watch that made this probe. If the watch is stopped and started again
    // meanwhile, the side has another ticker and the old result is dropped. Holding the pointer
    // keeps the old ticker's address from being reused.
    const std::shared_ptr<WatchTicker> ticker = m_watches.tickerOf(side);
    QPointer<RemoteSourceManager> self(this);
    statSource(*source, credential, [self, side, ticker](RemoteOutcome<RemoteStat> outcome) {
        // A failed probe, or a watch switched off meanwhile, ends the tick.
        if (!self || !std::holds_alternative<RemoteStat>(outcome) ||
            self->m_watches.tickerOf(side) != ticker)
            return;
        if (!self->m_watches.changedSince(side, std::get<RemoteStat>(outcome)))
            return;
        // A background refresh must not open a dialog. If the server now wants a credential, the
        // fetch ends idle.
        self->fetchSide(side, noPrompt());
    });
}

// Watches and fetches end with the last tab that shows their side.
void RemoteSourceManager::followShownPaths(const QStringList &shownPaths)
{
    if (m_disposed)
        return;
    // Local and empty paths are left out, and a side shown in several tabs counts once, so it
    // closes only with the last of them.
    QSet<QString> open;
    for (const QString &path : shownPaths) {
        if (!path.isEmpty() && parseRemoteLocation(path))
            open.insert(path);
    }
    // If A and B were shown and now B and C are, only A is closed. C is just noted; nothing is
    // started for it.
    const QSet<QString> closed = m_openSides - open;
    m_openSides = open;
    for (const QString &side : closed) {
        stopWatch(side);
        // Checked first because cancelFetch() also resets the state to idle, which would discard
        // the result of a fetch that has already ended.
        if (m_activeFetches.contains(side))
            cancelFetch(side);
    }
}

void RemoteSourceManager::dispose()
{
    if (m_disposed)
        return;
    // From here on startWatch() and followShownPaths() do nothing, and a second dispose(), such as
    // the destructor's, returns at once.
    m_disposed = true;
    m_watches.stopAll();
    m_prompting.clear();
    // Fetches still running end without telling screens that are going away.
    disconnect(this, &RemoteSourceAccess::changed, nullptr, nullptr);
}

} // namespace quorvane
