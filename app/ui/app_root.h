#pragma once

#include "app/core/app_state.h"
#include "app/ui/remote_window_parts.h"
#include "remote/remote_source_manager.h"

#include <QObject>
#include <QPalette>
#include <QPointer>
#include <functional>
#include <memory>

class QSettings;
class QTranslator;
class QWidget;

namespace quorvane {

class AppSettings;
class HomeScreen;
class TabManager;
struct AppPalette;
struct HomeScreenServices;

// The toolkit palette of a theme built from one of the two palettes.
QPalette themePalette(const AppPalette &palette);
// The style sheet of a theme: text fields, scroll bars, menus and tooltips.
QString themeStyleSheet(const AppPalette &palette);
// Whether the platform asks for dark windows (the `system` theme mode).
bool systemPrefersDark();

// The root of the user interface. Creates the app-wide state objects once, in
// the order TabManager, AppState (which starts loading), the remote-source
// manager (which starts reading the stored secrets), then hands the state to
// `onAppStateReady`; AppSettings comes with the first window. It applies the
// theme and the language from the settings, whenever they change, and disposes
// of the state objects in the reverse order.
class AppRoot : public QObject
{
    Q_OBJECT
public:
    AppRoot(QSettings *store, AppLaunch launch,
            std::function<void(AppState *)> onAppStateReady = {}, QObject *parent = nullptr);
    ~AppRoot() override;

    TabManager *tabManager() const { return m_tabManager.get(); }
    AppState *appState() const { return m_appState.get(); }
    RemoteSourceManager *remoteSources() const { return m_remote.get(); }
    // Created when first asked for; its construction reads the stored settings.
    AppSettings *settings();

    // Builds the home window (once) and returns it; not shown yet.
    HomeScreen *homeWindow();
    HomeScreen *homeWindow(HomeScreenServices services);
    // Whether the dark theme is in effect.
    bool isDarkTheme() const { return m_dark; }

    // Applies the theme mode and the language of the settings.
    void applySettings();

private:
    void applyTheme();
    void applyLocale();
    void applyToolkitLocale();

    QSettings *m_store;
    std::unique_ptr<TabManager> m_tabManager;
    std::unique_ptr<AppState> m_appState;
    std::unique_ptr<SecretStore> m_secretStore;
    std::unique_ptr<RemoteSourceManager> m_remote;
    std::unique_ptr<AppSettings> m_settings;
    QPointer<HomeScreen> m_window;
    std::unique_ptr<QTranslator> m_toolkitTexts;
    QString m_toolkitLocale;
    bool m_dark = false;
    bool m_themeApplied = false;
};

} // namespace quorvane
