// Speed of the diff view on large comparisons: the first screen after a diff
// of two 100,000-line files with 1% edits, and one full repaint while scrolling.
#include "engine/line_diff.h"
#include "views/text/diff_view.h"
#include "views/text/diff_view_body.h"
#include "views/text/diff_view_toolbar.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <benchmark/benchmark.h>

using namespace quorvane;

namespace {

constexpr int lineCount = 100000;

struct Inputs
{
    QStringList left;
    QStringList right;
    DiffRowList rows;
};

const Inputs &inputs()
{
    static const Inputs data = [] {
        Inputs in;
        in.left.reserve(lineCount);
        for (int i = 0; i < lineCount; ++i)
            in.left << QStringLiteral("    value_%1 = compute(alpha, beta, %2); // step %3")
                           .arg(i)
                           .arg(i % 97)
                           .arg(i % 13);
        in.right = in.left;
        for (int i = 50; i < lineCount; i += 100)
            in.right[i] = in.right[i] + QStringLiteral(" + delta");
        const QList<DiffRow> rows = computeLineDiff(in.left, in.right);
        in.rows = makeRowList(rows);
        return in;
    }();
    return data;
}

// Paints the body's viewport into an image, as a frame would.
void paintFrame(DiffView &view, QImage &frame)
{
    QPainter painter(&frame);
    view.body()->viewport()->render(&painter);
}

// Creates the view with the rows and paints its first screen into the frame.
void paintFirstScreen(const DiffRowList &rows, QImage &frame)
{
    DiffViewParams params;
    params.rows = rows;
    params.leftPath = QStringLiteral("left.txt");
    params.rightPath = QStringLiteral("right.txt");
    DiffView view(params);
    view.resize(1400, 950);
    paintFrame(view, frame);
    benchmark::DoNotOptimize(frame.bits());
}

void BM_FirstScreenAfterDiff(benchmark::State &state)
{
    const Inputs &in = inputs();
    QImage frame(1400, 900, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state)
        paintFirstScreen(in.rows, frame);
    state.counters["rows"] = double(in.rows->size());
}
BENCHMARK(BM_FirstScreenAfterDiff)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same first screen with the line diff of the two texts (200,000 lines in
// all, so under the work budget) counted in.
void BM_DiffAndFirstScreen(benchmark::State &state)
{
    const Inputs &in = inputs();
    QImage frame(1400, 900, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        LineDiffResult diff = computeLineDiffResult(in.left, in.right);
        if (diff.pairedByPosition)
            state.SkipWithError("paired by position");
        paintFirstScreen(makeRowList(std::move(diff.rows)), frame);
    }
}
BENCHMARK(BM_DiffAndFirstScreen)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ScrollPaint(benchmark::State &state)
{
    const Inputs &in = inputs();
    DiffViewParams params;
    params.rows = in.rows;
    params.leftPath = QStringLiteral("left.txt");
    params.rightPath = QStringLiteral("right.txt");
    DiffView view(params);
    view.resize(1400, 950);
    QImage frame(1400, 900, QImage::Format_ARGB32_Premultiplied);
    QScrollBar *bar = view.body()->verticalScrollBar();
    int position = 0;
    for (auto _ : state) {
        // Each frame scrolls on by the argument's rows (a wheel step, or a page
        // so that every visible line is laid out anew).
        position = (position + int(state.range(0)) * 20) % std::max(1, bar->maximum());
        bar->setValue(position);
        paintFrame(view, frame);
        benchmark::DoNotOptimize(frame.bits());
    }
    state.counters["cachedLines"] = view.lineCache().size();
}
BENCHMARK(BM_ScrollPaint)
    ->Arg(3)
    ->Arg(45)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
    inputs(); // the diff itself is not part of what is measured
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
