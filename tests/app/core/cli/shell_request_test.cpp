/*
 * Checks the channel on which a newly started program hands a comparison or a merge to a running
 * instance. The listener writes its port and a token into a private runtime folder; the sender
 * reads both, sends one JSON line with a nonce and a MAC, and believes only answers whose MAC fits
 * that token and nonce. Since the listener lives on the test's thread, blocking sender work runs
 * on another thread while this one processes events. The last tests cover the arguments from which
 * merges and launches are built.
 */
#include "app/core/launch_options.h"
#include "app/core/shell_request_channel.h"
#include "app/core/shell_request_listener.h"
#include "app/core/shell_request_sender.h"
#include "cli_test_files.h"
#include "platform/user_runtime_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFuture>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <cstring>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

using namespace quorvane;

namespace {

// Every test gets its own runtime folder, so no file of a real instance is
// touched.
class ShellChannel : public ::testing::Test
{
protected:
    // Qt creates this folder for its owner alone, as a runtime folder must be to get used. It is
    // declared before the listener, and members are destroyed in reverse order, so the folder and
    // the lists below outlive the listener whose callbacks fill them.
    QTemporaryDir runtime;
    // Read while the fixture is being built, before SetUp replaces the variable.
    QByteArray previous = qgetenv("XDG_RUNTIME_DIR");
    QList<std::pair<QString, QString>> opened;
    QList<MergeRequest> merges;
    // The finish callbacks are kept and not called, so a test chooses when a merge ends and with
    // which code.
    QList<ShellRequestListener::MergeFinish> finishes;
    ShellRequestListener listener;

    // Has to come before any start or send, because the channel's files are looked up through this
    // variable.
    void SetUp() override { qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit()); }
    void TearDown() override
    {
        // Stopped while the variable still names the test's folder, before the real one is put
        // back.
        listener.stop();
        qputenv("XDG_RUNTIME_DIR", previous);
    }

    // Throws when there is no usable folder. A test that expects that case calls shellChannelFiles
    // itself.
    ShellChannelFiles files() const { return shellChannelFiles().value(); }

    void start()
    {
        listener.start(
            [this](const QString &l, const QString &r) {
                opened.append({l, r});
            },
            [this](const MergeRequest &m, ShellRequestListener::MergeFinish finish) {
                merges.append(m);
                finishes.append(std::move(finish));
            });
    }

    // Reads the token from disk as a sender would. A missing or malformed file gives an empty
    // array, so a check fails instead of an exception ending the test.
    QByteArray token() const { return readTokenFile(files().tokenFile).value_or(QByteArray()); }

    // Runs blocking sender work on another thread while this one serves;
    // `meanwhile` runs on this thread once per round until it returns true.
    template <typename F> auto serveWhile(F work, const std::function<bool()> &meanwhile = {})
    {
        // The work runs on a pool thread, so it must not touch the listener or other objects that
        // belong to this thread.
        QFuture<decltype(work())> future = QtConcurrent::run(work);
        QElapsedTimer clock;
        clock.start();
        // Without a callback there is nothing to wait for, and an empty function must not be
        // called.
        bool done = !meanwhile;
        // The clock limits only this loop. If it runs out, result() below still waits for the work
        // to return.
        while (!future.isFinished() && clock.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            // Not called again once it has returned true, so a callback that finishes a merge does
            // so once.
            if (!done)
                done = meanwhile();
        }
        // Let the listener finish the connection's callbacks.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return future.result();
    }

    // Sends raw bytes and returns what came back until the listener closed
    // (at most 3 s of silence).
    QByteArray exchange(const QByteArray &bytes)
    {
        // Read here and copied into the lambda, which keeps the worker away from the listener.
        const quint16 port = listener.port();
        return serveWhile([port, bytes] {
            // Created inside the worker, since a socket belongs to the thread that makes it.
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port);
            // A text of its own tells a failed connection apart from a listener that closed
            // without an answer.
            if (!socket.waitForConnected(2000))
                return QByteArray("no connection");
            socket.write(bytes);
            QByteArray answer;
            // The wait fails on silence as well as on a closed connection, so either one ends the
            // loop; the last readAll picks up bytes still buffered.
            while (socket.waitForReadyRead(3000))
                answer += socket.readAll();
            return answer + socket.readAll();
        });
    }

    std::optional<int> handOff(const std::function<bool()> &meanwhile = {})
    {
        // Gives the merge's exit code, or no value when no running instance verifiably took the
        // merge. The paths are relative on purpose, so that a test can see them made absolute.
        return serveWhile([] { return sendMergeToRunningInstance("b", "l", "o", "r"); }, meanwhile);
    }
};

// Two characters for each nonce byte, the length a request needs to be accepted. A fixed value
// lets a test compare whole answer lines.
const QByteArray nonceA(2 * shellRequestNonceBytes, 'a');

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(ShellChannel, StartWritesPrivateFilesAndStopRemovesOnlyItsOwn)
{
    start();
    EXPECT_EQ(readPortFile(files().portFile), listener.port());
    EXPECT_EQ(token().size(), 2 * shellRequestTokenBytes);
    EXPECT_TRUE(files().portFile.startsWith(runtime.path()));
    // Qt reports the rights of the current user in addition to those of the owner. With the user
    // bits masked out, exactly read and write for the owner must remain, which is mode 0600.
    for (const QString &path : {files().portFile, files().tokenFile})
        EXPECT_EQ(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                  QFile::ReadOwner | QFile::WriteOwner)
            << path.toStdString();
    listener.stop();
    EXPECT_FALSE(QFile::exists(files().portFile));
    EXPECT_FALSE(QFile::exists(files().tokenFile));

    // Files that a later start has written are not this listener's to remove.
    start();
    // Replaces only the token, as a later start would. The port file still holds this listener's
    // own port and yet must stay, so the token decides for both files.
    cli_test::writeFile(runtime.path(), "quorvane_token.txt", QByteArray(64, 'b'));
    listener.stop();
    EXPECT_TRUE(QFile::exists(files().portFile));
    EXPECT_EQ(readTokenFile(files().tokenFile), QByteArray(64, 'b'));
}

TEST_F(ShellChannel, ASecondListenerLeavesTheLiveOnesFilesAlone)
{
    start();
    const QByteArray port = readBytes(files().portFile);
    const QByteArray firstToken = token();
    ShellRequestListener second;
    try {
        // Empty callbacks will do, since no request reaches this listener. The line after it runs
        // only if the start did not throw.
        second.start({}, {});
        ADD_FAILURE() << "the second listener took the channel";
    } catch (const ShellRequestError &error) {
        EXPECT_EQ(error.kind(), ShellRequestErrorKind::taken);
    }
    // Compares the raw bytes, so even a rewrite that parses to the same port would show.
    EXPECT_EQ(readBytes(files().portFile), port);
    EXPECT_EQ(token(), firstToken);
    listener.stop();
    // A refused start leaves the object usable: once the first listener has stopped, the same
    // object takes the channel.
    second.start({}, {});
    EXPECT_EQ(readPortFile(files().portFile), second.port());
}

TEST_F(ShellChannel, DecidesEachRequestLine)
{
    start();
    const QByteArray t = token();
    // The spaces around the left path are deliberate; the decision must return it without them.
    const ShellRequest open{ShellAction::open, "  /w/a.txt ", "/w/b.txt"};
    // A ShellRequest lists left, right, base and output, whereas a MergeRequest begins with the
    // base.
    const ShellRequest merge{ShellAction::merge, "/l", "/r", "/o", "/x"};
    const QByteArray good = encodeRequestLine(open, nonceA, t);
    // The MAC was made for "b.txt", so after the swap it no longer fits the line that carries it.
    QByteArray tampered = good;
    tampered.replace("b.txt", "c.txt");
    QByteArray noNonce = good;
    noNonce.replace("\"nonce\"", "\"nonse\"");
    struct Case
    {
        QByteArray line;
        bool accepted;
    };
    // An accepted line needs a MAC under the current token, a nonce of full length and non-blank
    // paths that are absolute or remote. The last row puts a raw 0xFF byte where encoding had
    // written the replacement character, so that line is not valid UTF-8.
    const std::vector<Case> cases = {
        {good, true},
        {encodeRequestLine(merge, nonceA, t), true},
        {encodeRequestLine(open, nonceA, QByteArray(64, '0')), false}, // another start's token
        {tampered, false},
        {noNonce, false},
        {encodeRequestLine(open, "short", t), false},
        {encodeRequestLine({ShellAction::open, "/a", ""}, nonceA, t), false},
        {encodeRequestLine({ShellAction::merge, "/l", "/r", "/o", " "}, nonceA, t), false},
        // A relative path would name a file in the listener's working folder.
        {encodeRequestLine({ShellAction::open, "a.txt", "/w/b.txt"}, nonceA, t), false},
        {encodeRequestLine({ShellAction::open, "/w/a.txt", "./b.txt"}, nonceA, t), false},
        {encodeRequestLine({ShellAction::merge, "/l", "/r", "b", "/o"}, nonceA, t), false},
        {encodeRequestLine({ShellAction::merge, "/l", "/r", "/b", "out.txt"}, nonceA, t), false},
        {encodeRequestLine({ShellAction::merge, "/l", "r", "/b", "/o"}, nonceA, t), false},
        // Remote locations name no local folder.
        {encodeRequestLine({ShellAction::merge, "scp://h/l", "ada@h:r", "/b", "/o"}, nonceA, t),
         true},
        {R"({"action":"OPEN","left":"a","right":"b","nonce":")" + nonceA + R"(","mac":"00"})",
         false},
        {R"({"action":"open","left":1,"right":"b","nonce":")" + nonceA + R"(","mac":"00"})", false},
        // The token itself, as older senders sent it, is no proof.
        {R"({"action":"open","left":"a","right":"b","token":")" + t + "\"}", false},
        {"[1,2]", false},
        {"not json", false},
        {encodeRequestLine({ShellAction::open, "\xff", "b"}, nonceA, t)
             .replace("\xef\xbf\xbd", "\xff"),
         false},
    };
    // Asks for the decision directly, without a socket. The encoder ends its line with a newline,
    // which is trimmed off first.
    for (const Case &c : cases)
        EXPECT_EQ(listener.decideLine(c.line.trimmed()).accepted, c.accepted) << c.line.constData();
    const auto decision = listener.decideLine(good.trimmed());
    EXPECT_EQ(decision.left, QStringLiteral("/w/a.txt"));
    // The decision returns the request's nonce, to which the MAC of the answer is bound.
    EXPECT_EQ(decision.nonce, nonceA);
}

TEST(ShellRequestPaths, SenderMakesLocalPathsAbsolute)
{
    // Expected values are built from the current folder, so the test does not depend on where it
    // is started.
    const QString here = QDir::currentPath();
    const struct
    {
        QString path;
        QString sent;
    } cases[] = {
        {"out.txt", here + "/out.txt"},
        {"./sub/out.txt", here + "/sub/out.txt"},
        // ".." stays: with a link in the path, folding it would name another file.
        {"../x/out.txt", here + "/../x/out.txt"},
        {"/abs/out.txt", "/abs/out.txt"},
        {"scp://host/out.txt", "scp://host/out.txt"},
        {"ada@host:out.txt", "ada@host:out.txt"},
        {"", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(absoluteRequestPath(c.path), c.sent) << c.path.toStdString();
        // Ties the two functions together: each non-empty result must pass isRequestPath. The
        // empty path is exempt because it stays empty.
        EXPECT_TRUE(c.sent.isEmpty() || isRequestPath(c.sent)) << c.sent.toStdString();
    }
}

TEST_F(ShellChannel, OneAnsweredRequestPerConnection)
{
    start();
    const QByteArray open =
        encodeRequestLine({ShellAction::open, " /a.txt", "/b.txt "}, nonceA, token());
    // Two complete lines go out in one write, but only the first is answered and acted on.
    // Together with the next exchange that makes two opened pairs, not three.
    EXPECT_EQ(exchange(open + open), encodeAcknowledgementLine(true, token(), nonceA));
    EXPECT_TRUE(acknowledgementVerified(exchange(open).trimmed(), token(), nonceA));
    EXPECT_EQ(opened,
              (QList<std::pair<QString, QString>>{{"/a.txt", "/b.txt"}, {"/a.txt", "/b.txt"}}));
    // A line without end beyond the cap is refused without being read further.
    EXPECT_EQ(exchange(QByteArray(maxShellRequestBytes + 10, 'x')), QByteArray("{\"ok\":false}\n"));
    // A request under the wrong token gets the same bare refusal as an overlong line, without any
    // MAC.
    EXPECT_EQ(exchange(encodeRequestLine({ShellAction::open, "/a", "/b"}, nonceA, "wrong")),
              QByteArray("{\"ok\":false}\n"));
    // Still two, so neither refused line reached the callback.
    EXPECT_EQ(opened.size(), 2);
}

// Deeply nested lines are refused like any malformed one, and a flood of
// connections that send nothing, or half a line, leaves the listener
// answering the next real request.
TEST_F(ShellChannel, DeepLinesAndFloodsAreSurvived)
{
    start();
    const QByteArray refused("{\"ok\":false}\n");
    // Brackets that are opened and never closed, deep enough to strain a parser that recurses for
    // each level.
    EXPECT_EQ(exchange(QByteArray(60000, '[') + '\n'), refused);
    EXPECT_EQ(exchange("{\"action\":" + QByteArray(30000, '{') + '\n'), refused);
    const quint16 port = listener.port();
    const int flooded = serveWhile([port] {
        // Holds the sockets until the lambda returns, so all connections are open at the same
        // time; then they close together.
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        for (int i = 0; i < 200; ++i) {
            auto socket = std::make_unique<QTcpSocket>();
            socket->connectToHost(QHostAddress::LocalHost, port);
            if (!socket->waitForConnected(2000))
                break;
            // Odd rounds send half a line and even rounds nothing, which makes 100 connections of
            // each sort.
            if (i % 2)
                socket->write("{\"action\":\"open\",\"left\":\"");
            // This thread runs no event loop, so the bytes have to be pushed out by hand.
            socket->flush();
            sockets.push_back(std::move(socket));
        }
        return int(sockets.size());
    });
    // Makes sure the flood took place in full; a failed connection would have ended the loop
    // early.
    EXPECT_EQ(flooded, 200);
    const QByteArray open =
        encodeRequestLine({ShellAction::open, "/a.txt", "/b.txt"}, nonceA, token());
    EXPECT_EQ(exchange(open), encodeAcknowledgementLine(true, token(), nonceA));
    // Exactly one pair: none of the half lines was taken for a request.
    EXPECT_EQ(opened, (QList<std::pair<QString, QString>>{{"/a.txt", "/b.txt"}}));
}

TEST_F(ShellChannel, HandedOffMergeEndsWithTheOutcome)
{
    start();
    // The tab's outcome, as the window sends it; then the listener stopping
    // with the merge still open ends it as unfinished.
    for (int code : {0, 1, 3}) {
        // The callback is polled until the request has arrived and its finish function is stored,
        // and only then ends the merge.
        const std::optional<int> result = handOff([this, code] {
            if (finishes.isEmpty())
                return false;
            // Taking the entry out empties the list again. If it stayed, the next round would call
            // the old finish before its own merge had arrived.
            finishes.takeFirst()(code);
            return true;
        });
        EXPECT_EQ(result, code);
    }
    EXPECT_EQ(merges.size(), 3);
    // The sender made the paths absolute against its own working folder.
    const QDir here = QDir::current();
    EXPECT_EQ(merges.first(), (MergeRequest{here.filePath("b"), here.filePath("l"),
                                            here.filePath("r"), here.filePath("o")}));

    const std::optional<int> stopped = handOff([this] {
        if (finishes.isEmpty())
            return false;
        // Stops while the sender is still waiting for the outcome, on the thread that owns the
        // listener.
        listener.stop();
        return true;
    });
    // Not the empty value, which would mean that no instance had taken the merge. This one was
    // taken and then cut off.
    EXPECT_EQ(stopped, unfinishedMergeCode);
    // A late finish after the stop writes nothing and does not crash.
    finishes.takeFirst()(0);
}

// A peer on the channel's port that is not the listener: it answers every
// request line with what `answer` makes of it.
class RoguePeer
{
public:
    explicit RoguePeer(std::function<QByteArray(const QByteArray &line)> answer)
        : m_answer(std::move(answer))
    {
        // Port 0 lets the system pick a free port, which the test then writes into the port file.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            QTcpSocket *socket = m_server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] {
                // TCP may deliver a line in pieces, so the bytes are collected until a newline
                // appears. The buffer lasts as long as the peer, and the test makes a new peer for
                // each case.
                m_buffer += socket->readAll();
                if (!m_buffer.contains('\n'))
                    return;
                // The answer function gets the line without its newline and has to add the
                // newlines of its own answer.
                socket->write(m_answer(m_buffer.left(m_buffer.indexOf('\n'))));
                socket->flush();
                // Closes once the pending bytes are written, so a peer that answers with nothing
                // still ends the exchange.
                socket->disconnectFromHost();
            });
        });
    }
    quint16 port() const { return m_server.serverPort(); }

private:
    QTcpServer m_server;
    QByteArray m_buffer;
    std::function<QByteArray(const QByteArray &)> m_answer;
};

QByteArray nonceOf(const QByteArray &line)
{
    // Text that is not a JSON object, or has no nonce string, gives an empty nonce instead of an
    // error.
    const QJsonObject object = QJsonDocument::fromJson(line).object();
    return object.value("nonce").toString().toLatin1();
}

TEST_F(ShellChannel, SenderTakesOnlyAVerifiedAnswer)
{
    const QByteArray t(64, 'c');
    const QByteArray other(64, 'd');
    struct Case
    {
        const char *name;
        std::function<QByteArray(const QByteArray &)> answer;
        std::optional<int> code;
    };
    // Without a verified acknowledgement the sender reports no value, as if no instance were
    // running. Once the acknowledgement holds, the merge counts as taken, so a bad outcome yields
    // unfinishedMergeCode and not an empty result.
    const std::vector<Case> cases = {
        {"no MAC", [](const QByteArray &) { return QByteArray("{\"ok\":true}\n"); }, std::nullopt},
        {"MAC under another token",
         [&](const QByteArray &l) { return encodeAcknowledgementLine(true, other, nonceOf(l)); },
         std::nullopt},
        {"MAC of another nonce",
         [&](const QByteArray &) { return encodeAcknowledgementLine(true, t, nonceA); },
         std::nullopt},
        {"refusal",
         [&](const QByteArray &l) { return encodeAcknowledgementLine(false, t, nonceOf(l)); },
         std::nullopt},
        {"silence", [](const QByteArray &) { return QByteArray(); }, std::nullopt},
        {"forged outcome",
         [&](const QByteArray &l) {
             return encodeAcknowledgementLine(true, t, nonceOf(l)) +
                    encodeOutcomeLine(0, other, nonceOf(l));
         },
         unfinishedMergeCode},
        {"outcome",
         [&](const QByteArray &l) {
             // Both lines leave in a single write, so the sender may receive the outcome together
             // with the acknowledgement and must not lose it.
             return encodeAcknowledgementLine(true, t, nonceOf(l)) +
                    encodeOutcomeLine(0, t, nonceOf(l));
         },
         0},
    };
    for (const Case &c : cases) {
        // Comes before the files, because its port is known only once it listens. The fixture's
        // own listener is never started here, so these two files lead the sender to the peer.
        RoguePeer peer(c.answer);
        cli_test::writeFile(runtime.path(), "quorvane_port.txt", QByteArray::number(peer.port()));
        cli_test::writeFile(runtime.path(), "quorvane_token.txt", t);
        EXPECT_EQ(handOff(), c.code) << c.name;
    }
}

TEST_F(ShellChannel, StaleMissingOrRefusedFolder)
{
    EXPECT_EQ(handOff(), std::nullopt); // no files at all
    cli_test::writeFile(runtime.path(), "quorvane_token.txt", QByteArray(64, 'c'));
    quint16 port = 0;
    {
        // Opened and closed again only to learn a port on which nothing listens any more, as a
        // crashed instance would leave behind.
        QTcpServer ended;
        ended.listen(QHostAddress::LocalHost, 0);
        port = ended.serverPort();
    }
    cli_test::writeFile(runtime.path(), "quorvane_port.txt", QByteArray::number(port));
    EXPECT_EQ(handOff(), std::nullopt);

    // A runtime folder others may enter is not used, nor the toolkit's fallback
    // (here a file in its place).
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ReadGroup | QFile::ExeGroup);
    const QString tmp = runtime.path() + "/tmp";
    QDir().mkpath(tmp);
    // Others may write here, as in a usual temporary folder, so a folder inside it has to prove
    // itself by its own owner and mode.
    QFile::setPermissions(tmp, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                   QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
    cli_test::writeFile(
        tmp, QStringLiteral("runtime-") + QString::fromLocal8Bit(::getpwuid(::getuid())->pw_name),
        "not a folder");
    const QByteArray previousTmp = qgetenv("TMPDIR");
    // QDir::tempPath follows this variable on Unix, which moves both fallback folders below the
    // test's own.
    qputenv("TMPDIR", tmp.toLocal8Bit());
    // The folder the program makes instead: its own, mode 0700.
    const std::optional<QString> own = userRuntimeFolder();
    ASSERT_TRUE(own);
    EXPECT_EQ(*own, tmp + "/quorvane-" + QString::number(::getuid()));
    EXPECT_TRUE(isPrivateFolder(*own));
    // Opened up afterwards (or made so by someone else): refused.
    QFile::setPermissions(*own, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                    QFile::WriteOther | QFile::ExeOther);
    // An existing folder with loose permissions is refused, not tightened. The sender then finds
    // no channel, and the listener below does not start.
    EXPECT_EQ(userRuntimeFolder(), std::nullopt);
    EXPECT_EQ(shellChannelFiles(), std::nullopt);
    EXPECT_EQ(handOff(), std::nullopt);
    try {
        listener.start({}, {});
        ADD_FAILURE() << "listening without a private folder";
    } catch (const ShellRequestError &error) {
        EXPECT_EQ(error.kind(), ShellRequestErrorKind::noFolder);
    }
    // A link to a private folder is no private folder.
    QFile::setPermissions(*own, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString link = tmp + "/link";
    ASSERT_TRUE(QFile::link(*own, link));
    EXPECT_FALSE(isPrivateFolder(link));
    EXPECT_TRUE(isPrivateFolder(*own));
    qputenv("TMPDIR", previousTmp);
}

TEST(ShellRequestChannel, PortFileAndAnswers)
{
    QTemporaryDir dir;
    // White space around the number is allowed, any other character is not. The range is 1 to
    // 65535: 70000 has to be refused, not wrapped to 4464 as a plain 16-bit conversion would do.
    const std::vector<std::pair<QByteArray, std::optional<quint16>>> cases = {
        {"4711", 4711},      {" 4711\r\n", 4711},     {"", std::nullopt},  {"47a", std::nullopt},
        {"0", std::nullopt}, {"70000", std::nullopt}, {"-1", std::nullopt}};
    for (const auto &[content, port] : cases) {
        const QString path = cli_test::writeFile(dir.path(), "port", content);
        EXPECT_EQ(readPortFile(path), port) << content.constData();
    }
    EXPECT_EQ(readPortFile(dir.path() + "/missing"), std::nullopt);

    const QByteArray t(64, 'e');
    const QByteArray ack = encodeAcknowledgementLine(true, t, nonceA).trimmed();
    EXPECT_TRUE(acknowledgementVerified(ack, t, nonceA));
    EXPECT_FALSE(acknowledgementVerified(ack, t, QByteArray(64, 'b')));
    EXPECT_FALSE(acknowledgementVerified(encodeAcknowledgementLine(false, t, nonceA), t, nonceA));
    // Only the JSON value true counts as acceptance; the number 1 does not.
    EXPECT_FALSE(acknowledgementVerified(QByteArray(ack).replace("true", "1"), t, nonceA));
    EXPECT_FALSE(acknowledgementVerified("garbage", t, nonceA));
    const QByteArray outcome = encodeOutcomeLine(1, t, nonceA).trimmed();
    EXPECT_EQ(verifiedOutcome(outcome, t, nonceA), 1);
    // The acknowledgement's MAC is no outcome's, and a code cannot be swapped.
    EXPECT_EQ(verifiedOutcome(QByteArray(outcome).replace(":1,", ":0,"), t, nonceA), std::nullopt);
    EXPECT_EQ(verifiedOutcome(QByteArray(ack).replace("\"ok\":true", "\"code\":0"), t, nonceA),
              std::nullopt);
    // Pins the order of the fields and the escaping of a quote in a path. The comparison stops at
    // the opening quote of the nonce.
    EXPECT_EQ(encodeRequestLine({ShellAction::merge, "l", "r", "b\"", "o"}, nonceA, t)
                  .left(int(std::strlen(R"({"action":"merge","base":"b\"","left":"l","right":"r",)"
                                        R"("output":"o","nonce":")"))),
              QByteArray(R"({"action":"merge","base":"b\"","left":"l","right":"r","output":"o",)"
                         R"("nonce":")"));
}

TEST(MergeArguments, ValuesInBothSpellings)
{
    // Holds the awkward forms: a value that is empty but present, and an option name standing
    // where a value belongs. "--output" takes the word after it whatever it looks like, so its
    // value is "--left".
    const QStringList args{"--merge",   "--base=",  "--left", "l.txt",
                           "--right=r", "--output", "--left"};
    EXPECT_EQ(mergeArgumentValue(args, "--base"), QString(""));
    EXPECT_EQ(mergeArgumentValue(args, "--left"), QStringLiteral("l.txt"));
    EXPECT_EQ(mergeArgumentValue(args, "--output"), QStringLiteral("--left"));
    // An option at the very end has no value, which differs from the empty value of "--base=".
    EXPECT_EQ(mergeArgumentValue({"--output"}, "--output"), std::nullopt);
    // The paths absolute, for a running instance in another working folder; an
    // empty base stays empty.
    const QString here = QDir::currentPath();
    EXPECT_EQ(parseMergeArguments(args),
              (MergeRequest{"", here + "/l.txt", here + "/r", here + "/--left"}));
    // Without an output there is no merge request at all, not one with an empty field.
    EXPECT_EQ(parseMergeArguments({"--merge", "--base", "b", "--left", "l", "--right", "r"}),
              std::nullopt);
}

TEST(LaunchOptions, PathsAndKind)
{
    QTemporaryDir dir;
    const QString file = cli_test::writeFile(dir.path(), "f.txt", "x");
    // Paths as typed become absolute, so a restore or a recent entry finds
    // them from another working folder; remote locations stay as they are.
    const QString here = QDir::currentPath();
    // At most two paths are kept, so "c.txt" is dropped. Neither of the others needs to exist:
    // what is not a folder counts as a file.
    AppLaunch launch = launchOptionsFromArguments({"a.txt", "b.txt", "c.txt"}, std::nullopt);
    EXPECT_EQ(launch.paths, (QStringList{here + "/a.txt", here + "/b.txt"}));
    EXPECT_EQ(launch.type, ComparisonType::file);
    // ".." stays: through a link in the path, folding it would name another file.
    launch = launchOptionsFromArguments({"-x", "sub/../a.txt", "--identical-popup"}, std::nullopt);
    EXPECT_EQ(launch.paths, QStringList{here + "/sub/../a.txt"});
    EXPECT_TRUE(launch.identicalPopup);
    launch = launchOptionsFromArguments({"https://example.com/a.txt", file}, std::nullopt);
    EXPECT_EQ(launch.paths, (QStringList{"https://example.com/a.txt", file}));
    // The folder in first place makes this a directory comparison although the second path is a
    // file.
    launch = launchOptionsFromArguments({dir.path(), file}, std::nullopt);
    EXPECT_EQ(launch.type, ComparisonType::directory);
    // A merge request takes over: the plain paths among the arguments are ignored and the
    // comparison type stays unset.
    launch = launchOptionsFromArguments({"a", "b"}, MergeRequest{"b", "l", "r", "o"});
    EXPECT_TRUE(launch.paths.isEmpty());
    EXPECT_TRUE(launch.mergeMode);
    EXPECT_EQ(launch.type, std::nullopt);
}

} // namespace
