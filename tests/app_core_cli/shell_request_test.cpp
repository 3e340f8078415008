/*
 * Tests how one start of the program hands a request to an instance that is already running. The
 * listener writes its port and token to files in the runtime folder; a sender reads them, connects
 * on the local host, writes one JSON line and waits for the answer. The listener lives on the
 * test's thread and needs its event loop, so blocking senders run on another thread inside
 * serveWhile. The tests at the end check the port file, line and argument helpers without a
 * listener.
 */
#include "app/core/launch_options.h"
#include "app/core/shell_request_channel.h"
#include "app/core/shell_request_listener.h"
#include "cli_test_files.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFuture>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <gtest/gtest.h>

using namespace quorvane;

namespace {

// Every test gets its own runtime folder, so no port file of a real instance
// is touched.
class ShellRequest : public ::testing::Test
{
protected:
    QTemporaryDir runtime;
    // Read while the fixture is constructed, which happens before SetUp replaces the variable.
    QByteArray previous = qgetenv("XDG_RUNTIME_DIR");
    QList<std::pair<QString, QString>> opened;
    QList<MergeRequest> merges;
    // Declared last and so destroyed first, while the lists that its callbacks append to still
    // exist.
    ShellRequestListener listener;

    // The port and token files are placed by this variable, so it has to be set before start().
    void SetUp() override { qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit()); }
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", previous); }

    void start()
    {
        listener.start(
            [this](const QString &l, const QString &r) {
                opened.append({l, r});
            },
            [this](const MergeRequest &m) { merges.append(m); });
    }

    // Gives empty bytes when there is no token file to read.
    QByteArray token() const { return readTokenFile(tokenFilePath()).value_or(QString()).toUtf8(); }

    // Runs blocking sender work on another thread while this one serves.
    template <typename F> auto serveWhile(F work)
    {
        QFuture<decltype(work())> future = QtConcurrent::run(work);
        QElapsedTimer clock;
        clock.start();
        // The sender waits for an answer that only this thread's event loop can give. Waiting on
        // the future alone would leave both sides stuck, so events are handled in slices of up to
        // 20 ms.
        while (!future.isFinished() && clock.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // Let the listener finish the connection's callbacks.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return future.result();
    }

    // Sends raw bytes and returns the answer line (empty when the connection
    // closed without one).
    QByteArray exchange(const QByteArray &bytes)
    {
        // Read before the work starts and copied into the lambda, so the other thread does not
        // touch the listener.
        const quint16 port = listener.port();
        return serveWhile([port, bytes] {
            // Created inside the lambda because a socket belongs to the thread that makes it.
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port);
            if (!socket.waitForConnected(2000))
                return QByteArray("no connection");
            socket.write(bytes);
            QByteArray answer;
            // Ends at the first line end. waitForReadyRead() also returns false after 3 seconds
            // without data or when the connection closes, and then whatever has arrived is
            // returned.
            while (!answer.contains('\n') && socket.waitForReadyRead(3000))
                answer += socket.readAll();
            return answer;
        });
    }
};

TEST_F(ShellRequest, StartWritesPrivatePortAndTokenFiles)
{
    start();
    QFile portFile(portFilePath());
    ASSERT_TRUE(portFile.open(QIODevice::ReadOnly));
    // The file holds the decimal number alone, without a line end.
    EXPECT_EQ(portFile.readAll(), QByteArray::number(listener.port()));
    // The token is written with two characters for each of its bytes.
    EXPECT_EQ(token().size(), 2 * shellRequestTokenBytes);
    for (const QString &path : {portFilePath(), tokenFilePath()}) {
        const QFile::Permissions p = QFile::permissions(path);
        EXPECT_TRUE(p.testFlag(QFile::ReadOwner) && p.testFlag(QFile::WriteOwner));
        // Only the group and other bits are compared, since Qt may report user bits beside the
        // owner bits.
        EXPECT_EQ(p & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                  0)
            << path.toStdString();
    }
    EXPECT_TRUE(portFilePath().startsWith(runtime.path()));
}

TEST_F(ShellRequest, DecidesEachRequestLine)
{
    start();
    const QByteArray t = token();
    struct Case
    {
        QByteArray line;
        bool accepted;
    };
    // The refused lines cover a missing or empty field, an action in capitals, a number in place
    // of a string, a missing or wrong token, an array and plain text. In a raw string \xff stays
    // four characters, which JSON does not accept as an escape.
    const std::vector<Case> cases = {
        {R"({"action":"open","left":"  a.txt ","right":"b.txt","token":")" + t + "\"}", true},
        {R"({"action":"open","left":"a","token":")" + t + "\"}", false},
        {R"({"action":"open","left":"a","right":"","token":")" + t + "\"}", false},
        {R"({"action":"OPEN","left":"a","right":"b","token":")" + t + "\"}", false},
        {R"({"action":"open","left":1,"right":"b","token":")" + t + "\"}", false},
        {R"({"action":"open","left":"a","right":"b"})", false},
        {R"({"action":"open","left":"a","right":"b","token":"0000"})", false},
        {R"({"action":"merge","base":"o","left":"l","right":"r","output":"","token":")" + t + "\"}",
         false},
        {R"({"action":"merge","base":"o","left":"l","right":"r","output":"x","token":")" + t +
             "\"}",
         true},
        {"[1,2]", false},
        {"not json", false},
        {R"({"action":"open","left":"\xff","right":"b","token":")" + t + "\"}", false},
    };
    // Asks the listener for its decision directly, so no connection is made and no callback is
    // needed.
    for (const Case &c : cases)
        EXPECT_EQ(listener.decideLine(c.line).accepted, c.accepted) << c.line.constData();
    const auto decision = listener.decideLine(cases[0].line);
    // The blanks around "  a.txt " are gone from the decision.
    EXPECT_EQ(decision.left, QStringLiteral("a.txt"));
}

TEST_F(ShellRequest, OneAnsweredRequestPerConnection)
{
    start();
    const QByteArray open = encodeOpenRequestLine(" a.txt", "b.txt ", QString::fromUtf8(token()));
    // Two complete lines go out in one write, but there is one answer and one opened pair, so the
    // second line is ignored.
    EXPECT_EQ(exchange(open + open), QByteArray("{\"ok\":true}\n"));
    EXPECT_EQ(opened, (QList<std::pair<QString, QString>>{{"a.txt", "b.txt"}}));
    // A line without end beyond the cap is refused without being read further.
    EXPECT_EQ(exchange(QByteArray(maxShellRequestBytes + 10, 'x')), QByteArray("{\"ok\":false}\n"));
    EXPECT_EQ(exchange(encodeOpenRequestLine("a", "b", "wrong")), QByteArray("{\"ok\":false}\n"));
    // Still the one pair from the first exchange; neither refused request reached the callback.
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(ShellRequest, MergeHandOffNeedsTheListenersAnswer)
{
    start();
    EXPECT_TRUE(serveWhile([] { return sendMergeToRunningInstance("b", "l", "o", "r"); }));
    ASSERT_EQ(merges.size(), 1);
    // The sending function takes the output third and the right side fourth, while MergeRequest
    // has them the other way round. Four different letters make a mix-up visible.
    EXPECT_EQ(merges.first(), (MergeRequest{"b", "l", "r", "o"}));

    // A token file of another start: refused, nothing opens.
    cli_test::writeFile(runtime.path(), "quorvane_token.txt", QByteArray(64, 'a'));
    // The sender reads the token from the file, while the listener still expects the one from its
    // own start, so the replaced file leads to a refusal.
    EXPECT_FALSE(serveWhile([] { return sendMergeToRunningInstance("b", "l", "o", "r"); }));
    EXPECT_EQ(merges.size(), 1);
}

TEST_F(ShellRequest, StaleOrMissingPortFile)
{
    EXPECT_FALSE(sendMergeToRunningInstance("b", "l", "o", "r")); // no files at all
    quint16 port = 0;
    {
        // The inner scope ends the listener and with it the open port, but the two files stay
        // behind, as after a run that is over.
        ShellRequestListener ended;
        ended.start({}, {});
        port = ended.port();
    }
    ASSERT_TRUE(QFile::exists(portFilePath()));
    EXPECT_EQ(readPortFile(portFilePath()), port);
    // Nothing listens on that port any more, so the call fails by itself and can run on this
    // thread without serveWhile.
    EXPECT_FALSE(sendMergeToRunningInstance("b", "l", "o", "r"));
}

TEST(ShellRequestChannel, PortFileAndAnswers)
{
    QTemporaryDir dir;
    // Blanks and line ends around the number are allowed. 47a is not cut to 47, and 70000 is
    // refused rather than wrapped to 4464 in 16 bits.
    const std::vector<std::pair<QByteArray, std::optional<quint16>>> cases = {
        {"4711", 4711},      {" 4711\r\n", 4711},     {"", std::nullopt},  {"47a", std::nullopt},
        {"0", std::nullopt}, {"70000", std::nullopt}, {"-1", std::nullopt}};
    for (const auto &[content, port] : cases) {
        const QString path = cli_test::writeFile(dir.path(), "port", content);
        EXPECT_EQ(readPortFile(path), port) << content.constData();
    }
    EXPECT_EQ(readPortFile(dir.path() + "/missing"), std::nullopt);
    EXPECT_TRUE(acknowledgementAccepted(encodeAcknowledgementLine(true)));
    EXPECT_FALSE(acknowledgementAccepted(encodeAcknowledgementLine(false)));
    // Only the JSON value true counts as accepted; the number 1 does not.
    EXPECT_FALSE(acknowledgementAccepted("{\"ok\":1}"));
    EXPECT_FALSE(acknowledgementAccepted("garbage"));
    // The quote in the base path has to be escaped, and the line has to end in the newline that
    // closes a request.
    EXPECT_EQ(
        encodeMergeRequestLine({"b\"", "l", "r", "o"}, "t"),
        QByteArray(
            R"({"action":"merge","base":"b\"","left":"l","right":"r","output":"o","token":"t"})"
            "\n"));
}

TEST(MergeArguments, ValuesInBothSpellings)
{
    const QStringList args{"--merge",   "--base=",  "--left", "l.txt",
                           "--right=r", "--output", "--left"};
    // An option given with nothing after the equals sign yields an empty value, which differs from
    // an absent option.
    EXPECT_EQ(mergeArgumentValue(args, "--base"), QString(""));
    EXPECT_EQ(mergeArgumentValue(args, "--left"), QStringLiteral("l.txt"));
    // The word after an option is taken as its value even when it looks like an option itself.
    EXPECT_EQ(mergeArgumentValue(args, "--output"), QStringLiteral("--left"));
    // With no word after it, the option has no value at all.
    EXPECT_EQ(mergeArgumentValue({"--output"}, "--output"), std::nullopt);
    EXPECT_EQ(parseMergeArguments(args), (MergeRequest{"", "l.txt", "r", "--left"}));
    // The output is missing, which voids the whole request, whereas the empty base above was
    // accepted.
    EXPECT_EQ(parseMergeArguments({"--merge", "--base", "b", "--left", "l", "--right", "r"}),
              std::nullopt);
}

TEST(LaunchOptions, PathsAndKind)
{
    QTemporaryDir dir;
    const QString file = cli_test::writeFile(dir.path(), "f.txt", "x");
    AppLaunch launch = launchOptionsFromArguments({"a.txt", "b.txt", "c.txt"}, std::nullopt);
    // Only the first two paths are kept. They need not exist, and the kind is then a file
    // comparison.
    EXPECT_EQ(launch.paths, (QStringList{"a.txt", "b.txt"}));
    EXPECT_EQ(launch.type, ComparisonType::file);
    // An unknown option such as -x is skipped and not taken for a path.
    launch = launchOptionsFromArguments({"-x", "a.txt", "--identical-popup"}, std::nullopt);
    EXPECT_EQ(launch.paths, QStringList{"a.txt"});
    EXPECT_TRUE(launch.identicalPopup);
    launch = launchOptionsFromArguments({dir.path(), file}, std::nullopt);
    // One existing folder among the two paths is enough to choose a folder comparison.
    EXPECT_EQ(launch.type, ComparisonType::directory);
    launch = launchOptionsFromArguments({"a", "b"}, MergeRequest{"b", "l", "r", "o"});
    // A merge request wins over the plain paths, which are dropped, and the kind is left unset.
    EXPECT_TRUE(launch.paths.isEmpty());
    EXPECT_TRUE(launch.mergeMode);
    EXPECT_EQ(launch.type, std::nullopt);
}

} // namespace
