/*
 * Builds the application's long-lived objects, applies theme and language to the whole toolkit,
 * and takes everything down again in a fixed order. The constructor creates the state and
 * remote-source objects; settings() and homeWindow() create theirs on first use. Each change of
 * the settings runs applySettings(), which installs a palette and style sheet, then configures the
 * LocalizationScope and the toolkit's own translator. The objects hold raw pointers to one
 * another, so the order of creation and destruction matters.
 */
#include "app/ui/app_root.h"
#include "platform/system_theme.h"

#include "app/core/app_settings.h"
#include "app/core/remote/remote_sides_of_state.h"
#include "app/core/tab_manager.h"
#include "app/ui/app_palette.h"
#include "app/ui/home_window.h"
#include "l10n/locale_resolution.h"
#include "l10n/localization_scope.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QSettings>
#include <QStyle>
#include <QStyleFactory>
#include <QTranslator>

namespace quorvane {

namespace {

// Writes alpha on the same 0 to 255 scale as the channels: the opaque accent becomes "rgba(248,
// 80, 0, 255)".
QString css(const QColor &c)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alpha());
}

// The toolkit's own palette before ours replaces it: what the platform chose.
const QPalette &platformPalette()
{
    // Filled on the first call and kept from then on, so systemPrefersDark() does not end up
    // judging the application's own colours.
    static const QPalette palette = QApplication::style()->standardPalette();
    return palette;
}

} // namespace

QPalette themePalette(const AppPalette &p)
{
    QPalette out;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        // AppPalette::of() reads this pair back from a widget's palette to tell dark from light.
        // The window and text colours must therefore keep their order of brightness in each group,
        // or widgets would paint with the wrong set.
        out.setColor(group, QPalette::Window, p.background);
        out.setColor(group, QPalette::WindowText, p.primaryText);
        out.setColor(group, QPalette::Base, p.background);
        out.setColor(group, QPalette::AlternateBase, p.surfaceRaised);
        out.setColor(group, QPalette::Text, p.primaryText);
        out.setColor(group, QPalette::PlaceholderText, p.dimText);
        out.setColor(group, QPalette::Button, p.surface);
        out.setColor(group, QPalette::ButtonText, p.primaryText);
        out.setColor(group, QPalette::BrightText, p.removedText);
        out.setColor(group, QPalette::Highlight, p.accent);
        out.setColor(group, QPalette::HighlightedText, QColor(Qt::black));
        out.setColor(group, QPalette::ToolTipBase, p.surface);
        out.setColor(group, QPalette::ToolTipText, p.primaryText);
        out.setColor(group, QPalette::Link, p.accent);
        out.setColor(group, QPalette::Light, p.surfaceRaised);
        out.setColor(group, QPalette::Midlight, p.surfaceRaised);
        out.setColor(group, QPalette::Mid, p.border);
        out.setColor(group, QPalette::Dark, p.deepBackground);
        out.setColor(group, QPalette::Shadow, QColor(0, 0, 0, 64));
    }
    // These must follow the loop, which has just given the disabled group the normal text colours.
    // The dim text is still lighter than the window in the dark set (81 against 26) and darker in
    // the light one (168 against 239), so disabled widgets resolve to the same set.
    out.setColor(QPalette::Disabled, QPalette::WindowText, p.dimText);
    out.setColor(QPalette::Disabled, QPalette::Text, p.dimText);
    out.setColor(QPalette::Disabled, QPalette::ButtonText, p.dimText);
    return out;
}

// The numbered places follow the order of the arguments at the end, from %1 for the background to
// %8 for the raised surface, and several are used more than once. All are replaced in a single
// call, so a new colour needs the next number and an argument in the same position.
QString themeStyleSheet(const AppPalette &p)
{
    // The fields take their text colours from the palette: a colour here would also
    // become the placeholder's and the disabled text's.
    return QStringLiteral(
               "QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QDoubleSpinBox {"
               " background: %1; border: 1px solid %3; border-radius: 4px;"
               " padding: 8px 10px; font-size: 13px; selection-background-color: %4; }"
               "QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QSpinBox:focus,"
               " QDoubleSpinBox:focus { border: 1.5px solid %4; }"
               "QScrollBar:vertical { background: %5; width: 6px; margin: 0; }"
               "QScrollBar:horizontal { background: %5; height: 6px; margin: 0; }"
               "QScrollBar::handle { background: %6; border-radius: 3px; }"
               "QScrollBar::handle:vertical { min-height: 24px; }"
               "QScrollBar::handle:horizontal { min-width: 24px; }"
               "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
               "QScrollBar::add-page, QScrollBar::sub-page { background: none; }"
               "QMenu { background: %7; border: 1px solid %3; border-radius: 6px; padding: 4px 0;"
               " color: %2; font-size: 12px; }"
               "QMenu::item { padding: 6px 16px; }"
               "QMenu::item:selected { background: %8; }"
               "QToolTip { background: %7; color: %2; border: 1px solid %3; padding: 4px 6px; }")
        .arg(css(p.background), css(p.primaryText), css(p.border), css(p.accent),
             css(p.deepBackground), css(p.scrollbarThumb), css(p.surface), css(p.surfaceRaised));
}

bool systemPrefersDark()
{
    // Tests whether the platform gave an answer, not what it was: an explicit "not dark" is
    // returned as well, and only a missing answer falls back to the palette.
    if (const std::optional<bool> dark = systemSettingPrefersDark())
        return *dark;
    return AppPalette::isDark(platformPalette());
}

AppRoot::AppRoot(QSettings *store, AppLaunch launch,
                 std::function<void(AppState *)> onAppStateReady, QObject *parent)
    : QObject(parent)
    , m_store(store)
{
    // Read the platform's palette before ours is installed over it.
    platformPalette();
    // Connected before any screen exists, so screens that rebuild on a change of
    // language already find the toolkit's locale switched.
    connect(&LocalizationScope::instance(), &LocalizationScope::localeChanged, this,
            &AppRoot::applyToolkitLocale);
    // AppState receives a plain pointer to the tab manager, which therefore has to exist first and
    // outlive it.
    m_tabManager = std::make_unique<TabManager>(store);
    m_appState = std::make_unique<AppState>(m_tabManager.get(), store, std::move(launch));
    // The factory for the secret store is optional; without it m_secretStore stays null and the
    // manager is built with a null pointer.
    const RemoteSourceWindowParts &remote = remoteSourceWindowParts();
    if (remote.secretStore)
        m_secretStore = remote.secretStore();
    m_remote = std::make_unique<RemoteSourceManager>(m_secretStore.get());
    tieRemoteSourcesToState(*m_remote, *m_appState);
    // Not waited for: a side fetched before it ends asks for its credential.
    m_remote->vault().loadStoredSecrets();
    if (onAppStateReady)
        onAppStateReady(m_appState.get());
}

AppRoot::~AppRoot()
{
    // The window goes first because it was given plain pointers to the state, the settings and the
    // remote sources. Deleting is harmless when no window was ever built, as the QPointer is then
    // null.
    delete m_window.data();
    // Reverse order of creation; a pending autosave is dropped, not written.
    m_remote->dispose();
    m_remote.reset();
    m_secretStore.reset();
    // Both objects are disposed of while both still exist; only then are they destroyed, the state
    // before the tab manager it points to.
    m_appState->dispose();
    m_tabManager->dispose();
    m_appState.reset();
    m_tabManager.reset();
    if (m_toolkitTexts)
        QCoreApplication::removeTranslator(m_toolkitTexts.get());
}

AppSettings *AppRoot::settings()
{
    if (!m_settings) {
        // The member is assigned before applySettings() runs, since applyTheme() and applyLocale()
        // read it.
        m_settings = std::make_unique<AppSettings>(m_store);
        connect(m_settings.get(), &AppSettings::changed, this, &AppRoot::applySettings);
        applySettings();
    }
    return m_settings.get();
}

HomeScreen *AppRoot::homeWindow()
{
    return homeWindow(HomeScreenServices::platformDefaults());
}

// `services` counts only on the call that builds the window; later calls return the existing one
// and ignore the argument.
HomeScreen *AppRoot::homeWindow(HomeScreenServices services)
{
    if (!m_window) {
        // Asking for the settings first also applies theme and language, so the window is
        // constructed with both in place.
        AppSettings *s = settings();
        m_window =
            new HomeScreen(m_appState.get(), s, std::move(services), nullptr, m_remote.get());
        // Closing only hides the window, and a later homeWindow() returns the same object; the
        // destructor deletes it.
        m_window->setAttribute(Qt::WA_DeleteOnClose, false);
        if (const auto &ready = remoteSourceWindowParts().windowReady)
            ready(m_window, *m_remote);
    }
    return m_window;
}

// Needs settings() to have run, because both steps read m_settings.
void AppRoot::applySettings()
{
    applyTheme();
    applyLocale();
}

void AppRoot::applyTheme()
{
    // In the `system` mode the platform is asked again on each call, so the result can change
    // although the setting did not.
    bool dark = false;
    switch (m_settings->themeMode()) {
    case ThemeMode::system:
        dark = systemPrefersDark();
        break;
    case ThemeMode::light:
        dark = false;
        break;
    case ThemeMode::dark:
        dark = true;
        break;
    }
    // m_dark starts as false, so without m_themeApplied a first light theme would look like no
    // change and never be installed. Later calls with the same result skip the costly restyling of
    // all widgets.
    if (m_themeApplied && dark == m_dark)
        return;
    m_themeApplied = true;
    m_dark = dark;
    const AppPalette &palette = AppPalette::forBrightness(dark);
    // Palette and style sheet need a QApplication; under a plainer application object only m_dark
    // is updated.
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance())) {
        QApplication::setPalette(themePalette(palette));
        app->setStyleSheet(themeStyleSheet(palette));
    }
}

void AppRoot::applyLocale()
{
    LocalizationScope::instance().configure(m_settings->locale().value_or(QString()),
                                            QLocale::system().name());
    // Also when the scope did not change: the first call sets the toolkit up.
    applyToolkitLocale();
}

void AppRoot::applyToolkitLocale()
{
    // The toolkit's own texts (standard dialogs and buttons) in the same language.
    const QString locale = LocalizationScope::instance().localeName();
    // applyLocale() calls this directly, and localeChanged does too; whichever comes second finds
    // the name already stored and stops here.
    if (locale == m_toolkitLocale)
        return;
    m_toolkitLocale = locale;
    // The old translator is taken out first, so the texts of two languages are never installed on
    // top of each other.
    if (m_toolkitTexts)
        QCoreApplication::removeTranslator(m_toolkitTexts.get());
    m_toolkitTexts = std::make_unique<QTranslator>();
    // For "de" this looks for "qtbase_de" in the toolkit's translation folder. If loading fails
    // nothing is installed and the toolkit keeps its built-in texts, but the default locale below
    // still changes.
    if (m_toolkitTexts->load(QStringLiteral("qtbase_") + locale,
                             QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(m_toolkitTexts.get());
    // Affects QLocale objects built without a name from now on; QLocale::system(), which
    // applyLocale() passes on, keeps reporting the platform's locale.
    QLocale::setDefault(QLocale(locale));
}

} // namespace quorvane
