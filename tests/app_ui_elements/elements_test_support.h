#pragma once

#include "app/core/app_state.h"
#include "app/core/tab_manager.h"
#include "app/ui/remote_source_access.h"

#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QHash>
#include <QMimeData>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>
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
    ~TestState()
    {
        state->dispose();
        tabs->dispose();
        tabs->waitForAutosaveWrites();
    }
    QString path(const QString &name) const { return dir.filePath(name); }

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
        return states.value(path, RemoteFetchState::idleState());
    }
    void fetchSide(const QString &path, QWidget *) override { fetched << path; }
    void cancelFetch(const QString &path) override
    {
        cancelled << path;
        states.remove(path);
        emit changed();
    }
    bool isWatched(const QString &path) const override { return watched.contains(path); }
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

// Drags of local files as the system delivers them to a widget.
inline std::unique_ptr<QMimeData> fileDragData(const QStringList &paths)
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString &p : paths)
        urls << QUrl::fromLocalFile(QDir::fromNativeSeparators(p));
    data->setUrls(urls);
    return data;
}

inline void sendDragEnter(QWidget *w, const QPoint &pos, const QMimeData *data)
{
    QDragEnterEvent enter(pos, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &enter);
}

// Enters and drops, like a real drag that ends over `pos`.
inline void sendFileDrop(QWidget *w, const QPoint &pos, const QStringList &paths)
{
    const auto data = fileDragData(paths);
    sendDragEnter(w, pos, data.get());
    QDropEvent event(pos, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &event);
}

} // namespace quorvane
