#pragma once

#include "remote/base/remote_dir_entry.h"

#include <QObject>
#include <QString>
#include <functional>

namespace quorvane {

// Lists the folders of one remote location: one level at a time, names,
// kinds, sizes and times only. The remote-source manager hands these out; the
// folder screen makes its tree of them.
class RemoteDirectoryLister
{
public:
    virtual ~RemoteDirectoryLister() = default;
    // The folder the location names, in the form `list` takes.
    virtual QString location() const = 0;
    // Lists one folder. Exactly one of the two runs later, on the event loop
    // of `context` and only while it exists.
    virtual void list(const QString &path, QObject *context,
                      std::function<void(RemoteDirEntryList entries)> done,
                      std::function<void(const QString &error)> failed) = 0;
};

} // namespace quorvane
