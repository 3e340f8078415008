/*
 * Turns the selections made in a git tab into background git queries and keeps their results for
 * display. A load fills the branches and the history, a chosen revision fills its changed files,
 * and a chosen file fills the line diff, so each step builds on the one before. All three set a
 * loading flag, emit changed, query in a worker on copied inputs, then store the result on this
 * object's thread and emit again. Opening a comparison or a conflict instead hands its result to
 * the app state and leaves the selections alone.
 */
#include "views/folder/git/git_view_state.h"

#include "app/core/path_classification.h"

#include "app/core/app_state.h"
#include "engine/line_diff.h"
#include "engine/text_decoding.h"
#include "l10n/app_localizations.h"
#include "views/folder/git/git_runner.h"

#include <QFutureWatcher>
#include <QtConcurrent>

namespace quorvane {

namespace {

// The detail stays empty for the working tree, which is no commit.
struct RevisionFiles
{
    QList<GitFileChange> files;
    std::optional<GitCommitDetail> detail;
};

// The rows stay empty when the texts could not be read or either side is binary.
struct FileDiff
{
    GitChangeTextsResult texts;
    DiffRowList rows;
    bool binary = false;
};

// Whether a version reads as text, as the file tab decides: by the name where
// that tells, else by the absence of a 0 byte in its first 8 KiB.
bool readsAsText(const QString &path, const QByteArray &bytes)
{
    // The name decides first, so a path known as text passes even with a 0 byte in it. Otherwise a
    // 0 byte at index 8191 makes the file binary, while one at index 8192 goes unnoticed; an empty
    // version reads as text.
    if (const std::optional<bool> byName = isTextPathByName(path))
        return *byName;
    return !bytes.left(8192).contains('\0');
}

// An empty top folder means that no repository was found; both lists are then empty too.
struct RepositoryLoad
{
    std::optional<QString> topFolder;
    QList<GitBranch> branches;
    QList<GitCommit> commits;
};

DiffRowList diffOf(const GitChangeTexts &texts)
{
    return makeRowList(computeLineDiff(decodeTextBytes(texts.left).lines,
                                       decodeTextBytes(texts.right).lines, DiffOptions{}));
}

} // namespace

GitViewState::GitViewState(QString repoPath, AppState *state, QObject *parent)
    : QObject(parent)
    , m_repoPath(std::move(repoPath))
    , m_state(state)
{
    m_ticker.setInterval(250);
    connect(&m_ticker, &QTimer::timeout, this, &GitViewState::changed);
}

GitViewState::~GitViewState()
{
    stopTicker();
}

// The result is handed over through the finished signal, with this object as the context, so done
// may touch members without a lock. Work runs on another thread and must use only what it captured
// by value.
template <typename Result>
void GitViewState::runInWorker(std::function<Result()> work, std::function<void(Result)> done)
{
    // The watcher belongs to this object: once it is gone, so is the hand-over.
    auto *watcher = new QFutureWatcher<Result>(this);
    connect(watcher, &QFutureWatcher<Result>::finished, this, [watcher, done = std::move(done)] {
        // Deletion waits for the event loop, so the watcher can still give its result on the next
        // line.
        watcher->deleteLater();
        done(watcher->result());
    });
    // The future is set after the connection is made, so that even work that ends at once is
    // reported.
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}

void GitViewState::startTicker()
{
    m_loadStartedAt = QDateTime::currentDateTimeUtc();
    m_ticker.start();
}

// Clears the start time together with the timer, so a start time is present only while a load is
// running.
void GitViewState::stopTicker()
{
    m_ticker.stop();
    m_loadStartedAt.reset();
}

void GitViewState::clearSelection()
{
    // Raising both counters makes the results of queries still under way stale; otherwise a late
    // answer could fill the fields emptied below. The load counter is left to the callers, which
    // start a load of their own or keep the current one.
    ++m_revisionRequest;
    ++m_fileRequest;
    m_commits.clear();
    m_changedFiles.clear();
    m_diffRows = makeRowList({});
    m_selectedRevision.reset();
    m_selectedFile.reset();
    m_commitDetail.reset();
    m_texts.reset();
    m_textsFile.reset();
    m_diffError.reset();
    m_filesLoading = false;
    m_diffLoading = false;
}

void GitViewState::setRepoPath(const QString &path)
{
    if (path == m_repoPath)
        return;
    m_repoPath = path;
    refresh();
}

// The ref chosen earlier is kept and its history loaded again. The old top folder also stays until
// the result arrives.
void GitViewState::refresh()
{
    startTicker();
    m_loading = true;
    m_errorMessage.reset();
    m_branches.clear();
    clearSelection();
    emit changed();
    // Shared with selectBranch, so the latest of the two wins: if a refresh takes number 4 and a
    // branch choice then takes 5, the answer to 4 is dropped when it arrives.
    const int request = ++m_loadRequest;
    const QString folder = m_repoPath;
    const QString ref = m_selectedRef;
    runInWorker<RepositoryLoad>(
        [folder, ref] {
            RepositoryLoad load;
            load.topFolder = gitTopLevel(folder);
            if (!load.topFolder)
                return load;
            // Branches and history at the same time.
            QFuture<QList<GitBranch>> branches =
                QtConcurrent::run([top = *load.topFolder] { return gitBranches(top); });
            load.commits = gitLog(*load.topFolder, ref);
            // Waits for the branch query, which ran beside the log, so the load takes about as
            // long as the slower of the two.
            load.branches = branches.result();
            return load;
        },
        [this, request](RepositoryLoad load) {
            if (request != m_loadRequest)
                return;
            stopTicker();
            m_loading = false;
            if (!load.topFolder) {
                // With no top folder, selectBranch and selectRevision return at once, so no query
                // starts outside a repository.
                m_topFolder.clear();
                m_errorMessage = AppLocalizations::current().noGitRepositoryFound();
            } else {
                m_topFolder = *load.topFolder;
                m_branches = load.branches;
                m_commits = load.commits;
            }
            emit changed();
        });
}

// Reloads only the history; the branch list and the top folder stay as they are.
void GitViewState::selectBranch(const QString &ref)
{
    if (m_topFolder.isEmpty())
        return;
    startTicker();
    m_selectedRef = ref;
    m_loading = true;
    clearSelection();
    emit changed();
    const int request = ++m_loadRequest;
    const QString top = m_topFolder;
    runInWorker<QList<GitCommit>>([top, ref] { return gitLog(top, ref); },
                                  [this, request](QList<GitCommit> commits) {
                                      if (request != m_loadRequest)
                                          return;
                                      stopTicker();
                                      m_loading = false;
                                      m_commits = commits;
                                      emit changed();
                                  });
}

void GitViewState::selectRevision(const QString &revision)
{
    if (m_selectedRevision == revision || m_topFolder.isEmpty())
        return;
    // The history is saved across clearSelection, which empties it too, because choosing a
    // revision must not empty the commit list.
    const QList<GitCommit> commits = m_commits;
    clearSelection();
    m_commits = commits;
    m_selectedRevision = revision;
    m_filesLoading = true;
    emit changed();
    const int request = ++m_revisionRequest;
    const QString top = m_topFolder;
    runInWorker<RevisionFiles>(
        [top, revision] {
            RevisionFiles result;
            if (revision == gitWorkingTreeRevision) {
                result.files = gitWorkingTreeStatus(top);
                return result;
            }
            QFuture<std::optional<GitCommitDetail>> detail =
                QtConcurrent::run([top, revision] { return gitCommitDetail(top, revision); });
            // In git's notation a trailing ^ names the first parent, so "1a2b3c4" is compared from
            // "1a2b3c4^" to "1a2b3c4". A merge therefore lists its changes against its first
            // parent only.
            result.files = gitChangedFiles(top, revision + QLatin1Char('^'), revision);
            result.detail = detail.result();
            return result;
        },
        [this, request](RevisionFiles result) {
            if (request != m_revisionRequest)
                return;
            m_filesLoading = false;
            m_changedFiles = result.files;
            m_commitDetail = result.detail;
            emit changed();
        });
}

void GitViewState::showFileDiff(const GitFileChange &change)
{
    if (m_selectedFile && m_selectedFile->path == change.path)
        return;
    if (!m_selectedRevision)
        return;
    // The selection is set before the query runs, so a second call for the same path returns early
    // even while the diff is loading.
    m_selectedFile = change;
    m_diffLoading = true;
    m_diffError.reset();
    m_diffRows = makeRowList({});
    emit changed();
    const int request = ++m_fileRequest;
    const QString top = m_topFolder;
    const QString revision = *m_selectedRevision;
    runInWorker<FileDiff>(
        [top, revision, change] {
            FileDiff diff{loadChangeTexts(top, revision, change), makeRowList({})};
            if (const std::optional<GitChangeTexts> &texts = diff.texts.texts) {
                // One binary side is enough to skip the line diff; the texts are kept all the
                // same, for the size message and for openFileInTab.
                diff.binary = !readsAsText(change.path, texts->left) ||
                              !readsAsText(change.path, texts->right);
                if (!diff.binary)
                    diff.rows = diffOf(*texts);
            }
            return diff;
        },
        [this, request, change](FileDiff diff) {
            if (request != m_fileRequest)
                return;
            m_diffLoading = false;
            m_texts = diff.texts.texts;
            // Stored with the texts to tell whose they are, since the selected file may already be
            // another one while its own texts load.
            m_textsFile = change;
            if (!diff.texts.texts)
                m_diffError = diff.texts.error;
            else if (diff.binary)
                m_diffError = AppLocalizations::current().binaryFilesDiffer(
                    int(diff.texts.texts->left.size()), int(diff.texts.texts->right.size()));
            m_diffRows = diff.rows;
            emit changed();
        });
}

// Does not count requests: each call whose texts can be read and exported opens its comparison,
// even if the selection has moved on meanwhile.
void GitViewState::openFileInTab(const GitFileChange &change)
{
    if (!m_selectedRevision)
        return;
    const QString top = m_topFolder;
    const QString revision = *m_selectedRevision;
    // Texts held for this very file of this revision are used as they are.
    std::optional<GitChangeTexts> held;
    if (m_textsFile && m_textsFile->path == change.path && m_texts)
        held = m_texts;
    runInWorker<std::optional<GitExportedFiles>>(
        [top, revision, change, held]() -> std::optional<GitExportedFiles> {
            std::optional<GitChangeTexts> texts = held;
            if (!texts)
                texts = loadChangeTexts(top, revision, change).texts;
            // Without texts there is nothing to export, and the hand-over below then opens no tab.
            if (!texts)
                return std::nullopt;
            return exportChangeTexts(revision, change, *texts);
        },
        [this](std::optional<GitExportedFiles> files) {
            if (files && m_state)
                m_state->openFileComparison(files->left, files->right);
        });
}

// Needs no chosen revision, as the stages are read by top folder and path alone.
void GitViewState::openConflict(const GitFileChange &change)
{
    const QString top = m_topFolder;
    const QString path = change.path;
    runInWorker<GitConflictStages>([top, path] { return readConflictStages(top, path); },
                                   [this, top, path](GitConflictStages stages) {
                                       if (m_state)
                                           openConflictMerge(*m_state, top, path, stages);
                                   });
}

} // namespace quorvane
