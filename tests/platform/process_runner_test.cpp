#include "platform/process_runner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace quorvane {
namespace {

std::optional<ProgramOutcome> runAndWait(const QString &program, const QStringList &arguments)
{
    QObject context;
    std::optional<ProgramOutcome> result;
    runProgram(program, arguments, &context, [&](const ProgramOutcome &o) { result = o; });
    QElapsedTimer clock;
    clock.start();
    while (!result && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return result;
}

TEST(ProcessRunner, ReportsExitCodeAndStandardErrorWithoutAShell)
{
    const auto failed = runAndWait(QStringLiteral("sh"),
                                   {QStringLiteral("-c"), QStringLiteral("echo oops >&2; exit 5")});
    ASSERT_TRUE(failed);
    EXPECT_TRUE(failed->started);
    EXPECT_TRUE(failed->exitedNormally);
    EXPECT_EQ(failed->exitCode, 5);
    EXPECT_EQ(failed->standardError, QStringLiteral("oops\n"));
    EXPECT_FALSE(failed->succeeded());

    // An argument with shell syntax reaches the program as it stands.
    const auto literal = runAndWait(QStringLiteral("sh"),
                                    {QStringLiteral("-c"), QStringLiteral("printf %s \"$0\" >&2"),
                                     QStringLiteral("a; exit 3")});
    ASSERT_TRUE(literal);
    EXPECT_TRUE(literal->succeeded());
    EXPECT_EQ(literal->standardError, QStringLiteral("a; exit 3"));

    const auto missing = runAndWait(QStringLiteral("quorvane-no-such-program"), {});
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->started);
    EXPECT_FALSE(missing->startError.isEmpty());
}

TEST(ProcessRunner, NothingRunsWhenTheContextIsGone)
{
    bool called = false;
    {
        QObject context;
        runProgram(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("exit 0")}, &context,
                   [&](const ProgramOutcome &) { called = true; });
    }
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(called);
}

} // namespace
} // namespace quorvane
