// The PDF screen on two large files: how long the user-interface thread ever
// goes without running a 10 ms timer while both files are extracted, compared
// and their first pages rendered, and how long after the comparison's result
// the first pages of both panes are drawn. Not a Google Benchmark: one run per
// pair, printed as figures.
#include "app/core/app_state.h"
#include "app/core/tab_manager.h"
#include "app/ui/font_substitution.h"
#include "pdf/pdf_fallback_fonts.h"
#include "pdf/screen/pdf_compare_view.h"
#include "pdf/screen/pdf_result_view.h"
#include "pdf/view/pdf_pane.h"
#include "pdf/view/pdf_viewport_controller.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <zlib.h>

using namespace quorvane;

namespace {

// A corpus file, unpacked into the folder when it is gzip-compressed.
QString unpacked(const QString &path, const QTemporaryDir &dir)
{
    if (!path.endsWith(QLatin1String(".gz")))
        return path;
    const QString target = dir.filePath(path.section(QLatin1Char('/'), -1).chopped(3));
    gzFile gz = gzopen(QFile::encodeName(path).constData(), "rb");
    QFile out(target);
    if (!gz || !out.open(QIODevice::WriteOnly))
        return QString();
    char buffer[65536];
    int n;
    while ((n = gzread(gz, buffer, sizeof buffer)) > 0)
        out.write(buffer, n);
    gzclose(gz);
    return target;
}

bool firstPagesDrawn(const PdfResultView *view)
{
    for (bool left : {true, false}) {
        const PdfPageView *page = view->pane(left)->pageView();
        if (!page->renderedPages().contains(0) && !page->failedPages().contains(0))
            return false;
    }
    return true;
}

int run(const QString &left, const QString &right)
{
    QTemporaryDir dir;
    QSettings store(dir.filePath("settings.ini"), QSettings::IniFormat);
    TabManager tabs(&store);
    tabs.setAutosavePath(dir.filePath("autosave.json"));
    AppState state(&tabs, &store, AppLaunch{});
    tabs.addTab(left, right, QStringLiteral("bench"), ComparisonType::file);

    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 longestGap = 0;
    qint64 longestGapEnd = 0;
    QTimer probe;
    probe.setInterval(10);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        if (now - lastTick > longestGap) {
            longestGap = now - lastTick;
            longestGapEnd = now;
        }
        lastTick = now;
    });

    // The window's own first show is not part of the comparison; the load
    // starts from the event loop right after it.
    PdfCompareView view(&state, nullptr, *tabs.currentTab());
    view.resize(1400, 900);
    view.show();
    clock.start();
    probe.start();
    qint64 resultAt = -1;
    qint64 drawnAt = -1;
    while (clock.elapsed() < 120000 && drawnAt < 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
        if (resultAt < 0 && view.resultView())
            resultAt = clock.elapsed();
        if (resultAt >= 0 && firstPagesDrawn(view.resultView())) {
            // The pages are painted with the next frame.
            QTest::qWait(20);
            drawnAt = clock.elapsed();
        }
    }
    probe.stop();
    if (drawnAt < 0) {
        std::printf("no result within 120 s\n");
        return 1;
    }
    std::printf("%s vs %s\n", qPrintable(left.section('/', -1)),
                qPrintable(right.section('/', -1)));
    std::printf("  comparison result after   %6lld ms (from the window's first show)\n",
                static_cast<long long>(resultAt));
    std::printf("  first pages drawn after   %6lld ms (%lld ms after the result)\n",
                static_cast<long long>(drawnAt), static_cast<long long>(drawnAt - resultAt));
    std::printf("  longest user-interface stall %4lld ms (10 ms timer), ending at %lld ms\n",
                static_cast<long long>(longestGap), static_cast<long long>(longestGapEnd));
    std::printf("  cores: %d\n", QThread::idealThreadCount());
    state.dispose();
    tabs.dispose();
    tabs.waitForAutosaveWrites();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installFontSubstitutions();
    // The substitute faces live in the build folder, not beside this program.
    loadFallbackFonts(QStringLiteral(QUORVANE_SUBSTITUTE_FACES_DIR));
    QTemporaryDir dir;
    const QStringList args = app.arguments().mid(1);
    const QString left = unpacked(args.value(0, "/usr/share/doc/gnuplot/gnuplot.pdf"), dir);
    const QString right =
        unpacked(args.value(1, "/usr/share/doc/valgrind/valgrind_manual.pdf.gz"), dir);
    return run(left, right);
}
