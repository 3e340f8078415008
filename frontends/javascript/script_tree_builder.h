#pragma once

#include "engine/usir_node.h"
#include "script_decls.h"

#include <optional>
#include <vector>

namespace quorvane {

// The "usir.file" root of a JavaScript or TypeScript file.
UsirNode buildScriptUsirFile(const std::vector<ScriptDecl> &items, int lineCount);

// The node of one declaration; none for a record that gives no node.
std::optional<UsirNode> buildScriptDeclaration(const ScriptDecl &decl);

} // namespace quorvane
