/*
 * Builds the two-sided folder comparison screen and translates user actions into changes of the
 * tab or reloads. New paths from the bars, a one-folder drop or the swap button are written to the
 * tab manager through updatePaths and not to the view's state; they come back when AppState
 * signals a change, and appStateChanged then passes the new tab to FolderCompareViewState. That
 * object runs the loads and reports through callbacks, which end in rebuild, where the widgets are
 * refilled from its fields. Construction starts no load: the first show event does.
 */
#include "views/folder/folder_compare_view.h"

#include "app/core/app_settings.h"
#include "app/core/app_state.h"
#include "app/core/tab_manager.h"
#include "app/ui/accent_button.h"
#include "app/ui/app_palette.h"
#include "app/ui/file_drop_target.h"
#include "app/ui/progress_panel.h"
#include "app/ui/source_header_bar.h"
#include "app/ui/tab_content_factory.h"
#include "app/ui/window_painting.h"
#include "l10n/app_localizations.h"
#include "views/folder/comparison_header_bars.h"
#include "views/folder/dir_tree_list.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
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

    // The drop target wraps the whole page, so a drop on the bars or on the tree lands on the same
    // handlers.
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
    m_panel = new FolderComparisonPanel(m_state, appState, settings, content);
    column->addWidget(m_panel, 1);
    m_drop->setChild(content);

    m_leftBar->onSubmit = [this](const QString &text) { updatePaths(text, std::nullopt); };
    m_rightBar->onSubmit = [this](const QString &text) { updatePaths(std::nullopt, text); };
    connect(m_swap, &QAbstractButton::clicked, this, &FolderCompareView::swapSides);
    m_drop->onDropOne = [this](const QString &path, bool left) { dropOne(path, left); };
    m_drop->onDropTwo = [this](const QString &a, const QString &b, bool) { dropTwo(a, b); };
    m_panel->onRefresh = [this] { m_state->load(); };

    // These callbacks capture this view, so the destructor has to clear them before the state
    // object can outlast the view's members.
    m_state->promptParent = this;
    m_state->onChanged = [this] { rebuild(); };
    m_state->onTreesReplacing = [this] { treeList()->forgetRows(); };
    m_state->onNotice = [this](const QString &text, int ms, bool failure) {
        showNotice(text, ms, failure);
    };
    if (m_appState)
        connect(m_appState, &AppState::changed, this, &FolderCompareView::appStateChanged);
    // Puts the tab's paths into the bars at once, before the first show starts a load.
    rebuild();
}

// The state is a child object, deleted after this destructor body, and its own destructor calls
// dispose again. With the callbacks cleared first, neither run of dispose can call back into a
// view that is being torn down.
FolderCompareView::~FolderCompareView()
{
    m_state->onChanged = nullptr;
    m_state->onNotice = nullptr;
    m_state->onTreesReplacing = nullptr;
    m_state->dispose();
}

QWidget *FolderCompareView::currentBody() const
{
    return m_panel->currentBody();
}

void FolderCompareView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    setFocus(Qt::OtherFocusReason);
    // Only the first show starts the comparison. Coming back to the tab later shows the results it
    // already has, until F5, a refresh or a path change loads again.
    if (!m_started) {
        m_started = true;
        m_state->start();
    }
}

void FolderCompareView::keyPressEvent(QKeyEvent *event)
{
    // Plain F5 only: with Ctrl or Shift held, the key goes to the base class like any unhandled
    // key.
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
    // The parts are filled again so that they pick up the new palette.
    if (event->type() == QEvent::PaletteChange)
        rebuild();
}

void FolderCompareView::appStateChanged()
{
    // The signal can arrive for changes that have nothing to do with this tab, so everything is
    // checked again here: the tab may be closed or may have become another kind.
    if (!m_appState || m_state->isDisposed())
        return;
    const ComparisonTab *tab = m_appState->tabManager().tabById(m_tabId);
    // A tab of another kind gets a page of its own; this one only waits to go.
    if (!tab || tab->type != ComparisonType::directory)
        return;
    // Only a path change counts. A new title, for example, leaves both paths equal and must not
    // throw away a finished comparison.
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

// Takes the same route as typed paths: a tab on A and B becomes B and A, and the reload follows
// from the change signal. The arguments are copied into optionals before the call, so replacing
// the state's tab during the update cannot alter them.
void FolderCompareView::swapSides()
{
    updatePaths(m_state->tab.rightPath, m_state->tab.leftPath);
}

// Replaces the path of the half the folder was dropped on and keeps the other. A path that is not
// a folder is ignored without a notice.
void FolderCompareView::dropOne(const QString &path, bool onLeftHalf)
{
    if (!isFolderOnDisk(path))
        return;
    if (onLeftHalf)
        updatePaths(path, std::nullopt);
    else
        updatePaths(std::nullopt, path);
}

// Two paths do not change this tab here: the pair goes to AppState, which decides how to open it.
void FolderCompareView::dropTwo(const QString &first, const QString &second)
{
    if (m_appState)
        m_appState->openComparison(first, second);
}

void FolderCompareView::showNotice(const QString &text, int durationMs, bool failure)
{
    m_panel->showNotice(text, durationMs, failure);
}

// The flag passed to the panel is true while either path is empty, the same condition under which
// the state refuses to load, so one filled bar is not enough to show a comparison.
void FolderCompareView::rebuild()
{
    m_leftBar->setPath(m_state->tab.leftPath);
    m_rightBar->setPath(m_state->tab.rightPath);
    m_panel->rebuild(m_state->tab.leftPath.isEmpty() || m_state->tab.rightPath.isEmpty());
}

void registerFolderCompareScreen()
{
    // The factory gets a function rather than a widget, so a separate view is built for each call,
    // owned by the parent passed in.
    registerTabScreen(ComparisonType::directory,
                      [](const ComparisonTab &tab, const TabScreenContext &context,
                         QWidget *parent) -> QWidget * {
                          return new FolderCompareView(tab, context.state, context.settings,
                                                       context.remote, parent);
                      });
}

} // namespace quorvane
