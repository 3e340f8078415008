#pragma once

#include "app/core/app_state.h"
#include "app/core/tab_manager.h"
#include "app/ui/remote_source_access.h"
#include "tests/support/file_drags.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>

namespace quorvane {

// A real tab manager and application state on a throw-away preferences file.
struct TestState
{
    TestState()
    {
        settings = std::make_unique<QSettings>(dir.filePath(QStringLiteral("prefs.ini")),
                                               QSettings::IniFormat);
        tabs = std::make_unique<TabManager>(settings.get());
        tabs->setAutosavePath(dir.filePath(QStringLiteral("autosave.json")));
        state = std::make_unique<AppState>(tabs.get(), settings.get(), AppLaunch{});
        state->load();
    }
    // The order matters: the state uses the tabs, so it is disposed of first, and pending autosave
    // writes must finish before the temporary folder is removed.
    ~TestState()
    {
        state->dispose();
        tabs->dispose();
        tabs->waitForAutosaveWrites();
    }
    QString path(const QString &name) const { return dir.filePath(name); }

    // Declared first so that it is destroyed last, after the objects whose files it holds.
    QTemporaryDir dir;
    std::unique_ptr<QSettings> settings;
    std::unique_ptr<TabManager> tabs;
    std::unique_ptr<AppState> state;
};

// Drives the screens like the remote-source manager would, and records what they ask.
class FakeRemote : public RemoteSourceAccess
{
public:
    RemoteFetchState fetchStateOf(const QString &path) const override
    {
        // A path without a set state reads as idle.
        return states.value(path, RemoteFetchState::idleState());
    }
    void fetchSide(const QString &path, CredentialPrompt, std::function<void()>) override
    {
        // Only records the request: the callback is never called, and the state stays as it was
        // until a test sets it.
        fetched << path;
    }
    void cancelFetch(const QString &path) override
    {
        cancelled << path;
        states.remove(path);
        emit changed();
    }
    bool isWatching(const QString &path) const override { return watched.contains(path); }
    void startWatch(const QString &path, int intervalSeconds) override
    {
        watched.insert(path);
        lastInterval = intervalSeconds;
        emit changed();
    }
    void stopWatch(const QString &path) override
    {
        watched.remove(path);
        emit changed();
    }
    bool isDirectorySide(const QString &path) const override { return folders.contains(path); }

    void set(const QString &path, RemoteFetchState state)
    {
        states.insert(path, state);
        emit changed();
    }

    QHash<QString, RemoteFetchState> states;
    QSet<QString> watched;
    QSet<QString> folders;
    QStringList fetched;
    QStringList cancelled;
    int lastInterval = 0;
};

} // namespace quorvane
