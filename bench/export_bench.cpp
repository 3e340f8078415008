// Speed of the exports on a large comparison: the patch and the HTML report of
// two 200,000-line files with 1% edits, written from the rows.
#include "app/core/html_report.h"
#include "app/core/unified_diff.h"
#include "engine/line_diff.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

using namespace quorvane;

namespace {

// Both benchmarks draw on one list of diff rows, built by the first call of rows() and kept until
// the process ends. Each fetches the list before its timed loop, so computing the line diff never
// counts towards an export's time. An iteration then renders the complete output once, and the
// counters report the number of rows beside the size of the last output.
constexpr int lineCount = 200000;

// Every 100th line edited, with markup characters for the report to escape.
const QList<DiffRow> &rows()
{
    static const QList<DiffRow> data = [] {
        QStringList left;
        // One more than lineCount, for the empty entry appended after the loop.
        left.reserve(lineCount + 1);
        for (int i = 0; i < lineCount; ++i)
            left << QStringLiteral("    if (value_%1 < limit && x > %2) total += \"step %3\";")
                        .arg(i)
                        .arg(i % 97)
                        .arg(i % 13);
        left << QString(); // the final line break
        QStringList right = left;
        // Edits entries 50, 150, 250 and so on up to 199,950, which makes 2,000 changed lines. The
        // first write detaches right from left, so left keeps its text.
        for (int i = 50; i < lineCount; i += 100)
            right[i] += QStringLiteral(" // edited");
        return computeLineDiff(left, right);
    }();
    return data;
}

void BM_UnifiedDiff200k(benchmark::State &state)
{
    const QList<DiffRow> &in = rows();
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray patch =
            buildUnifiedDiff(in, QStringLiteral("a/left.txt"), QStringLiteral("b/right.txt"));
        bytes = patch.size();
        benchmark::DoNotOptimize(patch.constData());
    }
    state.counters["rows"] = double(in.size());
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_UnifiedDiff200k)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_HtmlReport200k(benchmark::State &state)
{
    const QList<DiffRow> &in = rows();
    qint64 size = 0;
    for (auto _ : state) {
        const QString page =
            buildHtmlReport(in, QStringLiteral("a/left.txt"), QStringLiteral("b/right.txt"));
        // A QString's size counts UTF-16 units, not bytes, so this figure is not in the same unit
        // as the patch's "bytes" counter.
        size = page.size();
        benchmark::DoNotOptimize(page.constData());
    }
    state.counters["rows"] = double(in.size());
    state.counters["chars"] = double(size);
}
BENCHMARK(BM_HtmlReport200k)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
