// Renders the folder screen over two copies of released Qt header folders, the
// second edited like a newer version: light, dark, with "Same" filtered out,
// and while a copy runs.
#include "app/core/app_state.h"
#include "app/core/tab_manager.h"
#include "app/ui/app_palette.h"
#include "app/ui/app_root.h"
#include "views/folder/comparison_header_bars.h"
#include "views/folder/dir_tree_list.h"
#include "views/folder/folder_compare_view.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvane;

namespace {

// Compares two slightly different copies of some Qt header folders in a real folder view and saves
// a picture per call of shoot. Each call makes its own temporary folder with the two trees, the
// settings and the autosave file, so one picture cannot affect the next. It sets the theme, shows
// the view, waits for the scan to end, applies what is special to the shot and grabs the window.
// main runs four shots and returns 1 if one of them failed.
const QString headers = QStringLiteral("/usr/include/x86_64-linux-gnu/qt5");

void copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString target = to + "/" + QDir(from).relativeFilePath(it.filePath());
        if (it.fileInfo().isDir())
            QDir().mkpath(target);
        else
            QFile::copy(it.filePath(), target);
    }
}

// Opening for append creates a missing file, so a header absent from the copied module would
// appear as a new file holding just this text.
void append(const QString &path, const QByteArray &text)
{
    QFile file(path);
    if (file.open(QIODevice::Append))
        file.write(text);
}

// Both sides start out equal and the right one is then changed: two headers get an extra line, two
// files are removed so that they exist on the left alone, and one file and one folder are added on
// the right. The rest stays the same, which gives the filtered shot something to hide.
void makeVersions(const QString &left, const QString &right)
{
    for (const char *module : {"QtConcurrent", "QtXml", "QtSql"}) {
        copyTree(headers + "/" + module, left + "/" + module);
        copyTree(headers + "/" + module, right + "/" + module);
    }
    append(right + "/QtConcurrent/qtconcurrentrun.h", "\n// newer run overloads\n");
    append(right + "/QtSql/qsqlquery.h", "\n// bound value helpers\n");
    QFile::remove(right + "/QtXml/qtxmlversion.h");
    QFile::remove(right + "/QtSql/QSqlResult");
    QFile::copy(left + "/QtXml/QDomDocument", right + "/QtXml/QDomStreamReader");
    QDir().mkpath(right + "/QtCore5Compat");
    QFile::copy(left + "/QtXml/qtxmlglobal.h", right + "/QtCore5Compat/qcore5global.h");
}

// qWait keeps the event loop running between the checks, so the awaited work can go on. After 10
// seconds it gives up, but asks once more, so a condition met during the last wait still counts.
bool waitFor(const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 10000)
        QTest::qWait(20);
    return done();
}

enum class Shot { plain, filtered, copying };

bool shoot(const QString &outDir, const QString &name, bool dark, Shot shot)
{
    QTemporaryDir dir;
    const QString left = dir.filePath("qt-5.15.8");
    const QString right = dir.filePath("qt-5.15.10");
    makeVersions(left, right);
    QSettings store(dir.filePath("settings.ini"), QSettings::IniFormat);
    TabManager tabs(&store);
    // Kept in the temporary folder, like the settings, so that a run leaves the user's own files
    // alone.
    tabs.setAutosavePath(dir.filePath("autosave.quorvane"));
    AppState state(&tabs, &store, AppLaunch{});
    tabs.addTab(left, right, QStringLiteral("qt"), ComparisonType::directory);
    const AppPalette &palette = AppPalette::forBrightness(dark);
    QApplication::setPalette(themePalette(palette));
    qApp->setStyleSheet(themeStyleSheet(palette));
    FolderCompareView view(*tabs.currentTab(), &state, nullptr, nullptr);
    view.resize(1400, 820);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        return false;
    FolderCompareViewState &s = view.state();
    if (!waitFor([&] { return !s.scanning && !s.busy; }))
        return false;
    // The new filter is the current one with "same" toggled, passed through the filter bar's own
    // callback.
    if (shot == Shot::filtered)
        view.filterBar()->onFilterChanged(toggleStatusFilter(s.statusFilter, DiffStatus::same));
    // No copy is started; the busy text is set and announced by hand. The file named is one that
    // makeVersions removed from the right side, so it is a fitting one to copy.
    if (shot == Shot::copying) {
        const QString copied = left + "/QtSql/QSqlResult";
        view.treeList()->setBusyText(copied);
        view.treeList()->onBusyTextChanged(copied);
    }
    QTest::qWait(150);
    const bool ok = view.grab().save(QDir(outDir).filePath(name));
    view.close();
    tabs.dispose();
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
    const QString outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(outDir);
    bool ok = shoot(outDir, "folderview_light.png", false, Shot::plain);
    // shoot stands before && so that it runs even after an earlier shot has failed.
    ok = shoot(outDir, "folderview_dark.png", true, Shot::plain) && ok;
    ok = shoot(outDir, "folderview_filtered.png", false, Shot::filtered) && ok;
    ok = shoot(outDir, "folderview_copying.png", true, Shot::copying) && ok;
    return ok ? 0 : 1;
}
