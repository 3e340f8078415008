/*
 * Runs the main window: a header, a tab strip and a stacked area that shows the start screen while
 * no tab is open and the tab pages otherwise. Input from the header, the strip and the window
 * shortcuts becomes calls on AppState, whose changed signal runs rebuild(), which derives strip,
 * pages, tour and title from the tab list again. Dialogs, git lookup, saving and exit go through
 * the replaceable functions of HomeScreenServices. Closing a tab or the window first collects the
 * paths with unsaved edits, then asks and saves through callbacks, with m_promptPending holding
 * off a second question meanwhile. Start-up goes through the agreement, the session restore and
 * the tour in that order.
 */
#include "app/ui/home_window.h"

#include "app/core/app_settings.h"
#include "app/core/app_state.h"
#include "app/core/path_classification.h"
#include "app/core/shell_request_channel.h"
#include "app/core/tab_manager.h"
#include "app/core/text_document_save.h"
#include "app/core/window_geometry.h"
#include "app/core/workspace_file.h"
#include "app/core/write_guard.h"
#include "app/ui/app_palette.h"
#include "app/ui/build_settings.h"
#include "app/ui/current_displays.h"
#include "app/ui/file_tab.h"
#include "app/ui/identical_notice.h"
#include "app/ui/license_agreement_screen.h"
#include "app/ui/restore_offer.h"
#include "app/ui/save_questions.h"
#include "app/ui/shortcuts_dialog.h"
#include "app/ui/snack_bar.h"
#include "app/ui/start_screen.h"
#include "app/ui/tab_content_factory.h"
#include "app/ui/tab_strip.h"
#include "app/ui/top_bar.h"
#include "app/ui/tour_steps.h"
#include "app/ui/tutorial_overlay.h"
#include "app/ui/tutorial_sample.h"
#include "app/ui/unsaved_prompt.h"
#include "app/ui/window_painting.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QSet>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace quorvane {

namespace {

const QString kWorkspaceFilter = QStringLiteral("Quorvane workspace (*.quorvane)");
constexpr int kNoticeMs = 4000;

// A function-local static is made at the first call, so registering works whatever the order in
// which other globals are initialised. It is empty until setGitTopLevelLookup() fills it.
GitTopLevelLookup &gitTopLevelLookup()
{
    static GitTopLevelLookup lookup;
    return lookup;
}

char16_t iconForType(ComparisonType type)
{
    switch (type) {
    case ComparisonType::directory:
        return windowIcons::folder;
    case ComparisonType::threeWay:
        return windowIcons::merge;
    case ComparisonType::git:
        return windowIcons::branch;
    case ComparisonType::excel:
        return windowIcons::table;
    case ComparisonType::file:
    case ComparisonType::archive:
        return windowIcons::document;
    }
    // The switch has no default, so a compiler can warn when a new type is missing from it; this
    // line serves a value outside the listed ones.
    return windowIcons::document;
}

} // namespace

// A cancelled Qt file dialog gives an empty string or list, and the callers in HomeScreen take
// that as "stop here".
HomeScreenServices HomeScreenServices::platformDefaults()
{
    HomeScreenServices s;
    s.pickFiles = [](QWidget *w) { return QFileDialog::getOpenFileNames(w); };
    s.pickFile = [](QWidget *w) { return QFileDialog::getOpenFileName(w); };
    s.pickFolder = [](QWidget *w) { return QFileDialog::getExistingDirectory(w); };
    s.pickRepositoryFolder = [](QWidget *w) {
        return QFileDialog::getExistingDirectory(w,
                                                 AppLocalizations::of(w).selectRepositoryFolder());
    };
    // The registered lookup is fetched on each call rather than when the services are made, so
    // registering it after platformDefaults() still takes effect. HomeScreen calls this from a
    // worker thread, so the lookup must not touch widgets.
    s.gitTopLevel = [](const QString &folder) -> std::optional<QString> {
        const GitTopLevelLookup &lookup = gitTopLevelLookup();
        return lookup ? lookup(folder) : std::nullopt;
    };
    s.pickWorkspaceToSave = [](QWidget *w) {
        return QFileDialog::getSaveFileName(w, AppLocalizations::of(w).saveWorkspaceTitle(),
                                            QStringLiteral("workspace.quorvane"), kWorkspaceFilter);
    };
    s.pickWorkspaceToOpen = [](QWidget *w) {
        return QFileDialog::getOpenFileName(w, AppLocalizations::of(w).openWorkspaceTitle(),
                                            QString(), kWorkspaceFilter);
    };
    s.exitProcess = [](int code) { exitProgram(code); };
    s.openUrl = [](const QString &url) { QDesktopServices::openUrl(QUrl(url)); };
    s.showNotice = [](QWidget *w, const QString &text, int ms) { showSnackBar(w, text, ms); };
    s.saveSide = [](AppState *state, const QString &path) {
        // Edited lines are written as the screen that shows them writes them.
        if (state->hasDocument(path))
            saveDocument(*state, path);
        if (const std::optional<QByteArray> bytes = state->editedBytesOf(path)) {
            // The edited bytes are discarded after the write, so an exception from the write skips
            // the discard and the edits stay in memory.
            writeFileBytes(path, *bytes);
            state->discardEditedBytes(path);
        }
    };
    return s;
}

namespace {
SettingsPageBuilder &settingsPageBuilder()
{
    static SettingsPageBuilder builder;
    return builder;
}
} // namespace

// Register before a lookup can run in a worker, because the two are not synchronised here. Without
// a registered function each lookup answers with no repository.
void setGitTopLevelLookup(GitTopLevelLookup lookup)
{
    gitTopLevelLookup() = std::move(lookup);
}

// Without a builder, or when the builder returns null, openSettingsPage() does nothing.
void registerSettingsPage(SettingsPageBuilder builder)
{
    settingsPageBuilder() = std::move(builder);
}

// The stored geometry is first turned into a placement for the current displays and then fitted to
// their available areas; size and position are applied from that result, never from the raw stored
// numbers.
void restoreWindowGeometry(QWidget *window, QSettings *store)
{
    // A settings file may hold any numbers: the window opens on a display.
    QList<QRectF> areas;
    for (const QScreen *screen : QGuiApplication::screens())
        areas << QRectF(screen->availableGeometry());
    const WindowPlacement placement = fitWindowPlacement(
        computeWindowPlacement(readStoredWindowGeometry(*store), currentDisplays()), areas);
    QSize minimum = placement.minimumSize.toSize();
    // Nor wider than what the screen leaves free beside its panels.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        minimum = minimum.boundedTo(screen->availableGeometry().size());
    // boundedTo() takes the smaller value per dimension: a minimum of 820 by 400 on a screen with
    // 800 by 1200 free becomes 800 by 400. QWidget raises a resize to the minimum size, so an
    // unbounded minimum would undo a smaller size given below.
    window->setMinimumSize(minimum);
    window->resize(placement.size.toSize());
    if (placement.position) {
        window->move(placement.position->toPoint());
        return;
    }
    // Without a position to restore, the window is centred on the primary screen. With 1920 by
    // 1040 free from (0, 0) and a size of 1200 by 800, the top left corner becomes (360, 120).
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), placement.size.toSize());
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
}

// A path counts as unsaved when the state holds either an edited document or edited bytes for it.
// A three-way tab answers for its output alone, since its inputs are not looked at, and a tab that
// is neither three-way nor a file comparison gives an empty list, so it closes without a question.
QStringList unsavedPathsOfTab(const AppState &state, const ComparisonTab &tab)
{
    auto edited = [&state](const QString &path) {
        return !path.isEmpty() && (state.hasDocument(path) || state.hasEditedBytes(path));
    };
    QStringList out;
    if (tab.isThreeWayTab()) {
        if (edited(tab.outputPath))
            out << tab.outputPath;
        return out;
    }
    if (tab.type != ComparisonType::file || tab.kind != TabKind::comparison)
        return out;
    for (const QString &path : {tab.leftPath, tab.rightPath}) {
        // Remote and clipboard sides live only in memory; a save never writes them.
        if (isRemoteLocation(path) || path == clipboardPath)
            continue;
        // A file compared with itself has the same path on both sides and is listed once, so it is
        // not saved twice.
        if (edited(path) && !out.contains(path))
            out << path;
    }
    return out;
}

// The list keeps the order in which paths are first met; the set just makes the duplicate check
// quick. A file open in two tabs must count once, because the exit prompt shows the size of this
// list.
QStringList unsavedPathsOfAllTabs(const AppState &state)
{
    QStringList out;
    QSet<QString> seen;
    for (const ComparisonTab &tab : state.tabManager().tabs())
        for (const QString &path : unsavedPathsOfTab(state, tab))
            if (!seen.contains(path)) {
                seen.insert(path);
                out << path;
            }
    return out;
}

// Works from the event alone and changes nothing, so the mapping can be checked without a window.
// The order of the tests matters: T is tested before Shift, and keys the Shift block does not know
// fall through, so Ctrl+T, Ctrl+W and the digits work with and without Shift.
ShortcutMatch matchWindowShortcut(const QKeyEvent &event)
{
    if (event.type() != QEvent::KeyPress)
        return {};
    const Qt::KeyboardModifiers mods = event.modifiers();
    if (!(mods & Qt::ControlModifier))
        return {};
    const bool shift = mods & Qt::ShiftModifier;
    const int key = event.key();
    if (key == Qt::Key_T)
        return {WindowShortcut::newTab};
    if (shift) {
        switch (key) {
        case Qt::Key_V:
            return {WindowShortcut::compareClipboard};
        case Qt::Key_Slash:
        case Qt::Key_Question:
            return {WindowShortcut::showShortcuts};
        case Qt::Key_S:
            return {WindowShortcut::saveWorkspace};
        case Qt::Key_O:
            return {WindowShortcut::openWorkspace};
        default:
            break;
        }
    }
    if (key == Qt::Key_W)
        return {WindowShortcut::closeTab};
    // Digits of the numeric keypad carry KeypadModifier and do not select tabs.
    if (!(mods & Qt::KeypadModifier)) {
        int digit = 0;
        if (key >= Qt::Key_1 && key <= Qt::Key_9)
            digit = key - Qt::Key_0;
        // With Shift held the key reports the shifted symbol; the virtual key
        // of the main keyboard's digit row still names the digit on Windows.
        else if (shift && event.nativeVirtualKey() >= 0x31 && event.nativeVirtualKey() <= 0x39)
            digit = int(event.nativeVirtualKey()) - 0x30;
        // Zero means that no digit was found, which is also why Ctrl+0 matches nothing. Ctrl+3
        // gives digit 3 and tab index 2; with Shift the virtual key 0x33 less 0x30 gives the same
        // 3.
        if (digit)
            return {WindowShortcut::selectTab, digit - 1};
    }
    return {};
}

// m_start and m_stack are created with m_main as their parent, so m_main has to be initialised
// before them; members are initialised in the order of their declaration in the class, not in the
// order written here.
HomeScreen::HomeScreen(AppState *state, AppSettings *settings, HomeScreenServices services,
                       QWidget *parent, RemoteSourceAccess *remote)
    : QWidget(parent)
    , m_state(state)
    , m_settings(settings)
    , m_services(std::move(services))
    , m_header(new AppHeader(this))
    , m_strip(new TabStrip(this))
    , m_main(new QStackedWidget(this))
    , m_start(new StartScreen(state, m_main))
    , m_remote(remote)
    , m_stack(new TabContentStack(state, settings, m_main, remote))
    , m_geometrySave(std::make_unique<GeometrySaveDebouncer>([this] { saveWindowGeometry(); }))
{
    setObjectName(QStringLiteral("homeScreen"));
    // The window itself must be able to hold the focus, or keyPressEvent() would get no shortcuts
    // while no child widget has it.
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(820, 400);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addWidget(m_strip);
    column->addWidget(m_main, 1);
    m_main->addWidget(m_start);
    m_main->addWidget(m_stack);

    connect(m_header, &AppHeader::filesRequested, this, &HomeScreen::openFilesAction);
    connect(m_header, &AppHeader::foldersRequested, this, &HomeScreen::compareFoldersAction);
    connect(m_header, &AppHeader::moreChosen, this, [this](const QString &value) {
        if (value == QLatin1String("merge"))
            openEmptyThreeWayTab();
        else if (value == QLatin1String("git"))
            pickAndOpenGitRepository();
    });
    connect(m_header, &AppHeader::workspaceChosen, this, [this](const QString &value) {
        if (value == QLatin1String("save"))
            saveWorkspace();
        else if (value == QLatin1String("open"))
            openWorkspace();
    });
    connect(m_header, &AppHeader::helpChosen, this, &HomeScreen::onHelpChosen);
    connect(m_header, &AppHeader::settingsRequested, this, &HomeScreen::openSettingsPage);
    connect(m_strip, &TabStrip::tabSelected, this, [this](int i) { m_state->selectTab(i); });
    connect(m_strip, &TabStrip::tabCloseRequested, this, &HomeScreen::closeTabWithPrompt);
    connect(m_strip, &TabStrip::newTabRequested, this,
            [this] { m_state->addTab(ComparisonType::file); });
    // The actions of this class change AppState and leave the refresh to this connection, so they
    // do not update strip or pages themselves.
    connect(m_state, &AppState::changed, this, &HomeScreen::rebuild);
    if (m_settings)
        connect(m_settings, &AppSettings::changed, this, &HomeScreen::updateTour);
    connect(&LocalizationScope::instance(), &LocalizationScope::localeChanged, this,
            &HomeScreen::retranslate);
    // The first build is called directly so that the window shows the state it was given without
    // waiting for a change.
    rebuild();
}

HomeScreen::~HomeScreen()
{
    // A move in the last half second before exit is not saved.
    m_geometrySave->cancel();
}

// Derives everything from the tab manager anew, so it may be called at any time and as often as
// needed. The order counts: sync() and the choice of the current widget come before
// passNavigationKey(), which looks up pages and asks which widget is current, and the tour comes
// last because it searches the page for its target.
void HomeScreen::rebuild()
{
    const TabManager &tabs = m_state->tabManager();
    QVector<TabStripEntry> entries;
    entries.reserve(tabs.tabs().size());
    for (const ComparisonTab &tab : tabs.tabs())
        entries.append({iconForType(tab.type), tab.title, tab.identical});
    // An empty tab list has no current tab, which strip and stack are told by -1.
    const int current = tabs.tabs().isEmpty() ? -1 : tabs.currentIndex();
    m_strip->setTabs(entries, current);
    m_stack->sync(tabs.tabs(), current);
    m_main->setCurrentWidget(tabs.tabs().isEmpty() ? m_start : static_cast<QWidget *>(m_stack));
    passNavigationKey();
    updateTour();

    const QString title = QStringLiteral("Quorvane");
    // The title is compared with the last one so that repeated rebuilds do not set it again.
    // Setting it waits for the event loop, and with this as the context the call is dropped if the
    // window is destroyed first.
    if (m_lastTitle != title) {
        m_lastTitle = title;
        QTimer::singleShot(0, this, [this, title] { setWindowTitle(title); });
    }
}

// updateTour() builds the steps again from the current localizations, which puts an open tour into
// the new language.
void HomeScreen::retranslate()
{
    m_header->retranslate();
    updateTour();
    update();
}

void HomeScreen::passNavigationKey()
{
    // Only the current file tab marks its change buttons for the tour.
    const TabManager &tabs = m_state->tabManager();
    const TabPage *currentPage = m_stack->currentPage();
    for (const ComparisonTab &tab : tabs.tabs()) {
        const TabPage *page = m_stack->pageFor(tab.id);
        // A tab without a page, or whose page shows another kind of screen, is skipped. The others
        // get an empty value, which takes the marker away from a tab that has stopped being the
        // current one.
        if (auto *fileTab = page ? qobject_cast<FileTabView *>(page->screen()) : nullptr)
            fileTab->setTextViewerExtra(page == currentPage && m_main->currentWidget() == m_stack
                                            ? QVariant(QLatin1String(tourTargets::changeNavigation))
                                            : QVariant());
    }
}

// Returns null for an unknown key and when no matching row is visible; updateTour() then shows the
// step without a target. More than one widget can carry the navigation key as its object name, so
// the first visible one is taken.
QWidget *HomeScreen::tourTarget(const QString &key) const
{
    if (key == QLatin1String(tourTargets::filesButton))
        return m_header->filesButton();
    if (key == QLatin1String(tourTargets::foldersButton))
        return m_header->foldersButton();
    if (key == QLatin1String(tourTargets::mainArea))
        return m_main;
    if (key == QLatin1String(tourTargets::changeNavigation) && m_main->currentWidget() == m_stack)
        if (const TabPage *page = m_stack->currentPage())
            for (QWidget *row : page->findChildren<QWidget *>(key))
                if (row->isVisible())
                    return row;
    return nullptr;
}

// Brings the overlay in line with the tutorial step in the settings: no step, or no settings,
// removes it, and a step creates it if needed and shows it. It runs on rebuilds, settings changes,
// language changes and resizes, so repeated calls must do no harm.
void HomeScreen::updateTour()
{
    const std::optional<int> step = m_settings ? m_settings->tutorialStep() : std::nullopt;
    if (!step) {
        if (m_tour) {
            m_tour->hide();
            // A button of the overlay may be what ended the tour, so it is hidden now and deleted
            // from the event loop rather than inside its own signal.
            m_tour->deleteLater();
            m_tour = nullptr;
        }
        return;
    }
    if (!m_tour) {
        m_tour = new TutorialOverlay(this);
        connect(m_tour, &TutorialOverlay::nextRequested, this, &HomeScreen::tourNext);
        connect(m_tour, &TutorialOverlay::backRequested, this, &HomeScreen::tourBack);
        connect(m_tour, &TutorialOverlay::skipRequested, m_settings, &AppSettings::skipTutorial);
        m_tour->show();
        m_tour->raise();
        // A dialog already open (the update offer) stays usable above the tour.
        if (OverlayDialog *dialog = OverlayDialog::openDialogOf(this))
            m_tour->stackUnder(dialog);
    }
    const QPointer<HomeScreen> self(this);
    const QVector<TourStep> steps = buildTourSteps(AppLocalizations::of(this), [self] {
        if (self && self->m_services.openUrl)
            self->m_services.openUrl(buildSettings::documentationPage());
    });
    std::optional<QRectF> target;
    // The step must be a valid index into the steps. The target is mapped to window coordinates,
    // which the overlay shares as a child of this window; a missing or still empty widget leaves
    // it unset.
    const QWidget *element = tourTarget(steps[*step].target);
    if (element && !element->size().isEmpty())
        target = QRectF(QPointF(element->mapTo(this, QPoint(0, 0))), QSizeF(element->size()));
    m_tour->showStep(steps, *step, target);
}

// The sample tab is opened or closed before the step advances, so that the next step finds its
// target among the right tabs. The id is remembered so that closeSampleTab() closes a tab the tour
// opened and not one of the user's.
void HomeScreen::tourNext()
{
    const std::optional<int> step = m_settings->tutorialStep();
    const QPointer<HomeScreen> self(this);
    switch (tourSampleEffect(step, TourCommand::next)) {
    case TourSampleEffect::open:
        if (const std::optional<QString> id = openTutorialSample(*m_state))
            m_sampleTabIds << *id;
        break;
    case TourSampleEffect::close:
        closeSampleTab();
        break;
    case TourSampleEffect::none:
        break;
    }
    if (self)
        m_settings->nextTutorialStep();
}

// The effect is worked out from the step being left, so it has to be read before the step changes.
// Of the possible effects, going back acts on closing the sample alone.
void HomeScreen::tourBack()
{
    if (tourSampleEffect(m_settings->tutorialStep(), TourCommand::back) == TourSampleEffect::close)
        closeSampleTab();
    m_settings->previousTutorialStep();
}

// Closes at most one tab, the first whose id the tour has noted. Ids are used because the user can
// close or add tabs during the tour, which shifts the indexes.
void HomeScreen::closeSampleTab()
{
    const QList<ComparisonTab> &tabs = m_state->tabManager().tabs();
    for (int i = 0; i < tabs.size(); ++i) {
        if (!m_sampleTabIds.contains(tabs[i].id))
            continue;
        // The id is forgotten before closing, since closing can run other handlers through the
        // state's changed signal. The loop then ends at once, because the indexes no longer fit.
        m_sampleTabIds.removeAll(tabs[i].id);
        m_state->closeTab(i);
        return;
    }
    m_sampleTabIds.clear(); // none of them is open any more
}

// Returns true for a recognised shortcut even when there is nothing to do, so the key goes no
// further. Ctrl+9 with three open tabs gives index 8, selects nothing and is still consumed.
bool HomeScreen::handleKey(QKeyEvent *event)
{
    const ShortcutMatch match = matchWindowShortcut(*event);
    switch (match.action) {
    case WindowShortcut::none:
        return false;
    case WindowShortcut::newTab:
        m_state->addTab(ComparisonType::file);
        break;
    case WindowShortcut::compareClipboard:
        compareClipboard();
        break;
    case WindowShortcut::showShortcuts:
        showShortcutsDialog(this);
        break;
    case WindowShortcut::saveWorkspace:
        saveWorkspace();
        break;
    case WindowShortcut::openWorkspace:
        openWorkspace();
        break;
    case WindowShortcut::closeTab:
        if (!m_state->tabManager().tabs().isEmpty())
            closeTabWithPrompt(m_state->tabManager().currentIndex());
        break;
    case WindowShortcut::selectTab:
        if (match.tabIndex < m_state->tabManager().tabs().size())
            m_state->selectTab(match.tabIndex);
        break;
    }
    return true;
}

void HomeScreen::keyPressEvent(QKeyEvent *event)
{
    // While the settings page covers the window, its keys stay with it.
    const bool pageOpen = m_settingsPage && m_settingsPage->isVisible();
    if (!pageOpen && handleKey(event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Two or more chosen files are compared by the first two and the rest is ignored; a single one
// brings up a second dialog for its partner. Cancelling either dialog opens nothing.
void HomeScreen::openFilesAction()
{
    // A modal dialog runs its own event loop, in which the window can be destroyed. The guarded
    // pointer is therefore checked after each dialog before a member is used; the other picking
    // methods follow the same pattern.
    const QPointer<HomeScreen> self(this);
    const QStringList chosen = m_services.pickFiles(this);
    if (!self || chosen.isEmpty())
        return;
    QString second;
    if (chosen.size() == 1) {
        second = m_services.pickFile(this);
        if (!self || second.isEmpty())
            return;
    } else {
        second = chosen[1];
    }
    m_state->openComparison(chosen[0], second);
}

void HomeScreen::compareFoldersAction()
{
    const QPointer<HomeScreen> self(this);
    const QString first = m_services.pickFolder(this);
    if (!self || first.isEmpty())
        return;
    const QString second = m_services.pickFolder(this);
    if (!self || second.isEmpty())
        return;
    m_state->openComparison(first, second);
}

void HomeScreen::openEmptyThreeWayTab()
{
    m_state->openThreeWay(QString(), QString(), QString(), QString(),
                          AppLocalizations::of(this).threeWayMergeTitle());
}

void HomeScreen::pickAndOpenGitRepository()
{
    const QPointer<HomeScreen> self(this);
    const QString folder = m_services.pickRepositoryFolder(this);
    if (!self || folder.isEmpty() || !m_services.gitTopLevel)
        return;
    // git runs in a worker; the answer comes back only while the window is there.
    auto *watcher = new QFutureWatcher<std::optional<QString>>(this);
    // The same notice appears when the folder is in no repository and when no lookup has been
    // registered, since both arrive as an empty result.
    connect(watcher, &QFutureWatcher<std::optional<QString>>::finished, this, [this, watcher] {
        watcher->deleteLater();
        const std::optional<QString> top = watcher->result();
        if (!top)
            showNotice(AppLocalizations::of(this).noGitRepositoryFound(), kNoticeMs);
        else
            m_state->openGitRepository(*top);
    });
    // The future is set after the connection so that a lookup that ends at once is still reported.
    // The function and the folder are copied into the task, so the worker does not touch the
    // window.
    watcher->setFuture(
        QtConcurrent::run([lookup = m_services.gitTopLevel, folder] { return lookup(folder); }));
}

void HomeScreen::saveWorkspace()
{
    const AppLocalizations &l = AppLocalizations::of(this);
    const TabManager &tabs = m_state->tabManager();
    if (tabs.tabs().isEmpty()) {
        showNotice(l.noOpenTabsToSave(), kNoticeMs);
        return;
    }
    const QPointer<HomeScreen> self(this);
    const QString path = m_services.pickWorkspaceToSave(this);
    if (!self || path.isEmpty())
        return;
    try {
        // Writing reports failure by an exception, which is turned into a notice here so that it
        // does not escape into the event loop.
        writeWorkspaceFile(path, tabs.tabs(), tabs.currentIndex(), QDateTime::currentDateTime());
        showNotice(l.workspaceSaved(), kNoticeMs);
    } catch (const std::exception &error) {
        showNotice(l.saveFailed(QString::fromUtf8(error.what())), kNoticeMs);
    }
}

void HomeScreen::openWorkspace()
{
    const QPointer<HomeScreen> self(this);
    const QString path = m_services.pickWorkspaceToOpen(this);
    if (!self || path.isEmpty())
        return;
    const std::optional<Workspace> workspace = readWorkspaceFile(path);
    if (!self)
        return;
    // An unreadable workspace file leaves the open tabs as they are, because the state is changed
    // only after this check.
    if (!workspace) {
        showNotice(AppLocalizations::of(this).couldNotReadWorkspaceFile(), kNoticeMs);
        return;
    }
    m_state->restoreWorkspace(*workspace);
}

void HomeScreen::compareClipboard()
{
    // The bytes as offered, so that an encoding chosen later decodes them
    // rather than a UTF-8 reading of them.
    const QMimeData *offered = QGuiApplication::clipboard()->mimeData();
    // The bytes are stored before the tab is added, since the tab refers to them by clipboardPath
    // alone. A clipboard without plain text gives empty bytes, and the right side starts empty for
    // the user to fill.
    m_state->setReceivedBytes(clipboardPath,
                              offered ? offered->data(QStringLiteral("text/plain")) : QByteArray());
    m_state->addTab(ComparisonType::file, clipboardPath, QString(), QStringLiteral("<clipboard>"));
}

void HomeScreen::showNotice(const QString &text, int ms)
{
    if (m_services.showNotice)
        m_services.showNotice(this, text, ms);
}

// Collects how each path is to be written, asks whatever has to be asked first and then writes the
// paths. The work continues in callbacks and may finish after this method has returned, so callers
// put their next step into saved. That function is called without a check and must be set. If the
// window is gone by then, nothing is written and saved is not called.
void HomeScreen::saveSides(const QStringList &paths, std::function<void()> saved,
                           std::function<void()> notSaved)
{
    // Edited lines are written as their screen's own save writes them; edited
    // bytes as they are.
    QList<SaveTarget> targets;
    for (const QString &path : paths) {
        const DocumentSaveFormat format = documentSaveFormat(*m_state, path);
        targets.append(
            {path, m_state->documentLines(path), format.chosenEncoding, format.newFileFormat});
    }
    const QPointer<HomeScreen> self(this);
    // notSaved is copied rather than moved, because both a refused question and a failed write
    // need it.
    askBeforeSaving(
        this, targets,
        [self, paths, saved = std::move(saved), notSaved] {
            if (!self)
                return;
            try {
                // One guard covers the whole set of paths. The first exception ends the loop, so
                // the paths after the failing one are not written, and the caller is told that the
                // save failed.
                WriteGuard::run(paths, [&] {
                    for (const QString &path : paths)
                        self->m_services.saveSide(self->m_state, path);
                });
            } catch (const std::exception &error) {
                self->showNotice(
                    AppLocalizations::of(self).saveFailed(QString::fromUtf8(error.what())),
                    kNoticeMs);
                if (notSaved)
                    notSaved();
                return;
            }
            // This stands outside the try block so that an exception from the caller's next step
            // is not reported as a failed save.
            saved();
        },
        notSaved);
}

// A tab without unsaved edits closes at once. Otherwise the prompt decides later, in a callback,
// so the tab is still open when this method returns.
void HomeScreen::closeTabWithPrompt(int index)
{
    const QList<ComparisonTab> &tabs = m_state->tabManager().tabs();
    if (index < 0 || index >= tabs.size())
        return;
    const QString tabId = tabs[index].id;
    const QStringList unsaved = unsavedPathsOfTab(*m_state, tabs[index]);
    if (unsaved.isEmpty()) {
        m_state->closeTab(index);
        return;
    }
    // While another question about unsaved work is open the request is dropped, not queued.
    if (askingAboutUnsavedWork())
        return;
    // The flag stays set from here through the save that may follow, and is cleared on each way
    // out: cancelled, saved, not saved or discarded. A way out that forgot it would block later
    // close requests.
    m_promptPending = true;
    OverlayDialog *prompt = showTabUnsavedPrompt(this);
    connect(prompt, &OverlayDialog::finished, this, [this, tabId, unsaved](int result) {
        const UnsavedAnswer answer = unsavedAnswerFromResult(result);
        if (answer == UnsavedAnswer::cancel) {
            m_promptPending = false;
            return;
        }
        // The tab list may change while a prompt is open: close by id.
        auto closeById = [this, tabId] {
            const QList<ComparisonTab> &now = m_state->tabManager().tabs();
            for (int i = 0; i < now.size(); ++i)
                if (now[i].id == tabId) {
                    m_state->closeTab(i);
                    break;
                }
        };
        if (answer == UnsavedAnswer::save) {
            // A refused or failed save keeps the tab open with its edits.
            saveSides(
                unsaved,
                [this, closeById] {
                    m_promptPending = false;
                    closeById();
                },
                [this] { m_promptPending = false; });
            return;
        }
        m_promptPending = false;
        // Edits are looked up by path and not by tab, so discarding them here also affects another
        // tab that shows the same file.
        for (const QString &path : unsaved) {
            m_state->discardDocument(path);
            m_state->discardEditedBytes(path);
        }
        closeById();
    });
}

// Returns true when the window may close now. On false either a question is already open or one
// has just been shown; its answer later calls close(), which comes back here through closeEvent()
// with m_exitApproved set and passes without asking again.
bool HomeScreen::handleExitRequest()
{
    if (m_exitApproved)
        return true;
    const QStringList unsaved = unsavedPathsOfAllTabs(*m_state);
    if (unsaved.isEmpty()) {
        // A merge tool that closes without a clean save has not resolved the merge.
        if (m_state->mergeMode()) {
            // The approval is set before the exit, so that a close event arising from it is let
            // through at once.
            m_exitApproved = true;
            m_services.exitProcess(unfinishedMergeCode);
        }
        return true;
    }
    if (askingAboutUnsavedWork())
        return false;
    m_promptPending = true;
    OverlayDialog *prompt = showExitUnsavedPrompt(this, int(unsaved.size()));
    connect(prompt, &OverlayDialog::finished, this, [this, unsaved](int result) {
        // In merge mode the exit code is the answer to the calling tool, so the process ends with
        // it directly. Otherwise the code is not used and the window closes in the normal way.
        auto exitWith = [this](int exitCode) {
            m_exitApproved = true;
            if (m_state->mergeMode()) {
                m_services.exitProcess(exitCode);
                return;
            }
            close();
        };
        switch (unsavedAnswerFromResult(result)) {
        case UnsavedAnswer::cancel:
            m_promptPending = false;
            return;
        case UnsavedAnswer::save:
            // A refused or failed save keeps the window and the edits; nothing
            // may be lost. Saved markers are no resolved merge.
            saveSides(
                unsaved,
                [this, exitWith] {
                    m_promptPending = false;
                    // The conflicts are counted after the save: code 0 is given when none is left,
                    // and the unfinished code when the saved file still holds some.
                    exitWith(m_state->hasMergeConflictsLeft() ? unfinishedMergeCode : 0);
                },
                [this] { m_promptPending = false; });
            return;
        case UnsavedAnswer::discard:
            for (const QString &path : unsaved) {
                m_state->discardDocument(path);
                m_state->discardEditedBytes(path);
            }
            exitWith(1);
            return;
        }
    });
    return false;
}

// Covers both stages of a question: the prompt with the save that follows it, and a save question
// that is open on this window for another reason.
bool HomeScreen::askingAboutUnsavedWork() const
{
    return m_promptPending || saveQuestionOpen(this);
}

void HomeScreen::closeEvent(QCloseEvent *event)
{
    if (handleExitRequest())
        event->accept();
    else
        event->ignore();
}

void HomeScreen::openSettingsPage()
{
    if (!settingsPageBuilder())
        return;
    if (QWidget *page = settingsPageBuilder()(this)) {
        // A page over the whole window; closing it returns to the window.
        page->setParent(this);
        // Kept so that resizeEvent() can make the page follow the window's size and
        // keyPressEvent() can leave the keys to it while it is visible.
        m_settingsPage = page;
        page->setGeometry(rect());
        // setParent() hides a widget, so it has to be shown again, and raised above the siblings
        // it is to cover.
        page->show();
        page->raise();
        page->setFocus();
    }
}

void HomeScreen::onHelpChosen(const QString &value)
{
    if (value == QLatin1String("tutorial"))
        m_settings->startTutorial();
    else if (value == QLatin1String("shortcuts"))
        showShortcutsDialog(this);
    else if (value == QLatin1String("docs") && m_services.openUrl)
        m_services.openUrl(buildSettings::documentationPage());
}

// Runs its sequence once; later calls return at the flag. It reads the settings without a check,
// so it needs a window made with them.
void HomeScreen::startUp()
{
    if (m_startUpRan)
        return;
    m_startUpRan = true;
    const QPointer<HomeScreen> self(this);
    // The settings are read when AppSettings is made, so its loaded future is already done.
    auto afterAgreement = [self] {
        if (self)
            self->offerRestoreThenTour();
    };
    // With the agreement already accepted the next stage starts at once; otherwise it waits for
    // the agreement page to close. The callback given to that page ends the process with code 0.
    if (m_settings->eulaAccepted()) {
        afterAgreement();
        return;
    }
    LicenseAgreementScreen *page = showLicenseAgreement(this, m_settings, [self] {
        if (self)
            self->m_services.exitProcess(0);
    });
    m_agreementPage = page;
    connect(page, &LicenseAgreementScreen::closed, this, [this, afterAgreement] {
        m_agreementPage = nullptr;
        afterAgreement();
    });
}

void HomeScreen::offerRestoreThenTour()
{
    const QPointer<HomeScreen> self(this);
    // The tour starts after the restore question has been dealt with, so the two do not compete
    // for the window. startUpFinished is emitted whether or not a tour begins.
    offerSessionRestore([self] {
        if (!self)
            return;
        if (!self->m_settings->tutorialCompleted())
            self->m_settings->startTutorial();
        emit self->startUpFinished();
    });
}

// Calls then on each path: at once when there is nothing to offer, and otherwise after the answer.
void HomeScreen::offerSessionRestore(std::function<void()> then)
{
    auto finish = [then] {
        if (then)
            then();
    };
    // The visibility is tested first, so a hidden window does not take the offer from the state.
    if (!isVisible() || !m_state->takeRestoreOffer()) {
        finish();
        return;
    }
    const std::shared_ptr<const Workspace> workspace = m_state->offeredWorkspace();
    if (!workspace || !isVisible()) {
        finish();
        return;
    }
    OverlayDialog *offer = showRestoreOffer(this, int(workspace->tabs.size()));
    const QPointer<HomeScreen> self(this);
    connect(offer, &OverlayDialog::finished, this, [self, finish](int result) {
        // A restore needs both the accepting result and a window that is still visible; anything
        // else is passed on as a refusal. The state is answered before finish(), so the tour
        // starts after the restore has been set going.
        if (self)
            self->m_state->answerRestoreOffer(result == kRestoreAccepted && self->isVisible());
        finish();
    });
}

void HomeScreen::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    scheduleGeometrySave();
}

void HomeScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The settings page and the tour overlay are not part of the layout, so both are fitted by
    // hand; updateTour() also works out the target's new rectangle.
    if (m_settingsPage)
        m_settingsPage->setGeometry(rect());
    if (m_tour)
        updateTour();
    scheduleGeometrySave();
}

void HomeScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // paintEvent() reads the background from the palette when it paints, so a new palette needs a
    // repaint to show.
    if (event->type() == QEvent::PaletteChange)
        update();
}

bool HomeScreen::isGeometrySavePending() const
{
    return m_geometrySave->isPending();
}

void HomeScreen::scheduleGeometrySave()
{
    // Nothing is scheduled without a store, while the window is hidden, as during its set-up, or
    // while it is minimised. The debouncer turns the many events of one drag into a delayed save.
    if (m_geometryStore && isVisible() && !isMinimized())
        m_geometrySave->schedule();
}

void HomeScreen::saveWindowGeometry()
{
    if (!m_geometryStore)
        return;
    // Size and position are read when the delayed save runs, so the end of a drag is what gets
    // stored. pos() and size() match the move() and resize() in restoreWindowGeometry(): position
    // with the frame, size without it. The signature ties them to the present displays.
    writeWindowGeometry(*m_geometryStore, QSizeF(size()), QPointF(pos()),
                        screenConfigSignature(currentDisplays()));
}

void HomeScreen::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), paletteOf(this).background);
}

} // namespace quorvane
