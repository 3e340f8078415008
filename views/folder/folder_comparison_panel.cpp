/*
 * Builds a column of widgets once and keeps it in step with a state object shared with its owner.
 * State flows down in rebuild(), which fills the bars and the tree list and brings one page of the
 * stack to the front. User actions flow back up through callbacks, which write a field of the
 * state and report it with stateChanged(), or hand the action to a method of the state, the app
 * state or the file operations. The callbacks here do not call rebuild() themselves, so a changed
 * state becomes visible only once the owner calls it.
 */
#include "views/folder/folder_comparison_panel.h"

#include "app/core/app_settings.h"
#include "app/core/app_state.h"
#include "app/ui/app_palette.h"
#include "app/ui/plain_text_button.h"
#include "app/ui/progress_panel.h"
#include "app/ui/snack_bar.h"
#include "app/ui/window_painting.h"
#include "l10n/app_localizations.h"
#include "platform/launcher.h"
#include "views/folder/comparison_header_bars.h"
#include "views/folder/dir_file_operations.h"
#include "views/folder/dir_tree_list.h"

#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quorvane {

// The state is used without a null check and must outlive the panel. The app state and the
// settings may be null: the callbacks that need them test for it.
FolderComparisonPanel::FolderComparisonPanel(FolderCompareViewState *state, AppState *appState,
                                             AppSettings *settings, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_appState(appState)
    , m_settings(settings)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_busyLine = new ThinProgressBar(this);
    m_busyLine->setObjectName(QStringLiteral("folderBusyLine"));
    m_busyLine->setFixedHeight(2);
    column->addWidget(m_busyLine);
    m_summary = new FolderSummaryBar(this);
    column->addWidget(m_summary);

    m_body = new QStackedWidget(this);
    m_placeholder = new QWidget(m_body);
    m_error = new QLabel(m_body);
    m_error->setObjectName(QStringLiteral("folderErrorText"));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_progress = new ProgressPanel(m_body);
    m_treePage = new QWidget(m_body);
    m_treeColumn = new QVBoxLayout(m_treePage);
    m_treeColumn->setContentsMargins(0, 0, 0, 0);
    m_treeColumn->setSpacing(0);
    m_filterBar = new StatusFilterBar(m_treePage);
    m_list = new DirTreeList(m_treePage);
    m_treeColumn->addWidget(m_filterBar);
    m_treeColumn->addWidget(m_list, 1);
    // The casts give the list one common pointer type. A stack shows the first page added, so the
    // placeholder stays in front until rebuild() picks another page.
    for (QWidget *page : {m_placeholder, static_cast<QWidget *>(m_error),
                          static_cast<QWidget *>(m_progress), m_treePage})
        m_body->addWidget(page);
    column->addWidget(m_body, 1);

    // onRefresh is looked up at the click, not copied here, so the owner may set it after
    // construction or leave it empty.
    m_summary->onRefresh = [this] {
        if (onRefresh)
            onRefresh();
    };
    // Only the state gets the new filter here; the filter bar and the list both take it from there
    // in rebuild().
    m_filterBar->onFilterChanged = [this](const QSet<DiffStatus> &filter) {
        m_state->statusFilter = filter;
        stateChanged();
    };
    m_filterBar->onExpandToggle = [this] { m_state->toggleExpandAll(); };

    m_list->onSortChanged = [this](DirSortColumn sortColumn, DirSortDirection direction) {
        m_state->sortColumn = sortColumn;
        m_state->sortDirection = direction;
        stateChanged();
    };
    m_list->onToggleRow = [this](const DirRow &row) { m_state->toggleRow(row); };
    m_list->onOpenRow = [this](const DirRow &row) { m_state->openRowInFileTab(row); };
    m_list->onCompareFiles = [this](const QString &left, const QString &right) {
        if (m_appState)
            m_appState->openFileComparison(left, right);
    };
    // The editor is read at each opening, so a changed setting counts from the next one; without
    // settings it is an empty string.
    m_list->onOpenExternal = [this](const QString &path) {
        const QString editor = m_settings ? m_settings->externalEditor() : QString();
        openWithExternalEditor(path, editor, this, [this](std::optional<QString> error) {
            if (error)
                showNotice(AppLocalizations::of(this).failedToOpenInExternalEditor(*error), 4000,
                           false);
        });
    };
    m_list->onBusyTextChanged = [this](const std::optional<QString> &text) {
        m_state->busyText = text;
        stateChanged();
    };

    // The list must exist by now, since the operations take its pointer. The three callbacks below
    // read m_operations when they run.
    m_operations = new DirFileOperations(m_list, m_state, this);
    m_list->onCopyToOtherSide = [this](const DirRow &row, bool fromLeft) {
        m_operations->copyToOtherSide(row, fromLeft);
    };
    m_list->onDeleteEntries = [this](const DirRow &row, bool leftSide) {
        m_operations->deleteEntries(row, leftSide);
    };
    m_list->onCommitRename = [this](const DirRow &row, bool leftSide, const QString &name) {
        m_operations->commitRename(row, leftSide, name);
    };
}

// With no listener set, the change just stays in the state until the next rebuild().
void FolderComparisonPanel::stateChanged()
{
    if (m_state->onChanged)
        m_state->onChanged();
}

// Inserting at index 0 puts the newest line on top: adding A and then B gives B, A, filter bar,
// list. The tree page becomes the line's parent and deletes it.
void FolderComparisonPanel::insertTreeLine(QWidget *line)
{
    line->setParent(m_treePage);
    m_treeColumn->insertWidget(0, line);
}

QWidget *FolderComparisonPanel::currentBody() const
{
    return m_body->currentWidget();
}

void FolderComparisonPanel::showNotice(const QString &text, int durationMs, bool failure)
{
    showSnackBar(this, text, durationMs,
                 failure ? std::optional<QColor>(paletteOf(this).removedStrong) : std::nullopt);
}

// The filter bar and the list are filled even while another page is in front, so they are current
// when the tree page returns. An error is tested before the scan and hides the progress panel if
// both are set.
void FolderComparisonPanel::rebuild(bool showPlaceholder)
{
    const FolderCompareViewState &s = *m_state;
    const AppPalette &palette = paletteOf(this);
    m_busyLine->setColors(palette.accent, Qt::transparent);
    m_busyLine->setVisible(s.busy);
    // One side with entries is enough, whichever page is in front, so the counts can stay above an
    // error or a new scan.
    m_summary->setVisible(!s.leftEntries.empty() || !s.rightEntries.empty());
    m_summary->setCounts(s.counts);
    if (showPlaceholder) {
        m_body->setCurrentWidget(m_placeholder);
    } else if (s.errorText) {
        m_error->setText(*s.errorText);
        setTextColor(m_error, palette.removedText);
        m_body->setCurrentWidget(m_error);
    } else if (s.scanning) {
        m_progress->setState(AppLocalizations::of(this).scanningDirectories(), std::nullopt,
                             s.elapsedStart);
        m_body->setCurrentWidget(m_progress);
    } else {
        m_body->setCurrentWidget(m_treePage);
    }
    m_filterBar->setStatusFilter(s.statusFilter);
    m_filterBar->setAllExpanded(s.allExpanded);
    m_filterBar->setBusyText(s.busyText);
    // The list gets the addresses of the state's own entries, not copies. They are taken through
    // m_state because the const reference s would only give pointers to const.
    m_list->setTrees(&m_state->leftEntries, &m_state->rightEntries, s.tab.leftPath,
                     s.tab.rightPath);
    m_list->setStatusFilter(s.statusFilter);
    m_list->setSortOrder(s.sortColumn, s.sortDirection);
    // Remote entries are no local files: they are neither copied, deleted nor renamed.
    m_list->setFileOperationsEnabled(!s.hasRemoteSide());
    // Comes last so that the rows are built from the trees, filter, sort order and operations flag
    // set just above.
    m_list->rebuild();
}

} // namespace quorvane
