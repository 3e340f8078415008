// Three-way merge and structural comparison on generated inputs.
#include "app/core/app_state.h"
#include "app/core/tab_manager.h"
#include "app/ui/remote_source_access.h"
#include "engine/structural_matcher.h"
#include "engine/three_way_merge.h"
#include "engine/usir_node.h"
#include "views/text/merge_output.h"
#include "views/text/merge_view.h"
#include "views/text/merge_view_state.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

using namespace quorvane;

namespace {

// Builds predictable source text in memory and times the merge at several depths: the bare line
// merge, a tree-based diff, the full read-merge-output run, and one painted frame of the merge
// table. The line inputs start from the same numbered statements, and edits are laid over copies
// at fixed strides, so which lines collide is known in advance. The first two benchmarks keep
// their inputs in memory, while the last three share one set of files on disk that is created on
// first use. Setup sits before each timing loop, so only the loop body is measured.
QStringList generatedLines(int count)
{
    QStringList lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i)
        lines.append(
            QStringLiteral("    value_%1 = compute(%2, %3);").arg(i).arg(i % 97).arg(i % 13));
    return lines;
}

// Every `every`-th line (shifted by `offset`) edited.
QStringList edited(QStringList lines, int every, int offset)
{
    for (int i = offset; i < lines.size(); i += every)
        lines[i] += QStringLiteral(" // edited");
    return lines;
}

void BM_ThreeWayMerge(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    const QStringList base = generatedLines(n);
    // Offsets 3 and 51 with the same step of 100 never meet, so no line is edited on both sides.
    // At 20,000 lines each side has 200 edits.
    const QStringList left = edited(base, 100, 3);
    const QStringList right = edited(base, 100, 51);
    for (auto _ : state)
        benchmark::DoNotOptimize(threeWayMerge(base, left, right));
}
BENCHMARK(BM_ThreeWayMerge)->Arg(20000)->Unit(benchmark::kMillisecond);

// A file of `count` five-line functions; the tree hashes each function's text.
std::pair<QStringList, UsirNode> functions(int count, int changeEvery)
{
    QStringList lines;
    std::vector<UsirNode> decls;
    for (int f = 0; f < count; ++f) {
        const int start = static_cast<int>(lines.size());
        // A step of 0 means no changes, and testing it first also keeps the remainder from
        // dividing by zero. With a step of 20, function 40 returns "x * 40 + 1" instead of "x *
        // 40".
        const QString body = changeEvery > 0 && f % changeEvery == 0
                                 ? QStringLiteral("    return x * %1 + 1;").arg(f)
                                 : QStringLiteral("    return x * %1;").arg(f);
        lines << QStringLiteral("fn f%1(x) {").arg(f) << QStringLiteral("    // step") << body
              << QStringLiteral("}") << QString();
        // Line numbers count from 0, with the last line passed before the first. The function node
        // spans start to start + 3, its closing brace, and leaves out the blank fifth line. The
        // return node covers the body line alone and carries its trimmed text, so an altered body
        // shows up in the tree as well as in the lines.
        decls.push_back(makeUsirNode(
            start + 3, start, QStringLiteral("usir.function"), std::nullopt,
            {makeUsirNameNode(QStringLiteral("f%1").arg(f), start + 1),
             makeUsirNode(start + 2, start + 2, QStringLiteral("usir.return"), body.trimmed())}));
    }
    UsirNode root = makeUsirNode(static_cast<int>(lines.size()) - 1, 0, QStringLiteral("usir.file"),
                                 std::nullopt, std::move(decls));
    return {lines, root};
}

void BM_SemanticDiffTrees(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    // Both trees are built up front, so parsing is no part of the figure. For 2,000 functions the
    // right side differs in 100 bodies.
    const auto [left, leftRoot] = functions(n, 0);
    const auto [right, rightRoot] = functions(n, 20);
    const QString lang = QStringLiteral("go");
    const DiffOptions options = defaultDiffOptions().copyWith(
        {.algorithm = DiffAlgorithm::semantic, .semanticLanguage = lang});
    for (auto _ : state)
        benchmark::DoNotOptimize(
            semanticDiffTrees(left, right, lang, leftRoot, options, lang, rightRoot));
}
BENCHMARK(BM_SemanticDiffTrees)->Arg(2000)->Unit(benchmark::kMillisecond);

// Three 24,000-line files, each side editing 1% of the lines, some of them the same.
struct MergeFiles
{
    // The folder must stay the first member: the three path initialisers below call it, and
    // members are initialised in declaration order.
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/quorvane_merge_bench_XXXXXX")};
    QString base = dir.filePath(QStringLiteral("base.txt"));
    QString left = dir.filePath(QStringLiteral("left.txt"));
    QString right = dir.filePath(QStringLiteral("right.txt"));

    MergeFiles()
    {
        const QStringList lines = generatedLines(24000);
        write(base, lines);
        write(left, edited(lines, 100, 3));
        write(right, edited(edited(lines, 100, 51), 400, 3));
    }
    static void write(const QString &path, const QStringList &lines)
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    }
};

// The files are written once, on the first call, and kept until the program exits, when the
// temporary folder is removed with them. Callers treat them as read-only, since later benchmarks
// read the same files.
MergeFiles &mergeFiles()
{
    static MergeFiles files;
    return files;
}

// What one run of the screen does off the user-interface thread and after it.
void BM_MergeRun(benchmark::State &state)
{
    const MergeFiles &files = mergeFiles();
    for (auto _ : state) {
        // Reading is inside the loop, so file access counts towards the time. The order base,
        // left, right is the order in which the results are handed to the merge below.
        const auto sides = readMergeSides({MergeSideSource{files.base, std::nullopt},
                                           MergeSideSource{files.left, std::nullopt},
                                           MergeSideSource{files.right, std::nullopt}});
        const QList<MergeRow> rows =
            autoResolveMergeRows(threeWayMerge((*sides)[0], (*sides)[1], (*sides)[2]));
        benchmark::DoNotOptimize(countUnresolvedConflicts(rows));
        benchmark::DoNotOptimize(buildMergeOutputItems(rows));
        benchmark::DoNotOptimize(mergeOutputLines(rows));
    }
}
BENCHMARK(BM_MergeRun)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer on the same files, timed in the same run.
void BM_GitMergeFile(benchmark::State &state)
{
    const MergeFiles &files = mergeFiles();
    for (auto _ : state) {
        QProcess git;
        // The -p option sends the merge to standard output; without it git would overwrite the
        // left file, which the other benchmarks use too. The command takes the base between the
        // two sides, unlike the calls above.
        git.start(QStringLiteral("git"), {QStringLiteral("merge-file"), QStringLiteral("-p"),
                                          files.left, files.base, files.right});
        git.waitForFinished();
        benchmark::DoNotOptimize(git.readAllStandardOutput());
    }
}
// Wall-clock time is needed because the work happens in a child process, whose processor time is
// not counted for this thread. Process start-up is therefore part of the figure.
BENCHMARK(BM_GitMergeFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// One frame of the table after scrolling a page, over the merge of the same files.
void BM_MergeTableScrollPaint(benchmark::State &state)
{
    const MergeFiles &files = mergeFiles();
    // Declared first so that it is destroyed last, after the view, state, tabs and settings that
    // keep files in it.
    QTemporaryDir dir;
    QSettings store(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    TabManager tabs(&store);
    tabs.setAutosavePath(dir.filePath(QStringLiteral("autosave.quorvane")));
    AppState appState(&tabs, &store, AppLaunch{});
    tabs.addThreeWayTab(files.base, files.left, dir.filePath(QStringLiteral("out.txt")),
                        files.right);
    MergeView view(appState, nullptr, unavailableRemoteSources(), *tabs.currentTab());
    view.resize(1400, 900);
    view.show();
    QElapsedTimer waited;
    waited.start();
    // The view loads through the event loop, which nothing else runs here, so events are pumped by
    // hand until loading ends or 30 seconds pass.
    while (view.state().loading() && waited.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    MergeTable *table = view.body()->table();
    QScrollBar *bar = table->verticalScrollBar();
    QImage frame(table->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Scrolling wraps round to the top: at 990 with a page of 30 and a maximum of 1000, the
        // next value is 20. The lower bound of 1 avoids a remainder by zero when all rows fit.
        bar->setValue((bar->value() + bar->pageStep()) % std::max(1, bar->maximum()));
        table->viewport()->render(&frame);
    }
    state.counters["rows"] = double(view.state().rows().size());
}
BENCHMARK(BM_MergeTableScrollPaint)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The platform is chosen when the application object is constructed, so this has to come
    // first. It replaces any value already set.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
