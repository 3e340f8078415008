#pragma once

#include "views/folder/folder_compare_view_state.h"

#include <QWidget>
#include <functional>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

namespace quorvane {

class AppSettings;
class AppState;
class DirFileOperations;
class DirTreeList;
class FolderSummaryBar;
class ProgressPanel;
class StatusFilterBar;
class ThinProgressBar;

// What a folder comparison shows below its path bars, on the folder screen and
// on the archive screen alike: the busy line, the summary counts and, first
// match wins, a placeholder, the error text, the scanning panel or the filter
// bar over the tree list with its file operations. It reads and changes the
// screen's state; the screen rebuilds it from there.
class FolderComparisonPanel : public QWidget
{
    Q_OBJECT
public:
    FolderComparisonPanel(FolderCompareViewState *state, AppState *appState, AppSettings *settings,
                          QWidget *parent = nullptr);

    // The summary bar's refresh button.
    std::function<void()> onRefresh;
    // A line between the tree page's top and its filter bar.
    void insertTreeLine(QWidget *line);

    void rebuild(bool showPlaceholder);
    void showNotice(const QString &text, int durationMs, bool failure);

    ThinProgressBar *busyLine() const { return m_busyLine; }
    FolderSummaryBar *summaryBar() const { return m_summary; }
    StatusFilterBar *filterBar() const { return m_filterBar; }
    DirTreeList *treeList() const { return m_list; }
    DirFileOperations *fileOperations() const { return m_operations; }
    ProgressPanel *progressPanel() const { return m_progress; }
    QLabel *errorLabel() const { return m_error; }
    QWidget *placeholder() const { return m_placeholder; }
    QWidget *treePage() const { return m_treePage; }
    // The body shown now: the placeholder, the error, the progress panel or the tree page.
    QWidget *currentBody() const;

private:
    void stateChanged();

    FolderCompareViewState *m_state;
    AppState *m_appState;
    AppSettings *m_settings;
    ThinProgressBar *m_busyLine;
    FolderSummaryBar *m_summary;
    QStackedWidget *m_body;
    QWidget *m_placeholder;
    QLabel *m_error;
    ProgressPanel *m_progress;
    QWidget *m_treePage;
    QVBoxLayout *m_treeColumn;
    StatusFilterBar *m_filterBar;
    DirTreeList *m_list;
    DirFileOperations *m_operations;
};

} // namespace quorvane
