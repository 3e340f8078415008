// Renders the Word screen and the Excel screen in the light and the dark theme
// into the folder given as the first argument; the two documents and the two
// workbooks are the next arguments.
#include "app/core/app_state.h"
#include "app/core/tab_manager.h"
#include "app/ui/app_palette.h"
#include "app/ui/app_root.h"
#include "app/ui/font_substitution.h"
#include "views/documents/office/excel_compare_view.h"
#include "views/documents/office/word_compare_view.h"
#include "views/documents/office/workbook_diff_view.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScrollBar>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvane;

namespace {

// Each shot builds its own application state over a temporary folder, sets the theme on the whole
// application, opens the pair as a tab and grabs a view made from that tab. waitForLoad stands
// between showing and grabbing: it runs the event loop until loading ends or 10 seconds pass, and
// gives false for a view that is still loading or has an error. main takes the light theme and
// then the dark one, goes on after a failed shot and exits with 1 if one failed.
template <typename View> bool waitForLoad(View &view)
{
    QElapsedTimer clock;
    clock.start();
    while (view.loading() && clock.elapsed() < 10000)
        QTest::qWait(20);
    // Gives layout and painting time to catch up before the grab. The error is read after this
    // pause, so one raised meanwhile still counts.
    QTest::qWait(300);
    return !view.loading() && !view.error();
}

bool shootWord(const QString &file, bool dark, const QString &left, const QString &right)
{
    // Declared first and so destroyed last, after the view, the state and the tabs whose settings
    // and autosave paths lie in this folder.
    QTemporaryDir dir;
    QSettings store(dir.filePath("settings.ini"), QSettings::IniFormat);
    TabManager tabs(&store);
    tabs.setAutosavePath(dir.filePath("autosave.quorvane"));
    AppState state(&tabs, &store, AppLaunch{});
    tabs.addFileComparisonTab(left, right);
    const AppPalette &palette = AppPalette::forBrightness(dark);
    QApplication::setPalette(themePalette(palette));
    qApp->setStyleSheet(themeStyleSheet(palette));
    WordCompareView view(&state, nullptr, *tabs.currentTab());
    view.resize(1400, 820);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view) || !waitForLoad(view))
        return false;
    const bool ok = view.grab().save(file);
    view.close();
    return ok;
}

bool shootExcel(const QString &file, bool dark, const QString &left, const QString &right)
{
    QTemporaryDir dir;
    QSettings store(dir.filePath("settings.ini"), QSettings::IniFormat);
    TabManager tabs(&store);
    tabs.setAutosavePath(dir.filePath("autosave.quorvane"));
    AppState state(&tabs, &store, AppLaunch{});
    // The view below is built from currentTab(), so the tab has to be added first. The comparison
    // type is passed outright here, unlike in shootWord.
    tabs.addTab(left, right, QStringLiteral("workbooks"), ComparisonType::excel);
    const AppPalette &palette = AppPalette::forBrightness(dark);
    QApplication::setPalette(themePalette(palette));
    qApp->setStyleSheet(themeStyleSheet(palette));
    ExcelCompareView view(*tabs.currentTab(), &state, nullptr, nullptr);
    view.resize(1400, 820);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view) || !waitForLoad(view))
        return false;
    // A little way down the first sheet, past the edited comment.
    if (SheetPage *page = view.workbookView()->currentPage(); page && page->leftGrid())
        page->leftGrid()->table()->verticalScrollBar()->setValue(2 * 32);
    QTest::qWait(100);
    bool ok = view.grab().save(file);
    // The sheet only the right workbook has, with its banners.
    if (!dark && ok && view.workbookView()->tabBar()) {
        // The right-only sheet is expected on the last tab: three tabs give index 2.
        const int last = int(view.workbookView()->tabBar()->tabs().size()) - 1;
        QTest::mouseClick(view.workbookView()->tabBar()->tabs()[last], Qt::LeftButton);
        QTest::qWait(100);
        // This name holds no theme, so a dark run would overwrite the light picture; hence the
        // check on dark above.
        ok = view.grab().save(
            QFileInfo(file).dir().filePath(QStringLiteral("excelview_right_only_sheet_light.png")));
    }
    view.close();
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    installFontSubstitutions();
    // QApplication has already taken its own options, such as -platform, out of argc, so the
    // program name and five paths make 6.
    if (argc < 6)
        return 2;
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    const QString leftDoc = QString::fromLocal8Bit(argv[2]);
    const QString rightDoc = QString::fromLocal8Bit(argv[3]);
    const QString leftBook = QString::fromLocal8Bit(argv[4]);
    const QString rightBook = QString::fromLocal8Bit(argv[5]);
    bool ok = true;
    for (const bool dark : {false, true}) {
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        // The call stands left of &&, so it runs even when an earlier shot has failed.
        ok = shootWord(out.filePath(QStringLiteral("wordview_%1.png").arg(theme)), dark, leftDoc,
                       rightDoc) &&
             ok;
        ok = shootExcel(out.filePath(QStringLiteral("excelview_%1.png").arg(theme)), dark, leftBook,
                        rightBook) &&
             ok;
    }
    return ok ? 0 : 1;
}
