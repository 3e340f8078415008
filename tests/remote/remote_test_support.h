#pragma once

#include "app/core/app_state.h"
#include "app/core/remote/remote_sides_of_state.h"
#include "app/core/tab_manager.h"
#include "engine/text_decoding.h"
#include "remote/remote_source_manager.h"
#include "tests/support/test_environment.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace quorvane {

// A manager whose fetched sides land in the state, as the program ties them.
inline std::unique_ptr<RemoteSourceManager> tiedManager(AppState &state, SecretStore *store)
{
    auto manager = std::make_unique<RemoteSourceManager>(store);
    tieRemoteSourcesToState(*manager, state);
    return manager;
}

// Runs the event loop until the asynchronous call answers (or the time is up,
// which fails the test) and gives back what it answered.
template <typename T>
std::optional<T> awaitAnswer(const std::function<void(std::function<void(T)>)> &start,
                             int timeoutMs = 60000)
{
    std::optional<T> answer;
    QEventLoop loop;
    start([&](T value) {
        answer.emplace(std::move(value));
        loop.quit();
    });
    if (!answer) {
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(timeoutMs);
        loop.exec();
    }
    EXPECT_TRUE(answer) << "no answer within " << timeoutMs << " ms";
    return answer;
}

// Keeps the event loop running for a while (for events that must not come).
// A fetched side's text as the screens decode it from the bytes the state
// keeps; empty before anything arrived.
inline QStringList fetchedLines(const AppState &state, const QString &side)
{
    const std::optional<QByteArray> bytes = state.editedBytesOf(side);
    return bytes ? decodeTextBytes(*bytes).lines : QStringList();
}

inline void spinEventLoop(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// A variable of a local peer; the test skips when the peers are not running.
inline QString peerValue(const char *name)
{
    return qEnvironmentVariable(name);
}

// A test whose AppState keeps its settings and autosave in a folder of its own.
class AppStateTest : public ::testing::Test
{
protected:
    void makeAppState()
    {
        settings = std::make_unique<QSettings>(dir.filePath(QStringLiteral("settings.ini")),
                                               QSettings::IniFormat);
        tabs = std::make_unique<TabManager>(settings.get());
        tabs->setAutosavePath(dir.filePath(QStringLiteral("autosave.quorvane")));
        state = std::make_unique<AppState>(tabs.get(), settings.get(), AppLaunch{});
    }
    void disposeAppState()
    {
        if (state)
            state->dispose();
        if (tabs)
            tabs->dispose();
    }

    QTemporaryDir dir;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<TabManager> tabs;
    std::unique_ptr<AppState> state;
};

class RemoteEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { isolateRemoteEnvironment(); }
};

} // namespace quorvane

QT_BEGIN_NAMESPACE
// Readable failure output for the texts the tests compare.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE
