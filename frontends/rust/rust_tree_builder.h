#pragma once

#include "engine/usir_node.h"
#include "rust_decls.h"

#include <vector>

namespace quorvane {

// The "usir.file" root of a Rust file.
UsirNode buildRustUsirFile(const std::vector<RustDecl> &items, int lineCount);

// The node of one declaration.
UsirNode buildRustDeclaration(const RustDecl &decl);

} // namespace quorvane
