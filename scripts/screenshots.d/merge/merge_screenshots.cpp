// Renders the three-way merge screen in the light and the dark theme: with one
// conflict left (its card hovered, showing the choice bar) and after resolving
// every conflict, into the folder given as the argument.
#include "app/core/app_settings.h"
#include "app/core/app_state.h"
#include "app/core/tab_manager.h"
#include "app/ui/app_palette.h"
#include "app/ui/app_root.h"
#include "app/ui/remote_source_access.h"
#include "views/text/merge_view.h"
#include "views/text/merge_view_state.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvane;

namespace {

// Writes three versions of a small Python file, merges them in a real merge view and saves the
// window as a PNG file. sample produces the version for a side: some lines differ on one side,
// which a merge can settle alone, and some on both, which conflict. shoot writes the versions to a
// temporary folder, opens them as a three-way tab, waits for loading to end, and then either
// resolves the conflicts or hovers the first one. main makes both pictures in each theme.
QString sample(int side) // 0 base, 1 left, 2 right
{
    // The subtotal line is changed on the left alone, while the tax line differs in all three
    // versions.
    QStringList lines{"def total(prices, rate):",
                      "    \"\"\"Sum of a basket.\"\"\"",
                      side == 1 ? "    subtotal = sum(p for p in prices if p > 0)"
                                : "    subtotal = sum(prices)",
                      side == 0   ? "    tax = subtotal * rate"
                      : side == 1 ? "    tax = round(subtotal * rate, 2)"
                                  : "    tax = subtotal * rate / 100",
                      "    return subtotal + tax",
                      "",
                      "",
                      "def label(prices):"};
    // Changed on the right alone, so there is nothing on the left to conflict with.
    lines << (side == 2 ? "    return f\"{len(prices)} items\"" : "    return str(len(prices))");
    lines << ""
          << "";
    // CODE_3 changed on both sides, one line against one: the table shows its header.
    for (int i = 0; i < 12; ++i) {
        // The value is 100 + i unless a side changes it. CODE_7 is 107 in the base and on the
        // right but 700 on the left, a change on one side. CODE_3 is 103 in the base, 300 on the
        // left and 333 on the right, a conflict.
        int value = 100 + i;
        if (side == 1 && i == 7)
            value = 700;
        if (side > 0 && i == 3)
            value = side == 1 ? 300 : 333;
        lines << QStringLiteral("CODE_%1 = %2").arg(i).arg(value);
    }
    lines << "";
    return lines.join('\n');
}

bool shoot(const QString &outDir, const QString &name, bool dark, bool resolve)
{
    QTemporaryDir dir;
    // The order matches the side numbers that sample takes: base, left, right.
    const QStringList names{"base.py", "ours.py", "theirs.py"};
    for (int side = 0; side < 3; ++side) {
        QFile file(dir.filePath(names[side]));
        if (file.open(QIODevice::WriteOnly))
            file.write(sample(side).toUtf8());
    }
    QSettings store(dir.filePath("settings.ini"), QSettings::IniFormat);
    TabManager tabs(&store);
    tabs.setAutosavePath(dir.filePath("autosave.quorvane"));
    AppSettings settings(&store);
    AppState state(&tabs, &store, AppLaunch{});
    // The output path comes third, between left and right, so the arguments do not follow the
    // order of names. The file merged.py is not written here beforehand.
    tabs.addThreeWayTab(dir.filePath(names[0]), dir.filePath(names[1]), dir.filePath("merged.py"),
                        dir.filePath(names[2]));

    const AppPalette &palette = AppPalette::forBrightness(dark);
    QApplication::setPalette(themePalette(palette));
    qApp->setStyleSheet(themeStyleSheet(palette));
    MergeView view(state, &settings, unavailableRemoteSources(), *tabs.currentTab());
    view.resize(1400, 820);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        return false;
    QElapsedTimer clock;
    clock.start();
    // Handles events while loading goes on and stops after 10 seconds at the latest; the code
    // below then runs in either case.
    while (view.state().loading() && clock.elapsed() < 10000)
        QTest::qWait(20);
    MergeOutputList *list = view.body()->outputPanel()->list();
    // Takes the left version for rows that are still in conflict, have no resolved lines yet and
    // belong to a chunk, which is tested before it is dereferenced. For CODE_3 that means 300 and
    // not 333.
    if (resolve) {
        for (const MergeRow &row : view.state().rows())
            if (row.state == ThreeWayStatus::conflict && !row.resolvedLines && row.chunk)
                view.state().applyResolution(*row.chunk, AcceptMode::left);
    } else if (!list->conflictBlocks().isEmpty()) {
        // Hovered, so that the card shows its choice bar.
        const QPoint at = list->blockRect(list->conflictBlocks().first()).center();
        // Sent to the viewport, since that is the widget of a scroll area that receives mouse
        // events. The block's centre is used as a position in the viewport and mapped to the
        // screen for the global one.
        QMouseEvent move(QEvent::MouseMove, at, list->viewport()->mapToGlobal(at), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &move);
    }
    QTest::qWait(100);
    const bool ok = view.grab().save(QDir(outDir).filePath(name));
    view.close();
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(outDir);
    bool ok = true;
    for (bool dark : {false, true}) {
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        // The &= operator evaluates its right side in any case, so all four pictures are attempted
        // even if one fails.
        ok &= shoot(outDir, QStringLiteral("merge_conflict_%1.png").arg(theme), dark, false);
        ok &= shoot(outDir, QStringLiteral("merge_resolved_%1.png").arg(theme), dark, true);
    }
    return ok ? 0 : 1;
}
