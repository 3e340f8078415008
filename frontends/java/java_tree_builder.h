#pragma once

#include "engine/usir_node.h"
#include "java_decls.h"

#include <vector>

namespace quorvane {

// The "usir.file" tree of a Java file's top-level declarations. Method bodies are
// normalised here; the rule ids travel up to the enclosing types.
UsirNode buildJavaUsirFile(const std::vector<JavaDecl> &items, int lineCount);
UsirNode buildJavaDeclaration(const JavaDecl &decl);

} // namespace quorvane
