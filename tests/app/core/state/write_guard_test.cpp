/*
 * Checks the guard that refuses writes to user files outside a running save flow. A flow starts
 * with run, which wraps an action, or with begin, which returns an owner object; while it lasts,
 * checkWrite accepts only its targets. The running flow is state shared by all callers, so every
 * test must leave it ended.
 */
#include "app/core/write_guard.h"

#include <QDir>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace quorvane;

namespace {

// Turns a refusal into its message so that tests can compare text. Other exceptions pass through
// and fail the test.
QString refusal(const std::function<void()> &attempt)
{
    try {
        attempt();
    } catch (const WriteGuardError &error) {
        return error.message();
    }
    return QStringLiteral("<allowed>");
}

const QString notReentrant =
    QStringLiteral("WriteGuard.run is not reentrant. A save flow is already in progress.");

} // namespace

TEST(WriteGuardTest, WriteOutsideAnyFlowIsRefusedWithQuotedPath)
{
    EXPECT_EQ(refusal([] { WriteGuard::checkWrite("/data/a b.txt"); }),
              "User-file write to \"/data/a b.txt\" attempted outside WriteGuard.run(). All "
              "writes to user files must go through an explicit save flow.");
    const WriteGuardError error(QStringLiteral("m"));
    EXPECT_EQ(error.toString(), "StateError(badState, m)");
}

TEST(WriteGuardTest, FlowAllowsOnlyItsTargets)
{
    const QString result = WriteGuard::run({"/data/out.txt"}, [] {
        EXPECT_TRUE(WriteGuard::isRunning());
        // Paths are compared after cleaning: "/data/./sub/../out.txt" becomes "/data/out.txt".
        EXPECT_EQ(refusal([] { WriteGuard::checkWrite("/data/./sub/../out.txt"); }), "<allowed>");
        // Another screen's writer is refused while this flow runs.
        EXPECT_EQ(refusal([] { WriteGuard::checkWrite("/data/other.txt"); }),
                  "User-file write to \"/data/other.txt\" is not a target of the running save "
                  "flow. All writes to user files must go through an explicit save flow.");
        return QStringLiteral("saved");
    });
    EXPECT_EQ(result, "saved");
    EXPECT_FALSE(WriteGuard::isRunning());
    EXPECT_NE(refusal([] { WriteGuard::checkWrite("/data/out.txt"); }), "<allowed>");
}

TEST(WriteGuardTest, RelativeTargetsMatchTheirAbsolutePath)
{
    // A relative target is resolved against the current folder, so it matches a writer that uses
    // the full path.
    WriteGuard::run({"rel/file.txt"}, [] {
        EXPECT_EQ(refusal([] { WriteGuard::checkWrite(QDir::current().filePath("rel/file.txt")); }),
                  "<allowed>");
    });
}

TEST(WriteGuardTest, SecondFlowIsRefusedAndFirstContinues)
{
    WriteGuard::run({"/a"}, [] {
        // The refusal must come before any shared state changes, or the outer flow would lose its
        // target "/a".
        EXPECT_EQ(refusal([] { WriteGuard::run({"/b"}, [] {}); }), notReentrant);
        // The refused flow did not end the running one.
        EXPECT_TRUE(WriteGuard::isRunning());
        EXPECT_EQ(refusal([] { WriteGuard::checkWrite("/a"); }), "<allowed>");
    });
    // Once the outer flow has ended a new one runs.
    EXPECT_EQ(refusal([] { WriteGuard::run({"/b"}, [] { WriteGuard::checkWrite("/b"); }); }),
              "<allowed>");
}

TEST(WriteGuardTest, FailingActionEndsTheFlowAndPassesItsError)
{
    try {
        WriteGuard::run({"/a"}, []() -> int { throw std::runtime_error("disk full"); });
        FAIL() << "the action's error was swallowed";
    } catch (const std::runtime_error &error) {
        EXPECT_STREQ(error.what(), "disk full");
    }
    EXPECT_FALSE(WriteGuard::isRunning());
    // A flow left open by the exception would make this second run fail as reentrant.
    EXPECT_EQ(WriteGuard::run({"/a"}, [] { return 7; }), 7);
}

TEST(WriteGuardTest, TargetChosenDuringTheFlow)
{
    auto flow = WriteGuard::begin({});
    // A flow without targets is running but permits nothing yet.
    EXPECT_NE(refusal([] { WriteGuard::checkWrite("/picked.json"); }), "<allowed>");
    flow.addTarget("/picked.json");
    EXPECT_EQ(refusal([] { WriteGuard::checkWrite("/picked.json"); }), "<allowed>");
    // A flow kept alive by a moved-to owner ends once, with its last owner.
    auto owner = std::make_unique<WriteGuard::Flow>(std::move(flow));
    EXPECT_TRUE(WriteGuard::isRunning());
    // The moved-from object is still in scope here, so the flow's end depends on the new owner
    // alone.
    owner.reset();
    EXPECT_FALSE(WriteGuard::isRunning());
}
