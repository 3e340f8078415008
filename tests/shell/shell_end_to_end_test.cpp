/*
 * Runs the extension's invoke program under wine and checks that the two paths given to it come
 * out of a ShellRequestListener in this native process. Both sides meet in one folder:
 * XDG_RUNTIME_DIR is pointed at the wine prefix's temporary folder before the listener starts. The
 * test skips itself when the program is absent or the wine script reports that it cannot run.
 */
#include "app/core/shell_request_listener.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

using namespace quorvane;

namespace {

// The temporary folder GetTempPathW reports inside the wine prefix.
QString prefixTempFolder(const QString &prefix)
{
    // getpwuid returns null for a user without an entry. The name is then empty, and the folder
    // check below decides whether the path is usable.
    const passwd *user = getpwuid(getuid());
    const QString own = prefix + QStringLiteral("/drive_c/users/") +
                        QString::fromLocal8Bit(user ? user->pw_name : "") + QStringLiteral("/Temp");
    return QFileInfo(own).isDir() ? own : QString();
}

// The extension cross-built and run under wine hands a pair to the
// application's real listener, its runtime folder being the prefix's
// temporary folder.
TEST(ShellEndToEnd, comparePairUnderWineReachesTheRunningApplication)
{
    const QString windowsDir = QStringLiteral(QUORVANE_SHELL_WINDOWS_DIR);
    const QString invoke = windowsDir + QStringLiteral("/quorvane_shell_invoke.exe");
    if (windowsDir.isEmpty() || !QFileInfo::exists(invoke))
        GTEST_SKIP()
            << "the extension was not cross-built (no mingw-w64; scripts/setup installs it)";
    QProcess prefixProbe;
    prefixProbe.start(QStringLiteral(QUORVANE_WINE_RUN), {QStringLiteral("--prefix")});
    ASSERT_TRUE(prefixProbe.waitForFinished(300000));
    // 77 is the customary exit code for a skipped test; the script's error output gives the
    // reason.
    if (prefixProbe.exitCode() == 77)
        GTEST_SKIP() << prefixProbe.readAllStandardError().toStdString();
    ASSERT_EQ(prefixProbe.exitCode(), 0) << prefixProbe.readAllStandardError().toStdString();
    const QString temp =
        prefixTempFolder(QString::fromLocal8Bit(prefixProbe.readAllStandardOutput().trimmed()));
    ASSERT_FALSE(temp.isEmpty());
    // A runtime folder has to be accessible to its owner alone, mode 0700.
    ASSERT_TRUE(
        QFile::setPermissions(temp, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    const QByteArray previous = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(temp));
    QList<std::pair<QString, QString>> opened;
    ShellRequestListener listener;
    listener.start([&opened](const QString &l, const QString &r) { opened.append({l, r}); }, {});

    const QString left = QStringLiteral("C:\\a dir\\left \"one\".txt");
    const QString right = QStringLiteral("Z:\\tmp\\r\u00e9ght \U0001F600\\");
    QProcess wine;
    wine.start(QStringLiteral(QUORVANE_WINE_RUN),
               {invoke, QStringLiteral("quorvane.compare2"), left, right});
    QElapsedTimer clock;
    clock.start();
    // The listener needs this thread's event loop to answer, so one long wait for wine would leave
    // the request hanging. The loop alternates up to 20 ms of events with up to 20 ms of waiting,
    // for about 120 seconds at most.
    while (wine.state() != QProcess::NotRunning && clock.elapsed() < 120000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        wine.waitForFinished(20);
    }
    // The program can exit before the listener's callback has run; these rounds deliver what is
    // still queued.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    listener.stop();
    qputenv("XDG_RUNTIME_DIR", previous);

    EXPECT_EQ(wine.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(wine.exitCode(), 0) << wine.readAllStandardError().toStdString();
    // Fatal, because front() below needs an element.
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.front().first, left);
    EXPECT_EQ(opened.front().second, right);
}

} // namespace
