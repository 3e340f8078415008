#pragma once

#include "frontends/common/parsed_records.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace quorvane {

enum class CDeclKind {
    importDecl,            // #include, C++ using-directives and using-declarations
    constantDecl,          // #define
    preprocessorBlockDecl, // any other directive line
    functionDecl,          // definition or prototype
    variableDecl,          // also a struct field
    typeAliasDecl,         // typedef without a body, C++ alias
    enumDecl,
    structDecl,    // C struct or union with a body, and a typedef of one
    cppClassDecl,  // C++ class, struct or union
    namespaceDecl, // C++ namespace
    templateDecl,  // C++ template header around members.front()
    accessLabel,   // C++ public:, private:, protected:
    linkageDecl,   // the opening of extern "C" { ... }: its declarations follow as items
};

// One declaration of a C or C++ text; the fields in use depend on the kind. Lines are
// 1-based and inclusive.
struct CDecl
{
    CDeclKind kind = CDeclKind::functionDecl;
    int startLine = 1;
    int endLine = 1;
    std::optional<QString> name;
    QString value;              // constant: replacement text; import: path
    StmtList statements;        // function
    bool prototype = false;     // function
    QStringList memberNames;    // enum
    std::vector<CDecl> members; // fields, class members, namespace items, template inner
    int templateLine = 1;       // template: line of "template"
    int headerEndLine = 1;      // template: line of the header's last token
    // The declaration's tokens that no member or statement carries (storage words,
    // types, parameters, qualifiers, initialiser lists, base clauses, declarators after
    // a body, enum values, alias targets), so that every change of the source reaches
    // the tree.
    QString text;
    // Token ranges [from, to) that members and bodies stand for.
    std::vector<std::pair<int, int>> innerRanges;
    // Top-level items: the digest of the other tokens on the item's lines.
    QString sharedLineDigest;
};

} // namespace quorvane
