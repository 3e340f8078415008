// Renders the binary compare screen on two released executables in the light
// and the dark theme, at the first change with a hex digit typed, into the
// folder given as the first argument. The two files are the next arguments.
#include "app/core/app_state.h"
#include "app/core/tab_manager.h"
#include "app/ui/app_palette.h"
#include "app/ui/app_root.h"
#include "app/ui/font_substitution.h"
#include "views/documents/hex/binary_compare_view.h"
#include "views/documents/hex/hex_diff_view.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvane;

namespace {

bool shoot(const QString &outDir, const QString &name, bool dark, const QString &left,
           const QString &right)
{
    QTemporaryDir dir;
    QSettings store(dir.filePath("settings.ini"), QSettings::IniFormat);
    TabManager tabs(&store);
    tabs.setAutosavePath(dir.filePath("autosave.quorvane"));
    AppState state(&tabs, &store, AppLaunch{});
    tabs.addFileComparisonTab(left, right);

    const AppPalette &palette = AppPalette::forBrightness(dark);
    QApplication::setPalette(themePalette(palette));
    qApp->setStyleSheet(themeStyleSheet(palette));
    BinaryCompareView view(state, *tabs.currentTab());
    view.resize(1400, 820);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        return false;
    QElapsedTimer clock;
    clock.start();
    while ((view.loading() || view.hexView()->computing()) && clock.elapsed() < 10000)
        QTest::qWait(20);
    if (view.error())
        return false;
    QTest::keyClick(view.hexView()->rowList(), Qt::Key_F7);
    QTest::keyClicks(view.hexView()->rowList(), QStringLiteral("a"));
    QTest::qWait(300); // past the scroll animation
    const bool ok = view.grab().save(QDir(outDir).filePath(name));
    view.close();
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    installFontSubstitutions();
    if (argc < 4)
        return 2;
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    const QString left = QString::fromLocal8Bit(argv[2]);
    const QString right = QString::fromLocal8Bit(argv[3]);
    QDir().mkpath(outDir);
    const bool light = shoot(outDir, QStringLiteral("hexview_light.png"), false, left, right);
    const bool dark = shoot(outDir, QStringLiteral("hexview_dark.png"), true, left, right);
    return light && dark ? 0 : 1;
}
