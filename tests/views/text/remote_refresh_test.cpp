// The text screen and the remote-source manager, driven by a fake manager.
#include "tests/views/text/test_support.h"

#include "tests/app/ui/elements/elements_test_support.h"
#include "views/text/diff_view.h"
#include "views/text/text_compare_view.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace quorvane;

namespace {

const QString remoteLeft = QStringLiteral("https://example.org/left.txt");
const QString remoteRight = QStringLiteral("ftp://example.org/right.txt");

RemoteFetchState phase(RemoteFetchPhase p)
{
    RemoteFetchState state;
    state.phase = p;
    return state;
}

class RemoteRefreshTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        localPath = parts.dir.filePath("local.txt");
        quorvane::testing::writeFile(localPath, "one\nlocal\n");
    }

    // A fetched side's text lives as its in-memory document.
    void fetched(const QString &path, const QString &text)
    {
        // The lines are stored before the phase changes, so that a reaction to the success already
        // finds the new text. Splitting keeps the end of the text as an empty line: "a\n" becomes
        // "a" and "".
        parts.state->setDocumentLines(path, text.split(QLatin1Char('\n')));
        remote.set(path, phase(RemoteFetchPhase::success));
    }

    // The manager is handed over before the view is shown. The spy is attached after parts.open
    // has settled, so the opening comparison is not in its counts.
    void open(const QString &left, const QString &right)
    {
        parts.open(left, right,
                   [this](TextCompareView &screen) { screen.setRemoteSources(&remote); });
        compared = std::make_unique<QSignalSpy>(&view->session(), &TextComparisonSession::compared);
    }

    void waitIdle() { parts.waitIdle(); }

    // The comparisons since the last call, each as whether it was silent.
    QList<bool> comparisons()
    {
        // Waiting first lets a running comparison deliver its signal before the spy is read and
        // cleared.
        waitIdle();
        QList<bool> silent;
        for (const QList<QVariant> &args : *compared)
            silent << args.at(1).toBool();
        compared->clear();
        return silent;
    }

    void pressF5() { QTest::keyClick(view.get(), Qt::Key_F5); }

    // Declared before parts, so that it is destroyed after the screen that was given its address.
    FakeRemote remote;
    quorvane::testing::TextScreenParts parts;
    // A reference into parts: resetting it destroys the screen that parts holds.
    std::unique_ptr<TextCompareView> &view = parts.view;
    QString localPath;
    std::unique_ptr<QSignalSpy> compared;
};

TEST_F(RemoteRefreshTest, EverySuccessEdgeBringsOneSilentComparison)
{
    fetched(remoteLeft, QStringLiteral("one\nfirst\n"));
    open(remoteLeft, localPath);
    // Notices that change no phase, and a fetch under way: nothing.
    remote.startWatch(remoteLeft, 30);
    // Going from success to fetching is a change of phase, but not one into success, so it must
    // not compare.
    remote.set(remoteLeft, phase(RemoteFetchPhase::fetching));
    EXPECT_EQ(comparisons(), QList<bool>());

    fetched(remoteLeft, QStringLiteral("one\nsecond\n"));
    EXPECT_EQ(comparisons(), QList<bool>{true});
    EXPECT_EQ(view->rows()->at(1).leftText, QStringLiteral("second"));
    remote.startWatch(remoteLeft, 30); // still success: no edge
    EXPECT_EQ(comparisons(), QList<bool>());
}

TEST_F(RemoteRefreshTest, BothSidesFinishingInOneNoticeCompareOnce)
{
    fetched(remoteLeft, QStringLiteral("a\n"));
    fetched(remoteRight, QStringLiteral("b\n"));
    open(remoteLeft, remoteRight);
    // Writing to states changes a side without a call to set. The one set that follows then finds
    // both sides changed.
    remote.states.insert(remoteLeft, phase(RemoteFetchPhase::fetching));
    remote.states.insert(remoteRight, phase(RemoteFetchPhase::fetching));
    remote.set(remoteLeft, phase(RemoteFetchPhase::fetching));
    // The left side is already at success when set is called for the right, so two edges arrive
    // together and must still give one comparison.
    remote.states.insert(remoteLeft, phase(RemoteFetchPhase::success));
    remote.set(remoteRight, phase(RemoteFetchPhase::success));
    EXPECT_EQ(comparisons(), QList<bool>{true});
}

TEST_F(RemoteRefreshTest, F5RefetchesFetchedSidesOrComparesLocalOnesVisibly)
{
    fetched(remoteLeft, QStringLiteral("one\nfirst\n"));
    fetched(remoteRight, QStringLiteral("one\nright\n"));
    remote.set(remoteRight, phase(RemoteFetchPhase::error)); // a later refetch failed
    open(remoteLeft, remoteRight);
    pressF5();
    // The right side has text from its earlier success, but its latest phase is error, and that
    // phase is what decides.
    EXPECT_EQ(remote.fetched, QStringList{remoteLeft}); // the failed side is not fetched again
    EXPECT_EQ(comparisons(), QList<bool>());

    // The refetch fails: the rows stay and nothing is compared.
    const DiffRowList before = view->rows();
    // The phase goes from fetching to error without passing success, so there is no edge to react
    // to.
    remote.set(remoteLeft, phase(RemoteFetchPhase::fetching));
    remote.set(remoteLeft, phase(RemoteFetchPhase::error));
    EXPECT_EQ(comparisons(), QList<bool>());
    EXPECT_EQ(view->rows(), before);

    // No side fetched successfully now: F5 compares visibly.
    remote.fetched.clear();
    // Both sides now stand at error, which leaves F5 nothing to refetch, and it falls back to
    // comparing the texts already held.
    pressF5();
    EXPECT_EQ(remote.fetched, QStringList());
    EXPECT_EQ(comparisons(), QList<bool>{false});
}

TEST_F(RemoteRefreshTest, OnlyLocalSidesF5ComparesVisibly)
{
    const QString other = parts.dir.filePath("other.txt");
    quorvane::testing::writeFile(other, "two\n");
    open(localPath, other);
    pressF5();
    EXPECT_EQ(comparisons(), QList<bool>{false});
    EXPECT_TRUE(remote.fetched.isEmpty());
}

TEST_F(RemoteRefreshTest, RemoteWatchesStopWithTheSideOrTheScreen)
{
    fetched(remoteLeft, QStringLiteral("a\n"));
    fetched(remoteRight, QStringLiteral("b\n"));
    open(remoteLeft, remoteRight);
    remote.startWatch(remoteLeft, 30);
    remote.startWatch(remoteRight, 30);

    // The right side gives way to a local file: only its watch stops.
    ComparisonTab tab = view->tab();
    // tab is a copy, so the change reaches the screen only through setTab.
    tab.rightPath = localPath;
    view->setTab(tab);
    waitIdle();
    EXPECT_EQ(remote.watched, QSet<QString>{remoteLeft});

    // The left watch is still running here, and destroying the screen has to stop it.
    view.reset();
    EXPECT_TRUE(remote.watched.isEmpty());
}

} // namespace
