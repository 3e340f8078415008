/*
 * Runs the command-line program in headless mode as a child process and checks its exit code,
 * standard output and standard error together. Most tests first put files, links or pipes into the
 * fixture's folders, then start a run through compare or headless and hand the result to
 * EXPECT_RUN, which takes the code, the output and the error text in that order. Code 2 stands for
 * an error throughout, while 1 appears only for a difference under --exit-code. The last two tests
 * look at the built program and its modules instead of running a comparison.
 */
#include "cli_process.h"

#include <QHostAddress>
#include <QTcpServer>
#include <sys/stat.h>

using namespace quorvane::cli_process;

namespace {

class CliMessages : public ProgramFixture
{
};

TEST_F(CliMessages, HelpWinsOverEverythingElse)
{
    // An empty usage text would let the checks below pass for a program that prints nothing.
    ASSERT_FALSE(usage().isEmpty());
    EXPECT_RUN(headless({"--help"}), 0, usage(), "");
    // Neither a nor b exists here, so a run that went on to the comparison would end with a path
    // error and code 2 instead.
    EXPECT_RUN(headless({"compare", "a", "b", "-h"}), 0, usage(), "");
    EXPECT_RUN(headless({"--help", "--format", "json"}), 0, usage(), "");
}

TEST_F(CliMessages, UsageErrorsPrintTheUsage)
{
    struct Case
    {
        QStringList arguments;
        const char *err;
    };
    // The paths in these cases are never created, so bad arguments have to be reported before a
    // path is looked up. The message goes to standard error and the usage text to standard output.
    const std::vector<Case> cases = {
        {{},
         "Error: no command specified. Use \"compare\": quorvane --headless compare <left> "
         "<right>\n\n"},
        {{"diff", "a", "b"},
         "Error: unknown command \"diff\". The only command is \"compare\".\n\n"},
        {{"compare", "a"}, "Error: \"compare\" requires exactly two paths, got 1.\n\n"},
        {{"compare", "a", "b", "c"}, "Error: \"compare\" requires exactly two paths, got 3.\n\n"},
        {{"compare", "a", "b", "--format", "xml"},
         "Error: \"xml\" is not an allowed value for option \"--format\" (allowed: unified, "
         "json, summary).\n\n"},
        {{"compare", "a", "b", "--algo"}, "Error: Option \"--algo\" needs a value.\n\n"},
        {{"compare", "a", "b", "--colour"}, "Error: Unknown option \"--colour\".\n\n"},
        {{"compare", "a", "b", "--exit-code=1"},
         "Error: Option \"--exit-code\" takes no value.\n\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        EXPECT_RUN(headless(c.arguments), 2, usage(), c.err);
    }
}

TEST_F(CliMessages, PathErrors)
{
    const QString present = file("a.txt", "a\n");
    EXPECT_RUN(compare("missing.txt", present), 2, "", "Error: path not found: missing.txt\n");
    EXPECT_RUN(compare(present, "gone/x.txt"), 2, "", "Error: path not found: gone/x.txt\n");
    // A link whose target is gone does not exist either.
    ASSERT_TRUE(QFile::link(work + "/nowhere", work + "/dangling.txt"));
    EXPECT_RUN(compare("dangling.txt", present), 2, "", "Error: path not found: dangling.txt\n");
}

TEST_F(CliMessages, ExistingButUnreadableSideIsAnError)
{
    // Reading the first page of a process's own memory fails even for root.
    const QString present = file("a.txt", "a\n");
    // "self" is resolved by the process that opens the link, so the program meets its own memory,
    // not the test's. The error names the link as it was typed, not its target.
    ASSERT_TRUE(QFile::link("/proc/self/mem", work + "/memory.txt"));
    EXPECT_RUN(compare("memory.txt", present), 2, "", "Error: cannot read memory.txt\n");
    EXPECT_RUN(compare(present, "/proc/self/mem"), 2, "", "Error: cannot read /proc/self/mem\n");
}

TEST_F(CliMessages, OutputThatCannotBeWrittenIsAnError)
{
    file("a.txt", "a\nb\n");
    file("b.txt", "a\nc\n");
    // Equal sizes with different, non-text bytes give the cases a binary pair beside the text pair
    // and the folder pair.
    file("a.bin", QByteArray(100, '\0'));
    file("b.bin", QByteArray(100, '\1'));
    file("L/f.txt", "1");
    file("R/f.txt", "2");
    const std::vector<QStringList> cases = {
        {"a.txt", "b.txt"},
        {"a.txt", "a.txt", "-f", "summary"},
        {"a.txt", "b.txt", "-f", "json"},
        {"a.bin", "b.bin"},
        {"a.bin", "b.bin", "-f", "summary"},
        {"a.bin", "b.bin", "-f", "json"},
        {"L", "R"},
        {"L", "R", "-f", "json", "--exit-code"},
    };
    for (const QStringList &arguments : cases) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        // Every write to /dev/full fails for lack of space, so a lost result has to end with 2.
        // That holds for the last case too, where --exit-code would otherwise turn the difference
        // between L and R into 1.
        EXPECT_RUN(headless(QStringList{"compare"} + arguments, "/dev/full"), 2, "",
                   "Error: cannot write output: No space left on device\n");
    }
}

TEST_F(CliMessages, PipesAndDevicesAreNotOpened)
{
    const QString present = file("a.txt", "a\n");
    // No writer ever opens this pipe, so a plain open for reading would block, and /dev/zero below
    // never reaches an end. Both have to be turned down by their kind before any reading.
    ASSERT_EQ(::mkfifo(QFile::encodeName(work + "/pipe.txt").constData(), 0644), 0);
    EXPECT_RUN(compare("pipe.txt", present), 2, "", "Error: not a file or folder: pipe.txt\n");
    EXPECT_RUN(compare(present, "/dev/zero"), 2, "", "Error: not a file or folder: /dev/zero\n");
}

TEST_F(CliMessages, OutOfMemoryIsAnError)
{
    // Under a limit on the address space that leaves room for a small
    // comparison but not for two texts of 20 MB. Small thread stacks keep
    // the threads' share of the room small and steady.
    const QString limit = QStringLiteral("--as=%1").arg(160 << 20);
    // Both limits are byte counts: 160 << 20 is 167772160 and 2 << 20 is 2097152.
    const QString stack = QStringLiteral("--stack=%1").arg(2 << 20);
    // prlimit sets the limits on itself and then becomes the program, so the test process keeps
    // its own limits.
    auto limited = [&](const QString &left, const QString &right) {
        return run(
            {limit, stack, programPath(), "--headless", "compare", left, right, "-f", "summary"},
            headlessEnvironment(), QString(), QStringLiteral("prlimit"));
    };
    file("s1.txt", "a\n");
    file("s2.txt", "b\n");
    // The two small files differ, yet 0 is expected because --exit-code is not given.
    if (limited("s1.txt", "s2.txt").code != 0)
        GTEST_SKIP() << "the program does not start under the address-space limit here";
    QByteArray big;
    // Each line has 47 bytes besides its number, which takes one to six digits, so the text comes
    // to 21088890 bytes.
    for (int i = 0; i < 400000; ++i)
        big += "line " + QByteArray::number(i) + ' ' + QByteArray(40, 'x') + '\n';
    file("b1.txt", big);
    file("b2.txt", big + "extra\n");
    EXPECT_RUN(limited("b1.txt", "b2.txt"), 2, "", "Error: out of memory\n");
}

TEST_F(CliMessages, RemoteSideThatCannotBeFetched)
{
    // A port nothing listens on: no test reaches beyond loopback.
    QTcpServer probe;
    // Without a port argument the system picks a free one. Its number has to be read before
    // close(), after which connections to it are refused.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const QString port = QString::number(probe.serverPort());
    probe.close();
    const QString present = file("a.txt", "a\n");
    const QString http = QStringLiteral("https://127.0.0.1:") + port + "/dir/a.txt";
    EXPECT_RUN(compare(http, present), 2, "",
               "Error: failed to fetch " + http.toUtf8() + ": Connection refused\n");
    const QString ssh = QStringLiteral("scp://user@127.0.0.1:") + port + "/etc/hosts";
    EXPECT_RUN(compare(present, ssh, {"--ssh-password", "x"}), 2, "",
               "Error: failed to fetch " + ssh.toUtf8() + ": Connection refused\n");
    // A failed fetch must not leave a temporary file behind.
    EXPECT_EQ(QDir(temp).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

TEST_F(CliMessages, RemoteSideWithoutHostOrBucket)
{
    const QString present = file("a.txt", "a\n");
    // The scp address here has a host but, unlike the one in the previous test, no user or port.
    for (const char *location : {"http://", "s3://", "scp://host/x"}) {
        SCOPED_TRACE(location);
        EXPECT_RUN(compare(present, location), 2, "",
                   QByteArray("Error: only http/https, ssh/scp, cloud (s3/az/gs), and ftp/ftps "
                              "remote paths are supported in the CLI: ") +
                       location + '\n');
    }
}

TEST_F(CliMessages, ExitCodes)
{
    const QString a = file("a.txt", "x\n");
    const QString b = file("b.txt", "x\n");
    const QString c = file("c.txt", "y\n");
    EXPECT_EQ(compare(a, b, {"--exit-code", "-f", "summary"}).code, 0);
    EXPECT_EQ(compare(a, c, {"--exit-code", "-f", "summary"}).code, 1);
    // Relative names keep the expected header lines fixed, as the paths appear there the way they
    // were typed. Without --exit-code a difference still ends with 0.
    const RunResult plain = compare("a.txt", "c.txt");
    EXPECT_RUN(plain, 0, "--- a.txt\n+++ c.txt\n@@ -1,1 +1,1 @@\n-x\n+y\n", "");
}

TEST_F(CliMessages, HeadlessRunLeavesNoPortFileAndNoExePath)
{
    const QString a = file("a.txt", "x\n");
    EXPECT_EQ(compare(a, a).code, 0);
    EXPECT_EQ(headless({"--help"}).code, 0);
    // A windowed start writes its port file to the runtime folder and exe_path.ini below the
    // config folder, so both must stay empty.
    EXPECT_EQ(QDir(runtime).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    EXPECT_EQ(QDir(config).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

#ifdef Q_OS_LINUX
// The windowed program and the remote fetchers are modules loaded on demand: the
// executable itself needs no GUI, network or crypto library, so a headless run
// of local files neither loads nor relocates one.
TEST_F(CliMessages, ProgramNeedsNoGuiOrNetworkLibrary)
{
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {programPath()});
    ASSERT_TRUE(ldd.waitForFinished(30000));
    const QByteArray libraries = ldd.readAllStandardOutput();
    // Finding the Core library shows that ldd gave a real list; with empty output all the checks
    // for absent libraries would pass.
    ASSERT_TRUE(libraries.contains("Core")) << libraries.constData();
    // Nor a secret store: the command line never stores or reads a credential.
    for (const char *library :
         {"Gui.so", "Widgets.so", "libGL", "libX11", "libxcb", "keychain", "libsecret", "DBus.so",
          "libdbus", "Network.so", "libssl", "libcrypto"})
        EXPECT_FALSE(libraries.contains(library)) << library;
    EXPECT_TRUE(QFile::exists(QStringLiteral(QUORVANE_BINARY_DIR "/quorvane_windowed.so")));
    EXPECT_TRUE(QFile::exists(QStringLiteral(QUORVANE_BINARY_DIR "/quorvane_remote_cli.so")));
}

// The test hooks live in the test program's own windowed module; what users run
// holds none of them, and the test program's module does.
TEST_F(CliMessages, ProgramAndItsModulesHoldNoTestHook)
{
    const QByteArrayList hooks = {"QUORVANE_TEST_DRIVER", "QUORVANE_TEST_AGREEMENT"};
    for (const char *name : {"quorvane", "quorvane_windowed.so", "quorvane_remote_cli.so"}) {
        const QByteArray bytes = readAll(QStringLiteral(QUORVANE_BINARY_DIR "/") + name);
        // A module that could not be read would hold no hook either and pass unnoticed.
        ASSERT_FALSE(bytes.isEmpty()) << name;
        for (const QByteArray &hook : hooks)
            EXPECT_FALSE(bytes.contains(hook)) << name << " holds " << hook.constData();
    }
    // Finding the names here shows that the byte search works; if a hook were renamed, the checks
    // above would pass without testing anything.
    const QByteArray hooked = readAll(QFileInfo(hookedProgramPath()).absolutePath() +
                                      QStringLiteral("/quorvane_windowed.so"));
    for (const QByteArray &hook : hooks)
        EXPECT_TRUE(hooked.contains(hook)) << hook.constData();
}
#endif

} // namespace
