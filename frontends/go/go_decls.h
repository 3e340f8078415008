#pragma once

#include "frontends/common/parsed_records.h"

#include <QString>
#include <optional>
#include <variant>
#include <vector>

namespace quorvane {

// The declaration records of a Go file. Lines are 1-based and inclusive. Every record
// keeps the text of its tokens that no other field stands for, so that any change of
// the source reaches the tree.

struct GoImportDecl
{
    int startLine = 1;
    int endLine = 1;
    QString path; // without its quotes
    QString text; // the whole spec: the alias ("_", "." or a name) and the path
};

struct GoFuncDecl
{
    int startLine = 1;
    int endLine = 1;
    std::optional<QString> name; // "Type.method" for a method
    StmtList statements;
    // The tokens outside the body: receiver, type parameters, parameters and results.
    QString headerText;
};

struct GoValueDecl
{
    int startLine = 1;
    int endLine = 1;
    QString name;
    bool constant = false;
    QString text; // the whole spec, from its first name to its end
};

struct GoTypeMember
{
    int startLine = 1;
    int endLine = 1;
    QString text;
};

struct GoTypeDecl
{
    int startLine = 1;
    int endLine = 1;
    std::optional<QString> name;
    QString kind; // "struct", "interface" or "alias"
    std::vector<GoTypeMember> members;
    // The spec outside a struct or interface body: the name, type parameters, "=" and,
    // for any other type, the type itself.
    QString text;
};

struct GoDecl
{
    std::variant<GoImportDecl, GoFuncDecl, GoValueDecl, GoTypeDecl> record;
    // The digest of the other tokens on the record's lines.
    QString sharedLineDigest;
};

} // namespace quorvane
