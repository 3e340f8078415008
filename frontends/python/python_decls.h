#pragma once

#include "frontends/common/parsed_records.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace quorvane {

// A class body's statement that declares nothing (a docstring, an import, a call, an
// if block) is a `statement` entry among the members, so that the order stays.
// Module-level code that declares nothing is a `moduleCode` item: its lines' texts.
enum class PythonDeclKind { function, classDecl, import, variable, statement, moduleCode };

// One declaration of a Python file; the fields in use depend on the kind. Lines are
// 1-based and inclusive.
struct PythonDecl
{
    PythonDeclKind kind = PythonDeclKind::function;
    int startLine = 1;
    int endLine = 1;
    int headerLine = 1; // function, class: the line of "def" or "class"
    // Top-level items: how many module-level blocks (if, try, ...) enclose the item.
    int blockDepth = 0;
    std::optional<QString> name;
    StmtList statements;             // function; a statement entry's one statement
    QStringList decorators;          // function, class
    std::vector<PythonDecl> members; // class
    // import: its text; variable: its value text; module code: its lines
    QString text;
    // The declaration's tokens that no other field carries (decorator arguments,
    // parameters, annotations, base classes), so that every change of the source
    // reaches the tree.
    QString headerText;
    // Token ranges [from, to) that the statements or members stand for.
    std::vector<std::pair<int, int>> bodyRanges;
    // Top-level items: the digest of the other tokens on the item's lines.
    QString sharedLineDigest;
};

} // namespace quorvane
