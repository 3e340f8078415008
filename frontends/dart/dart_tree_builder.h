#pragma once

#include "dart_decls.h"
#include "engine/usir_node.h"

#include <vector>

namespace quorvane {

// The "usir.file" tree of a Dart file's top-level declarations. Function bodies are
// normalised here; the rule ids travel up to the enclosing types.
UsirNode buildDartUsirFile(const std::vector<DartDecl> &items, int lineCount);
UsirNode buildDartDeclaration(const DartDecl &decl);

} // namespace quorvane
