#pragma once

#include "parsed_records.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace quorvane {

// What a declaration is; the node kind it becomes and the fields in use follow from it.
enum class DeclKind {
    importDecl,       // a name node of what it imports
    functionDecl,     // its statements, normalised; also a method or an interface member
    variableDecl,     // also a field or a struct member
    constantDecl,     // also a macro definition
    typeAliasDecl,    // typedef, alias, type
    enumDecl,         // the constants' names, then members
    classDecl,        // members, whose rules the class lists too
    recordDecl,       // a C struct or union: members whose rules stay with them
    namespaceDecl,    // the language's namespace or module node: members
    macroDecl,        // a macro of macro rules
    preprocessorDecl, // a directive line that declares nothing
    annotationDecl,   // an access label, the opening of a linkage block
    templateDecl,     // a template header around members.front()
    statementDecl,    // a class body's statement that declares nothing: statements.front()
    moduleCodeDecl,   // module-level code that declares nothing: its lines
};

// One declaration of a source text, as every front end's parser gives it. Lines are
// 1-based and inclusive.
struct ParsedDecl
{
    DeclKind kind = DeclKind::variableDecl;
    int startLine = 1;
    int endLine = 1;
    // The line of the name and the annotations where that is not the first line (a
    // Python declaration starts at its first decorator); 0 for the first line.
    int nameLine = 0;
    std::optional<QString> name;
    // The node's value: the declaration's tokens that no other field carries (modifiers,
    // types, parameters, clauses, initialisers, a definition's replacement text, module
    // code's lines), so that every change of the source reaches the tree; none when
    // empty.
    QString text;
    QString importPath;      // import: what it names
    QStringList annotations; // annotations or decorators as the nodes show them
    QStringList memberNames; // enum constants and variants
    std::vector<ParsedDecl> members;
    StmtList statements;    // function; a statement entry's one statement
    bool prototype = false; // function without a body
    int templateLine = 1;   // template: line of "template"
    int headerEndLine = 1;  // template: line of the header's last token
    // Top-level items: how many module-level blocks (if, try, ...) enclose the item.
    int blockDepth = 0;
    // The parser's bookkeeping: the token ranges [from, to) that members and bodies
    // stand for, and the range of tokens the declaration was read from.
    std::vector<std::pair<int, int>> innerRanges;
    int tokenFrom = 0;
    int tokenTo = 0;
    // Top-level items: the digest of the other tokens on the item's lines.
    QString sharedLineDigest;
};

} // namespace quorvane
