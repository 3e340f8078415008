#pragma once

#include "remote/base/remote_fetch_state.h"
#include "remote/base/remote_prompt.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace quorvane {

class RemoteDirectoryLister; // remote/base/remote_directory_lister.h

// What the screens need from the remote-source manager: the fetch state of each side, the
// fetch, its cancelling, watches, and the sides found to be folders. The manager implements
// this; tests drive the screens with a fake.

// What opening a remote folder gave: a lister, or none when the location
// cannot be listed or the user cancelled the credential prompt.
struct DirectoryListerResult
{
    std::shared_ptr<RemoteDirectoryLister> lister;
    bool cancelled = false;
};

class RemoteSourceAccess : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The side's state, or the idle state when the manager holds none.
    virtual RemoteFetchState fetchStateOf(const QString &path) const = 0;
    // Starts fetching a side, asking `prompt` where a credential is needed; `done`
    // runs once when the fetch has ended.
    virtual void fetchSide(const QString &path, CredentialPrompt prompt,
                           std::function<void()> done = {}) = 0;
    // Cancels a running fetch of the side; its state returns to idle.
    virtual void cancelFetch(const QString &path) = 0;
    virtual bool isWatching(const QString &path) const = 0;
    virtual void startWatch(const QString &path, int intervalSeconds) = 0;
    virtual void stopWatch(const QString &path) = 0;
    // A remote side that turned out to name a folder.
    virtual bool isDirectorySide(const QString &path) const = 0;
    // Opens a lister for a remote folder, asking `prompt` where a credential is
    // needed. `done` runs once, on the event loop. Without a manager nothing can be listed.
    virtual void openDirectoryLister(const QString &path, CredentialPrompt prompt,
                                     std::function<void(DirectoryListerResult)> done);
    // Drops everything held for a side the screen no longer shows: its watch, a
    // running fetch, its state and its mark as a folder.
    virtual void forgetLocation(const QString &path)
    {
        stopWatch(path);
        cancelFetch(path);
    }

signals:
    // Any fetch state, watch or folder side changed.
    void changed();
};

} // namespace quorvane
