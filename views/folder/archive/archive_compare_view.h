#pragma once

#include "app/core/comparison_tab.h"
#include "app/ui/error_page.h"
#include "views/folder/archive/archive_compare_view_state.h"
#include "views/folder/folder_comparison_panel.h"

#include <QWidget>

class QLabel;
class QStackedWidget;

namespace quorvane {

class AppSettings;
class AppState;
class ArchivePathsHeader;
class DirFileOperations;
class PlainTextButton;
class ProgressPanel;
class ThinProgressBar;

// The screen of an archive tab: the two archive paths, then by the extraction
// state nothing, the extraction progress, the error with Retry, or the folder
// screen's comparison of the two extracted folders. F5 compares again.
class ArchiveCompareView : public QWidget
{
    Q_OBJECT
public:
    ArchiveCompareView(const ComparisonTab &tab, AppState *appState, AppSettings *settings,
                       QWidget *parent = nullptr);
    ~ArchiveCompareView() override;

    ArchiveCompareViewState &state() { return *m_state; }
    const QString &tabId() const { return m_tabId; }

    // The parts tests look at.
    ArchivePathsHeader *pathsHeader() const { return m_header; }
    ProgressPanel *extractionPanel() const { return m_extraction; }
    QLabel *extractionErrorLabel() const { return m_errorPage->textLabel(); }
    PlainTextButton *retryButton() const { return m_retry; }
    ThinProgressBar *savingLine() const { return m_savingLine; }
    FolderComparisonPanel *comparisonPage() const { return m_comparisonPage; }
    FolderSummaryBar *summaryBar() const { return m_comparisonPage->summaryBar(); }
    DirTreeList *treeList() const { return m_comparisonPage->treeList(); }
    DirFileOperations *fileOperations() const { return m_comparisonPage->fileOperations(); }
    // The body of the extraction state: empty, progress, error or comparison page.
    QWidget *currentStage() const;
    // Within the comparison page: the compare error, the scanning panel or the tree page.
    QWidget *currentBody() const;
    QWidget *idlePage() const { return m_idle; }
    QWidget *errorPage() const { return m_errorPage; }

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    void showNotice(const QString &text, int durationMs, bool failure);

    QString m_tabId;
    ArchiveCompareViewState *m_state;
    bool m_started = false;
    ArchivePathsHeader *m_header;
    QStackedWidget *m_stages;
    QWidget *m_idle;
    ProgressPanel *m_extraction;
    ErrorPage *m_errorPage;
    PlainTextButton *m_retry;
    FolderComparisonPanel *m_comparisonPage;
    ThinProgressBar *m_savingLine;
};

// Registers the archive screen with the tab content factory for archive tabs.
void registerArchiveCompareScreen();

} // namespace quorvane
