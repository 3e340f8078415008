#include "app/core/shell_request_channel.h"
#include "cli_process.h"

#include <QElapsedTimer>
#include <QThread>
#include <optional>
#include <sys/stat.h>

using namespace quorvane;
using namespace quorvane::cli_process;

namespace {

// The windowed program started as a merge tool, offscreen, with its test driver on
// standard input: the test settles conflicts, presses keys and closes the window
// the way a user would, and reads the exit code a version-control tool would get.
class MergeMode : public ProgramFixture
{
protected:
    const QByteArray base = "a\nb\nc\nd\ne\n";
    const QByteArray left = "a\nB1\nc\nd\ne\n";
    const QByteArray right = "a\nB2\nc\nd\nE\n";
    // The left side's answer to the conflict, and the right side's own change merged.
    const QByteArray resolvedLeft = "a\nB1\nc\nd\nE\n";

    void SetUp() override
    {
        file("base.txt", base);
        file("left.txt", left);
        file("right.txt", right);
    }

    QString output() const { return work + "/out.txt"; }
    QStringList mergeArguments() const
    {
        return {"--merge",
                "--base",
                work + "/base.txt",
                "--left",
                work + "/left.txt",
                "--right",
                work + "/right.txt",
                "--output",
                output()};
    }

    QProcessEnvironment drivenEnvironment() const
    {
        QProcessEnvironment env = environment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QUORVANE_TEST_DRIVER", "stdin");
        return env;
    }

    // One run of the program, driven a command at a time.
    struct Driven
    {
        QProcess process;
        QByteArray out;

        void start(const QString &work, const QProcessEnvironment &env, const QStringList &args)
        {
            process.setWorkingDirectory(work);
            process.setProcessEnvironment(env);
            process.start(hookedProgramPath(), args);
            ASSERT_TRUE(process.waitForStarted(10000));
        }
        // Sends a command and waits for the driver's answer.
        bool command(const QByteArray &line)
        {
            process.write(line + "\n");
            const QByteArray done = "done " + line + "\n";
            QElapsedTimer clock;
            clock.start();
            while (!out.contains(done) && clock.elapsed() < 20000) {
                process.waitForReadyRead(50);
                out += process.readAllStandardOutput();
                if (process.state() == QProcess::NotRunning)
                    return out.contains(done);
            }
            return out.contains(done);
        }
        bool running(int forMs)
        {
            return !process.waitForFinished(forMs) && process.state() == QProcess::Running;
        }
        // The exit code, or -1 when the program did not end by itself.
        int exitCode(int withinMs = 20000)
        {
            if (!process.waitForFinished(withinMs)) {
                process.kill();
                process.waitForFinished(5000);
                return -1;
            }
            return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        }
        ~Driven()
        {
            if (process.state() != QProcess::NotRunning) {
                process.kill();
                process.waitForFinished(5000);
            }
        }
    };
};

TEST_F(MergeMode, ACleanSaveEndsWithZeroAndTheMergedBytes)
{
    Driven program;
    program.start(work, drivenEnvironment(), mergeArguments());
    ASSERT_TRUE(program.command("resolve left"));
    ASSERT_TRUE(program.command("key Ctrl+S"));
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(readAll(output()), resolvedLeft);
}

TEST_F(MergeMode, MarkersSavedKeepTheProgramOpenAndTheCloseEndsWithOne)
{
    Driven program;
    program.start(work, drivenEnvironment(), mergeArguments());
    ASSERT_TRUE(program.command("key Ctrl+S"));
    const QByteArray saved = readAll(output());
    EXPECT_TRUE(saved.startsWith("a\n<<<<<<< "));
    EXPECT_TRUE(saved.contains("\nB1\n=======\nB2\n>>>>>>> "));
    EXPECT_TRUE(saved.endsWith("\nc\nd\nE\n"));
    // A file with markers is no resolved merge: the program stays for the conflict left.
    EXPECT_TRUE(program.running(1000));
    ASSERT_TRUE(program.command("close"));
    EXPECT_EQ(program.exitCode(), unfinishedMergeCode);
    EXPECT_EQ(readAll(output()), saved);
}

// Closing asks about the unsaved output; only a save of it without markers is a
// resolved merge.
TEST_F(MergeMode, ClosingEndsWithZeroOnlyAfterWritingAResolvedOutput)
{
    const struct
    {
        const char *before;
        const char *answer; // to the exit prompt; none when it does not come up
        bool missingBase;
        int code;
        std::optional<QByteArray> written;
    } cases[] = {
        {"wait", "discard", false, unfinishedMergeCode, std::nullopt},
        {"wait", "save", false, unfinishedMergeCode, QByteArray("markers")},
        {"resolve left", "save", false, 0, resolvedLeft},
        {"resolve left", "discard", false, unfinishedMergeCode, std::nullopt},
        // The merge never loaded: nothing to save, and no resolved merge either.
        {"wait", nullptr, true, unfinishedMergeCode, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " " << (c.answer ? c.answer : "-")
                                        << (c.missingBase ? " without base" : ""));
        QFile::remove(output());
        file("base.txt", base);
        if (c.missingBase)
            QFile::remove(work + "/base.txt");
        Driven program;
        program.start(work, drivenEnvironment(), mergeArguments());
        ASSERT_TRUE(program.command(c.before));
        ASSERT_TRUE(program.command("close"));
        if (c.answer) {
            ASSERT_TRUE(program.command(QByteArray("answer ") + c.answer));
        }
        EXPECT_EQ(program.exitCode(), c.code);
        if (!c.written) {
            EXPECT_FALSE(QFile::exists(output()));
        } else if (*c.written == "markers") {
            EXPECT_TRUE(readAll(output()).contains("\n=======\n"));
        } else {
            EXPECT_EQ(readAll(output()), *c.written);
        }
    }
}

// A second start hands its merge to the running window and ends with that tab's code.
TEST_F(MergeMode, AHandedOffMergeEndsWithItsTabsCode)
{
    Driven window;
    window.start(work, drivenEnvironment(), {});
    QElapsedTimer clock;
    clock.start();
    while (!QFile::exists(runtime + "/quorvane_port.txt") && clock.elapsed() < 20000)
        QThread::msleep(50);
    ASSERT_TRUE(QFile::exists(runtime + "/quorvane_port.txt"));

    QProcess handOff;
    handOff.setWorkingDirectory(work);
    handOff.setProcessEnvironment(environment());
    handOff.start(programPath(), mergeArguments());
    ASSERT_TRUE(handOff.waitForStarted(10000));
    ASSERT_TRUE(window.command("resolve left"));
    ASSERT_TRUE(window.command("key Ctrl+S"));
    ASSERT_TRUE(handOff.waitForFinished(20000));
    EXPECT_EQ(handOff.exitCode(), 0);
    EXPECT_EQ(readAll(output()), resolvedLeft);
    // The running window is no merge tool of its own: it stays.
    EXPECT_TRUE(window.running(500));

    // The next merge is left unsettled and the window closed: the caller gets 1.
    QFile::remove(output());
    QProcess second;
    second.setWorkingDirectory(work);
    second.setProcessEnvironment(environment());
    second.start(programPath(), mergeArguments());
    ASSERT_TRUE(second.waitForStarted(10000));
    ASSERT_TRUE(window.command("wait 2"));
    EXPECT_TRUE(second.state() == QProcess::Running);
    ASSERT_TRUE(window.command("close"));
    ASSERT_TRUE(window.command("answer discard"));
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitCode(), unfinishedMergeCode);
    EXPECT_FALSE(QFile::exists(output()));
}

// Two pipes as the sides of a window: no reader waits for a writer that never
// comes, so closing the window ends the process.
TEST_F(MergeMode, PipesAsSidesLetTheProcessEndWhenTheWindowCloses)
{
    for (const char *name : {"p1", "p2"})
        ASSERT_EQ(::mkfifo(QFile::encodeName(work + "/" + name).constData(), 0600), 0);
    QProcessEnvironment env = drivenEnvironment();
    env.insert("QUORVANE_TEST_AGREEMENT", "accept");
    Driven program;
    program.start(work, env, {"p1", "p2"});
    ASSERT_TRUE(program.command("shown quorvane::BinaryCompareView"));
    ASSERT_TRUE(program.command("close"));
    EXPECT_NE(program.exitCode(), -1) << "the process stayed after its window closed";
}

} // namespace
