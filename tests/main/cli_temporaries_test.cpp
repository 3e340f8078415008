#include "cli_process.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>

#include <csignal>
#include <sys/stat.h>
#include <sys/time.h>

using namespace quorvane::cli_process;

namespace {

class CliTemporaries : public ProgramFixture
{
protected:
    QStringList leftInTemp() const
    {
        return QDir(temp).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System |
                                    QDir::Hidden);
    }
};

// Answers requests for ".../left.txt" and keeps every other request waiting.
class HalfAnsweringPeer : public QObject
{
public:
    QTcpServer server;
    int waiting = 0;

    HalfAnsweringPeer()
    {
        server.listen(QHostAddress::LocalHost);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
            }
        });
    }

    QString location(const char *name) const
    {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(server.serverPort()).arg(name);
    }

private:
    void answer(QTcpSocket *socket)
    {
        QByteArray &request = m_requests[socket];
        request += socket->readAll();
        if (!request.contains("\r\n\r\n"))
            return;
        if (request.startsWith("GET /left.txt ")) {
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 5\r\n"
                          "Connection: close\r\n\r\nleft\n");
            socket->disconnectFromHost();
        } else {
            ++waiting;
        }
        request.clear();
    }

    QHash<QTcpSocket *, QByteArray> m_requests;
};

// Runs the event loop until the condition holds or the deadline passes.
bool waitFor(const std::function<bool()> &condition, int deadlineMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > deadlineMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

void setModifiedSecondsAgo(const QString &path, qint64 seconds)
{
    const struct timeval then = {time(nullptr) - seconds, 0};
    const struct timeval times[2] = {then, then};
    ASSERT_EQ(::lutimes(QFile::encodeName(path).constData(), times), 0) << path.toStdString();
}

} // namespace

// The first side is fetched into its copy, the second never arrives: the signal that
// ends the program removes the copy, and the program still ends by that signal.
TEST_F(CliTemporaries, ASignalWhileTheOtherSideIsFetchingRemovesTheCopy)
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        HalfAnsweringPeer peer;
        ASSERT_TRUE(peer.server.isListening());
        QProcess process;
        process.setProcessEnvironment(headlessEnvironment());
        process.setWorkingDirectory(work);
        process.start(programPath(), {QStringLiteral("--headless"), QStringLiteral("compare"),
                                      peer.location("left.txt"), peer.location("right.txt")});
        ASSERT_TRUE(process.waitForStarted(10000));
        ASSERT_TRUE(waitFor([&] { return peer.waiting > 0 && !leftInTemp().isEmpty(); }, 30000))
            << process.readAllStandardError().toStdString();
        ASSERT_EQ(leftInTemp().size(), 1);
        EXPECT_TRUE(leftInTemp().first().startsWith(QStringLiteral("quorvane_")));
        ASSERT_EQ(::kill(pid_t(process.processId()), signal), 0);
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(leftInTemp(), QStringList());
    }
}

// What a killed run left behind goes at the next start: the user's own old
// extraction folders, export folders and copies; nothing young, foreign or linked.
TEST_F(CliTemporaries, AStartRemovesOldLeftoversOfItsOwnKind)
{
    const qint64 old = 2 * 24 * 60 * 60;
    const QString outside = makeDir(QStringLiteral("outside"));
    writeFile(outside + QStringLiteral("/keep.txt"), "keep");
    const struct
    {
        const char *name;
        bool folder;
        qint64 age;
        bool removed;
    } entries[] = {
        {"quorvane_archive_AbC123", true, old, true},
        {"quorvane_run_x1Y2z3", true, old, true},
        {"quorvane_1766870000000000_QwErTy_page.html", false, old, true},
        {"quorvane_archive_young1", true, 60, false},
        {"quorvane_notes.txt", false, old, false},
        {"someone_else_archive", true, old, false},
    };
    for (const auto &e : entries) {
        const QString path = temp + QLatin1Char('/') + QLatin1String(e.name);
        if (e.folder)
            writeFile(path + QStringLiteral("/inner/file.txt"), "x");
        else
            writeFile(path, "x");
        setModifiedSecondsAgo(path, e.age);
    }
    const QString link = temp + QStringLiteral("/quorvane_archive_link00");
    ASSERT_TRUE(QFile::link(outside, link));
    setModifiedSecondsAgo(link, old);

    const RunResult r = compare(file("a.txt", "1\n"), file("b.txt", "1\n"));
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    for (const auto &e : entries) {
        EXPECT_EQ(QFileInfo::exists(temp + QLatin1Char('/') + QLatin1String(e.name)), !e.removed)
            << e.name;
    }
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readAll(outside + QStringLiteral("/keep.txt")), "keep");
}
