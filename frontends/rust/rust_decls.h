#pragma once

#include "frontends/common/parsed_records.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace quorvane {

enum class RustDeclKind {
    functionDecl,
    variableDecl, // static, or a field of a struct or union
    classDecl,    // impl, trait, struct, union
    importDecl,   // use, extern crate
    enumDecl,
    typeAliasDecl,
    macroRulesDecl,
    moduleDecl,
};

// One declaration of a Rust file; the fields in use depend on the kind. Lines are
// 1-based and inclusive and start at the keyword, after attributes and modifiers.
struct RustDecl
{
    RustDeclKind kind = RustDeclKind::functionDecl;
    int startLine = 1;
    int endLine = 1;
    std::optional<QString> name;
    StmtList body;                 // function
    bool isPrototype = false;      // function without a body
    bool constant = false;         // variable
    QString initializer;           // variable: the text after the name, or a field's type
    std::vector<RustDecl> members; // impl and trait members, fields, module items
    QString source;                // import
    QStringList memberNames;       // enum variants
    // The declaration's tokens from its keyword on that no other field carries
    // (generics, parameters, return types, where clauses, headers, payloads, bodies
    // of macros and of what a module or impl holds besides its items), so that every
    // change of the source reaches the tree. Attributes and modifiers before the
    // keyword belong to what encloses the declaration.
    QString headerText;
    // Token range [tokenFrom, tokenTo) of the parser that read the declaration, and
    // the ranges in it that other nodes stand for (a body, the members).
    int tokenFrom = 0;
    int tokenTo = 0;
    std::vector<std::pair<int, int>> ownRanges;
    // Top-level items: the digest of the other tokens on the item's lines.
    QString sharedLineDigest;
};

} // namespace quorvane
