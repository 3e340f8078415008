#pragma once

#include "c_decls.h"
#include "engine/usir_node.h"

#include <optional>
#include <vector>

namespace quorvane {

// The "usir.file" root of a C or C++ text; items that give no node are left out.
UsirNode buildCUsirFile(const std::vector<CDecl> &items, int lineCount);

// The node of one declaration; none for a record that gives no node.
std::optional<UsirNode> declToUsir(const CDecl &decl);

} // namespace quorvane
