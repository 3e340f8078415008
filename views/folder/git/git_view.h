#pragma once

#include "app/core/comparison_tab.h"
#include "views/folder/git/git_view_state.h"

#include <QWidget>

class QLabel;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace quorvane {

class AppSettings;
class AppState;
class DiffView;
class GitCommitInfoPanel;
class GitPaneHeader;
class GitResizeHandle;
class ProgressPanel;
class ProgressSpinner;

// The screen of a git tab: the progress panel while the repository loads, the
// message when the folder is no repository, else two columns: branches over
// commits, and the commit details and changed files over the line diff of one
// file. F5 loads the repository again.
class GitView : public QWidget
{
    Q_OBJECT
public:
    GitView(const ComparisonTab &tab, AppState *state, AppSettings *settings,
            QWidget *parent = nullptr);
    ~GitView() override;

    GitViewState &state() { return *m_state; }
    // The parts tests look at.
    QWidget *panes() const { return m_panes; }
    ProgressPanel *progressPanel() const { return m_progress; }
    QLabel *errorLabel() const { return m_error; }
    QWidget *branchList() const { return m_branchList; }
    QWidget *commitList() const { return m_commitList; }
    QWidget *fileList() const { return m_fileList; }
    QLabel *filesHint() const { return m_filesHint; }
    QLabel *diffHint() const { return m_diffHint; }
    DiffView *diffView() const { return m_diffView; }
    GitCommitInfoPanel *infoPanel() const { return m_info; }
    QList<GitPaneHeader *> headers() const;
    GitResizeHandle *columnHandle() const { return m_columnHandle; }
    GitResizeHandle *rowHandle() const { return m_rowHandle; }
    // The left column's width and the upper part's height as laid out.
    int leftColumnWidth() const;
    int upperPartHeight() const;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void rebuild();
    void layoutPanes();
    void rebuildBranches();
    void rebuildCommits();
    void rebuildFiles();
    void rebuildDiff();
    void dragColumn(int distance);
    void dragRow(int distance);

    GitViewState *m_state;
    AppSettings *m_settings;
    bool m_started = false;
    QStackedLayout *m_stack;
    ProgressPanel *m_progress;
    QLabel *m_error;
    QWidget *m_panes;
    GitPaneHeader *m_branchHeader;
    QScrollArea *m_branchScroll;
    QWidget *m_branchList;
    QWidget *m_leftDivider;
    GitPaneHeader *m_commitHeader;
    QScrollArea *m_commitScroll;
    QWidget *m_commitList;
    GitResizeHandle *m_columnHandle;
    QWidget *m_upper;
    QVBoxLayout *m_upperLayout;
    GitCommitInfoPanel *m_info = nullptr;
    GitPaneHeader *m_filesHeader;
    ProgressSpinner *m_filesSpinner = nullptr;
    QScrollArea *m_fileScroll;
    QWidget *m_fileList;
    QLabel *m_filesHint;
    GitResizeHandle *m_rowHandle;
    QWidget *m_diffPane;
    QLabel *m_diffHint;
    ProgressSpinner *m_diffSpinner;
    DiffView *m_diffView = nullptr;
    QString m_diffKey;
    // What the lists were last built from, so a click does not rebuild them.
    QList<GitBranch> m_builtBranches;
    std::optional<QList<GitCommit>> m_builtCommits;
    std::optional<QList<GitFileChange>> m_builtFiles;
    std::optional<GitCommitDetail> m_builtDetail;
};

// Registers the git screen with the tab content factory, and the repository
// lookup of the top bar's git entry.
void registerGitScreen();

} // namespace quorvane
