#pragma once

#include "frontends/common/parsed_records.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace quorvane {

enum class ScriptDeclKind {
    functionDecl,
    variableDecl,
    classDecl,
    importDecl,
    enumDecl,
    typeAliasDecl,
    interfaceDecl,
    namespaceDecl,
};

// One declaration of a JavaScript or TypeScript file; the fields in use depend on the
// kind. Lines are 1-based and inclusive.
struct ScriptDecl
{
    ScriptDeclKind kind = ScriptDeclKind::functionDecl;
    int startLine = 1;
    int endLine = 1;
    std::optional<QString> name;
    StmtList body;                   // function
    bool constant = false;           // variable
    QString initializer;             // variable
    std::vector<ScriptDecl> members; // class members, namespace items
    QString source;                  // import
    QStringList memberNames;         // enum
    QString typeText;                // type alias
    // The declaration's tokens that no other field carries (modifiers, decorators,
    // parameters, types, heritage, field initialisers, interface and enum bodies), so
    // that every change of the source reaches the tree.
    QString headerText;
    // Token ranges [from, to) that the body statements stand for.
    std::vector<std::pair<int, int>> bodyRanges;
    // Top-level items: the digest of the other tokens on the item's lines.
    QString sharedLineDigest;
};

} // namespace quorvane
