#pragma once

#include "engine/usir_node.h"

#include <exception>
#include <optional>

namespace quorvane {

// Runs the steps of a language entry; any error on the way means no tree, so the
// caller falls back to the line diff. No partial tree leaves an entry.
template <typename Steps> std::optional<UsirNode> runFrontEndEntry(Steps &&steps)
{
    try {
        return steps();
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace quorvane
