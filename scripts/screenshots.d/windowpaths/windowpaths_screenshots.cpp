// Renders the window as a user meets it on a small screen, in the light and the
// dark theme: the folder screen with a row's menu open, the settings page right
// after a theme switch, a diff tab right after a language switch, and an error
// notice. The screen's size and scale are the caller's (windowpaths.sh runs it
// on an 800 x 600 screen and on one at twice the scale); the shots grab the
// whole screen, so the menu, a window of its own, is in the picture.
#include "app/core/app_settings.h"
#include "app/core/app_state.h"
#include "app/core/tab_manager.h"
#include "app/ui/app_palette.h"
#include "app/ui/app_root.h"
#include "app/ui/home_window.h"
#include "app/ui/settings/settings_screen.h"
#include "app/ui/snack_bar.h"
#include "app/ui/window_painting.h"
#include "l10n/app_localizations.h"
#include "views/folder/dir_tree_list.h"
#include "views/folder/folder_compare_view.h"
#include "views/text/diff_view.h"
#include "views/text/text_viewer_registration.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

using namespace quorvane;

namespace {

void write(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text);
}

// The pair of folders: five files each, three more on the right.
void makeFolders(const QString &left, const QString &right)
{
    for (const char *name : {"alpha.txt", "beta.txt", "delta.txt", "gamma.txt"}) {
        write(left + "/" + name, QByteArray(name) + "\n");
        write(right + "/" + name, QByteArray(name) + "\n");
    }
    write(left + "/changed.txt", "old\n");
    write(right + "/changed.txt", "new\n");
    for (const char *name : {"only1.txt", "only2.txt", "only3.txt"})
        write(right + "/" + name, "only\n");
}

bool shootScreen(const QString &path)
{
    QTest::qWait(200);
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen && screen->grabWindow(0).save(path);
}

template <typename Done> bool waitFor(Done done)
{
    return QTest::qWaitFor(done, 20000);
}

bool shoot(const QString &outDir, const QString &tag, bool dark)
{
    QTemporaryDir dir;
    QSettings store(dir.filePath("settings.ini"), QSettings::IniFormat);
    store.setValue(QLatin1String(prefKeys::eulaAccepted), true);
    store.setValue(QLatin1String(prefKeys::tutorialCompleted), true);
    store.setValue(QLatin1String(prefKeys::themeMode), dark ? "dark" : "light");
    AppRoot root(&store, AppLaunch{});
    root.tabManager()->setAutosavePath(dir.filePath("autosave.quorvane"));
    root.appState()->load();
    HomeScreenServices services;
    services.openUrl = [](const QString &) {};
    HomeScreen *window = root.homeWindow(services);
    restoreWindowGeometry(window, &store);
    // As large as the screen leaves room for.
    window->setGeometry(window->screen()->availableGeometry());
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return false;
    const QString suffix = QStringLiteral("_%1_%2.png").arg(tag, dark ? "dark" : "light");
    bool ok = true;

    // The folder screen, the menu of only3.txt's right cell opened by a right click.
    const QString left = dir.filePath("A");
    const QString right = dir.filePath("B");
    makeFolders(left, right);
    root.appState()->openComparison(left, right);
    DirTreeList *list = nullptr;
    ok = waitFor([&] {
             list = window->findChild<DirTreeList *>();
             return list && list->isVisible() && list->state().filteredRows().size() == 8;
         }) &&
         ok;
    if (list) {
        const int last = int(list->state().filteredRows().size()) - 1;
        const QRect row = list->rowRect(last);
        const QPoint at(list->cellWidth() + DirTreeList::copyColumnWidth + 40, row.center().y());
        QTest::mouseClick(window->windowHandle(), Qt::RightButton, {},
                          list->viewport()->mapTo(window, at));
        ok = waitFor([] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); }) && ok;
        ok = shootScreen(outDir + "/windowpaths_folder_menu" + suffix) && ok;
        if (QWidget *menu = QApplication::activePopupWidget())
            menu->close();
        // A failed copy's notice, on the removed colour, as the folder screen shows it.
        showSnackBar(list,
                     AppLocalizations::current().copyFailed(
                         QStringLiteral("\"%1\" was not saved: Re-packing is only supported for "
                                        "ZIP/JAR archives, got: tgz")
                             .arg(QStringLiteral("release.tgz"))),
                     8000, paletteOf(window).removedStrong);
        ok = shootScreen(outDir + "/windowpaths_error_notice" + suffix) && ok;
        if (SnackBar *notice = currentSnackBar(list))
            delete notice;
    }

    // A diff tab opened in Japanese, then the language switched to Chinese.
    root.settings()->setLocale(QStringLiteral("ja"));
    write(dir.filePath("old.txt"), "int parse(const char *s)\n{\n    return atoi(s);\n}\n");
    write(dir.filePath("new.txt"), "int parse(const char *text)\n{\n    return strtol(text, 0, "
                                   "10);\n}\n");
    root.appState()->openFileComparison(dir.filePath("old.txt"), dir.filePath("new.txt"));
    ok = waitFor([&] { return window->findChild<DiffView *>() != nullptr; }) && ok;
    QTest::qWait(300);
    root.settings()->setLocale(QStringLiteral("zh"));
    ok = shootScreen(outDir + "/windowpaths_diff_after_language" + suffix) && ok;
    root.settings()->setLocale(QStringLiteral("en"));

    // The settings page, opened in the other theme and switched to this one.
    root.settings()->setThemeMode(dark ? ThemeMode::light : ThemeMode::dark);
    window->openSettingsPage();
    QTest::qWait(200);
    root.settings()->setThemeMode(dark ? ThemeMode::dark : ThemeMode::light);
    ok = shootScreen(outDir + "/windowpaths_settings_after_theme" + suffix) && ok;
    if (auto *page = window->findChild<SettingsScreen *>())
        page->close();
    root.settings()->setLocale(std::nullopt);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    registerFolderCompareScreen();
    registerTextViewer();
    registerSettingsScreen();
    const QString outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    const QString tag = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("screen");
    QDir().mkpath(outDir);
    const bool ok = shoot(outDir, tag, false) && shoot(outDir, tag, true);
    return ok ? 0 : 1;
}
