#pragma once

#include "app/core/app_state.h"
#include "app/core/merge_request.h"

#include <QStringList>
#include <optional>

namespace quorvane {

// The arguments after the program name, before any application object exists.
QStringList commandLineArguments(int argc, char **argv);

// The value of a "--name=value" or "--name value" argument; the first match wins.
std::optional<QString> mergeArgumentValue(const QStringList &arguments, const QString &name);

// The four values of a merge start, absolute; none (after a line on standard
// error) when any is missing.
std::optional<MergeRequest> parseMergeArguments(const QStringList &arguments);

// What the windowed start hands to the application state: up to two paths (none
// in merge mode), the kind of the first, and the switches.
AppLaunch launchOptionsFromArguments(const QStringList &arguments,
                                     const std::optional<MergeRequest> &mergeRequest);

} // namespace quorvane
