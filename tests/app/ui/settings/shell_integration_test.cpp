/*
 * Tests the settings section that registers and removes the Explorer context menu by running
 * regsvr32 on a DLL beside the executable. The section gets its program runner as a constructor
 * argument, so the tests hand it a fake that records each run and answers from a list, or holds
 * the answer back. The fixture gives each test its own temporary folder, in which the DLL is
 * missing until placeDll() creates it. A test clicks a button, then reads the status box, the
 * failed and busy states and the recorded command lines. The last test passes runProgram instead
 * of the fake.
 */
#include "app/ui/settings/shell_integration_section.h"
#include "app/ui/settings_elements.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace quorvane::testing {
namespace {

struct RunCall
{
    QString program;
    QStringList arguments;
};

// A regsvr32 that answers from a script, at once or when the test says so.
struct FakeRegsvr32
{
    // Filled before the answer is given, so a run that is still pending counts too.
    QList<RunCall> calls;
    // Used from the front, one for each run. Once the list is empty, further runs exit with 0, so
    // success needs no setup.
    QList<ProgramOutcome> answers;
    bool deferred = false;
    // Holds one callback only: a second deferred run would replace the first.
    ProgramDone pending;

    ProgramRunner runner()
    {
        // The lambda captures this, so the fake must outlive any section that may still start a
        // run.
        return [this](const QString &program, const QStringList &arguments, QObject *,
                      ProgramDone done) {
            calls.append({program, arguments});
            if (deferred) {
                pending = std::move(done);
                return;
            }
            done(answers.isEmpty() ? exited(0) : answers.takeFirst());
        };
    }
    static ProgramOutcome exited(int code, const QString &standardError = {})
    {
        ProgramOutcome outcome;
        outcome.started = true;
        outcome.exitedNormally = true;
        outcome.exitCode = code;
        outcome.standardError = standardError;
        return outcome;
    }
};

class ShellIntegrationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Nothing is created at this path. It only tells the section which folder to look in for
        // the DLL.
        m_exe = m_dir.filePath(QStringLiteral("quorvane"));
        m_dll = m_dir.filePath(QStringLiteral("quorvane_shell.dll"));
    }
    void placeDll()
    {
        // An empty file is enough, because the fake never loads it. The destructor closes it.
        QFile file(m_dll);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    std::unique_ptr<ShellIntegrationSection> section()
    {
        auto s = std::make_unique<ShellIntegrationSection>(nullptr, m_fake.runner(), m_exe);
        s->resize(600, 200);
        // Without show(), isVisible() would be false for the status box whatever its state, since
        // a child of a hidden widget is not visible.
        s->show();
        return s;
    }

    QTemporaryDir m_dir;
    QString m_exe;
    QString m_dll;
    FakeRegsvr32 m_fake;
};

TEST(ShellExtensionDllPath, SitsBesideTheExecutableWithItsSeparator)
{
    // The Windows paths must work on other hosts too, where Qt does not treat a backslash as a
    // separator. The third case has the file directly in the drive root, where the backslash after
    // the colon has to stay.
    EXPECT_EQ(shellExtensionDllPath(QStringLiteral("D:\\Apps\\Q\\quorvane.exe")),
              QStringLiteral("D:\\Apps\\Q\\quorvane_shell.dll"));
    EXPECT_EQ(shellExtensionDllPath(QStringLiteral("/opt/quorvane/bin/quorvane")),
              QStringLiteral("/opt/quorvane/bin/quorvane_shell.dll"));
    EXPECT_EQ(shellExtensionDllPath(QStringLiteral("C:\\quorvane.exe")),
              QStringLiteral("C:\\quorvane_shell.dll"));
}

TEST_F(ShellIntegrationTest, MissingDllFailsToRegisterAndRemovesWithoutRunning)
{
    auto s = section();
    EXPECT_FALSE(s->statusBox()->isVisible());
    EXPECT_EQ(s->registerButton()->text(), QStringLiteral("Register context menu"));
    EXPECT_EQ(s->removeButton()->text(), QStringLiteral("Remove context menu"));
    EXPECT_TRUE(s->removeButton()->isDanger());

    // No placeDll() here, so the section has to notice the missing file by itself, before it calls
    // the runner.
    QTest::mouseClick(s->registerButton(), Qt::LeftButton);
    EXPECT_TRUE(s->failed());
    EXPECT_EQ(s->statusBox()->text(),
              QStringLiteral("quorvane_shell.dll not found at:\n") + m_dll +
                  QStringLiteral("\n\nPlease build the application first."));
    EXPECT_TRUE(s->statusBox()->isVisible());

    // Removing with no DLL counts as success, and it also clears the failure left by the register
    // click.
    QTest::mouseClick(s->removeButton(), Qt::LeftButton);
    EXPECT_FALSE(s->failed());
    EXPECT_EQ(s->statusBox()->text(), QStringLiteral("Context menu entries removed."));
    EXPECT_TRUE(m_fake.calls.isEmpty()) << "regsvr32 never ran";
}

TEST_F(ShellIntegrationTest, RegisterRemoveRemoveGivesThreeConfirmations)
{
    placeDll();
    auto s = section();
    // Entry 0 belongs to the register click, entries 1 and 2 to the two remove clicks in the loop.
    const char *expected[] = {"Context menu entries registered successfully.",
                              "Context menu entries removed.", "Context menu entries removed."};
    QTest::mouseClick(s->registerButton(), Qt::LeftButton);
    EXPECT_EQ(s->message(), QString::fromUtf8(expected[0]));
    EXPECT_FALSE(s->failed());
    for (int i = 1; i < 3; ++i) {
        QTest::mouseClick(s->removeButton(), Qt::LeftButton);
        EXPECT_EQ(s->message(), QString::fromUtf8(expected[i]));
        EXPECT_FALSE(s->failed());
    }
    // Fatal on purpose: the lines below index calls 0 to 2. The second removal runs regsvr32
    // again, because the DLL is still in place.
    ASSERT_EQ(m_fake.calls.size(), 3);
    EXPECT_EQ(m_fake.calls[0].program, QStringLiteral("regsvr32"));
    // /s keeps regsvr32 from showing its own message boxes, and /u unregisters. The DLL path comes
    // last.
    EXPECT_EQ(m_fake.calls[0].arguments, (QStringList{"/s", m_dll}));
    EXPECT_EQ(m_fake.calls[1].arguments, (QStringList{"/u", "/s", m_dll}));
    EXPECT_EQ(m_fake.calls[2].arguments, (QStringList{"/u", "/s", m_dll}));
}

TEST_F(ShellIntegrationTest, FailuresShowTheExitCodeAndTheErrorText)
{
    placeDll();
    // Sets only the error text and leaves the other fields at their defaults, unlike exited(),
    // which marks the program as started.
    ProgramOutcome notStarted;
    notStarted.startError = QStringLiteral("No such file or directory");
    // Exit code 0 together with an abnormal end: the code alone must not be read as success.
    ProgramOutcome crashed = FakeRegsvr32::exited(0);
    crashed.exitedNormally = false;
    // Error text goes on a second line without its trailing line break, so "denied\n" after exit
    // -2 ends in "(exit -2).\ndenied". With no error text there is no second line.
    const struct
    {
        bool remove;
        ProgramOutcome outcome;
        const char *shown;
    } cases[] = {
        {false, FakeRegsvr32::exited(5), "regsvr32 failed (exit 5)."},
        {false, FakeRegsvr32::exited(3, "The module failed to load.\r\n"),
         "regsvr32 failed (exit 3).\nThe module failed to load."},
        {true, FakeRegsvr32::exited(5), "regsvr32 /u failed (exit 5)."},
        {true, FakeRegsvr32::exited(-2, "denied\n"), "regsvr32 /u failed (exit -2).\ndenied"},
        {false, notStarted, "regsvr32 could not be started: No such file or directory"},
        {true, notStarted, "regsvr32 could not be started: No such file or directory"},
        {false, crashed, "regsvr32 failed (exit 0)."},
    };
    // One section serves all the cases, so each also shows that the message of the case before is
    // replaced.
    auto s = section();
    for (const auto &c : cases) {
        m_fake.answers = {c.outcome};
        QTest::mouseClick(c.remove ? s->removeButton() : s->registerButton(), Qt::LeftButton);
        EXPECT_TRUE(s->failed()) << c.shown;
        EXPECT_EQ(s->statusBox()->text(), QString::fromUtf8(c.shown));
        EXPECT_FALSE(s->isBusy());
        EXPECT_TRUE(s->registerButton()->isEnabled()) << "the buttons never stay disabled";
        EXPECT_TRUE(s->removeButton()->isEnabled());
    }
}

TEST_F(ShellIntegrationTest, BusyWhileRunningAndLeavingDropsTheResult)
{
    placeDll();
    m_fake.deferred = true;
    auto s = section();
    QTest::mouseClick(s->registerButton(), Qt::LeftButton);
    EXPECT_TRUE(s->isBusy());
    EXPECT_FALSE(s->registerButton()->isEnabled());
    EXPECT_FALSE(s->removeButton()->isEnabled());
    EXPECT_TRUE(s->registerButton()->isBusy());
    EXPECT_FALSE(s->statusBox()->isVisible());
    // The click lands on a disabled button, so the count of runs must stay at 1.
    QTest::mouseClick(s->removeButton(), Qt::LeftButton);
    EXPECT_EQ(m_fake.calls.size(), 1) << "no second operation while one runs";

    // Taken out of the fake so that the result can arrive after the section is destroyed. The
    // callback must then not touch the deleted widget, and returning without a crash is the whole
    // check.
    ProgramDone done = std::move(m_fake.pending);
    s.reset();
    done(FakeRegsvr32::exited(0)); // the page is gone: nothing happens
    SUCCEED();
}

// The real runner: off Windows either no regsvr32 can be started, or wine's rejects the
// placeholder file. Either way the section ends its busy state with a red box.
TEST_F(ShellIntegrationTest, RealRunnerEndsWithAFailureBoxForAnUnusableDll)
{
    placeDll();
    ShellIntegrationSection s(nullptr, &runProgram, m_exe);
    s.show();
    QTest::mouseClick(s.registerButton(), Qt::LeftButton);
    QElapsedTimer clock;
    clock.start();
    // The result comes through the event loop, which qWait() keeps turning. The 60 second limit
    // turns a hang into a failed check below.
    while (s.isBusy() && clock.elapsed() < 60000)
        QTest::qWait(20);
    EXPECT_FALSE(s.isBusy());
    EXPECT_TRUE(s.registerButton()->isEnabled());
    EXPECT_TRUE(s.failed());
    const QString text = s.statusBox()->text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("regsvr32 could not be started: ")) ||
                text.startsWith(QStringLiteral("regsvr32 failed (exit ")))
        << text.toStdString();
}

} // namespace
} // namespace quorvane::testing
