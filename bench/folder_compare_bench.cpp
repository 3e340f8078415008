// The folder tree list painted while scrolling a 20,000-row tree. With
// --deep-compare it is instead a driver that scans two folders and compares
// them to the bottom, as the folder screen does after a scan; with
// --identical it compares two files byte for byte (bench/compare_folder.sh
// times both against the system's tools).
#include "views/folder/dir_tree_list.h"
#include "views/folder/folder_compare_engine.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QPainter>
#include <QScrollBar>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>

namespace quorvane {
namespace {

// Chooses between three jobs by the command line: the two drivers need exactly four arguments and
// return before any benchmark is set up, and everything else runs the scroll benchmark. The deep
// compare scans both roots, registers them with the guards held by DriverOwner, runs the
// comparison on a local event loop and turns the tallied statuses into the exit code. The scroll
// benchmark paints from one static tree that lasts as long as the process.
class DriverOwner : public QObject, public DirCompareOwner
{
public:
    DirWalkGuards guards;
    QObject *ownerObject() override { return this; }
    // The same 1 that deepCompareFolders passes to deepCompare, so the generation stays current
    // for the whole run.
    quint64 currentGeneration() const override { return 1; }
    DirWalkGuards &walkGuards() override { return guards; }
    void treeChanged() override {}
};

// Adds to counts without clearing it, so one array can gather several trees. Folders are descended
// into but not counted themselves. The status serves as the index, so its value must stay below 5.
void countStatuses(const DirEntryList &entries, int counts[5])
{
    for (const DirEntry &entry : entries) {
        if (!entry.isDirectory)
            ++counts[int(entry.status)];
        countStatuses(entry.children, counts);
    }
}

int deepCompareFolders(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString leftRoot = QString::fromLocal8Bit(argv[2]);
    const QString rightRoot = QString::fromLocal8Bit(argv[3]);
    // result() blocks until the worker has finished; no event loop is running at this point.
    DirScanResult scan = scanBothSidesInWorker(leftRoot, rightRoot).result();
    DriverOwner owner;
    admitRoots(owner.guards, leftRoot, rightRoot, scan.leftEntries, scan.rightEntries);
    QEventLoop loop;
    const DirTask task = deepCompare(scan.leftEntries, scan.rightEntries, 1, &owner);
    task.then([&loop] { loop.quit(); });
    // A quit() issued before exec() has no effect, so the loop is entered only while the task is
    // unfinished. Without this check, a comparison that completed at once would leave exec()
    // waiting forever.
    if (!task.isFinished())
        loop.exec();
    int counts[5] = {};
    // Both trees go into the same tally, so a file with an entry on each side is counted twice.
    countStatuses(scan.leftEntries, counts);
    countStatuses(scan.rightEntries, counts);
    std::printf("same %d added %d removed %d modified %d\n", counts[0], counts[1], counts[2],
                counts[3]);
    return counts[1] + counts[2] + counts[3] ? 1 : 0;
}

// A tree of 200 expanded folders of 100 files each, 1% changed.
struct Tree
{
    DirEntryList left;
    DirEntryList right;
};

Tree &tree()
{
    static Tree t = [] {
        Tree made;
        const QDateTime time(QDate(2024, 3, 7), QTime(9, 5));
        for (int d = 0; d < 200; ++d) {
            DirEntry folder;
            folder.name = QStringLiteral("d%1").arg(d, 3, 10, QLatin1Char('0'));
            folder.path = QStringLiteral("/t/") + folder.name;
            folder.isDirectory = true;
            folder.expanded = true;
            for (int f = 0; f < 100; ++f) {
                DirEntry file;
                // Numbers the files across all folders: d = 3 and f = 7 give 307, hence the path
                // /t/d003/f00307.txt.
                const int i = d * 100 + f;
                file.name = QStringLiteral("f%1.txt").arg(i, 5, 10, QLatin1Char('0'));
                file.path = folder.path + QLatin1Char('/') + file.name;
                // Sizes run from 20 to 527 bytes: for i = 307, i % 40 is 27, and 20 + 27 * 13
                // makes 371.
                file.size = 20 + i % 40 * 13;
                file.modified = time.addSecs(i);
                // i % 100 equals f, so the eighth file of each folder is the modified one, 200 in
                // total.
                file.status = i % 100 == 7 ? DiffStatus::modified : DiffStatus::same;
                folder.children.push_back(file);
            }
            made.left.push_back(folder);
            made.right.push_back(folder);
        }
        return made;
    }();
    return t;
}

void BM_ScrollPaint(benchmark::State &state)
{
    DirTreeList list;
    list.resize(1400, 950);
    list.setTrees(&tree().left, &tree().right, QStringLiteral("/l"), QStringLiteral("/r"));
    QImage frame(list.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    QScrollBar *bar = list.verticalScrollBar();
    int position = 0;
    for (auto _ : state) {
        // Moves on by the benchmark's argument in rows and wraps round at the end. The max()
        // avoids a modulo by zero when the list has nothing to scroll.
        position =
            (position + int(state.range(0)) * DirTreeList::rowHeight) % std::max(1, bar->maximum());
        bar->setValue(position);
        QPainter painter(&frame);
        list.viewport()->render(&painter);
        benchmark::DoNotOptimize(frame.bits());
    }
    state.counters["rows"] = double(list.state().filteredRows().size());
}
// The argument is the number of rows scrolled per iteration, a small step against a large one.
BENCHMARK(BM_ScrollPaint)
    ->Arg(3)
    ->Arg(35)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace
} // namespace quorvane

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--deep-compare") == 0)
        return quorvane::deepCompareFolders(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--identical") == 0) {
        quorvane::IdenticalCheckBatch batch;
        // Each path goes in twice, decoded to a QString and as the raw bytes of the command line.
        batch.pairs.append({QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                            QByteArray(argv[2]), QByteArray(argv[3])});
        // value(0) falls back to false on an empty result, which then prints "different" and exits
        // with 1.
        const bool same = quorvane::checkIdenticalBatch(batch).value(0);
        std::printf("%s\n", same ? "identical" : "different");
        return same ? 0 : 1;
    }
    // Lets the benchmark run without a display, while a platform chosen by the caller is kept. It
    // has to come before the QApplication, which loads the platform plugin when constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
