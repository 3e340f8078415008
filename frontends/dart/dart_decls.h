#pragma once

#include "frontends/common/parsed_records.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace quorvane {

enum class DartDeclKind {
    importDecl,
    classDecl,
    enumDecl,
    typedefDecl,
    functionDecl,
    variableDecl
};

// One declaration of a Dart file: a directive (import, export, library, part), a class,
// mixin or extension, an enum, a typedef, a function, getter, setter, operator or
// constructor, or a variable. The fields in use depend on the kind. Lines are 1-based
// and inclusive.
struct DartDecl
{
    DartDeclKind kind = DartDeclKind::variableDecl;
    int startLine = 1;
    int endLine = 1;
    std::optional<QString> name;
    QString importText;            // directive: its string without the quotes
    QStringList constants;         // enum: the names of the constant list
    std::vector<DartDecl> members; // class, enum (an enhanced enum's members)
    StmtList statements;           // function
    // The declaration's tokens outside its body and its members (annotations with their
    // arguments, modifiers, the kind word, type parameters, parameters, return and field
    // types, class headers, initializer lists, enum constant arguments, typedef targets,
    // directive clauses, initialisers), so that every change reaches the tree.
    QString headerText;
    // Top-level items: the digest of the other tokens on the item's lines.
    QString sharedLineDigest;
};

} // namespace quorvane
