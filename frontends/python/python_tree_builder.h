#pragma once

#include "engine/usir_node.h"
#include "python_decls.h"

#include <vector>

namespace quorvane {

// The "usir.file" root of a Python file.
UsirNode buildPythonUsirFile(const std::vector<PythonDecl> &items, int lineCount);

// The node of one declaration.
UsirNode buildPythonDeclaration(const PythonDecl &decl);

} // namespace quorvane
