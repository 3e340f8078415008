// Renders the settings page at its top and at its About block, and the profile editor
// over it, in the light and the dark theme, into the folder given as the argument.
#include "app/core/app_settings.h"
#include "app/core/app_state.h"
#include "app/core/tab_manager.h"
#include "app/ui/app_palette.h"
#include "app/ui/app_root.h"
#include "app/ui/home_window.h"
#include "app/ui/home_window_dialog.h"
#include "app/ui/settings/profile_editor_dialog.h"
#include "app/ui/settings/settings_screen.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvane;

namespace {

// The whole main window is built over a temporary settings file filled with sample values, and one
// window per theme is taken through three states: page at the top, page at the bottom, editor
// open. The order counts, as each state starts from the one before. save waits a moment before
// each grab so that the last change is painted. main stops after a failed light run and does not
// try the dark one.
DiffProfile sampleProfile(const QString &id, const QString &name, DiffAlgorithm algorithm)
{
    DiffProfile profile;
    profile.id = id;
    profile.name = name;
    profile.diffAlgorithm = algorithm;
    return profile;
}

bool save(QWidget *window, const QString &path)
{
    QTest::qWait(150);
    return window->grab().save(path);
}

bool shoot(const QString &outDir, bool dark)
{
    QTemporaryDir dir;
    QSettings store(dir.filePath("settings.ini"), QSettings::IniFormat);
    // These values go in before AppRoot is built on the store and before load runs.
    store.setValue(QLatin1String(prefKeys::eulaAccepted), true);
    store.setValue(QLatin1String(prefKeys::tutorialCompleted), true);
    store.setValue(QLatin1String(prefKeys::themeMode), dark ? "dark" : "light");
    store.setValue(QLatin1String(prefKeys::externalEditor), "code --wait");
    AppRoot root(&store, AppLaunch{});
    root.tabManager()->setAutosavePath(dir.filePath("autosave.quorvane"));
    root.appState()->load();
    DiffProfile logs = sampleProfile("1", "Server logs", DiffAlgorithm::histogram);
    logs.ignoreTrailingWhitespace = true;
    // Matches a timestamp at the start of a line: the date, a T, then everything up to and
    // including the next space.
    logs.ignorePatterns = "^\\d{4}-\\d{2}-\\d{2}T\\S+ ";
    root.appState()->addProfile(logs);
    root.appState()->addProfile(sampleProfile("2", "Generated code", DiffAlgorithm::patience));
    // The id is that of the first sample profile, which has to be added before it can be made the
    // default.
    root.appState()->setDefaultProfile(QStringLiteral("1"));

    HomeScreenServices services;
    // An empty handler, so that no browser is opened from here.
    services.openUrl = [](const QString &) {};
    HomeScreen *window = root.homeWindow(services);
    // Has to come before openSettingsPage, as the page is looked up in the window right after that
    // call.
    registerSettingsScreen();
    window->resize(1200, 860);
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return false;
    window->openSettingsPage();
    auto *page = window->findChild<SettingsScreen *>();
    if (!page)
        return false;
    const QString suffix = dark ? "_dark.png" : "_light.png";
    bool ok = save(window, outDir + "/settings_top" + suffix);

    QScrollBar *bar = page->scrollArea()->verticalScrollBar();
    bar->setValue(bar->maximum());
    ok = save(window, outDir + "/settings_about" + suffix) && ok;

    // Back to the top, so that the editor is not drawn over the bottom of the page.
    bar->setValue(0);
    auto *editor = ProfileEditorDialog::open(page, root.appState(), logs);
    editor->nameField()->setCursorPosition(0);
    ok = save(window, outDir + "/settings_profile_editor" + suffix) && ok;
    editor->done(OverlayDialog::kDismissed);
    // The registration outlives this window, so it is replaced by an empty one before the next run
    // registers again.
    registerSettingsPage({});
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    const bool ok = shoot(outDir, false) && shoot(outDir, true);
    return ok ? 0 : 1;
}
