// Renders the archive screen over a released JAR (commons-cli from Debian)
// and a copy edited like a newer release, light and dark, and the error
// state of a ".tar.bz2" on one side.
#include "app/core/app_state.h"
#include "app/core/tab_manager.h"
#include "app/ui/app_palette.h"
#include "app/ui/app_root.h"
#include "views/folder/archive/archive_compare_view.h"
#include "views/folder/archive/archive_extraction.h"
#include "views/folder/archive/archive_repack.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvane;

namespace {

// Must exist on the machine: each picture starts from a copy of it, and shoot() fails without it.
const QString releasedJar = QStringLiteral("/usr/share/java/commons-cli.jar");

void append(const QString &path, const QByteArray &text)
{
    QFile file(path);
    if (file.open(QIODevice::Append))
        file.write(text);
}

// The released JAR, unpacked, edited and packed again by our own code.
bool makeNewerJar(const QString &target)
{
    if (!QFile::copy(releasedJar, target))
        return false;
    QFuture<ArchiveExtractionResult> extracted = extractArchiveToTemp(target);
    // Blocks until the whole tree is unpacked, since the edits below work on its files. An empty
    // folder name means there is nothing to edit.
    extracted.waitForFinished();
    const QString folder = extracted.result().folder;
    if (folder.isEmpty())
        return false;
    // The edits give the comparison two changed files, a removed one and one added in a new
    // folder.
    append(folder + "/META-INF/MANIFEST.MF", "Implementation-Build: 2\n");
    QFile::remove(folder + "/org/apache/commons/cli/PatternOptionBuilder.class");
    append(folder + "/org/apache/commons/cli/HelpFormatter.class", "\n");
    QDir().mkpath(folder + "/org/apache/commons/cli/help");
    // The manifest's text will do as content, as this file only has to appear on one side.
    QFile::copy(folder + "/META-INF/MANIFEST.MF",
                folder + "/org/apache/commons/cli/help/HelpAppendable.class");
    // A result that tests true counts as failure. It is kept until the temporary folder is
    // deleted, which happens either way.
    const bool ok = !repackArchiveNow(folder, target);
    deleteArchiveTempDir(folder);
    return ok;
}

bool waitFor(const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    // qWait() keeps the event loop running between checks, so that queued results can arrive. The
    // condition is evaluated once more at the end, to count a change during the last wait.
    while (!done() && clock.elapsed() < 10000)
        QTest::qWait(20);
    return done();
}

bool shoot(const QString &outDir, const QString &name, bool dark, bool error)
{
    // Declared first and so destroyed last, after the settings, tabs and view that use files in
    // it. Settings and autosave live here too, apart from those of a normal run.
    QTemporaryDir dir;
    const QString left = dir.filePath("commons-cli-1.5.0.jar");
    const QString right = error ? dir.filePath("commons-cli-1.6.0-src.tar.bz2")
                                : dir.filePath("commons-cli-1.6.0.jar");
    if (!QFile::copy(releasedJar, left))
        return false;
    // An empty file is enough, because only the error state is to be shown.
    if (error) {
        QFile file(right);
        if (!file.open(QIODevice::WriteOnly))
            return false;
    } else if (!makeNewerJar(right)) {
        return false;
    }
    QSettings store(dir.filePath("settings.ini"), QSettings::IniFormat);
    TabManager tabs(&store);
    tabs.setAutosavePath(dir.filePath("autosave.quorvane"));
    AppState state(&tabs, &store, AppLaunch{});
    tabs.addArchiveTab(left, right);
    const AppPalette &palette = AppPalette::forBrightness(dark);
    // Palette and style sheet apply to the whole application, so each picture sets both anew
    // before its view is built.
    QApplication::setPalette(themePalette(palette));
    qApp->setStyleSheet(themeStyleSheet(palette));
    ArchiveCompareView view(*tabs.currentTab(), &state, nullptr);
    view.resize(1400, 820);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        return false;
    ArchiveCompareViewState &s = view.state();
    // Waits for a final state: an error, or a finished extraction whose comparison is neither
    // scanning nor busy, as the list could otherwise be incomplete in the picture.
    if (!waitFor([&] {
            return s.extractionState == ExtractionState::error ||
                   (s.extractionState == ExtractionState::done && !s.comparison().scanning &&
                    !s.comparison().busy);
        }))
        return false;
    // Leaves time for repainting after the last state change.
    QTest::qWait(150);
    const bool ok = view.grab().save(QDir(outDir).filePath(name));
    // The view is closed before the tabs behind it are disposed of.
    view.close();
    tabs.dispose();
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Gives a machine without Courier New a fixed-width font of the same character widths, so the
    // layout holds.
    QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
    const QString outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(outDir);
    bool ok = shoot(outDir, "archiveview_light.png", false, false);
    // The call stands left of the &&, so a failed picture does not keep the later ones from being
    // made, yet still turns the exit code to 1.
    ok = shoot(outDir, "archiveview_dark.png", true, false) && ok;
    ok = shoot(outDir, "archiveview_error_light.png", false, true) && ok;
    ok = shoot(outDir, "archiveview_error_dark.png", true, true) && ok;
    return ok ? 0 : 1;
}
