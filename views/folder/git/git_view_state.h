#pragma once

#include "engine/diff_model.h"
#include "views/folder/git/git_change_texts.h"
#include "views/folder/git/git_records.h"

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <functional>
#include <optional>

namespace quorvane {

class AppState;

// The state of one git tab: the branch list, the history of the chosen ref,
// the changed files of the chosen revision and the line diff of one file.
// Every query runs git in a worker; each chain of selections (load, revision,
// file) counts its requests, and a result that a newer request has overtaken,
// or that arrives after the state is gone, is dropped.
class GitViewState : public QObject
{
    Q_OBJECT
public:
    // `state` opens the tabs of exports and conflicts; it may be absent.
    GitViewState(QString repoPath, AppState *state, QObject *parent = nullptr);
    ~GitViewState() override;

    // Reloads the top folder, the branches and the history; clears every selection.
    void refresh();
    // A new repository path refreshes; the same one does nothing.
    void setRepoPath(const QString &path);
    void selectBranch(const QString &ref);
    void selectRevision(const QString &revision);
    void showFileDiff(const GitFileChange &change);
    void openFileInTab(const GitFileChange &change);
    void openConflict(const GitFileChange &change);

    const QString &repoPath() const { return m_repoPath; }
    const QString &topFolder() const { return m_topFolder; }
    bool loading() const { return m_loading; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    const std::optional<QDateTime> &loadStartedAt() const { return m_loadStartedAt; }
    bool tickerActive() const { return m_ticker.isActive(); }
    const QList<GitBranch> &branches() const { return m_branches; }
    const QString &selectedRef() const { return m_selectedRef; }
    const QList<GitCommit> &commits() const { return m_commits; }
    const std::optional<QString> &selectedRevision() const { return m_selectedRevision; }
    const std::optional<GitCommitDetail> &commitDetail() const { return m_commitDetail; }
    const QList<GitFileChange> &changedFiles() const { return m_changedFiles; }
    bool filesLoading() const { return m_filesLoading; }
    const std::optional<GitFileChange> &selectedFile() const { return m_selectedFile; }
    const DiffRowList &diffRows() const { return m_diffRows; }
    bool diffLoading() const { return m_diffLoading; }
    // Why the selected file shows no diff (its texts could not be read).
    const std::optional<QString> &diffError() const { return m_diffError; }
    const std::optional<GitChangeTexts> &texts() const { return m_texts; }
    const std::optional<GitFileChange> &textsFile() const { return m_textsFile; }

    double leftPaneRatio = 0.3;
    double topPaneRatio = 0.4;

signals:
    // One per visible change of the state, and every 250 ms while loading.
    void changed();

private:
    // Runs work in a worker and hands its result to done on this object's
    // thread, unless the object is gone by then.
    template <typename Result>
    void runInWorker(std::function<Result()> work, std::function<void(Result)> done);
    void startTicker();
    void stopTicker();
    void clearSelection();

    QString m_repoPath;
    AppState *m_state;
    QString m_topFolder;
    bool m_loading = false;
    std::optional<QString> m_errorMessage;
    std::optional<QDateTime> m_loadStartedAt;
    QTimer m_ticker;
    QList<GitBranch> m_branches;
    QString m_selectedRef = QStringLiteral("HEAD");
    QList<GitCommit> m_commits;
    std::optional<QString> m_selectedRevision;
    std::optional<GitCommitDetail> m_commitDetail;
    QList<GitFileChange> m_changedFiles;
    bool m_filesLoading = false;
    std::optional<GitFileChange> m_selectedFile;
    DiffRowList m_diffRows = makeRowList({});
    bool m_diffLoading = false;
    std::optional<QString> m_diffError;
    std::optional<GitChangeTexts> m_texts;
    std::optional<GitFileChange> m_textsFile;
    int m_loadRequest = 0;
    int m_revisionRequest = 0;
    int m_fileRequest = 0;
};

} // namespace quorvane
