/*
 * Covers what happens from the start of the window until its first tabs are open. The offer tests
 * write an autosave before build(), call startUp() and then answer, dismiss or ignore the dialog
 * that offers the last session's tabs. The request tests use a ShellRequestRouter, which holds
 * requests until setAppState() gives it a state and then turns them into tabs. A merge request
 * also carries a callback, which receives 0 after a clean save of its tab or 1 when the tab closes
 * without one. The last test sends a request over a local socket and follows it through listener
 * and router to the window.
 */
#include "window_fixture.h"

#include "app/core/shell_request_channel.h"
#include "app/core/shell_request_listener.h"
#include "app/core/workspace_file.h"
#include "app/ui/home_window_dialog.h"
#include "app/ui/plain_text_button.h"
#include "app/ui/windowed_app.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

namespace quorvane::testing {
namespace {

// Writes an autosave with `count` file tabs.
void writeAutosave(const QString &path, int count)
{
    QList<ComparisonTab> saved;
    // Each tab gets its own id and paths, so a test can tell which one came back: a count of 2
    // gives /x/l0.txt and /x/l1.txt on the left sides.
    for (int i = 0; i < count; ++i) {
        ComparisonTab tab;
        tab.id = QString::number(i);
        tab.leftPath = QStringLiteral("/x/l%1.txt").arg(i);
        tab.rightPath = QStringLiteral("/x/r%1.txt").arg(i);
        saved << tab;
    }
    writeWorkspaceFile(path, saved, 0, QDateTime::currentDateTime());
}

// A start with two paths, as from the command line.
AppLaunch startWithTwoPaths()
{
    AppLaunch launch;
    launch.paths = QStringList{QStringLiteral("/x/a.txt"), QStringLiteral("/x/b.txt")};
    launch.type = ComparisonType::file;
    return launch;
}

// One way to answer the offer, and the number of tabs that must be open afterwards.
struct RestoreCase
{
    const char *name;
    const char *answer; // null: dismissed with a click beside the card
    int expectedTabs;
};

class RestoreOffer : public WindowFixture, public ::testing::WithParamInterface<RestoreCase>
{
};

TEST_P(RestoreOffer, AnswersOfTheOffer)
{
    const RestoreCase c = GetParam();
    // The autosave has to be on disk before startUp() looks for a session to offer.
    writeAutosave(tempPath(QStringLiteral("autosave.quorvane")), 2);
    build();
    // The spy is attached before startUp(), because a signal sent during that call would otherwise
    // be missed.
    QSignalSpy finished(m_window.get(), &HomeScreen::startUpFinished);
    m_window->startUp();
    OverlayDialog *offer = openDialog();
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(offer->objectName(), QStringLiteral("restoreOffer"));
    auto *body = offer->findChild<QLabel *>(QStringLiteral("dialogBody"));
    EXPECT_EQ(body->property("plainText").toString(),
              QStringLiteral("2 tabs from your last session are available."));
    EXPECT_EQ(finished.count(), 0) << "the sequence waits for the answer";
    if (c.answer)
        answerDialog(QString::fromUtf8(c.answer));
    else
        QTest::mouseClick(offer, Qt::LeftButton, {}, QPoint(2, 2));
    // Dismissing the offer counts as an answer too: it opens no tabs, but the start-up still
    // finishes, exactly once, and the offer is no longer pending.
    EXPECT_EQ(int(tabs().size()), c.expectedTabs) << c.name;
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(m_state->restoreOfferPending());
}

INSTANTIATE_TEST_SUITE_P(Cases, RestoreOffer,
                         ::testing::Values(RestoreCase{"restore", "Restore", 2},
                                           RestoreCase{"start fresh", "Start fresh", 0},
                                           RestoreCase{"dismissed", nullptr, 0}));

TEST_F(WindowFixture, EnterPressesTheFocusedButtonOfTheOfferElseItsEmphasisedOne)
{
    // Enter with the focus on the dialog itself: "Restore", the emphasised answer.
    writeAutosave(tempPath(QStringLiteral("autosave.quorvane")), 2);
    build();
    m_window->startUp();
    OverlayDialog *offer = openDialog();
    ASSERT_NE(offer, nullptr);
    ASSERT_EQ(offer->defaultButton(),
              static_cast<QAbstractButton *>(offer->button(QStringLiteral("Restore"))));
    // The key goes to the widget with the focus, or to the dialog itself when the application has
    // none, as can happen if the window was not activated. Both routes must end at "Restore".
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : offer,
                    Qt::Key_Return);
    // Lets work queued by the key press finish before the dialog is looked up again.
    QCoreApplication::processEvents();
    EXPECT_EQ(openDialog(), nullptr);
    EXPECT_EQ(tabs().size(), 2);
}

TEST_F(WindowFixture, EnterOnAFocusedButtonOfTheOfferPressesThatOne)
{
    writeAutosave(tempPath(QStringLiteral("autosave.quorvane")), 2);
    build();
    m_window->startUp();
    OverlayDialog *offer = openDialog();
    ASSERT_NE(offer, nullptr);
    offer->button(QStringLiteral("Start fresh"))->setFocus(Qt::TabFocusReason);
    // Key_Enter is the keypad key, while the test above sends Key_Return, so between them both are
    // covered. Having no tabs afterwards shows that the focused button wins over the emphasised
    // one.
    QTest::keyClick(offer->button(QStringLiteral("Start fresh")), Qt::Key_Enter);
    QCoreApplication::processEvents();
    EXPECT_EQ(openDialog(), nullptr);
    EXPECT_TRUE(tabs().isEmpty());
}

// The tabs of the last session are offered on a start with paths too, and a
// restore keeps the tab those paths opened.
TEST_F(WindowFixture, OfferOnAStartWithPathsKeepsTheirTab)
{
    writeAutosave(tempPath(QStringLiteral("autosave.quorvane")), 1);
    build(startWithTwoPaths());
    m_window->startUp();
    ASSERT_NE(openDialog(), nullptr);
    answerDialog(QStringLiteral("Restore"));
    // The restored tab is placed before the one opened from the paths, so /x/l0.txt has index 0
    // and /x/a.txt index 1.
    ASSERT_EQ(tabs().size(), 2);
    EXPECT_EQ(tabs().at(0).leftPath, QStringLiteral("/x/l0.txt"));
    EXPECT_EQ(tabs().at(1).leftPath, QStringLiteral("/x/a.txt"));
}

// A session that ends with the offer unanswered leaves the autosave as it
// was, however often its own tabs were due to be autosaved, and the next start
// offers the same tabs again; only an answer lets the autosave replace them.
TEST_F(WindowFixture, AnOfferLeftUnansweredIsOfferedAgainAtTheNextStart)
{
    const QString autosave = tempPath(QStringLiteral("autosave.quorvane"));
    writeAutosave(autosave, 1);
    // Kept as the baseline, so that the later comparisons cover the whole workspace and not just
    // its number of tabs.
    const std::optional<Workspace> original = readWorkspaceFile(autosave);
    ASSERT_TRUE(original);
    build(startWithTwoPaths());
    m_window->startUp();
    ASSERT_NE(openDialog(), nullptr);
    // The window already holds the tab for /x/a.txt, so an autosave that did go through would
    // replace the saved session with that tab. The wait makes sure that a pending write has ended
    // before the file is read.
    m_tabManager->autosave();
    m_tabManager->waitForAutosaveWrites();
    EXPECT_EQ(readWorkspaceFile(autosave), original);

    // Begins the next session on the same autosave while the first offer is still unanswered.
    restart();
    m_window->startUp();
    OverlayDialog *offer = openDialog();
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(
        offer->findChild<QLabel *>(QStringLiteral("dialogBody"))->property("plainText").toString(),
        QStringLiteral("1 tab from your last session is available."));
    ASSERT_TRUE(m_state->offeredWorkspace());
    EXPECT_EQ(*m_state->offeredWorkspace(), *original);

    // Starting fresh without tabs leaves nothing to offer next time.
    answerDialog(QStringLiteral("Start fresh"));
    // The removal of the file may still be under way, so the check waits for the autosave work to
    // end.
    m_tabManager->waitForAutosaveWrites();
    EXPECT_FALSE(QFile::exists(autosave));
}

TEST_F(WindowFixture, StartUpStartsTheTourOnlyWhenNotCompleted)
{
    // Set before build(), so that the unfinished tour is already on record when the window starts.
    m_store->setValue(QLatin1String(prefKeys::tutorialCompleted), false);
    build();
    m_window->startUp();
    EXPECT_EQ(m_settings->tutorialStep(), std::optional<int>(0));
}

TEST_F(WindowFixture, RequestsBeforeTheStateAreReplayedAndRaiseTheWindow)
{
    build();
    // The router has no state yet, so requests can only be queued. Raising the window does not
    // wait for the state: two requests raise it twice while both are still pending.
    ShellRequestRouter router;
    int raised = 0;
    router.setRaiseWindow([&raised] { ++raised; });
    router.onOpenRequest(QStringLiteral("/x/a.txt"), QStringLiteral("/x/b.txt"));
    QList<int> outcomes;
    // The four paths are the base, the two sides and the output, in that order.
    router.onMergeRequest({QStringLiteral("/m/base"), QStringLiteral("/m/l"),
                           QStringLiteral("/m/r"), QStringLiteral("/m/out")},
                          [&outcomes](int code) { outcomes.append(code); });
    EXPECT_EQ(raised, 2);
    EXPECT_EQ(router.pendingCount(), 2);
    EXPECT_TRUE(tabs().isEmpty());
    // Replays the queue in the order of arrival, so the open request becomes tab 0 and the merge
    // becomes tab 1.
    router.setAppState(m_state.get());
    EXPECT_EQ(router.pendingCount(), 0);
    ASSERT_EQ(tabs().size(), 2);
    EXPECT_EQ(tabs()[0].leftPath, QStringLiteral("/x/a.txt"));
    EXPECT_TRUE(tabs()[1].isThreeWayTab());
    EXPECT_EQ(tabs()[1].outputPath, QStringLiteral("/m/out"));
    // The handed-off merge ends when its tab closes, not with another tab.
    m_state->closeTab(0);
    EXPECT_TRUE(outcomes.isEmpty());
    // Closing the first tab moved the merge tab to index 0, so this call closes the merge. It was
    // never saved cleanly, hence the code 1.
    m_state->closeTab(0);
    EXPECT_EQ(outcomes, QList<int>{1});
}

TEST_F(WindowFixture, HandedOffMergeEndsWithItsTabsCleanSave)
{
    build();
    ShellRequestRouter router;
    router.setAppState(m_state.get());
    QList<int> outcomes;
    router.onMergeRequest({QStringLiteral("/m/base"), QStringLiteral("/m/l"),
                           QStringLiteral("/m/r"), QStringLiteral("/m/out")},
                          [&outcomes](int code) { outcomes.append(code); });
    // Saves are matched to the hand-off by tab id, so the report for "other" below must have no
    // effect even though it is a clean one.
    const QString tabId = tabs().last().id;
    // A save that still wrote markers tells nothing; a clean one ends the hand-off once.
    m_state->reportMergeSaved(QStringLiteral("other"), true);
    m_state->reportMergeSaved(tabId, false);
    EXPECT_TRUE(outcomes.isEmpty());
    m_state->reportMergeSaved(tabId, true);
    EXPECT_EQ(outcomes, QList<int>{0});
    // The hand-off has already ended with 0, so closing the tab must not add a second outcome.
    m_state->closeTab(0);
    EXPECT_EQ(outcomes, QList<int>{0});
}

TEST_F(WindowFixture, OpenRequestOnTheLocalChannelOpensATabAndRaisesTheWindow)
{
    // The channel's files go to a runtime folder of this test only.
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    // Limits the folder to its owner, as the XDG convention asks of a runtime folder.
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Must be set before the listener starts, so that the token file is created in this folder and
    // looked up there as well.
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());

    build();
    // Minimised on purpose, so that the check at the end shows that the request really raised the
    // window.
    m_window->showMinimized();
    ShellRequestRouter router;
    router.setAppState(m_state.get());
    router.setRaiseWindow([this] { raiseWindow(m_window.get()); });
    ShellRequestListener listener;
    // Both callbacks only forward to the router. The finish callback is moved along, since the
    // router has to keep it until the merge ends.
    listener.start([&router](const QString &l, const QString &r) { router.onOpenRequest(l, r); },
                   [&router](const MergeRequest &m, ShellRequestListener::MergeFinish finish) {
                       router.onMergeRequest(m, std::move(finish));
                   });
    // Read after start(), because the request line below has to carry the token that belongs to
    // this listener.
    const std::optional<QByteArray> token = readTokenFile(shellChannelFiles().value().tokenFile);
    ASSERT_TRUE(token);

    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), listener.port());
    ASSERT_TRUE(socket.waitForConnected(5000));
    socket.write(encodeRequestLine(
        {ShellAction::open, QStringLiteral("/x/a.txt"), QStringLiteral("/x/b.txt")},
        randomHex(shellRequestNonceBytes), *token));
    // The listener works in this thread's event loop, so the test has to keep that loop running
    // instead of blocking on the socket.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !tabs().isEmpty(); }, 30000));
    ASSERT_EQ(tabs().size(), 1);
    EXPECT_EQ(tabs()[0].leftPath, QStringLiteral("/x/a.txt"));
    EXPECT_EQ(tabs()[0].rightPath, QStringLiteral("/x/b.txt"));
    EXPECT_FALSE(m_window->isMinimized());
    EXPECT_TRUE(m_window->isVisible());

    // A null value means that the variable was not set before, so it is removed again. Setting it
    // to an empty string would leave a different environment behind.
    if (oldRuntime.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", oldRuntime);
}

} // namespace
} // namespace quorvane::testing
