// Renders the image screen on two icons of the installed icon theme, the empty and the full
// wastebasket: light and dark, with the heat map beside the overlay.
#include "app/ui/app_palette.h"
#include "app/ui/app_root.h"
#include "views/documents/image/image_compare_view.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>

using namespace quorvane;

namespace {

// Compares two icons from a fixed system folder in a real image view and saves one picture per
// theme. shoot sets the theme, shows the view, waits for the comparison, then turns on the heat
// map and grabs the window. main first checks that the icons are installed and combines the
// results into the exit code.
const QString iconFolder = QStringLiteral("/usr/share/icons/Adwaita/256x256/");

bool shoot(const QString &outDir, const QString &name, bool dark)
{
    const AppPalette &palette = AppPalette::forBrightness(dark);
    QApplication::setPalette(themePalette(palette));
    qApp->setStyleSheet(themeStyleSheet(palette));
    ImageCompareView view(iconFolder + QStringLiteral("places/user-trash.png"),
                          iconFolder + QStringLiteral("status/user-trash-full.png"));
    view.resize(1200, 640);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        return false;
    // Either a result or an error ends the wait, which lasts at most 10 seconds, so the error is
    // tested again afterwards.
    if (!QTest::qWaitFor([&] { return view.result() || view.errorText(); }, 10000) ||
        view.errorText())
        return false;
    view.setShowHeatmap(true);
    view.setHeatmapIntensity(6);
    view.setPanOffset(QPointF(14, 6));
    QTest::qWait(150);
    return view.grab().save(QDir(outDir).filePath(name));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(outDir);
    if (!QFile::exists(iconFolder + QStringLiteral("places/user-trash.png"))) {
        fprintf(stderr, "adwaita-icon-theme is not installed\n");
        return 1;
    }
    bool ok = true;
    // The shot is taken before ok is tested, so a failed light picture does not keep the dark one
    // from being made.
    for (const bool dark : {false, true})
        ok = shoot(outDir,
                   dark ? QStringLiteral("imageview_dark.png")
                        : QStringLiteral("imageview_light.png"),
                   dark) &&
             ok;
    return ok ? 0 : 1;
}
