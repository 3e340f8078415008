#pragma once

#include "frontends/common/parsed_records.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace quorvane {

enum class JavaDeclKind { importDecl, classDecl, enumDecl, methodDecl, fieldDecl };

// One declaration of a Java file: an import, a class-like type (class, interface,
// record, annotation type), an enum, a method or constructor, or a field. The fields
// in use depend on the kind. Lines are 1-based and inclusive.
struct JavaDecl
{
    JavaDeclKind kind = JavaDeclKind::fieldDecl;
    int startLine = 1;
    int endLine = 1;
    std::optional<QString> name;
    QStringList annotations;       // names without "@" or arguments, in source order
    QString importText;            // import: the dotted name, "static " first for a static one
    QStringList constants;         // enum
    std::vector<JavaDecl> members; // class, enum
    StmtList statements;           // method
    // The declaration's tokens outside its body and its members (annotations with their
    // arguments, modifiers, kind word, type parameters, parameters, types, throws and
    // heritage clauses, record components, enum constant arguments and bodies,
    // initializer blocks, field initialisers), so that every change reaches the tree.
    QString headerText;
    // Top-level items: the digest of the other tokens on the item's lines.
    QString sharedLineDigest;
};

} // namespace quorvane
