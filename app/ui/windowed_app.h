#pragma once

#include "app/core/merge_request.h"

#include <QStringList>
#include <optional>

namespace quorvane {

// The windowed start-up: creates the QApplication, restores the window, starts
// the local listener and runs the event loop. Returns the process exit code.
int startWindowedApp(int &argc, char **argv, const QStringList &arguments,
                     const std::optional<MergeRequest> &mergeRequest);

} // namespace quorvane
