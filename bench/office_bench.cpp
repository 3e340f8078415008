// Workbook comparison: two generated workbooks of 200,000 cells with 1% of
// the cells changed, read from disk, decoded and compared; and a sheet whose
// one cell sits at XFD1048576 on both sides.
#include "tests/views/documents/office/office_test_files.h"
#include "views/documents/office/workbook_comparison.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace quorvane;
using namespace quorvane::office_test;

namespace {

// Generates spreadsheet files with a known number of differences and times comparing them from
// disk to result. One pair is dense, with 200,000 cells a side, and the other case is a single
// cell in the far corner of a sheet, compared with itself. The files are made once, on first use,
// and shared by both benchmarks, so generating them stays outside the timed loops.
constexpr int rows = 2000;
constexpr int cols = 100;

// Numbers, texts and formulas in turns; every hundredth cell differs on the right.
QByteArray largeWorkbook(bool right)
{
    QString data;
    data.reserve(rows * cols * 40);
    for (int r = 0; r < rows; ++r) {
        data += QStringLiteral("<row r=\"%1\">").arg(r + 1);
        for (int c = 0; c < cols; ++c) {
            const QString ref = columnLetters(c + 1) + QString::number(r + 1);
            // With 100 columns this picks column index 37 in every row, 2,000 cells in all. Since
            // 37 % 3 is 1, they are all text cells: in row index 2 the left says "text 237" and
            // the right "text 238". Changing the column count would spread the changes over other
            // columns and cell kinds.
            const bool changed = right && (r * cols + c) % 100 == 37;
            const int value = r * cols + c + (changed ? 1 : 0);
            switch (c % 3) {
            case 0:
                data += numberCell(ref, QString::number(value * 0.5));
                break;
            case 1:
                data += inlineCell(ref, QStringLiteral("text %1").arg(value));
                break;
            default:
                // The one value fills both places marked %3, the formula's factor and the stored
                // result. Cell C1 becomes the formula A1*2 with the stored value 2.
                data += QStringLiteral("<c r=\"%1\"><f>A%2*%3</f><v>%3</v></c>")
                            .arg(ref)
                            .arg(r + 1)
                            .arg(value);
            }
        }
        data += QStringLiteral("</row>");
    }
    XlsxSpec spec;
    spec.sheets = {{QStringLiteral("Data"), data}};
    return xlsxOf(spec);
}

struct Files
{
    // The folder member is already constructed when this body runs, so the paths can be taken from
    // it at once.
    Files()
    {
        left = dir.filePath(QStringLiteral("left.xlsx"));
        right = dir.filePath(QStringLiteral("right.xlsx"));
        writeFile(left, largeWorkbook(false));
        writeFile(right, largeWorkbook(true));
        // XFD1048576 is the last cell an xlsx sheet can have. A comparison that walked the whole
        // rectangle up to it would visit over 17 billion positions for one filled cell.
        XlsxSpec far;
        far.sheets = {{QStringLiteral("S"), QStringLiteral("<row r=\"1048576\">") +
                                                numberCell("XFD1048576", "1") +
                                                QStringLiteral("</row>")}};
        farCell = dir.filePath(QStringLiteral("far.xlsx"));
        writeFile(farCell, xlsxOf(far));
    }
    QTemporaryDir dir;
    QString left;
    QString right;
    QString farCell;
};

Files &files()
{
    static Files f;
    return f;
}

void BM_CompareWorkbooks200kCells(benchmark::State &state)
{
    const Files &f = files();
    qint64 changed = 0;
    for (auto _ : state) {
        const WorkbookDiff diff = compareWorkbooks(f.left, f.right);
        changed = diff.modified;
        benchmark::DoNotOptimize(diff.same);
    }
    // Reported beside the time so that it can be held against the 2,000 cells the generator
    // alters.
    state.counters["modified"] = double(changed);
}
BENCHMARK(BM_CompareWorkbooks200kCells)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CompareFarCell(benchmark::State &state)
{
    const Files &f = files();
    for (auto _ : state)
        benchmark::DoNotOptimize(compareWorkbooks(f.farCell, f.farCell).same);
}
BENCHMARK(BM_CompareFarCell)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
