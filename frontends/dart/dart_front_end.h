#pragma once

#include "engine/usir_node.h"

#include <QString>
#include <optional>

namespace quorvane {

// The Dart entry: the "usir.file" tree of one side's text, or none when the text fails
// the acceptance gate or any step raises an error.
std::optional<UsirNode> parseDartSource(const QString &text);

} // namespace quorvane
