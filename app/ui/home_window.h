#pragma once

#include "app/core/comparison_tab.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QStackedWidget;
class QKeyEvent;
class QSettings;
class QTimer;

namespace quorvane {

class AppHeader;
class GeometrySaveDebouncer;
class AppSettings;
class AppState;
class OverlayDialog;
class RemoteSourceAccess;
class TabContentStack;
class TabStrip;
class TutorialOverlay;

// The platform dialogs and process exits of the window, replaceable in tests.
struct HomeScreenServices
{
    // Several files; empty when cancelled.
    std::function<QStringList(QWidget *)> pickFiles;
    // One file; empty when cancelled.
    std::function<QString(QWidget *)> pickFile;
    // One folder; empty when cancelled.
    std::function<QString(QWidget *)> pickFolder;
    // The folder of a git repository, under the picker title "Select repository folder".
    std::function<QString(QWidget *)> pickRepositoryFolder;
    // The top folder of the repository holding a folder, none outside any;
    // runs off the user-interface thread (it starts git).
    std::function<std::optional<QString>(const QString &folder)> gitTopLevel;
    std::function<QString(QWidget *)> pickWorkspaceToSave;
    std::function<QString(QWidget *)> pickWorkspaceToOpen;
    // Ends the process with an exit code (merge mode).
    std::function<void(int)> exitProcess;
    std::function<void(const QString &)> openUrl;
    // Shows a floating notice for the given milliseconds.
    std::function<void(QWidget *, const QString &, int)> showNotice;
    // Writes a side's in-memory content to its file inside the running save
    // flow; throws on failure.
    std::function<void(AppState *, const QString &path)> saveSide;

    static HomeScreenServices platformDefaults();
};

// How the git entry finds a repository's top folder; the git screen registers
// it. Without one no folder is a repository.
using GitTopLevelLookup = std::function<std::optional<QString>(const QString &folder)>;
void setGitTopLevelLookup(GitTopLevelLookup lookup);

// The settings page opened over the window by the top bar's gear button; the
// settings screen registers it. Without one the button does nothing.
using SettingsPageBuilder = std::function<QWidget *(QWidget *window)>;
void registerSettingsPage(SettingsPageBuilder builder);

// Sizes and places the window from the stored geometry before it is shown.
void restoreWindowGeometry(QWidget *window, QSettings *store);

// The unsaved paths of one tab: local sides of a file tab with in-memory
// edits, the output of a merge tab; none for the other kinds.
QStringList unsavedPathsOfTab(const AppState &state, const ComparisonTab &tab);
// The unsaved paths of all tabs in tab order, each once.
QStringList unsavedPathsOfAllTabs(const AppState &state);

// Which window-wide shortcut a key event is, if any.
enum class WindowShortcut {
    none,
    newTab,
    compareClipboard,
    showShortcuts,
    saveWorkspace,
    openWorkspace,
    closeTab,
    selectTab
};
struct ShortcutMatch
{
    WindowShortcut action = WindowShortcut::none;
    int tabIndex = -1; // for selectTab
};
ShortcutMatch matchWindowShortcut(const QKeyEvent &event);

// The one window of the program: top bar, tab strip and the main area with
// the start screen or the screens of the open tabs. It hosts the window-wide
// shortcuts, the start-up sequence and the unsaved-changes prompts.
class HomeScreen : public QWidget
{
    Q_OBJECT
public:
    HomeScreen(AppState *state, AppSettings *settings,
               HomeScreenServices services = HomeScreenServices::platformDefaults(),
               QWidget *parent = nullptr, RemoteSourceAccess *remote = nullptr);
    ~HomeScreen() override;

    AppState *appState() const { return m_state; }
    AppSettings *settings() const { return m_settings; }
    AppHeader *header() const { return m_header; }
    TabStrip *tabStrip() const { return m_strip; }
    TabContentStack *contentStack() const { return m_stack; }
    // The remote sources the window's screens fetch through; null without them.
    RemoteSourceAccess *remoteSources() const { return m_remote; }
    QWidget *startScreen() const { return m_start; }
    QStackedWidget *mainArea() const { return m_main; }
    // The platform services the window was built with (pages over it use them too).
    const HomeScreenServices &services() const { return m_services; }

    // Key handling of the window; true when the key was one of its shortcuts.
    bool handleKey(QKeyEvent *event);

    // The user's commands.
    void openFilesAction();
    void compareFoldersAction();
    void openEmptyThreeWayTab();
    void pickAndOpenGitRepository();
    void saveWorkspace();
    void openWorkspace();
    void compareClipboard();
    void closeTabWithPrompt(int index);
    void openSettingsPage();
    void showNotice(const QString &text, int ms);

    // The guided tour: its layer while a step is set, the bubble's Next (and Done) and
    // Back, and the element a tour key names (null when none carries it now).
    TutorialOverlay *tutorialOverlay() const { return m_tour; }
    void tourNext();
    void tourBack();
    // Closes the oldest sample tab the tour opened, if one is still open; never a tab
    // of the user's, whatever its title.
    void closeSampleTab();
    QWidget *tourTarget(const QString &key) const;

    // Runs the start-up sequence (normally once, after the first frame).
    void startUp();
    // The licence-agreement page while it is open, else null.
    QWidget *licenseAgreementPage() const { return m_agreementPage; }
    // Offers to restore the autosaved session when the state asks for it.
    void offerSessionRestore(std::function<void()> then = {});

    // Moves and resizes are saved here, debounced; none saves nothing.
    void setGeometryStore(QSettings *store) { m_geometryStore = store; }
    bool isGeometrySavePending() const;

    // The exit request: true when the window may close now. Otherwise a prompt
    // is open and the window closes (or the process ends) once it is answered.
    bool handleExitRequest();
    // A prompt about unsaved work, or a save's question, waits for its answer.
    bool askingAboutUnsavedWork() const;

signals:
    // Emitted when the start-up sequence has run all its steps.
    void startUpFinished();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    void retranslate();
    void offerRestoreThenTour();
    void updateTour();
    void passNavigationKey();
    void onHelpChosen(const QString &value);
    // Asks what a save must ask first, then saves; saved runs only when every
    // side was written. A failure is shown and keeps the edits; it and a
    // refusal run notSaved.
    void saveSides(const QStringList &paths, std::function<void()> saved,
                   std::function<void()> notSaved = {});
    void scheduleGeometrySave();
    void saveWindowGeometry();

    AppState *m_state;
    AppSettings *m_settings;
    HomeScreenServices m_services;
    AppHeader *m_header;
    TabStrip *m_strip;
    QStackedWidget *m_main;
    QWidget *m_start;
    RemoteSourceAccess *m_remote;
    TabContentStack *m_stack;
    QSettings *m_geometryStore = nullptr;
    std::unique_ptr<GeometrySaveDebouncer> m_geometrySave;
    // From a tab's or the exit prompt until its answer is carried out, save
    // questions included: a close request meanwhile asks nothing more.
    bool m_promptPending = false;
    QPointer<QWidget> m_settingsPage;
    QPointer<QWidget> m_agreementPage;
    TutorialOverlay *m_tour = nullptr;
    // Ids of the sample tabs the tour opened, oldest first.
    QStringList m_sampleTabIds;
    bool m_exitApproved = false;
    bool m_startUpRan = false;
    std::optional<QString> m_lastTitle;
};

} // namespace quorvane
