// Syntax colouring of a real source in a worker's steady state, and the
// minimap picture of a 100,000-line side.
#include "views/text/diff_minimap.h"
#include "views/text/syntax_colouring.h"

#include <QApplication>
#include <QFile>
#include <QScrollBar>
#include <benchmark/benchmark.h>

using namespace quorvane;

namespace {

// googletest's own source from Debian's googletest package.
QStringList gtestSource()
{
    QFile file(QStringLiteral("/usr/src/googletest/googletest/src/gtest.cc"));
    // A file that can't be opened gives an empty list, which the benchmark reports as a missing
    // package.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
}

void BM_ColourGtestCc(benchmark::State &state)
{
    const QStringList lines = gtestSource();
    if (lines.isEmpty()) {
        state.SkipWithError("gtest.cc not installed (package googletest)");
        return;
    }
    // The first call loads this thread's definitions, as a worker's first request does.
    highlightLines({QStringLiteral("int a;")}, QStringLiteral("cpp"), true);
    for (auto _ : state) {
        std::optional<HighlightedLines> spans = highlightLines(lines, QStringLiteral("cpp"), true);
        if (!spans)
            state.SkipWithError("not coloured");
        benchmark::DoNotOptimize(spans);
    }
    // The line count goes into the label because the length of the installed source decides what a
    // time means.
    state.SetLabel(QStringLiteral("%1 lines").arg(lines.size()).toStdString());
}
BENCHMARK(BM_ColourGtestCc)->Unit(benchmark::kMillisecond);

void BM_MinimapPicture100k(benchmark::State &state)
{
    QList<DiffRow> rows;
    MinimapInput input;
    for (int i = 0; i < 100000; ++i) {
        DiffRow row;
        // Rows 0, 100, 200 and so on up to 99,900 are modified, which makes 1,000 of the 100,000.
        // Their two texts are still equal; the status alone marks them.
        row.status = i % 100 == 0 ? DiffStatus::modified : DiffStatus::same;
        row.leftLine = row.rightLine = i + 1;
        row.leftText = row.rightText =
            QStringLiteral("    value_%1 = compute(value_%1, %2); // step").arg(i).arg(i * 7);
        rows << row;
        // One item for each row in the same order, so item i shows row i.
        input.items.push_back({DisplayItem::Kind::row, i, -1});
    }
    input.rows = makeRowList(rows);
    input.rowHeight = 20;
    input.height = 900;
    input.gutter = QColor(20, 20, 20);
    input.foreground = Qt::white;
    input.faintText = Qt::gray;
    input.movedStrong = Qt::blue;
    input.modifiedStrong = QColor(255, 120, 0);
    input.glyphs = glyphDensityTable();
    // The input is complete before the loop, so the time covers drawing the picture and not
    // building the rows.
    for (auto _ : state)
        benchmark::DoNotOptimize(minimapPicture(input));
}
BENCHMARK(BM_MinimapPicture100k)->Unit(benchmark::kMillisecond);

// A scroll step repaints only the finished picture and the viewport rectangle.
void BM_MinimapRepaintWhileScrolling(benchmark::State &state)
{
    QScrollBar bar(Qt::Vertical);
    // The largest scroll value is the content height less one page: 2,000,000 - 900 = 1,999,100.
    bar.setRange(0, 2'000'000 - 900);
    bar.setPageStep(900);
    DiffMinimap strip(&bar);
    strip.resize(minimapWidth, 900);
    strip.show();
    MinimapInput input;
    for (int i = 0; i < 100000; ++i)
        input.items.push_back({DisplayItem::Kind::row, i, -1});
    QList<DiffRow> rows;
    for (int i = 0; i < 100000; ++i)
        rows << DiffRow{};
    input.rows = makeRowList(rows);
    input.gutter = QColor(20, 20, 20);
    strip.setInput(input);
    strip.setContentHeight(2'000'000, 900);
    // The picture is not there right after setInput, so events are processed until it is. Without
    // this wait the first timed steps would paint a strip that has no picture yet.
    while (strip.image().isNull())
        QCoreApplication::processEvents();
    int value = 0;
    for (auto _ : state) {
        // Moves on by 1,000 and wraps below the maximum: after 1,999,000 comes 2,000,000 %
        // 1,999,100 = 900.
        value = (value + 1000) % bar.maximum();
        bar.setValue(value);
        // repaint paints at once. update would only queue a paint event, and no event loop runs
        // inside the timed loop to deliver it.
        strip.repaint();
    }
}
BENCHMARK(BM_MinimapRepaintWhileScrolling)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // Must come before the QApplication, which picks its platform plugin when it is constructed.
    // With offscreen the widgets need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
