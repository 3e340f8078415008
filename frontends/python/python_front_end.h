#pragma once

#include "engine/usir_node.h"

#include <QString>
#include <optional>

namespace quorvane {

// The entry of the language: the "usir.file" tree of one side's text, or none when the
// text fails the acceptance gate or any step raises an error.
std::optional<UsirNode> parsePythonSource(const QString &text);

} // namespace quorvane
