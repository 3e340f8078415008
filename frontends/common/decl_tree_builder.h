#pragma once

#include "engine/usir_node.h"
#include "parsed_decl.h"
#include "statement_normaliser.h"

#include <QString>
#include <QVariantMap>
#include <optional>
#include <vector>

namespace quorvane {

// Where the languages' trees differ: the rewrites their function bodies get, whether a
// conditional expression shows as an if, and the node kinds of their own.
struct DeclTreeForms
{
    NormaliserRules rules;
    bool conditionalsAsIf = true;
    // The marker child of a function without a body; none where there is none.
    QString prototypeKind;
    QString namespaceKind;
};

// The node of one declaration (0-based lines); none for a template around nothing.
std::optional<UsirNode> buildDeclarationNode(const ParsedDecl &decl, const DeclTreeForms &forms);

// The "usir.file" root of a text of lineCount lines over its top-level items.
UsirNode buildUsirFile(const std::vector<ParsedDecl> &items, int lineCount,
                       const DeclTreeForms &forms, std::optional<QVariantMap> attrs = {});

} // namespace quorvane
