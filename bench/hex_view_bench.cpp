// The binary compare screen: from opening two files to the first screen of
// rows, and painting a screen of rows while scrolling.
#include "app/core/app_state.h"
#include "app/core/tab_manager.h"
#include "app/ui/font_substitution.h"
#include "views/documents/hex/binary_compare_view.h"
#include "views/documents/hex/hex_diff_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

using namespace quorvane;

namespace {

// Two files of `size` bytes; the right one has `percent` of its bytes changed
// at random places.
struct FilePair
{
    // Written chunk by chunk, so that making them does not raise the peak
    // the screen is measured by.
    FilePair(qint64 size, int percent)
    {
        // Set before anything can fail, so both paths are filled in even when the files cannot be
        // opened.
        leftPath = dir.filePath(QStringLiteral("left.bin"));
        rightPath = dir.filePath(QStringLiteral("right.bin"));
        QFile left(leftPath);
        QFile right(rightPath);
        if (!left.open(QIODevice::WriteOnly) || !right.open(QIODevice::WriteOnly))
            return;
        // The fixed seed gives the same bytes and the same changes on every run.
        QRandomGenerator random(44);
        constexpr int chunkSize = 1 << 20;
        QByteArray chunk(chunkSize, '\0');
        for (qint64 done = 0; done < size; done += chunkSize) {
            const int n = int(std::min<qint64>(chunkSize, size - done));
            chunk.resize(n);
            for (int i = 0; i + 4 <= n; i += 4)
                *reinterpret_cast<quint32 *>(chunk.data() + i) = random.generate();
            // The left file has to be written before the bytes are altered, since both sides come
            // from the same buffer.
            left.write(chunk);
            // For 1% of a full chunk this makes 10,485 changes. The XOR value lies between 1 and
            // 255, never 0, so each hit alters its byte; a place can be drawn twice, so the share
            // is an upper bound.
            for (int i = 0; i < n * percent / 100; ++i)
                chunk.data()[random.bounded(n)] ^= char(1 + random.bounded(255));
            right.write(chunk);
        }
    }
    // Deletes both files when the pair is destroyed, so the pair must outlive whatever reads them.
    QTemporaryDir dir;
    QString leftPath;
    QString rightPath;
};

qint64 peakResidentMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in KiB, so this gives MiB. It is the highest value since the process
    // started and never falls, so a later run also carries the peak of earlier ones.
    return usage.ru_maxrss / 1024;
}

// Opens the screen on the pair and waits for its first screen of rows.
void BM_OpenToFirstRows(benchmark::State &state)
{
    // The argument is in MiB: 8 << 20 is 8,388,608 bytes.
    FilePair pair(state.range(0) << 20, 1);
    for (auto _ : state) {
        // Fresh settings and autosave files for each iteration, so that no state carries over from
        // the one before.
        QTemporaryDir dir;
        QSettings store(dir.filePath("settings.ini"), QSettings::IniFormat);
        TabManager tabs(&store);
        tabs.setAutosavePath(dir.filePath("autosave.quorvane"));
        AppState appState(&tabs, &store, AppLaunch{});
        tabs.addFileComparisonTab(pair.leftPath, pair.rightPath);
        QElapsedTimer clock;
        // Started only now, so that setting up the tabs and the application state is not timed.
        clock.start();
        {
            // The inner block destroys the view before the tabs it was built on are disposed of.
            BinaryCompareView view(appState, *tabs.currentTab());
            view.resize(1400, 820);
            view.show();
            // qWait() keeps events running, which lets the view make progress. The wait is given
            // up after 30 seconds.
            while ((view.loading() || view.hexView()->computing()) && clock.elapsed() < 30000)
                QTest::qWait(1);
            QImage frame(1400, 820, QImage::Format_ARGB32_Premultiplied);
            QPainter painter(&frame);
            view.render(&painter);
            // Taken after the render and before the view is destroyed, so the time covers
            // construction, loading and one full paint, but no teardown.
            state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
            state.counters["rows"] = double(view.hexView()->rowCount());
            state.counters["differingRows"] = double(view.hexView()->differingRowCount());
        }
        tabs.dispose();
        // The writes must be finished before the temporary directory that holds the autosave file
        // is removed at the end of the iteration.
        tabs.waitForAutosaveWrites();
    }
    state.counters["peakMB"] = double(peakResidentMb());
}
BENCHMARK(BM_OpenToFirstRows)
    ->Arg(8)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3);

// Scrolls by a page and paints the whole row list again.
void BM_ScrollPaint(benchmark::State &state)
{
    FilePair pair(8 << 20, 1);
    QFile left(pair.leftPath);
    QFile right(pair.rightPath);
    left.open(QIODevice::ReadOnly);
    right.open(QIODevice::ReadOnly);
    HexDiffView view;
    view.resize(1400, 820);
    view.setBytes(left.readAll(), right.readAll());
    view.show();
    // Waits until the view has finished computing, so that the loop below measures scrolling and
    // painting only.
    while (view.computing())
        QTest::qWait(5);
    QWidget *viewport = view.rowList()->viewport();
    QImage frame(viewport->size(), QImage::Format_ARGB32_Premultiplied);
    QScrollBar *bar = view.rowList()->verticalScrollBar();
    int position = 0;
    for (auto _ : state) {
        // Wraps round to the top; max() guards against a zero range.
        position = (position + bar->pageStep()) % std::max(1, bar->maximum());
        bar->setValue(position);
        QPainter painter(&frame);
        viewport->render(&painter);
        benchmark::DoNotOptimize(frame.bits());
    }
    state.counters["bytesPerRow"] = view.bytesPerRow();
}
BENCHMARK(BM_ScrollPaint)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Done before any benchmark creates a widget, so that all of them are laid out with the
    // substituted fonts.
    installFontSubstitutions();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
