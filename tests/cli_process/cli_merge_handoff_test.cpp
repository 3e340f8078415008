#include "app/core/shell_request_channel.h"
#include "app/core/shell_request_listener.h"
#include "cli_process.h"

#include <QCoreApplication>
#include <QElapsedTimer>

using namespace quorvane;
using namespace quorvane::cli_process;

namespace {

// This test process plays the running instance; the program is the second one.
class MergeHandOff : public ProgramFixture
{
protected:
    QByteArray previous = qgetenv("XDG_RUNTIME_DIR");
    QList<MergeRequest> merges;

    void SetUp() override { qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit()); }
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", previous); }

    const QStringList mergeArguments{"--merge", "--base", "b.txt",    "--left=l.txt",
                                     "--right", "r.txt",  "--output", "out.txt"};

    QProcessEnvironment windowedEnvironment() const
    {
        QProcessEnvironment env = environment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        return env;
    }

    // Runs the program while this thread keeps serving. Stops when it exits, or
    // when it has started a window of its own (its listener replaced the port
    // file); the program is ended then.
    struct Outcome
    {
        bool exited = false;
        RunResult result;
        bool openedItself = false;
    };
    Outcome runServing(const QStringList &arguments)
    {
        const QByteArray portBefore = readAll(portFilePath());
        QProcess process;
        process.setWorkingDirectory(work);
        process.setProcessEnvironment(windowedEnvironment());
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
            const QByteArray port = readAll(portFilePath());
            if (!port.isEmpty() && port != portBefore) {
                outcome.openedItself = true;
                break;
            }
        }
        if (!outcome.exited) {
            process.kill();
            process.waitForFinished(5000);
        }
        outcome.result.out = process.readAllStandardOutput();
        outcome.result.err = process.readAllStandardError();
        outcome.result.code = process.exitCode();
        return outcome;
    }
};

TEST_F(MergeHandOff, RunningInstanceTakesTheMerge)
{
    ShellRequestListener listener;
    listener.start({}, [this](const MergeRequest &m) { merges.append(m); });
    const Outcome outcome = runServing(mergeArguments);
    ASSERT_TRUE(outcome.exited);
    EXPECT_RUN(outcome.result, 0, "", "");
    for (int i = 0; i < 10 && merges.isEmpty(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(merges, (QList<MergeRequest>{{"b.txt", "l.txt", "r.txt", "out.txt"}}));
    // No window was started: the running instance's port file is untouched.
    EXPECT_EQ(readPortFile(portFilePath()), listener.port());
}

TEST_F(MergeHandOff, MissingArgumentEndsWithCodeTwo)
{
    const Outcome outcome = runServing({"--merge", "--base=", "--left", "l", "--right", "r"});
    ASSERT_TRUE(outcome.exited);
    EXPECT_RUN(outcome.result, 2, "",
               "quorvane --merge requires --base, --left, --right, and --output\n");
}

TEST_F(MergeHandOff, RefusedTokenOpensTheMergeInTheNewInstance)
{
    ShellRequestListener listener;
    listener.start({}, [this](const MergeRequest &m) { merges.append(m); });
    writeFile(tokenFilePath(), QByteArray(64, 'f'));
    const Outcome outcome = runServing(mergeArguments);
    EXPECT_FALSE(outcome.exited);
    EXPECT_TRUE(outcome.openedItself);
    QCoreApplication::processEvents();
    EXPECT_TRUE(merges.isEmpty());
    // The windowed start registers where the program lives.
    EXPECT_TRUE(QFile::exists(config + "/Quorvane/exe_path.ini"));
}

TEST_F(MergeHandOff, StalePortFileOpensTheMergeInTheNewInstance)
{
    {
        ShellRequestListener ended;
        ended.start({}, {});
    }
    ASSERT_TRUE(readPortFile(portFilePath()).has_value());
    const Outcome outcome = runServing(mergeArguments);
    EXPECT_FALSE(outcome.exited);
    EXPECT_TRUE(outcome.openedItself);
}

} // namespace
