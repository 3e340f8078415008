// Renders the start screen and a file tab's source header bars in the light and the dark
// theme into PNG files: elements_screenshots <output folder>.

#include "app/core/app_settings.h"
#include "app/core/tab_manager.h"
#include "app/ui/app_palette.h"
#include "app/ui/app_root.h"
#include "app/ui/file_drop_target.h"
#include "app/ui/file_tab.h"
#include "app/ui/source_header_bar.h"
#include "app/ui/start_screen.h"
#include "l10n/localization_scope.h"
#include "tests/app/ui/elements/elements_test_support.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <cstdio>

using namespace quorvane;

namespace {

// Builds screens and bars over test state, grabs each picture into a PNG file and turns failures
// into the exit code. main runs renderTheme once per theme, then renderLanguage for two languages
// in both brightnesses. Both functions set the application's palette and style sheet before they
// build widgets, because those settings are global. They then put recent comparisons into the
// settings, have the tab manager load them, and pass finished widgets to save. A failed picture
// does not end the run: the results are and-ed together and returned at the end.
void settle()
{
    // Handling one event can post others, such as a layout request followed by a repaint, so
    // several rounds are run. No round waits for time to pass, so an animation may still be under
    // way afterwards.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// Leaves the widget hidden, so a caller that goes on to send it events must show it again first.
// Returns false if the file cannot be written; saving a pixmap creates no folders, so the output
// folder must exist by then.
bool save(QWidget &w, const QString &dir, const QString &name)
{
    w.show();
    settle();
    const QString path = QDir(dir).filePath(name + QStringLiteral(".png"));
    const bool ok = w.grab().save(path);
    std::fprintf(stderr, "%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    w.hide();
    return ok;
}

// Progress is a fraction, such as 0.45 for a fetch under way and 1 for a finished one. The content
// kind is filled in for a success alone, and the kind of an error is left to the caller.
RemoteFetchState stateOf(RemoteFetchPhase phase, double progress = 0)
{
    RemoteFetchState s;
    s.phase = phase;
    s.progress = progress;
    if (phase == RemoteFetchPhase::success)
        s.contentKind = RemoteContentKind::text;
    return s;
}

// The theme string goes into the file names while dark picks the palette, so the two arguments
// must agree. Each block below has its own scope, which destroys its widgets before the next block
// starts, but the blocks share one test state and one set of recent comparisons.
bool renderTheme(const QString &out, const QString &theme, bool dark)
{
    const AppPalette &pal = dark ? AppPalette::dark() : AppPalette::light();
    // As the application root themes the program.
    QApplication::setPalette(themePalette(pal));
    qApp->setStyleSheet(themeStyleSheet(pal));
    bool ok = true;

    // Declared ahead of the widgets so that it is destroyed after them: they are given a plain
    // pointer to its state.
    TestState t;
    // Recent comparisons of different ages, so that the list shows its relative labels.
    const QDateTime now = QDateTime::currentDateTime();
    const auto recent = [](const char *left, const char *right, ComparisonType type,
                           const QDateTime &when) {
        RecentComparison r;
        r.leftPath = QString::fromUtf8(left);
        r.rightPath = QString::fromUtf8(right);
        r.type = type;
        r.timestamp = when;
        return r;
    };
    // Five entries are dated back from the same moment: 20 seconds, 25 minutes (25 * 60 = 1500
    // seconds), 5 hours, 1 day and 4 days, so their ages are alike on any run. The last has a
    // fixed date, so its age depends on the day of the run.
    const QList<RecentComparison> recents = {
        recent("https://example.com/config/app.yaml", "C:\\deploy\\app.yaml", ComparisonType::file,
               now.addSecs(-20)),
        recent("D:\\projects\\site\\build", "D:\\projects\\site\\release",
               ComparisonType::directory, now.addSecs(-25 * 60)),
        recent("C:\\work\\quarterly\\report-2024.txt", "C:\\work\\quarterly\\report-2025.txt",
               ComparisonType::file, now.addSecs(-5 * 3600)),
        recent("C:\\work\\invoices\\march.pdf", "C:\\work\\invoices\\march-signed.pdf",
               ComparisonType::file, now.addDays(-1)),
        recent("E:\\backup\\photos-2023.zip", "E:\\backup\\photos-2024.zip",
               ComparisonType::archive, now.addDays(-4)),
        recent("C:\\src\\app\\main.cpp", "C:\\src\\app-old\\main.cpp", ComparisonType::file,
               QDateTime(QDate(2024, 3, 7), QTime(9, 30))),
    };
    // The list is handed over through the settings, so it has to be stored before
    // loadRecentComparisons is called.
    t.settings->setValue(QLatin1String(prefKeys::recentComparisons),
                         recentComparisonsToJson(recents));
    t.tabs->loadRecentComparisons();

    {
        StartScreen screen(t.state.get());
        screen.resize(1280, 860);
        // The &= operator on bools does not short-circuit, so save runs even when an earlier
        // picture has failed.
        ok &= save(screen, out, QStringLiteral("start_screen_") + theme);
        // A typed path enables Compare.
        screen.pathPanel()->leftRow()->field()->setText(
            QStringLiteral("C:\\work\\quarterly\\report-2025.txt"));
        // The same screen is used again, so this picture has both the typed path and the shown
        // list.
        screen.setRecentShown(true);
        ok &= save(screen, out, QStringLiteral("start_screen_recent_") + theme);
    }
    {
        // The prompt while files are dragged over the screen.
        StartScreen screen(t.state.get());
        screen.resize(1280, 860);
        // Shown and settled before the event is sent, so that the layout has given the drop target
        // its size.
        screen.show();
        settle();
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt"))});
        // The event is made by hand and delivered synchronously by sendEvent, with no real drag
        // behind it. It points at the mime data without owning it, so that object must live as
        // long as the event is in use.
        QDragEnterEvent enter(QPoint(600, 400), Qt::CopyAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(screen.dropTarget(), &enter);
        // No leave event has been sent, so the drag still counts as being over the screen when the
        // picture is taken.
        ok &= save(screen, out, QStringLiteral("start_screen_drop_") + theme);
    }
    {
        // The error pill after a drop of three items.
        StartScreen screen(t.state.get());
        screen.resize(1280, 860);
        screen.show();
        settle();
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt")),
                      QUrl::fromLocalFile(QStringLiteral("/tmp/b.txt")),
                      QUrl::fromLocalFile(QStringLiteral("/tmp/c.txt"))});
        QDragEnterEvent enter(QPoint(600, 400), Qt::CopyAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        // A drop follows an enter in a real drag, so the enter is sent here first with the same
        // data and position.
        QCoreApplication::sendEvent(screen.dropTarget(), &enter);
        QDropEvent drop(QPoint(600, 400), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(screen.dropTarget(), &drop);
        ok &= save(screen, out, QStringLiteral("start_screen_drop_error_") + theme);
    }

    // Lives outside the blocks below because both the file tab and the header bars are given a
    // pointer to it.
    FakeRemote remote;
    const QString fetching = QStringLiteral("https://example.com/releases/notes.txt");
    const QString fetched = QStringLiteral("s3://team-bucket/config/settings.json");
    const QString failedUrl = QStringLiteral("https://example.com/missing/file.txt");
    // States are keyed by the full URL, so the rows further down must use these same strings. The
    // never/fetched.txt address in those rows has no entry here on purpose: it shows a remote path
    // without a state.
    remote.states.insert(fetching, stateOf(RemoteFetchPhase::fetching, 0.45));
    remote.states.insert(fetched, stateOf(RemoteFetchPhase::success, 1));
    remote.watched.insert(fetched);
    RemoteFetchState notFound = stateOf(RemoteFetchPhase::error);
    notFound.errorKind = RemoteFetchErrorKind::notFound;
    remote.states.insert(failedUrl, notFound);

    {
        // The bars of a file tab: one local side with unsaved edits and one fetched remote.
        const QString local = QStringLiteral(
            "C:\\Users\\dana\\Documents\\projects\\very\\long\\folder\\name\\settings.json");
        t.state->setDocumentLines(local, {QStringLiteral("{}")});
        t.state->setDocumentLines(fetched, {QStringLiteral("{}")});
        t.tabs->addTab(local, fetched, QStringLiteral("settings.json"), ComparisonType::file);
        // Takes the id of the last tab, which relies on addTab putting the new tab at the end.
        FileTabView view(t.tabs->tabs().back().id, t.state.get(), &remote, nullptr);
        view.resize(1280, 220);
        ok &= save(view, out, QStringLiteral("file_tab_") + theme);

        // Files dragged over the right half of the tab.
        view.show();
        // The save above hid the view, so it has been shown again and needs to settle before the
        // drag.
        settle();
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt"))});
        // The view is 1280 wide, so its halves meet at 640 and x = 1000 falls in the right one.
        QDragEnterEvent enter(QPoint(1000, 120), Qt::CopyAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(view.dropTarget(), &enter);
        // Let the half's fade run to its end.
        QElapsedTimer fade;
        fade.start();
        // Runs on the clock, since processEvents can return early when nothing is pending and a
        // fixed number of rounds could end in the middle of the fade.
        while (fade.elapsed() < 200)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ok &= save(view, out, QStringLiteral("file_tab_drop_") + theme);
    }
    {
        // Every state of a bar, one per row.
        QWidget column;
        auto *layout = new QVBoxLayout(&column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);
        const HeaderBarServices services{t.state.get(), &remote, nullptr};
        const struct
        {
            const char *label;
            QString path;
            bool edited;
            // The default lets a row leave this value out; the last row alone sets it.
            bool editing = false;
        } rows[] = {
            {"L", QString(), false},
            {"L", QStringLiteral("C:\\work\\left\\main.cpp"), false},
            {"R", QStringLiteral("C:\\work\\right\\main.cpp"), true},
            {"L", QStringLiteral("__clipboard__"), true},
            {"R", fetching, false},
            {"R", fetched, false},
            {"L", failedUrl, false},
            {"R", QStringLiteral("https://example.com/never/fetched.txt"), false},
            {"L", QStringLiteral("C:\\work\\left\\typing"), false, true},
        };
        for (const auto &row : rows) {
            // Created without a parent; adding it to the layout makes it a child of the column,
            // which deletes it at the end of the block.
            auto *bar = new SourceHeaderBar(QString::fromLatin1(row.label), false, services);
            bar->setPath(row.path);
            bar->setEdited(row.edited);
            layout->addWidget(bar);
            if (row.editing) {
                column.show();
                // Keyboard focus goes to a widget in the active window, so the column is shown and
                // activated before editing starts.
                QApplication::setActiveWindow(&column);
                bar->startEditing();
            }
        }
        // Takes up the spare height below the last bar, so that the nine rows are not spread over
        // the column.
        layout->addStretch(1);
        column.resize(720, 524);
        // This is a copy, so the changed palette has to be set on the column again. It puts the
        // theme's background into the gaps between the bars.
        QPalette bg = column.palette();
        bg.setColor(QPalette::Window, pal.background);
        column.setPalette(bg);
        column.setAutoFillBackground(true);
        ok &= save(column, out, QStringLiteral("header_bars_") + theme);
    }
    return ok;
}

// The start screen with its recent list in a language whose script needs its own font.
bool renderLanguage(const QString &out, const QString &language, bool dark)
{
    const AppPalette &pal = dark ? AppPalette::dark() : AppPalette::light();
    QApplication::setPalette(themePalette(pal));
    qApp->setStyleSheet(themeStyleSheet(pal));
    // Set before the screen is built, so that its texts are made in the chosen language.
    LocalizationScope::instance().setLocalePreference(language);
    TestState t;
    RecentComparison r;
    r.leftPath = QStringLiteral("C:\\work\\quarterly\\report-2024.txt");
    r.rightPath = QStringLiteral("C:\\work\\quarterly\\report-2025.txt");
    r.type = ComparisonType::file;
    r.timestamp = QDateTime::currentDateTime().addSecs(-5 * 3600);
    t.settings->setValue(QLatin1String(prefKeys::recentComparisons), recentComparisonsToJson({r}));
    t.tabs->loadRecentComparisons();
    StartScreen screen(t.state.get());
    screen.resize(1280, 860);
    screen.setRecentShown(true);
    const bool ok =
        save(screen, out,
             QStringLiteral("start_screen_%1_%2")
                 .arg(language, dark ? QStringLiteral("dark") : QStringLiteral("light")));
    // The preference lives in a shared instance and would outlast this call, so it is replaced
    // before returning.
    LocalizationScope::instance().setLocalePreference(QString());
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Checked after QApplication is built, because its constructor removes the options that Qt
    // itself handles from argc and argv. Exit code 2 stands for wrong usage and 1 for a picture
    // that failed.
    if (argc < 2) {
        std::fprintf(stderr, "usage: elements_screenshots <output folder>\n");
        return 2;
    }
    // Takes effect where Courier New is not installed, and is set before any widget asks for a
    // font.
    QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
    // Keep the pointer away from the screens so that nothing shows as hovered.
    QCursor::setPos(0, 0);
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    bool ok = renderTheme(out, QStringLiteral("light"), false);
    ok &= renderTheme(out, QStringLiteral("dark"), true);
    // Two languages in two brightnesses give four pictures, on top of seven for each theme: 18
    // files in all.
    for (const QString &language : {QStringLiteral("ja"), QStringLiteral("zh")}) {
        ok &= renderLanguage(out, language, false);
        ok &= renderLanguage(out, language, true);
    }
    return ok ? 0 : 1;
}
