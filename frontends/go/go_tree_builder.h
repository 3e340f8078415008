#pragma once

#include "engine/usir_node.h"
#include "go_decls.h"

#include <optional>
#include <vector>

namespace quorvane {

UsirNode buildGoDeclaration(const GoDecl &decl);

// The "usir.file" root over the records, with the package name as its "package"
// attribute when the file has one.
UsirNode buildGoUsirFile(const std::vector<GoDecl> &records,
                         const std::optional<QString> &packageName, int lineCount);

} // namespace quorvane
