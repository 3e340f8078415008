// Speed of the diff view on large comparisons: the first screen after a diff
// of two 100,000-line files with 1% edits, one full repaint while scrolling,
// a typed character from its key event to the painted row, and a keystroke in
// a search field to the painted hits.
#include "app/ui/plain_text_button.h"
#include "engine/line_diff.h"
#include "views/text/diff_search_bar.h"
#include "views/text/diff_view.h"
#include "views/text/diff_view_body.h"
#include "views/text/diff_view_toolbar.h"
#include "views/text/text_compare_run.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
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

// Ends an iteration that started with timer: paints the viewport and
// records the time from the timer's start to the painted frame.
void paintTimedFrame(benchmark::State &state, DiffView &view, QImage &frame,
                     const QElapsedTimer &timer, std::vector<double> &times)
{
    QPainter painter(&frame);
    view.body()->viewport()->render(&painter);
    painter.end();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    state.SetIterationTime(seconds);
    times.push_back(seconds * 1000);
    benchmark::DoNotOptimize(frame.bits());
}

void reportMedian(benchmark::State &state, std::vector<double> &times)
{
    std::nth_element(times.begin(), times.begin() + long(times.size() / 2), times.end());
    state.counters["medianMs"] = times[times.size() / 2];
}

// The owner of the typing benchmark, doing what the text screen does with an
// edit that keeps the line count: it stores the side's lines, patches the one
// row in its own list in place and hands the list back naming that row.
struct TypingOwner
{
    QStringList left;
    QStringList right;
    std::shared_ptr<QList<DiffRow>> rows;
    DiffView *view = nullptr;

    void onEdit(const SideEdit &edit)
    {
        (edit.side == Side::left ? left : right) = edit.lines;
        const std::optional<std::pair<int, DiffRow>> patched =
            edit.editedLine
                ? patchRow(*edit.editedLine, edit.side == Side::left, left, *rows, {}, right)
                : std::nullopt;
        if (!patched)
            std::abort(); // every keystroke here keeps the line count
        (*rows)[size_t(patched->first)] = patched->second;
        view->setRows(rows, patched->first);
    }
};

// Types "x" at the end of a line in the middle of the right side, one key
// press and release per iteration, runs the event loop once (the caret is kept
// in view after the frame) and paints the viewport. Argument 0 types into an
// unchanged line, whose first keystroke makes its row a change; 1 into a line
// that is already changed.
void BM_TypedCharacterToPaint(benchmark::State &state)
{
    const Inputs &in = inputs();
    TypingOwner owner{in.left, in.right, std::make_shared<QList<DiffRow>>(*in.rows)};
    DiffViewParams params;
    params.rows = owner.rows;
    params.leftPath = QStringLiteral("left.txt");
    params.rightPath = QStringLiteral("right.txt");
    params.onEdit = [&owner](const SideEdit &edit, std::function<void()> done) {
        owner.onEdit(edit);
        if (done)
            done();
    };
    DiffView view(params);
    owner.view = &view;
    view.resize(1400, 950);
    view.show();
    QCoreApplication::processEvents();
    const int line = lineCount / 2 + (state.range(0) == 0 ? 7 : 50);
    for (int r = 0; r < view.model().rowCount(); ++r)
        if (view.model().row(r).rightLine == line + 1) {
            view.revealRow(r);
            view.setCaret(r, Side::right, 10000);
            break;
        }
    QCoreApplication::processEvents();

    QImage frame(1400, 900, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> times;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(&view, &press);
        QApplication::sendEvent(&view, &release);
        QCoreApplication::processEvents();
        paintTimedFrame(state, view, frame, timer, times);
    }
    const std::optional<int> row = view.caretRow();
    if (!row || !view.model().row(*row).rightText.value_or(QString()).endsWith(
                    QString(int(state.iterations()), QLatin1Char('x'))))
        state.SkipWithError("the typed characters did not reach the row");
    if (times.empty())
        return;
    state.counters["firstMs"] = times.front();
    reportMedian(state, times);
}
BENCHMARK(BM_TypedCharacterToPaint)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(30)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Types "alpha, b" into the left search field and takes it back again, one
// key per iteration: each keystroke searches all 100,000 left rows anew (the
// first letter alone has over 300,000 hits), then the event loop runs once
// (the reveal of the first hit) and the viewport is painted.
void BM_SearchKeystroke(benchmark::State &state)
{
    const Inputs &in = inputs();
    DiffViewParams params;
    params.rows = in.rows;
    DiffView view(params);
    view.resize(1400, 950);
    view.show();
    QCoreApplication::processEvents();
    view.openOrAlternateSearch();
    QCoreApplication::processEvents();
    QLineEdit *field = view.searchBar(Side::left)->field();
    const QString query = QStringLiteral("alpha, b");
    QImage frame(1400, 900, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> times;
    int typed = 0;
    bool adding = true;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const QString text = adding ? query.mid(typed, 1) : QString();
        const int key = adding ? int(text[0].toUpper().unicode()) : int(Qt::Key_Backspace);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(field, &press);
        QCoreApplication::processEvents();
        paintTimedFrame(state, view, frame, timer, times);
        typed += adding ? 1 : -1;
        if (typed == int(query.size()) || typed == 0)
            adding = !adding;
    }
    if (field->text() != query.left(typed) || view.search(Side::left).query != field->text())
        state.SkipWithError("the keystrokes did not reach the search");
    if (times.empty())
        return;
    reportMedian(state, times);
}
BENCHMARK(BM_SearchKeystroke)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(32)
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
