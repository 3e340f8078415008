#pragma once

#include "app/core/comparison_tab.h"
#include "views/folder/folder_compare_view_state.h"
#include "views/folder/folder_comparison_panel.h"

#include <QWidget>

class QLabel;
class QStackedWidget;

namespace quorvane {

class AppSettings;
class AppState;
class DirFileOperations;
class DirTreeList;
class FileDropTarget;
class FolderSummaryBar;
class ProgressPanel;
class RemoteSourceAccess;
class SourceHeaderBar;
class StatusFilterBar;
class SwapSidesButton;
class ThinProgressBar;

// The screen of a directory tab: the two path bars, the busy line, the summary
// counts, and the filter bar over the two-sided tree. F5 compares again.
class FolderCompareView : public QWidget
{
    Q_OBJECT
public:
    FolderCompareView(const ComparisonTab &tab, AppState *appState, AppSettings *settings,
                      RemoteSourceAccess *remote, QWidget *parent = nullptr);
    ~FolderCompareView() override;

    FolderCompareViewState &state() { return *m_state; }
    const QString &tabId() const { return m_tabId; }

    // The parts tests look at.
    SourceHeaderBar *leftBar() const { return m_leftBar; }
    SourceHeaderBar *rightBar() const { return m_rightBar; }
    SwapSidesButton *swapButton() const { return m_swap; }
    FileDropTarget *dropTarget() const { return m_drop; }
    FolderComparisonPanel *panel() const { return m_panel; }
    ThinProgressBar *busyLine() const { return m_panel->busyLine(); }
    FolderSummaryBar *summaryBar() const { return m_panel->summaryBar(); }
    StatusFilterBar *filterBar() const { return m_panel->filterBar(); }
    DirTreeList *treeList() const { return m_panel->treeList(); }
    DirFileOperations *fileOperations() const { return m_panel->fileOperations(); }
    ProgressPanel *progressPanel() const { return m_panel->progressPanel(); }
    QLabel *errorLabel() const { return m_panel->errorLabel(); }
    QWidget *placeholder() const { return m_panel->placeholder(); }
    // The body shown now: the placeholder, the error, the progress panel or the tree page.
    QWidget *currentBody() const;

    // What a drop of one path or two does.
    void dropOne(const QString &path, bool onLeftHalf);
    void dropTwo(const QString &first, const QString &second);
    void swapSides();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    void appStateChanged();
    void updatePaths(const std::optional<QString> &left, const std::optional<QString> &right);
    void showNotice(const QString &text, int durationMs, bool failure);

    QString m_tabId;
    AppState *m_appState;
    AppSettings *m_settings;
    FolderCompareViewState *m_state;
    bool m_started = false;
    FileDropTarget *m_drop;
    SourceHeaderBar *m_leftBar;
    SwapSidesButton *m_swap;
    SourceHeaderBar *m_rightBar;
    FolderComparisonPanel *m_panel;
};

// Registers the folder screen with the tab content factory for directory tabs.
void registerFolderCompareScreen();

} // namespace quorvane
