#pragma once

#include "engine/usir_node.h"

#include <QString>
#include <optional>

namespace quorvane {

// The entries of the two languages: the "usir.file" tree of one side's text, or none
// when the text fails the acceptance gate or any step raises an error.
std::optional<UsirNode> parseJavaScriptSource(const QString &text);
std::optional<UsirNode> parseTypeScriptSource(const QString &text);

} // namespace quorvane
