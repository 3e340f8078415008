/*
 * Starts the windowed application and passes the requests of the local listener on to its state. A
 * request enters through onOpenRequest or onMergeRequest and goes to run, or waits in m_pending as
 * long as m_state is null; setAppState replays what waited. A merge that carries a finish callback
 * is kept in m_mergeTabs under its tab id until a resolved save or the loss of its tab ends it.
 * startWindowedApp creates the router before the listener and the root, because both hold
 * callbacks that refer to it.
 */
#include "app/ui/windowed_app.h"

#include "app/core/app_settings.h"
#include "app/core/app_state.h"
#include "app/core/launch_options.h"
#include "app/core/preferences_store.h"
#include "app/core/private_temporaries.h"
#include "app/core/shell_request_listener.h"
#include "app/core/tab_manager.h"
#include "app/ui/app_root.h"
#include "app/ui/font_substitution.h"
#include "app/ui/home_window.h"
#include "app/ui/licences.h"
#include "app/ui/update_dialog.h"
#include "engine/app_log.h"
#include "platform/exe_path_registry.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QSettings>
#include <QThreadPool>
#include <QTimer>

namespace quorvane {

void ShellRequestRouter::setAppState(AppState *state)
{
    // Null for signal and slot matches whatever this state has connected to m_connections, so the
    // old state stops reaching the router while its connections to other objects stay. Setting
    // null ends here, and later requests wait in m_pending again.
    if (m_state)
        QObject::disconnect(m_state, nullptr, &m_connections, nullptr);
    m_state = state;
    if (!m_state)
        return;
    QObject::connect(m_state, &AppState::changed, &m_connections,
                     [this] { finishClosedMergeTabs(); });
    // An unresolved save changes nothing here: the entry stays in m_mergeTabs, and closing the tab
    // later reports unfinishedMergeCode.
    QObject::connect(state, &AppState::mergeSaved, &m_connections,
                     [this](const QString &tabId, bool resolved) {
                         if (resolved)
                             finishMergeTab(tabId, 0);
                     });
    // The queue is emptied before the replay, so the loop walks a list of its own. m_state and the
    // connections are already set by then, so a merge tab opened by the replay is watched from the
    // start.
    const QList<Request> kept = std::exchange(m_pending, {});
    for (const Request &request : kept)
        run(request);
}

void ShellRequestRouter::onOpenRequest(const QString &left, const QString &right)
{
    Request request;
    request.left = left;
    request.right = right;
    if (m_state)
        run(request);
    else
        m_pending.append(request);
    raise();
}

void ShellRequestRouter::onMergeRequest(const MergeRequest &merge,
                                        std::function<void(int code)> finish)
{
    Request request;
    request.merge = true;
    request.mergeRequest = merge;
    request.finish = std::move(finish);
    if (m_state)
        run(request);
    else
        m_pending.append(request);
    raise();
}

void ShellRequestRouter::run(const Request &request)
{
    if (request.merge) {
        const MergeRequest &m = request.mergeRequest;
        m_state->openMerge(m.base, m.left, m.output, m.right);
        const QList<ComparisonTab> &tabs = m_state->tabManager().tabs();
        // Takes the last tab in the list as the one openMerge made, so this relies on new tabs
        // being added at the end. A merge without a callback has nobody waiting and is not
        // tracked.
        if (request.finish && !tabs.isEmpty())
            m_mergeTabs.append({tabs.last().id, request.finish});
    } else {
        m_state->openComparison(request.left, request.right);
    }
}

// Until the merge screen reports a clean save, a closed merge tab ends its
// hand-off as unfinished.
void ShellRequestRouter::finishClosedMergeTabs()
{
    // Goes backwards because takeAt moves the later entries down: with entries 0 to 2, removing 2
    // leaves 1 and 0 where the loop expects them.
    for (qsizetype i = m_mergeTabs.size() - 1; i >= 0; --i) {
        if (m_state->tabManager().tabById(m_mergeTabs[i].tabId))
            continue;
        // The entry leaves the list before its callback runs, so a second signal for the same tab
        // finds nothing to finish again.
        const auto finish = m_mergeTabs.takeAt(i).finish;
        finish(unfinishedMergeCode);
    }
}

void ShellRequestRouter::finishMergeTab(const QString &tabId, int code)
{
    // An id that is not in the list, such as that of a merge without a waiting sender, passes
    // through with no effect.
    for (qsizetype i = 0; i < m_mergeTabs.size(); ++i) {
        if (m_mergeTabs[i].tabId == tabId) {
            const auto finish = m_mergeTabs.takeAt(i).finish;
            finish(code);
            return;
        }
    }
}

void ShellRequestRouter::raise()
{
    // Empty until setRaiseWindow is called, and calling an empty std::function throws. A request
    // that comes before the window exists therefore raises nothing.
    if (m_raise)
        m_raise();
}

void raiseWindow(QWidget *window)
{
    if (!window)
        return;
    // showNormal would also undo a maximised or full-screen state, so it is used just for a
    // minimised window; show keeps the state as it is.
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
}

namespace {

void setUpFonts()
{
    installFontSubstitutions();
    // Changes a copy of the application font, so the family and weight stay and the size becomes
    // 13 pixels instead of a point size.
    QFont font = QApplication::font();
    font.setPixelSize(13);
    QApplication::setFont(font);
}

} // namespace

int startWindowedApp(int &argc, char **argv, const QStringList &arguments,
                     const std::optional<MergeRequest> &mergeRequest)
{
    // Qt keeps referring to argc and argv, which is why argc comes in by reference and both must
    // outlive app.
    QApplication app(argc, argv);
    // What a killed run left in the temporary folder goes, away from the event loop.
    QThreadPool::globalInstance()->start([] { removeStalePrivateTemporaries(QDir::tempPath()); });
    QApplication::setApplicationName(QStringLiteral("Quorvane"));
    QApplication::setOrganizationName(QStringLiteral("Quorvane"));
    QApplication::setApplicationVersion(QStringLiteral("1.1.0"));
    setUpFonts();
    registerLicenceTexts();

    // Owner-only: it holds the path history and the recent comparisons.
    const std::unique_ptr<QSettings> store = openPreferencesStore();
    const AppLaunch launch = launchOptionsFromArguments(arguments, mergeRequest);

    ShellRequestRouter router;
    registerExePath();
    ShellRequestListener listener;
    try {
        listener.start(
            [&router](const QString &left, const QString &right) {
                router.onOpenRequest(left, right);
            },
            [&router](const MergeRequest &request, ShellRequestListener::MergeFinish finish) {
                router.onMergeRequest(request, std::move(finish));
            });
    } catch (const std::exception &error) {
        // Without the channel this instance still works; only hand-offs miss it.
        logWarning(QStringLiteral("Local request listener not started"),
                   QString::fromUtf8(error.what()));
    }

    // Locals are destroyed in reverse order, so root goes before the listener, the router and the
    // store whose raw pointer it is given. Keep the declarations in this order.
    AppRoot root(store.get(), launch, [&router](AppState *state) { router.setAppState(state); });
    HomeScreen *window = root.homeWindow();
    router.setRaiseWindow([window] { raiseWindow(window); });
    restoreWindowGeometry(window, store.get());
    window->setGeometryStore(store.get());
    window->show();
    window->activateWindow();
    window->setFocus(Qt::ActiveWindowFocusReason);
    // The start-up sequence and the update check run after the first frame, side by side;
    // the update dialog may open over the agreement page.
    QTimer::singleShot(0, window, [window] {
        // The window is the timer's context object, so this call is dropped if the window is gone
        // before the event loop gets to it.
        window->startUp();
        startUpdateCheckAtStart(window, window->settings(), window->services().openUrl);
    });
    return app.exec();
}

} // namespace quorvane
