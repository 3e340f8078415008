/*
 * Exercises SourceHeaderBar, the header over one side of a comparison, by feeding it paths and
 * fetch states and reading back its buttons, texts, colours and menus. Remote behaviour runs in a
 * circle: a test puts a state into the fake manager with set(), the bar redraws itself, and a
 * click on the bar ends up in the fake's fetched, cancelled or watched records. Paths the user
 * settles on leave the bar through onSubmit, which the fixture collects in submitted, and they
 * also enter the path history kept in the test state. The file picker and editor launcher are
 * static hooks shared by all bars, so a test that installs one has to think of the tests after it.
 */
#include "app/core/app_settings.h"
#include "app/ui/app_palette.h"
#include "app/ui/ellipsis_text.h"
#include "app/ui/progress_panel.h"
#include "app/ui/snack_bar.h"
#include "app/ui/source_header_bar.h"
#include "elements_test_support.h"
#include "platform/launcher.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace quorvane {
namespace {

// The key for states in the fake manager as well as the path given to the bar. Being an https
// address it gets the fetch actions, where a plain file path gets browse.
const QString kRemote = QStringLiteral("https://example.com/files/report.txt");

// The default progress of 0 stands for "not known": the bar then reports no value at all instead
// of an empty bar, as the first test checks.
RemoteFetchState phase(RemoteFetchPhase p, double progress = 0)
{
    RemoteFetchState s;
    s.phase = p;
    s.progress = progress;
    return s;
}

// Builds on phase(), so a failure carries progress 0. Leaving out status and message matters to
// the text tests, because it makes the fallback wording appear, such as 404 for a notFound without
// a status.
RemoteFetchState failure(RemoteFetchErrorKind kind, std::optional<int> status = {},
                         const QString &message = {})
{
    RemoteFetchState s = phase(RemoteFetchPhase::error);
    s.errorKind = kind;
    s.httpStatus = status;
    s.errorMessage = message;
    return s;
}

// Bars made here receive plain pointers to the fixture's state and fake manager. They are locals
// of the tests, so they are gone before the members they point to.
class HeaderBarTest : public ::testing::Test
{
protected:
    std::unique_ptr<SourceHeaderBar> makeBar(bool folderMode = false)
    {
        // The null third service means there are no settings, so bars from here use the built-in
        // watch interval of 60 seconds. The settings test builds its own bar for that reason.
        auto bar = std::make_unique<SourceHeaderBar>(
            QStringLiteral("L"), folderMode, HeaderBarServices{t.state.get(), &remote, nullptr});
        bar->onSubmit = [this](const QString &s) { submitted << s; };
        bar->resize(600, 80);
        return bar;
    }

    TestState t;
    FakeRemote remote;
    QStringList submitted;
};

TEST_F(HeaderBarTest, RemoteStatesDecideActionsProgressAndErrorRow)
{
    auto bar = makeBar();
    bar->setPath(kRemote);
    // Both colours come from the bar's own palette, so the comparison holds whichever theme the
    // test runs under.
    const QColor border = AppPalette::of(bar->palette()).border;
    const QColor errorFrame = AppPalette::of(bar->palette()).removedStrong;
    struct Case
    {
        const char *name;
        RemoteFetchState state;
        SourceHeaderBar::Action action;
        bool progress;
        bool errorRow;
        bool watch;
        bool badge;
    };
    // One bar goes through the rows in order, so each row also checks that the previous state was
    // cleared: the progress bar of "fetching" must be gone in "fetched", and the badge of
    // "fetched" must be gone in "failed".
    const Case cases[] = {
        {"idle", phase(RemoteFetchPhase::idle), SourceHeaderBar::Action::fetch, false, false, false,
         false},
        {"fetching", phase(RemoteFetchPhase::fetching, 0.4), SourceHeaderBar::Action::cancel, true,
         false, false, false},
        {"fetched", phase(RemoteFetchPhase::success, 1), SourceHeaderBar::Action::refetch, false,
         false, true, true},
        {"failed", failure(RemoteFetchErrorKind::timeout), SourceHeaderBar::Action::fetch, false,
         true, false, false},
    };
    for (const Case &c : cases) {
        remote.set(kRemote, c.state);
        EXPECT_EQ(bar->action(), c.action) << c.name;
        // The bar is never shown in this test, so isVisible() would be false for every child.
        // isHidden() reports the child's own flag and works without a shown window.
        EXPECT_EQ(!bar->progressBar()->isHidden(), c.progress) << c.name;
        EXPECT_EQ(!bar->errorRow()->isHidden(), c.errorRow) << c.name;
        EXPECT_EQ(!bar->watchButton()->isHidden(), c.watch) << c.name;
        EXPECT_EQ(!bar->badge()->isHidden(), c.badge) << c.name;
        EXPECT_EQ(bar->frameColor(), c.errorRow ? errorFrame : border) << c.name;
    }
    // While fetching, a known progress is shown as such; none gives the running bar.
    remote.set(kRemote, phase(RemoteFetchPhase::fetching, 0.4));
    EXPECT_EQ(bar->progressBar()->value(), 0.4);
    remote.set(kRemote, phase(RemoteFetchPhase::fetching, 0));
    EXPECT_FALSE(bar->progressBar()->value().has_value());

    // Cancel goes to the manager and the side returns to idle.
    bar->actionButton()->click();
    EXPECT_EQ(remote.cancelled, QStringList{kRemote});
    EXPECT_EQ(bar->action(), SourceHeaderBar::Action::fetch);
    // The same button now fetches, since a click follows the action of the moment. The list
    // compared below has exactly one entry, so neither the cancel click nor the state changes
    // started a fetch.
    bar->actionButton()->click();
    EXPECT_EQ(remote.fetched, QStringList{kRemote});
}

TEST_F(HeaderBarTest, WatchToggleFollowsTheManager)
{
    auto bar = makeBar();
    bar->setPath(kRemote);
    // The watch button is hidden until a fetch has succeeded, so this state has to come first.
    remote.set(kRemote, phase(RemoteFetchPhase::success, 1));
    EXPECT_EQ(bar->watchButton()->toolTip(), QStringLiteral("Watch for changes"));
    // Off is expressed by an unset colour, not by a particular one; only watching sets the accent
    // colour explicitly.
    EXPECT_FALSE(bar->watchButton()->color().has_value());
    bar->watchButton()->click();
    EXPECT_TRUE(remote.watched.contains(kRemote));
    EXPECT_EQ(remote.lastInterval, 60);
    EXPECT_EQ(bar->watchButton()->toolTip(), QStringLiteral("Watching - click to stop"));
    EXPECT_EQ(bar->watchButton()->color(), AppPalette::of(bar->palette()).accent);
    bar->watchButton()->click();
    EXPECT_FALSE(remote.watched.contains(kRemote));
}

TEST_F(HeaderBarTest, ErrorMessagesByKind)
{
    struct Case
    {
        RemoteFetchState state;
        const char *expected;
    };
    // For notFound the text depends on what is supplied: nothing gives 404, status 410 gives 410,
    // and a message replaces the whole text. A host key mismatch puts its warning before the
    // message instead. An unknown error keeps its prefix even when the message is empty, while a
    // cancelled fetch, a directory and an error without a kind give no text.
    const Case cases[] = {
        {failure(RemoteFetchErrorKind::notFound), "Not found (404)"},
        {failure(RemoteFetchErrorKind::notFound, 410), "Not found (410)"},
        // The other protocols' own wording, and both keys of a changed host key.
        {failure(RemoteFetchErrorKind::notFound, {}, QStringLiteral("File not found (550)")),
         "File not found (550)"},
        {failure(RemoteFetchErrorKind::hostKeyMismatch, {},
                 QStringLiteral("host key for h:22 has changed (expected SHA256:a, got "
                                "SHA256:b); refusing to connect")),
         "Host key mismatch - possible MITM: host key for h:22 has changed (expected SHA256:a, "
         "got SHA256:b); refusing to connect"},
        {failure(RemoteFetchErrorKind::unauthorized), "Authentication failed"},
        {failure(RemoteFetchErrorKind::tooLarge),
         "File too large - 50 MB limit for remote sources"},
        {failure(RemoteFetchErrorKind::unknown, {}, QStringLiteral("boom")), "Fetch failed: boom"},
        {failure(RemoteFetchErrorKind::unknown), "Fetch failed: "},
        {failure(RemoteFetchErrorKind::cancelled), ""},
        {failure(RemoteFetchErrorKind::isDirectory), ""},
        {phase(RemoteFetchPhase::error), ""},
        // Fetched, but the credential was not kept: said as such, not as a failed fetch.
        {[] {
             RemoteFetchState s = phase(RemoteFetchPhase::success);
             s.errorMessage = QStringLiteral("The credential could not be saved to this device: x");
             return s;
         }(),
         "The credential could not be saved to this device: x"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(remoteFetchErrorText(c.state), QString::fromUtf8(c.expected));

    // The table above calls the text function directly; this part checks that the bar's label
    // really takes its text from the same wording.
    auto bar = makeBar();
    bar->setPath(kRemote);
    remote.set(kRemote, failure(RemoteFetchErrorKind::notFound));
    EXPECT_EQ(bar->errorLabel()->text(), QStringLiteral("Not found (404)"));
}

TEST_F(HeaderBarTest, LocalClipboardAndEmptySides)
{
    auto bar = makeBar();
    bar->show();
    EXPECT_EQ(bar->pathText()->shownText(), QStringLiteral("Enter path..."));
    EXPECT_EQ(bar->action(), SourceHeaderBar::Action::browse);
    EXPECT_EQ(bar->actionButton()->toolTip(), QStringLiteral("Browse file"));
    EXPECT_TRUE(bar->badge()->isHidden());

    bar->setPath(QStringLiteral("/tmp/a.txt"));
    bar->setEdited(true);
    EXPECT_FALSE(bar->badge()->isHidden()) << "edited local side";

    // This marker replaces the path for a side filled from the clipboard. setEdited() is not
    // called again, so the badge check below runs with the flag set for the previous path.
    bar->setPath(QStringLiteral("__clipboard__"));
    EXPECT_FALSE(bar->clipboardLabel()->isHidden());
    EXPECT_EQ(bar->clipboardLabel()->text(), QStringLiteral("<clipboard>"));
    // isVisibleTo() also takes hidden containers between the button and the bar into account,
    // which the button's own isHidden() would miss.
    EXPECT_TRUE(bar->historyButton()->isVisibleTo(bar.get()) == false);
    EXPECT_FALSE(bar->badge()->isHidden()) << "the clipboard shows its edits too";
    EXPECT_NE(bar->buildContextMenu(), nullptr);

    auto folders = makeBar(true);
    EXPECT_EQ(folders->actionButton()->toolTip(), QStringLiteral("Browse directory"));
}

TEST_F(HeaderBarTest, SubmittingAndHistory)
{
    auto bar = makeBar();
    // Two blanks trim to an empty text, which is submitted but kept out of the history.
    bar->submitPath(QStringLiteral("  "));
    EXPECT_EQ(submitted, QStringList{QString()}) << "an empty text is still handed on";
    EXPECT_TRUE(t.state->pathHistory().isEmpty());

    // The history holds 20 entries, so the 21st path pushes out "/p/0". Submitting "/p/5" again
    // moves it to the front instead of adding a copy, giving 5, 20, 19, 18 and so on; the entry at
    // index 3, triggered below, is therefore "/p/18".
    for (int i = 0; i < 21; ++i)
        bar->submitPath(QStringLiteral("/p/%1").arg(i));
    bar->submitPath(QStringLiteral("/p/5"));
    const QStringList history = t.state->pathHistory();
    ASSERT_EQ(history.size(), 20);
    EXPECT_EQ(history.front(), QStringLiteral("/p/5"));
    EXPECT_FALSE(history.contains(QStringLiteral("/p/0"))) << "the oldest dropped";
    EXPECT_EQ(history.count(QStringLiteral("/p/5")), 1);

    // The caller takes ownership of the built menu. Declared after the bar, it is destroyed before
    // it.
    std::unique_ptr<QMenu> menu(bar->buildHistoryMenu());
    ASSERT_EQ(menu->actions().size(), 20);
    submitted.clear();
    menu->actions().at(3)->trigger();
    EXPECT_EQ(submitted, QStringList{history.at(3)});

    TestState empty;
    SourceHeaderBar fresh(QStringLiteral("R"), false, HeaderBarServices{empty.state.get()});
    std::unique_ptr<QMenu> none(fresh.buildHistoryMenu());
    // An empty history still yields a menu, with one disabled entry as a notice, so code that
    // counts actions must not take that entry for a path.
    ASSERT_EQ(none->actions().size(), 1);
    EXPECT_EQ(none->actions().at(0)->text(), QStringLiteral("No recent paths"));
    EXPECT_FALSE(none->actions().at(0)->isEnabled());
}

TEST_F(HeaderBarTest, EnterSubmitsAndFetchesOnlyInFileMode)
{
    for (const bool folderMode : {false, true}) {
        submitted.clear();
        remote.fetched.clear();
        auto bar = makeBar(folderMode);
        bar->show();
        bar->startEditing();
        QCoreApplication::processEvents();
        ASSERT_TRUE(bar->isEditing());
        // The blanks around the address must be trimmed before it is submitted, stored or fetched,
        // as the checks below compare with the bare address.
        bar->pathField()->setText(QStringLiteral("  ") + kRemote + QStringLiteral(" "));
        QTest::keyClick(bar->pathField(), Qt::Key_Return);
        QCoreApplication::processEvents();
        ASSERT_FALSE(submitted.isEmpty());
        // Just the first submission is compared, so the test sets no limit on how many may follow
        // when editing ends.
        EXPECT_EQ(submitted.front(), kRemote);
        // An empty fetch list is expected exactly when folderMode is true: a file side fetches the
        // address at once, a folder side merely submits it.
        EXPECT_EQ(remote.fetched.isEmpty(), folderMode) << folderMode;
        EXPECT_EQ(t.state->pathHistory().front(), kRemote);
    }
}

TEST_F(HeaderBarTest, NewPathReplacesTheFieldOnlyWhenNotEditing)
{
    auto bar = makeBar();
    bar->show();
    bar->setPath(QStringLiteral("/a"));
    EXPECT_EQ(bar->pathField()->text(), QStringLiteral("/a"));
    bar->startEditing();
    QCoreApplication::processEvents();
    bar->pathField()->setText(QStringLiteral("/typing"));
    bar->setPath(QStringLiteral("/b"));
    EXPECT_EQ(bar->pathField()->text(), QStringLiteral("/typing"));
    // "/typing" has 7 characters, so the caret is still at its end. Had setPath() written "/b"
    // into the field, the caret could be at 2 at most.
    EXPECT_EQ(bar->pathField()->cursorPosition(), 7);
}

TEST_F(HeaderBarTest, BrowseAndCopy)
{
    QString startSeen;
    SourceHeaderBar::setFilePicker([&](QWidget *, const QString &start) {
        startSeen = start;
        return QStringLiteral("/picked/file.txt");
    });
    auto bar = makeBar();
    bar->show();
    bar->setPath(QStringLiteral("/some/dir/old.txt"));
    bar->actionButton()->click();
    // The dialog starts in the folder of the current path, so the file name is cut off before the
    // picker is called.
    EXPECT_EQ(startSeen, QStringLiteral("/some/dir"));
    EXPECT_EQ(submitted, QStringList{QStringLiteral("/picked/file.txt")});
    // An empty result means the dialog was cancelled. This picker captures nothing and replaces
    // the one that refers to the local startSeen.
    SourceHeaderBar::setFilePicker([](QWidget *, const QString &) { return QString(); });
    bar->actionButton()->click();
    EXPECT_EQ(submitted.size(), 1) << "a cancelled dialog changes nothing";

    bar->copyPath();
    // The picked file was only reported through onSubmit. The bar's own path changes through
    // setPath(), which nobody called here, so the old path is what gets copied.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("/some/dir/old.txt"));
    ASSERT_NE(currentSnackBar(bar.get()), nullptr);
    EXPECT_EQ(currentSnackBar(bar.get())->text(), QStringLiteral("Path copied"));
    EXPECT_EQ(currentSnackBar(bar.get())->durationMs(), 1500);

    QString editorPath;
    // The launcher reports its outcome through done: a text is the reason for a failure, an empty
    // optional means success. Here it calls done before returning, so the message can be checked
    // right after the call.
    SourceHeaderBar::setEditorLauncher([&](const QString &path, const QString &, QObject *,
                                           std::function<void(std::optional<QString>)> done) {
        editorPath = path;
        done(QStringLiteral("no editor"));
    });
    bar->openInExternalEditor();
    EXPECT_EQ(editorPath, QStringLiteral("/some/dir/old.txt"));
    EXPECT_EQ(currentSnackBar(bar.get())->text(),
              QStringLiteral("Failed to open in external editor: no editor"));
    // The hook is static and the lambda refers to a local of this test, so the real launcher goes
    // back before that local disappears.
    SourceHeaderBar::setEditorLauncher(&openWithExternalEditor);
}

// Menus are searched at any depth below the owner. The visibility check leaves out menus that are
// closed but still exist as children.
QList<QMenu *> openMenus(QWidget *owner)
{
    QList<QMenu *> shown;
    for (QMenu *menu : owner->findChildren<QMenu *>())
        if (menu->isVisible())
            shown << menu;
    return shown;
}

void closeMenus(QWidget *owner)
{
    // openMenus() returns its own list, so closing one menu does not change what the loop walks
    // over.
    for (QMenu *menu : openMenus(owner))
        menu->close();
    QCoreApplication::processEvents();
}

TEST_F(HeaderBarTest, TapEditsWithTheCaretAtTheEndAndLeavingSubmits)
{
    // A real window with a second field is needed because leaving the path field requires another
    // widget to take the focus. The layout makes both widgets children of the window, which
    // deletes them.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *bar = new SourceHeaderBar(QStringLiteral("L"), false,
                                    HeaderBarServices{t.state.get(), &remote, nullptr});
    bar->onSubmit = [this](const QString &s) { submitted << s; };
    auto *elsewhere = new QLineEdit;
    layout->addWidget(bar);
    layout->addWidget(elsewhere);
    window.resize(600, 120);
    window.show();
    // Qt gives keyboard focus to widgets of the active window, so without this the hasFocus()
    // check and the submit on leaving could not work.
    QApplication::setActiveWindow(&window);
    bar->setPath(QStringLiteral("/a/b.txt"));

    QWidget *box = bar->pathText()->parentWidget();
    EXPECT_EQ(box->cursor().shape(), Qt::IBeamCursor);
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
    QCoreApplication::processEvents();
    ASSERT_TRUE(bar->isEditing());
    EXPECT_TRUE(bar->pathField()->hasFocus());
    EXPECT_FALSE(bar->pathField()->hasSelectedText());
    // "/a/b.txt" has 8 characters, so the caret is at the end and not where the click at x = 20
    // landed. The text typed next is thus appended, giving "/a/b.txt/c " and, once trimmed,
    // "/a/b.txt/c".
    EXPECT_EQ(bar->pathField()->cursorPosition(), 8);

    QTest::keyClicks(bar->pathField(), QStringLiteral("/c "));
    EXPECT_TRUE(submitted.isEmpty()) << "nothing is submitted while typing";
    elsewhere->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    EXPECT_FALSE(bar->isEditing());
    EXPECT_EQ(submitted, QStringList{QStringLiteral("/a/b.txt/c")});
    // value(0) returns an empty text for an empty history, so a missing entry fails the comparison
    // instead of reading past the list.
    EXPECT_EQ(t.state->pathHistory().value(0), QStringLiteral("/a/b.txt/c"));
}

TEST_F(HeaderBarTest, RightClickMenuNeedsAPathAndCopies)
{
    struct Case
    {
        QString path;
        bool menu;
    };
    const Case cases[] = {
        {QString(), false},
        {QStringLiteral("/some/file.txt"), true},
        {QStringLiteral("__clipboard__"), true},
        {kRemote, true},
    };
    for (const Case &c : cases) {
        auto bar = makeBar();
        bar->show();
        bar->setPath(c.path);
        // The event is delivered directly and sendEvent() must return while the menu is open, so
        // the bar has to pop the menu up without blocking in an event loop of its own.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(100, 20),
                                bar->mapToGlobal(QPoint(100, 20)));
        QCoreApplication::sendEvent(bar.get(), &event);
        const QList<QMenu *> menus = openMenus(bar.get());
        ASSERT_EQ(menus.size(), c.menu ? 1 : 0) << c.path.toStdString();
        if (!c.menu)
            continue;
        const QList<QAction *> actions = menus.front()->actions();
        ASSERT_EQ(actions.size(), 2);
        EXPECT_EQ(actions[0]->text(), QStringLiteral("Copy path to clipboard"));
        EXPECT_EQ(actions[1]->text(), QStringLiteral("Open in external editor"));
        actions[0]->trigger();
        // Triggering an action from code does not close its menu, so it is closed by hand before
        // the next case.
        closeMenus(bar.get());
        QCoreApplication::processEvents();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), c.path);
        ASSERT_NE(currentSnackBar(bar.get()), nullptr);
        EXPECT_EQ(currentSnackBar(bar.get())->text(), QStringLiteral("Path copied"));
    }
}

TEST_F(HeaderBarTest, RetryFetchesAgainAndTheFrameTurnsRed)
{
    auto bar = makeBar();
    bar->show();
    bar->setPath(kRemote);
    const AppPalette &pal = AppPalette::of(bar->palette());
    QWidget *box = bar->pathText()->parentWidget();
    // Reads the middle pixel of the leftmost column, which lies on the frame and away from the
    // corners. grab() renders the box on the spot, so no paint event has to be awaited after a
    // state change.
    const auto leftEdge = [box] {
        const QImage image = box->grab().toImage();
        return QColor(image.pixel(0, image.height() / 2));
    };
    EXPECT_EQ(leftEdge(), pal.border);

    remote.set(kRemote, failure(RemoteFetchErrorKind::connectionRefused));
    EXPECT_EQ(leftEdge(), pal.removedStrong);
    auto *retry = bar->errorRow()->findChild<PlainTextButton *>();
    ASSERT_NE(retry, nullptr);
    EXPECT_EQ(retry->effectiveColor(), pal.accent);
    EXPECT_EQ(bar->errorLabel()->text(), QStringLiteral("Connection refused"));
    QTest::mouseClick(retry, Qt::LeftButton);
    EXPECT_EQ(remote.fetched, QStringList{kRemote});
}

TEST_F(HeaderBarTest, HistoryButtonOpensTheMenuBelowIt)
{
    t.state->addPathHistory(QStringLiteral("/older"));
    t.state->addPathHistory(QStringLiteral("/newer"));
    auto bar = makeBar();
    bar->resize(360, 80);
    // The top left corner leaves room below the button. Qt moves a popup that would run off the
    // screen, and its position would then no longer match the point computed below.
    bar->move(0, 0);
    bar->show();
    HeaderIconButton *history = bar->historyButton();
    EXPECT_EQ(history->toolTip(), QStringLiteral("Recent paths"));
    QTest::mouseClick(history, Qt::LeftButton);
    const QList<QMenu *> menus = openMenus(bar.get());
    ASSERT_EQ(menus.size(), 1);
    const QPoint below = history->mapToGlobal(QPoint(0, history->height()));
    EXPECT_EQ(menus.front()->pos(), below);
    ASSERT_EQ(menus.front()->actions().size(), 2);
    // The latest path comes first, so "/older", although added first, is the second action and the
    // one triggered next.
    EXPECT_EQ(menus.front()->actions()[0]->text(), QStringLiteral("/newer"));
    menus.front()->actions()[1]->trigger();
    EXPECT_EQ(submitted, QStringList{QStringLiteral("/older")});
    closeMenus(bar.get());
}

TEST_F(HeaderBarTest, WatchIntervalAndEditorComeFromTheSettings)
{
    AppSettings settings(t.settings.get());
    // Waiting here means the load cannot finish after the two setters and compete with their
    // values.
    settings.loaded().waitForFinished();
    settings.setRemoteWatchIntervalSeconds(15);
    settings.setExternalEditor(QStringLiteral("myeditor --wait"));
    SourceHeaderBar bar(QStringLiteral("R"), false,
                        HeaderBarServices{t.state.get(), &remote, &settings});
    bar.setPath(kRemote);
    remote.set(kRemote, phase(RemoteFetchPhase::success, 1));
    QTest::mouseClick(bar.watchButton(), Qt::LeftButton);
    EXPECT_TRUE(remote.watched.contains(kRemote));
    EXPECT_EQ(remote.lastInterval, 15);

    QString editorSeen;
    SourceHeaderBar::setEditorLauncher([&](const QString &, const QString &editor, QObject *,
                                           std::function<void(std::optional<QString>)> done) {
        editorSeen = editor;
        done(std::nullopt);
    });
    bar.show();
    bar.openInExternalEditor();
    // The configured command reaches the launcher whole, with its argument; the bar does not split
    // it.
    EXPECT_EQ(editorSeen, QStringLiteral("myeditor --wait"));
    EXPECT_EQ(currentSnackBar(&bar), nullptr) << "a launch that succeeds shows nothing";
    SourceHeaderBar::setEditorLauncher(&openWithExternalEditor);
}

} // namespace
} // namespace quorvane
