// Line diff kernels on generated input. With --diff-files it is instead a small
// driver that diffs two files once (for bench/compare_line_diff.sh).

#include "engine/line_diff.h"
#include "engine/sequence_diff.h"
#include "engine/text_decoding.h"
#include "engine/word_diff.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>

using namespace quorvane;

namespace {

// The number n goes into the text, so two lines with different numbers never compare equal,
// whatever words are drawn.
QString randomLine(QRandomGenerator &rng, int n)
{
    static const char *const words[] = {
        "return", "value",  "index", "count", "if", "else", "for", "while", "int", "auto",
        "const",  "result", "left",  "right", "=",  "+",    "(",   ")",     "{",   "}"};
    QString line = QString("    line_%1").arg(n);
    // bounded(8) gives 0 to 7, so a line gets 3 to 10 words.
    const int count = 3 + static_cast<int>(rng.bounded(8));
    for (int i = 0; i < count; ++i)
        line += QLatin1Char(' ') + QLatin1String(words[rng.bounded(20)]);
    return line;
}

struct Pair
{
    QStringList left;
    QStringList right;
};

// `lines` lines; about `editPercent` of them are replaced, deleted or have a
// line inserted after them, spread over the whole text.
Pair generate(int lines, double editPercent, quint32 seed)
{
    // A fixed seed gives the same text on each run, so times of different builds can be compared.
    QRandomGenerator rng(seed);
    Pair p;
    p.left.reserve(lines);
    for (int i = 0; i < lines; ++i)
        p.left << randomLine(rng, i);
    // Turns the percentage into a one-in-N chance: 1.0 gives 100, and 3.0 gives 33 because the
    // fraction is cut off. editPercent must be above 0 and at most 100, so that N is at least 1.
    const int everyN = static_cast<int>(100.0 / editPercent);
    for (int i = 0; i < lines; ++i) {
        if (rng.bounded(everyN) != 0) {
            p.right << p.left[i];
            continue;
        }
        // The three kinds of edit are equally likely, so the right side keeps about the length of
        // the left.
        switch (rng.bounded(3)) {
        case 0:
            // Numbers from `lines` up are not used on the left, so a replacement can't match a
            // left line by chance. Inserted lines start at 2 * lines for the same reason: with
            // 200,000 lines, replacements use 200,000 to 399,999 and insertions 400,000 to
            // 599,999.
            p.right << randomLine(rng, lines + i);
            break;
        case 1:
            break; // deleted
        default:
            p.right << p.left[i] << randomLine(rng, 2 * lines + i);
        }
    }
    return p;
}

void BM_HistogramSegment200k(benchmark::State &state)
{
    const Pair p = generate(200000, 1.0, 1);
    const DiffOptions o = DiffOptions().copyWith({.detectMoves = false});
    for (auto _ : state)
        benchmark::DoNotOptimize(
            diffSegment(p.left, p.right, o, 0, p.left.size(), 0, p.right.size()));
}
BENCHMARK(BM_HistogramSegment200k)->Unit(benchmark::kMillisecond);

void BM_ComputeLineDiff24kMoves(benchmark::State &state)
{
    const Pair p = generate(24000, 1.0, 2);
    for (auto _ : state)
        benchmark::DoNotOptimize(computeLineDiff(p.left, p.right));
}
BENCHMARK(BM_ComputeLineDiff24kMoves)->Unit(benchmark::kMillisecond);

void BM_MyersNoCommonLine24k(benchmark::State &state)
{
    // The same numbers appear on both sides, but the first word always differs, so no left line
    // equals a right one.
    QStringList left, right;
    for (int i = 0; i < 24000; ++i) {
        left << QString("left line %1").arg(i);
        right << QString("right line %1").arg(i);
    }
    const DiffOptions o = DiffOptions().copyWith({.algorithm = DiffAlgorithm::myers});
    for (auto _ : state)
        benchmark::DoNotOptimize(computeLineDiff(left, right, o));
}
BENCHMARK(BM_MyersNoCommonLine24k)->Unit(benchmark::kMillisecond);

// The same with one line in common: the full search over about 48,000 steps.
void BM_MyersOneCommonLine24k(benchmark::State &state)
{
    QStringList left, right;
    for (int i = 0; i < 24000; ++i) {
        left << QString("left line %1").arg(i);
        right << QString("right line %1").arg(i);
    }
    // Both sides hold the shared line at index 12,000. The other 23,999 lines on each side must be
    // deleted or inserted, which gives the 47,998 steps of the shortest edit script.
    left[12000] = right[12000] = "shared";
    const DiffOptions o =
        DiffOptions().copyWith({.algorithm = DiffAlgorithm::myers, .detectMoves = false});
    for (auto _ : state)
        benchmark::DoNotOptimize(computeLineDiff(left, right, o));
}
// One iteration is set by hand; otherwise the library chooses the count and may repeat this slow
// search.
BENCHMARK(BM_MyersOneCommonLine24k)->Unit(benchmark::kMillisecond)->Iterations(1);

// Above ~52,000 lines Myers keeps checkpoints instead of direction bits; an
// anchored stretch of two 30,000-line sides that share one line.
void BM_MyersCheckpointed30k(benchmark::State &state)
{
    QStringList left, right;
    for (int i = 0; i < 30000; ++i) {
        left << QString("left line %1").arg(i);
        right << QString("right line %1").arg(i);
    }
    // The two sides have 60,000 lines together, which is above the checkpoint limit, while the
    // 48,000 of the benchmark before are below it.
    left[15000] = right[15000] = "shared";
    const DiffOptions o =
        DiffOptions().copyWith({.algorithm = DiffAlgorithm::myers, .detectMoves = false});
    // The end bounds repeat the line count of the loop above, so change them together.
    for (auto _ : state)
        benchmark::DoNotOptimize(diffSegment(left, right, o, 0, 30000, 0, 30000));
}
BENCHMARK(BM_MyersCheckpointed30k)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_WordDiffLongLine(benchmark::State &state)
{
    QString left, right;
    for (int i = 0; i < 400; ++i) {
        left += QString("word%1 ").arg(i);
        // Words 0, 37, 74 and so on up to 370 differ, which is 11 of the 400. The rest are equal
        // on both sides.
        right += QString(i % 37 ? "word%1 " : "changed%1 ").arg(i);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(computeWordDiff(left, right, true));
}
BENCHMARK(BM_WordDiffLongLine)->Unit(benchmark::kMicrosecond);

long peakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // This is the peak over the whole life of the process, so it includes reading the files. Linux
    // gives it in kilobytes; some other systems use bytes.
    return usage.ru_maxrss;
}

// --diff-files LEFT RIGHT [histogram|patience|myers] [segment|whole]
int diffFiles(int argc, char **argv)
{
    // The program name, the flag and the two paths make four arguments. Bad usage, unreadable
    // files and an unknown algorithm all end with code 2.
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s --diff-files LEFT RIGHT [algorithm] [segment|whole]\n",
                     argv[0]);
        return 2;
    }
    QElapsedTimer total;
    total.start();
    const auto left = readTextFile(QString::fromLocal8Bit(argv[2]));
    const auto right = readTextFile(QString::fromLocal8Bit(argv[3]));
    if (!left || !right) {
        std::fprintf(stderr, "cannot read the input files\n");
        return 2;
    }
    // Taken before the options are parsed, so it holds the reading and decoding of the two files
    // alone.
    const qint64 readMs = total.elapsed();
    const auto algorithm = diffAlgorithmFromName(argc > 4 ? argv[4] : "histogram");
    if (!algorithm) {
        std::fprintf(stderr, "unknown algorithm\n");
        return 2;
    }
    // A missing or different fifth argument means a segment diff. The choice also decides about
    // moves: they are detected for the whole diff and not for the segment.
    const bool whole = argc > 5 && std::strcmp(argv[5], "whole") == 0;
    const DiffOptions o = DiffOptions().copyWith({.algorithm = *algorithm, .detectMoves = whole});
    QElapsedTimer diffTimer;
    diffTimer.start();
    // The segment call gets the full range of both files, so the two modes work on the same lines
    // and differ in what is done around the kernel.
    const QList<DiffRow> rows = whole ? computeLineDiff(left->lines, right->lines, o)
                                      : diffSegment(left->lines, right->lines, o, 0,
                                                    left->lines.size(), 0, right->lines.size());
    const qint64 diffMs = diffTimer.elapsed();
    int changed = 0;
    // Each comparison adds 0 or 1, so this counts rows and not single lines: a row that pairs two
    // different lines counts once.
    for (const DiffRow &r : rows)
        changed += r.status != DiffStatus::same;
    std::printf("rows %lld changed %d read_ms %lld diff_ms %lld total_ms %lld peak_rss_kb %ld\n",
                static_cast<long long>(rows.size()), changed, static_cast<long long>(readMs),
                static_cast<long long>(diffMs), static_cast<long long>(total.elapsed()),
                peakRssKb());
    // Like other command-line tools, leave freeing the inputs and rows to the
    // system: the wall time compared is reading and diffing.
    std::fflush(stdout);
    // _Exit runs no destructors and need not flush the stdio buffers, so without the fflush before
    // it the result line could be lost when stdout is a pipe.
    std::_Exit(0);
}

} // namespace

int main(int argc, char **argv)
{
    // Checked before the benchmark library sees the arguments, because it doesn't know this flag
    // and the check below would reject it.
    if (argc > 1 && std::strcmp(argv[1], "--diff-files") == 0)
        return diffFiles(argc, argv);
    benchmark::Initialize(&argc, argv);
    // True when arguments are left that the library didn't take, so a mistyped flag stops the run
    // before any benchmark starts.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
