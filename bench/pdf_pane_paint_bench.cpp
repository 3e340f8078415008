// Painting a pane full of rendered pages while scrolling: a page view over the
// valgrind manual, its first pages rendered, scrolled by 40 pixels per frame
// and painted into an image.

#include "app/ui/font_substitution.h"
#include "pdf/pdf_fallback_fonts.h"
#include "pdf/view/pdf_page_view.h"
#include "pdf/view/pdf_viewport_controller.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>

using namespace quorvane;

namespace {

// Measures how long a page view takes to repaint when its pages are already rendered. The setup
// unpacks a manual, opens it and visits each page the scroll will reach, waiting for rendering to
// finish, so the loop times painting rather than page rendering. The loop then pans down in small
// steps, jumps back to the start at a fixed page, and records each frame's time for the
// percentiles reported at the end.
constexpr int kPagesScrolled = 12;

void BM_ScrollPaintRenderedPages(benchmark::State &state)
{
    loadFallbackFonts(QStringLiteral(QUORVANE_SUBSTITUTE_FACES_DIR));
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/quorvane_pane_bench_XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("manual.pdf"));
    QProcess gunzip;
    gunzip.setStandardOutputFile(path);
    gunzip.start(
        QStringLiteral("gzip"),
        {QStringLiteral("-dc"), QStringLiteral("/usr/share/doc/valgrind/valgrind_manual.pdf.gz")});
    // The unpacked file must be complete before it is read back below.
    gunzip.waitForFinished();
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const PdfRenderDocument document = openPdfRenderDocument(file.readAll());

    PdfViewportController viewport;
    PdfPageView view(&viewport);
    view.resize(int(state.range(0)), 1000);
    view.setSource(path, document.pageSizes, document.pageCount());
    view.show();
    // Rendering results arrive through the event loop, so the wait keeps it running. Both
    // conditions matter: before the document is there, an empty pending list does not mean the
    // pages are done.
    const auto settle = [&] {
        while (!view.hasDocument() || !view.pendingPages().isEmpty())
            QTest::qWait(5);
    };
    settle();
    // Two pages more than the scroll range are rendered, 14 in all, because a view near the
    // turning point also shows what lies below it.
    for (int page = 0; page < kPagesScrolled + 2; ++page) {
        viewport.goToPage(page);
        settle();
    }
    viewport.goToPage(0);
    QImage frame(view.size(), QImage::Format_ARGB32_Premultiplied);
    // Page tops are unscaled, so they are multiplied by the scale to compare with the offset in
    // pixels.
    const double end = viewport.pageTops()[kPagesScrolled] * viewport.scale();
    std::vector<double> frames;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        // The vertical offset becomes more negative as the view moves down. With an end of 10,000,
        // an offset of -10,000 sends this frame back to page 0, and -9,960 pans on by 40.
        if (-viewport.offset().y() >= end)
            viewport.goToPage(0);
        else
            viewport.panBy(QPointF(0, -40));
        QPainter painter(&frame);
        view.render(&painter);
        benchmark::DoNotOptimize(frame.bits());
        const double seconds = clock.nsecsElapsed() / 1e9;
        // Manual timing needs this in every iteration. The same measurement is kept in
        // milliseconds for the percentiles.
        state.SetIterationTime(seconds);
        frames.push_back(seconds * 1e3);
    }
    std::sort(frames.begin(), frames.end());
    state.counters["scale"] = viewport.scale();
    state.counters["medianFrameMs"] = frames.empty() ? 0 : frames[frames.size() / 2];
    // The index stays below the size for any non-empty list: 100 frames give index 95, the 96th
    // shortest.
    state.counters["p95FrameMs"] = frames.empty() ? 0 : frames[frames.size() * 95 / 100];
}
// The argument is the view's width in pixels; the height stays at 1000.
BENCHMARK(BM_ScrollPaintRenderedPages)
    ->Arg(800)
    ->Arg(1400)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    // Unlike a fixed setting, this keeps a platform chosen by the caller, and it must precede the
    // application object, which reads it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installFontSubstitutions();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
