// Keystroke to paint in the whole window: two 100,000-line files with 1% edits
// open in the text comparison screen beside two other file tabs; each
// iteration types one character into a line and paints the diff view.
#include "app/core/app_settings.h"
#include "app/core/app_state.h"
#include "app/core/tab_manager.h"
#include "app/ui/home_window.h"
#include "views/text/diff_view.h"
#include "views/text/diff_view_body.h"
#include "views/text/diff_view_toolbar.h"
#include "views/text/text_compare_view.h"
#include "views/text/text_viewer_registration.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

using namespace quorvane;

namespace {

// The wait in Window needs well over 1000 rows in the big comparison, and the caret line is taken
// from the middle of this count.
constexpr int lineCount = 100000;

// Builds the whole text in memory and writes it once. Both variants have the same number of lines,
// so an edit never shifts the lines below it.
void writeLines(const QString &path, bool edited)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        std::abort();
    QByteArray text;
    for (int i = 0; i < lineCount; ++i) {
        // The running number makes each line unique within its file: i = 50 gives "value_50 =
        // compute(alpha, beta, 50); // step 11".
        text += QStringLiteral("    value_%1 = compute(alpha, beta, %2); // step %3")
                    .arg(i)
                    .arg(i % 97)
                    .arg(i % 13)
                    .toUtf8();
        // Hits i = 50, 150, 250 and so on: 1000 of the 100,000 lines.
        if (edited && i % 100 == 50)
            text += " + delta";
        text += '\n';
    }
    file.write(text);
}

// Members are destroyed in reverse order, so the folder and the store, declared first, outlast the
// objects built on them.
struct Window
{
    QTemporaryDir dir;
    std::unique_ptr<QSettings> store;
    std::unique_ptr<TabManager> tabs;
    std::unique_ptr<AppState> state;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<HomeScreen> home;
    DiffView *diff = nullptr;

    Window()
    {
        store = std::make_unique<QSettings>(dir.filePath("prefs.ini"), QSettings::IniFormat);
        // Set before the store is handed on, so the objects built from it find both values in
        // place.
        store->setValue(QLatin1String(prefKeys::eulaAccepted), true);
        store->setValue(QLatin1String(prefKeys::tutorialCompleted), true);
        tabs = std::make_unique<TabManager>(store.get());
        // Keeps autosave output in the temporary folder.
        tabs->setAutosavePath(dir.filePath("autosave.quorvane"));
        state = std::make_unique<AppState>(tabs.get(), store.get(), AppLaunch{});
        settings = std::make_unique<AppSettings>(store.get());
        HomeScreenServices services;
        services.exitProcess = [](int) {};
        services.showNotice = [](QWidget *, const QString &, int) {};
        home = std::make_unique<HomeScreen>(state.get(), settings.get(), services);
        home->resize(1400, 1000);
        home->show();
        QCoreApplication::processEvents();
        state->load();
        registerTextViewer();

        const QString small = dir.filePath("small.txt");
        writeLines(dir.filePath("left.txt"), false);
        writeLines(dir.filePath("right.txt"), true);
        QFile f(small);
        f.open(QIODevice::WriteOnly);
        f.write("a\nb\n");
        f.close();
        // The large pair is opened last, after two comparisons that involve the two-line file.
        state->openFileComparison(small, small);
        state->openFileComparison(small, dir.filePath("left.txt"));
        state->openFileComparison(dir.filePath("left.txt"), dir.filePath("right.txt"));
        // The row count rules out the two-line comparison. Visibility is checked too, because
        // small.txt against left.txt is also long.
        const auto compared = [&] {
            for (TextCompareView *view : home->findChildren<TextCompareView *>())
                if (view->isVisible() && view->rows()->size() > 1000 && !view->busy())
                    return true;
            return false;
        };
        QElapsedTimer waited;
        waited.start();
        // No event loop runs during setup, so events are pumped by hand, for at most 60 seconds.
        while (!compared() && waited.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(5);
        }
        for (TextCompareView *view : home->findChildren<TextCompareView *>())
            if (view->isVisible())
                diff = view->diffView();
        if (!diff)
            std::abort();
        // The caret at the end of an unchanged line in the middle of the file.
        for (int r = 0; r < diff->model().rowCount(); ++r)
            if (diff->model().row(r).rightLine == lineCount / 2 + 7) {
                diff->revealRow(r);
                diff->setCaret(r, Side::right, 10000);
                break;
            }
        // Handles what the reveal and the caret move queued, so that the first timed keystroke
        // doesn't pay for it.
        QCoreApplication::processEvents();
    }

    ~Window()
    {
        // The window goes first because it was given raw pointers to state and settings; state
        // likewise goes before tabs. Autosave writes are waited for while the temporary folder
        // still exists.
        home.reset();
        state->dispose();
        tabs->waitForAutosaveWrites();
        tabs->dispose();
    }
};

void BM_KeystrokeToPaint(benchmark::State &state)
{
    Window window;
    // Reused by every iteration, which keeps its allocation out of the times.
    QImage frame(1400, 900, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        // sendEvent delivers before it returns and takes no ownership, so the events can live on
        // the stack.
        QApplication::sendEvent(window.diff, &press);
        QApplication::sendEvent(window.diff, &release);
        // Work the keystroke put off to the event queue counts as part of its time.
        QCoreApplication::processEvents();
        QPainter painter(&frame);
        window.diff->body()->viewport()->render(&painter);
        painter.end();
        // Manual time is given in seconds: 8,000,000 ns become 0.008.
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        benchmark::DoNotOptimize(frame.bits());
    }
    // Guards against timing keystrokes that did nothing: after 30 iterations the caret's row must
    // end in 30 x's. The generated line ends in a digit, so they can't come from the file.
    const std::optional<int> row = window.diff->caretRow();
    if (!row || !window.diff->model().row(*row).rightText.value_or(QString()).endsWith(
                    QString(int(state.iterations()), QLatin1Char('x'))))
        state.SkipWithError("the typed characters did not reach the row");
}
// UseManualTime makes the reported figure the one passed to SetIterationTime.
BENCHMARK(BM_KeystrokeToPaint)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(30)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    // Widgets need the application object first; it also takes Qt's own arguments out before the
    // benchmark library reads the rest.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
