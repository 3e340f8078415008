#pragma once

#include "engine/usir_node.h"

#include <QString>
#include <optional>

namespace quorvane {

// The entries of the two languages: the "usir.file" tree of one side's text, or none
// when the text fails the acceptance gate, nests too deep, or any step raises an error.
std::optional<UsirNode> parseCSource(const QString &text);
std::optional<UsirNode> parseCppSource(const QString &text);

} // namespace quorvane
