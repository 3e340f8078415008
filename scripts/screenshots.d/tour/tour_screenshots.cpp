// Renders the licence-agreement page, the tour's steps 0, 1 and 3 and the update dialog, in
// the light and the dark theme, into the folder given as the argument.
#include "app/core/app_settings.h"
#include "app/core/app_state.h"
#include "app/core/tab_manager.h"
#include "app/ui/accent_button.h"
#include "app/ui/app_root.h"
#include "app/ui/chip_button.h"
#include "app/ui/home_window.h"
#include "app/ui/license_agreement_screen.h"
#include "app/ui/tour_steps.h"
#include "app/ui/tutorial_overlay.h"
#include "app/ui/update_dialog.h"
#include "views/text/text_viewer_registration.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvane;

namespace {

// Waits 350 ms with the event loop running, so pending layout and painting settle before the grab.
// False means the image could not be written, for example because the folder does not exist.
bool save(QWidget *window, const QString &path)
{
    QTest::qWait(350);
    return window->grab().save(path);
}

// A null button is skipped, but the wait still runs, so events posted by the click are handled
// before the caller looks at the window again.
void click(QAbstractButton *button)
{
    if (button)
        QTest::mouseClick(button, Qt::LeftButton);
    QTest::qWait(50);
}

// One pass in one theme, with its own settings and autosave path. The temporary folder is declared
// first and so destroyed last, after the settings store and the root that use files in it.
bool shoot(const QString &outDir, bool dark)
{
    QTemporaryDir dir;
    // The tour's sample goes to a per-user folder of this run.
    const QString runtime = dir.filePath("runtime");
    QDir().mkpath(runtime);
    // A runtime folder has to be accessible to its owner alone, which mkpath does not ensure under
    // a usual umask.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    QSettings store(dir.filePath("settings.ini"), QSettings::IniFormat);
    // Stored before the root gets the settings. Only the theme is set, so the run starts with the
    // licence not accepted and the tour not completed.
    store.setValue(QLatin1String(prefKeys::themeMode), dark ? "dark" : "light");
    AppRoot root(&store, AppLaunch{});
    root.tabManager()->setAutosavePath(dir.filePath("autosave.quorvane"));
    root.appState()->load();
    HomeScreenServices services;
    // Empty services keep a click from opening a browser or ending the run.
    services.openUrl = [](const QString &) {};
    services.exitProcess = [](int) {};
    services.showNotice = [](QWidget *, const QString &, int) {};
    HomeScreen *window = root.homeWindow(services);
    window->resize(1200, 800);
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return false;
    const QString suffix = dark ? "_dark.png" : "_light.png";

    window->startUp();
    auto *page = qobject_cast<LicenseAgreementScreen *>(window->licenseAgreementPage());
    if (!page || !QTest::qWaitFor([page] { return page->hasText(); }))
        return false;
    bool ok = save(window, outDir + "/licence_agreement" + suffix);
    click(page->acceptButton());

    // Looks the overlay up on every call, so no bubble pointer is held from one step to the next.
    auto bubble = [window] {
        return window->tutorialOverlay() ? window->tutorialOverlay()->bubble() : nullptr;
    };
    if (!bubble())
        return false;
    // The save stands before "&& ok", so a failed shot is remembered while the later ones are
    // still taken.
    ok = save(window, outDir + "/tour_step0" + suffix) && ok;
    click(bubble()->nextButton());
    ok = save(window, outDir + "/tour_step1" + suffix) && ok;
    // Two clicks go from step 1 through step 2, which gets no picture, to step 3. Its target may
    // appear late, hence the wait of up to 10 seconds.
    click(bubble()->nextButton());
    click(bubble()->nextButton());
    (void)QTest::qWaitFor(
        [window] { return window->tourTarget(QLatin1String(tourTargets::changeNavigation)); },
        10000);
    // The spotlight is placed when the window rebuilds; a step back and forth does that.
    click(bubble()->backButton());
    click(bubble()->nextButton());
    ok = save(window, outDir + "/tour_step3" + suffix) && ok;
    click(bubble()->skipLink());

    showUpdateDialog(window,
                     ReleaseInfo{QStringLiteral("1.2.0"), QString(),
                                 QStringLiteral("https://quorvane.app/download/1.2.0"),
                                 QStringLiteral("Quorvane 1.2.0\n\n"
                                                "- Folder comparison follows links safely\n"
                                                "- Faster histogram diff on long files\n"
                                                "- The tour spotlights the change buttons\n"
                                                "- Fixed: a skipped update came back\n")},
                     root.settings(), {});
    ok = save(window, outDir + "/update_dialog" + suffix) && ok;
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    registerTextViewer();
    const QString outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    // The dark pass runs only if the light one succeeded.
    const bool ok = shoot(outDir, false) && shoot(outDir, true);
    return ok ? 0 : 1;
}
