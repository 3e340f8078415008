#include "app/core/shell_request_channel.h"
#include "app/core/shell_request_listener.h"
#include "cli_process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <functional>
#include <unistd.h>

using namespace quorvane;
using namespace quorvane::cli_process;

namespace {

// This test process plays the running instance (or a hostile peer plays it);
// the program is the second one.
class MergeHandOff : public ProgramFixture
{
protected:
    QByteArray previous = qgetenv("XDG_RUNTIME_DIR");
    QList<MergeRequest> merges;
    QList<ShellRequestListener::MergeFinish> finishes;

    void SetUp() override { qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit()); }
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", previous); }

    const QStringList mergeArguments{"--merge", "--base", "b.txt",    "--left=l.txt",
                                     "--right", "r.txt",  "--output", "out.txt"};

    QString portFile() const { return runtime + "/quorvane_port.txt"; }
    QString tokenFile() const { return runtime + "/quorvane_token.txt"; }
    // The windowed start registers where the program lives; the hand-off does not.
    bool openedWindow() const { return QFile::exists(config + "/Quorvane/exe_path.ini"); }

    ShellRequestListener::MergeCallback recordMerges()
    {
        return [this](const MergeRequest &m, ShellRequestListener::MergeFinish finish) {
            merges.append(m);
            finishes.append(std::move(finish));
        };
    }

    static void serve(int ms)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    // Runs the program while this thread keeps serving, until it exits or
    // `done` holds (checked with the program still running; it is ended then).
    struct Outcome
    {
        bool exited = false;
        RunResult result;
    };
    Outcome runServing(const QStringList &arguments, const std::function<bool()> &done,
                       QProcessEnvironment env = {}, const QString &folder = {})
    {
        if (env.isEmpty()) {
            env = environment();
            env.insert("QT_QPA_PLATFORM", "offscreen");
        }
        QProcess process;
        process.setWorkingDirectory(folder.isEmpty() ? work : folder);
        process.setProcessEnvironment(env);
        process.start(programPath(), arguments);
        Outcome outcome;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 30000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            if (process.state() == QProcess::NotRunning) {
                outcome.exited = true;
                break;
            }
            if (done && done())
                break;
        }
        if (!outcome.exited) {
            process.kill();
            process.waitForFinished(5000);
        }
        outcome.result.out = process.readAllStandardOutput();
        outcome.result.err = process.readAllStandardError();
        outcome.result.code = outcome.exited && process.exitStatus() == QProcess::NormalExit
                                  ? process.exitCode()
                                  : -1;
        return outcome;
    }
};

const QByteArray waiting =
    "quorvane: the merge is open in the running window; waiting for it to end\n";

// The program runs in a folder other than this process's, with the relative
// paths a merge tool passes: the merge names the files of its own folder.
TEST_F(MergeHandOff, RunningInstanceTakesTheMergeAndGivesTheExitCode)
{
    const QString sub = QFileInfo(makeDir("work/sub")).canonicalFilePath();
    ShellRequestListener listener;
    listener.start({}, recordMerges());
    // The merge's outcome: a clean save, or the running instance ending
    // before one.
    const std::vector<std::pair<std::function<void()>, int>> endings = {
        {[this] { finishes.takeFirst()(0); }, 0},
        {[&listener] { listener.stop(); }, unfinishedMergeCode},
    };
    for (const auto &[end, code] : endings) {
        bool ended = false;
        const Outcome outcome = runServing(
            mergeArguments,
            [&, end = end] {
                if (!finishes.isEmpty() && !ended) {
                    end();
                    ended = true;
                }
                return false;
            },
            {}, sub);
        ASSERT_TRUE(outcome.exited);
        EXPECT_RUN(outcome.result, code, "", waiting);
        EXPECT_FALSE(openedWindow());
    }
    const MergeRequest expected{sub + "/b.txt", sub + "/l.txt", sub + "/r.txt", sub + "/out.txt"};
    EXPECT_EQ(merges, (QList<MergeRequest>{expected, expected}));
}

TEST_F(MergeHandOff, MissingArgumentEndsWithCodeTwo)
{
    const Outcome outcome = runServing({"--merge", "--base=", "--left", "l", "--right", "r"}, {});
    ASSERT_TRUE(outcome.exited);
    EXPECT_RUN(outcome.result, 2, "",
               "quorvane --merge requires --base, --left, --right, and --output\n");
}

TEST_F(MergeHandOff, ARefusedHandOffOpensItsOwnWindowAndLeavesTheLiveChannelAlone)
{
    ShellRequestListener listener;
    listener.start({}, recordMerges());
    const QByteArray port = readAll(portFile());
    writeFile(tokenFile(), QByteArray(64, 'f')); // not the listener's: its MAC fails
    const Outcome outcome = runServing(mergeArguments, [this] { return openedWindow(); });
    EXPECT_FALSE(outcome.exited);
    serve(1000); // the window's start-up tries the channel right after registering
    EXPECT_TRUE(merges.isEmpty());
    EXPECT_EQ(readAll(portFile()), port);
    EXPECT_EQ(readAll(tokenFile()), QByteArray(64, 'f'));
}

// Another local user runs the peer; the program runs as root and must not
// trust it. Without root there is no second user to test with.
class HostilePeer : public MergeHandOff
{
protected:
    QProcess squatter;
    quint16 squatterPort = 0;

    void SetUp() override
    {
        if (::getuid() != 0)
            GTEST_SKIP() << "needs root to run the hostile peer as the user nobody";
        MergeHandOff::SetUp();
        // The peer must reach the shared temporary folder below the fixture.
        QFile::setPermissions(root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                               QFile::ExeOther);
        QFile::setPermissions(temp, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                        QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
    }
    void TearDown() override
    {
        if (squatter.state() != QProcess::NotRunning) {
            squatter.kill();
            squatter.waitForFinished(5000);
        }
        MergeHandOff::TearDown();
    }

    void startSquatter(const QStringList &arguments)
    {
        squatter.start("setpriv", QStringList{"--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                              QUORVANE_CHANNEL_SQUATTER} +
                                      arguments);
        ASSERT_TRUE(squatter.waitForStarted(5000));
        QByteArray line;
        while (!line.contains('\n') && squatter.waitForReadyRead(5000))
            line += squatter.readLine();
        ASSERT_TRUE(line.startsWith("port ")) << line.constData();
        squatterPort = quint16(line.mid(5).trimmed().toUInt());
    }
    QByteArray squatterRequests()
    {
        QCoreApplication::processEvents();
        return squatter.readAllStandardOutput();
    }
};

TEST_F(HostilePeer, ForeignFallbackFolderTurnsTheChannelOff)
{
    // No runtime folder of our own: the toolkit's fallback and the program's
    // are both made first by the other user, with a listener's files inside.
    const QString own = temp + "/quorvane-" + QString::number(::getuid());
    const QString toolkits = temp + "/runtime-root";
    startSquatter({"--plant", own, "--plant", toolkits, "{\"ok\":true}\\n{\"code\":0}\\n"});
    const QByteArray plantedPort = readAll(own + "/quorvane_port.txt");
    ASSERT_FALSE(plantedPort.isEmpty());
    QProcessEnvironment env = environment();
    env.remove("XDG_RUNTIME_DIR");
    env.insert("QT_QPA_PLATFORM", "offscreen");

    const Outcome outcome = runServing(
        mergeArguments, [this] { return openedWindow(); }, env);
    EXPECT_FALSE(outcome.exited) << outcome.result.err.constData();
    serve(500);
    EXPECT_EQ(squatterRequests(), QByteArray());
    // Nothing of the program's went into the other user's folder.
    EXPECT_EQ(readAll(own + "/quorvane_port.txt"), plantedPort);
    EXPECT_EQ(QDir(own).entryList(QDir::Files).size(), 2);
}

TEST_F(HostilePeer, PeerOnAStalePortIsNotTakenForTheListener)
{
    // Files left by an instance that ended without removing them; the other
    // user now listens on their port.
    const struct
    {
        const char *name;
        QString answer;
    } cases[] = {
        {"no MAC", "{\"ok\":true}\\n{\"code\":0}\\n"},
        {"made-up MAC", "{\"ok\":true,\"mac\":\"" + QString(64, '0') +
                            "\"}\\n{\"code\":0,\"mac\":\"" + QString(64, '0') + "\"}\\n"},
    };
    for (const auto &c : cases) {
        QFile::remove(config + "/Quorvane/exe_path.ini");
        startSquatter({c.answer});
        const QByteArray stalePort = QByteArray::number(squatterPort);
        writeFile(portFile(), stalePort);
        writeFile(tokenFile(), QByteArray(64, '7'));

        // Ends once the program's own window has taken the channel files over.
        const Outcome outcome = runServing(mergeArguments, [&] {
            return openedWindow() && !readAll(portFile()).isEmpty() &&
                   readAll(portFile()) != stalePort;
        });
        EXPECT_FALSE(outcome.exited) << c.name << ": " << outcome.result.err.constData();
        const QByteArray requests = squatterRequests();
        EXPECT_TRUE(requests.startsWith("request {\"action\":\"merge\"")) << c.name;
        // The peer never sees the token.
        EXPECT_FALSE(requests.contains(QByteArray(64, '7'))) << c.name;
        EXPECT_NE(readAll(tokenFile()), QByteArray(64, '7')) << c.name;
        squatter.kill();
        squatter.waitForFinished(5000);
    }
}

} // namespace
