#include "views/folder/folder_compare_view.h"

#include "app/core/app_settings.h"
#include "app/core/app_state.h"
#include "app/core/tab_manager.h"
#include "app/ui/accent_button.h"
#include "app/ui/app_palette.h"
#include "app/ui/file_drop_target.h"
#include "app/ui/progress_panel.h"
#include "app/ui/snack_bar.h"
#include "app/ui/source_header_bar.h"
#include "app/ui/tab_content_factory.h"
#include "app/ui/window_painting.h"
#include "l10n/app_localizations.h"
#include "platform/launcher.h"
#include "views/folder/comparison_header_bars.h"
#include "views/folder/dir_file_operations.h"
#include "views/folder/dir_tree_list.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quorvane {

FolderCompareView::FolderCompareView(const ComparisonTab &tab, AppState *appState,
                                     AppSettings *settings, RemoteSourceAccess *remote,
                                     QWidget *parent)
    : QWidget(parent)
    , m_tabId(tab.id)
    , m_appState(appState)
    , m_settings(settings)
    , m_state(new FolderCompareViewState(tab, appState, remote, this))
    , m_drop(new FileDropTarget(FileDropTarget::Kind::twoSided, this))
{
    setObjectName(QStringLiteral("folderCompareView"));
    // Takes the focus when shown; keys it does not handle go on to the window.
    setFocusPolicy(Qt::StrongFocus);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_drop);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bars = new QHBoxLayout;
    bars->setContentsMargins(0, 0, 0, 0);
    bars->setSpacing(0);
    const HeaderBarServices services{appState, remote, settings};
    m_leftBar = new SourceHeaderBar(QStringLiteral("L"), true, services, content);
    m_swap = new SwapSidesButton(content);
    m_rightBar = new SourceHeaderBar(QStringLiteral("R"), true, services, content);
    bars->addWidget(m_leftBar, 1, Qt::AlignTop);
    bars->addWidget(m_swap, 0, Qt::AlignTop);
    bars->addWidget(m_rightBar, 1, Qt::AlignTop);
    column->addLayout(bars);
    m_busyLine = new ThinProgressBar(content);
    m_busyLine->setObjectName(QStringLiteral("folderBusyLine"));
    m_busyLine->setFixedHeight(2);
    column->addWidget(m_busyLine);
    m_summary = new FolderSummaryBar(content);
    column->addWidget(m_summary);

    m_body = new QStackedWidget(content);
    m_placeholder = new QWidget(m_body);
    m_error = new QLabel(m_body);
    m_error->setObjectName(QStringLiteral("folderErrorText"));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_progress = new ProgressPanel(m_body);
    m_treePage = new QWidget(m_body);
    auto *treeColumn = new QVBoxLayout(m_treePage);
    treeColumn->setContentsMargins(0, 0, 0, 0);
    treeColumn->setSpacing(0);
    m_filterBar = new StatusFilterBar(m_treePage);
    m_list = new DirTreeList(m_treePage);
    treeColumn->addWidget(m_filterBar);
    treeColumn->addWidget(m_list, 1);
    for (QWidget *page : {m_placeholder, static_cast<QWidget *>(m_error),
                          static_cast<QWidget *>(m_progress), m_treePage})
        m_body->addWidget(page);
    column->addWidget(m_body, 1);
    m_drop->setChild(content);

    m_leftBar->onSubmit = [this](const QString &text) { updatePaths(text, std::nullopt); };
    m_rightBar->onSubmit = [this](const QString &text) { updatePaths(std::nullopt, text); };
    connect(m_swap, &QAbstractButton::clicked, this, &FolderCompareView::swapSides);
    m_drop->onDropOne = [this](const QString &path, bool left) { dropOne(path, left); };
    m_drop->onDropTwo = [this](const QString &a, const QString &b, bool) { dropTwo(a, b); };
    m_summary->onRefresh = [this] { m_state->load(); };
    m_filterBar->onFilterChanged = [this](const QSet<DiffStatus> &filter) {
        m_state->statusFilter = filter;
        rebuild();
    };
    m_filterBar->onExpandToggle = [this] { m_state->toggleExpandAll(); };

    m_list->onSortChanged = [this](DirSortColumn sortColumn, DirSortDirection direction) {
        m_state->sortColumn = sortColumn;
        m_state->sortDirection = direction;
        rebuild();
    };
    m_list->onToggleRow = [this](const DirRow &row) { m_state->toggleRow(row); };
    m_list->onOpenRow = [this](const DirRow &row) { m_state->openRowInFileTab(row); };
    m_list->onCompareFiles = [this](const QString &left, const QString &right) {
        if (m_appState)
            m_appState->openFileComparison(left, right);
    };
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
        rebuild();
    };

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

    m_state->promptParent = this;
    m_state->onChanged = [this] { rebuild(); };
    m_state->onTreesReplacing = [this] { m_list->forgetRows(); };
    m_state->onNotice = [this](const QString &text, int ms, bool failure) {
        showNotice(text, ms, failure);
    };
    if (m_appState)
        connect(m_appState, &AppState::changed, this, &FolderCompareView::appStateChanged);
    rebuild();
}

FolderCompareView::~FolderCompareView()
{
    m_state->onChanged = nullptr;
    m_state->onNotice = nullptr;
    m_state->onTreesReplacing = nullptr;
    m_state->dispose();
}

QWidget *FolderCompareView::currentBody() const
{
    return m_body->currentWidget();
}

void FolderCompareView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    setFocus(Qt::OtherFocusReason);
    if (!m_started) {
        m_started = true;
        m_state->start();
    }
}

void FolderCompareView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F5 && event->modifiers() == Qt::NoModifier) {
        m_state->load();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FolderCompareView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        rebuild();
}

void FolderCompareView::appStateChanged()
{
    if (!m_appState || m_state->isDisposed())
        return;
    const ComparisonTab *tab = m_appState->tabManager().tabById(m_tabId);
    // A tab of another kind gets a page of its own; this one only waits to go.
    if (!tab || tab->type != ComparisonType::directory)
        return;
    if (tab->leftPath != m_state->tab.leftPath || tab->rightPath != m_state->tab.rightPath)
        m_state->tabChanged(*tab);
}

void FolderCompareView::updatePaths(const std::optional<QString> &left,
                                    const std::optional<QString> &right)
{
    if (!m_appState)
        return;
    TabChanges changes;
    changes.leftPath = left;
    changes.rightPath = right;
    m_appState->tabManager().updateTab(m_tabId, changes);
}

void FolderCompareView::swapSides()
{
    updatePaths(m_state->tab.rightPath, m_state->tab.leftPath);
}

void FolderCompareView::dropOne(const QString &path, bool onLeftHalf)
{
    if (!isFolderOnDisk(path))
        return;
    if (onLeftHalf)
        updatePaths(path, std::nullopt);
    else
        updatePaths(std::nullopt, path);
}

void FolderCompareView::dropTwo(const QString &first, const QString &second)
{
    if (m_appState)
        m_appState->openComparison(first, second);
}

void FolderCompareView::showNotice(const QString &text, int durationMs, bool failure)
{
    showSnackBar(this, text, durationMs,
                 failure ? std::optional<QColor>(paletteOf(this).removedStrong) : std::nullopt);
}

void FolderCompareView::rebuild()
{
    const FolderCompareViewState &s = *m_state;
    const AppPalette &palette = paletteOf(this);
    m_leftBar->setPath(s.tab.leftPath);
    m_rightBar->setPath(s.tab.rightPath);
    m_busyLine->setColors(palette.accent, Qt::transparent);
    m_busyLine->setVisible(s.busy);
    m_summary->setVisible(!s.leftEntries.empty() || !s.rightEntries.empty());
    m_summary->setCounts(s.counts);
    if (s.tab.leftPath.isEmpty() || s.tab.rightPath.isEmpty()) {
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
    m_list->setTrees(&m_state->leftEntries, &m_state->rightEntries, s.tab.leftPath,
                     s.tab.rightPath);
    m_list->setStatusFilter(s.statusFilter);
    m_list->setSortOrder(s.sortColumn, s.sortDirection);
    // Remote entries are no local files: they are neither copied, deleted nor renamed.
    m_list->setFileOperationsEnabled(!s.hasRemoteSide());
    m_list->rebuild();
}

void registerFolderCompareScreen()
{
    registerTabScreen(ComparisonType::directory,
                      [](const ComparisonTab &tab, const TabScreenContext &context,
                         QWidget *parent) -> QWidget * {
                          return new FolderCompareView(tab, context.state, context.settings,
                                                       context.remote, parent);
                      });
}

} // namespace quorvane
