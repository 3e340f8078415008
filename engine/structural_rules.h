#pragma once

#include "diff_model.h"
#include "usir_node.h"

#include <QList>
#include <QStringList>

#include <optional>
#include <vector>

namespace quorvane {

// The declaration kind a node's header shows.
EntityKind entityKindOf(const UsirNode &node);

// The value of the first child that has one and whose kind is "identifier",
// "type_identifier" or contains "name"; none otherwise.
std::optional<QString> declarationName(const UsirNode &node);

// Display labels of a node's normalisation rules, each once, in order of first use.
QStringList normRuleLabels(const UsirNode &node);

// The line without its trailing line comment ("#" for python and ruby, "//" otherwise),
// trailing whitespace removed; empty when the line is only a comment. Markers inside
// string and character literals or inside a block comment closed on the same line are
// not comments; a line whose literal does not close on it is left as it stands, so
// that code is never taken for a comment.
QString stripLineComment(const QString &line, const QString &language);

// stripLineComment over consecutive lines: a literal or block comment left open on one
// line goes on over the next, so its markers are never taken for a comment there.
QStringList stripLineComments(const QStringList &lines, const QString &language);

// Which lines are comments that a tool reads as code by where they stand: Go's cgo
// preamble, the comment right before a line `import "C"` (line comments up to a blank
// line, or one block comment), is the C code cgo compiles. Empty when there are none.
std::vector<bool> commentLinesThatAreCode(const QStringList &lines, const QString &language);

// Each line as a line diff inside a declaration compares it (`forms`): without its line
// comment and its indentation. Python keeps the depth of nesting the indentation gives,
// which is syntax, and a line that goes on with a literal opened above keeps its
// indentation, as the literal's text.
// And each line's tokens (`tokens`): comments and all whitespace outside literals
// dropped (Python keeps the depth of nesting); empty for a blank or comment-only line.
// Lines whose tokens agree differ in layout only.
struct LineForms
{
    QStringList forms;
    QStringList tokens;
};
LineForms lineForms(const QStringList &lines, const QString &language);

// A whole file's line forms, made ahead of need, and where a stretch of the file may
// take its forms from them: at lines that start with nothing left open above (no
// literal, no comment, no script bracket, no Python logical line going on) the forms
// of the lines from there on are those lineForms gives the stretch on its own, except
// that Python's count depth from the stretch's first logical line. Go files with a cgo
// preamble have no such lines.
struct FileLineForms
{
    LineForms forms;
    std::vector<bool> stretchStarts;
    std::vector<uint> formHashes; // qHash of each line's layout-free form
    // Where indentation is syntax (else empty): the depth a line's forms begin with (-1
    // for none, -2 for one above the file's first line) and, for a line that begins a
    // logical line, its indentation width (else -1).
    std::vector<int> prefixDepths;
    std::vector<int> logicalWidths;

    // Whether the file's forms of lines [from, from + count), and their hashes, are
    // those of the stretch on its own as they stand.
    bool serves(int from, int count) const { return depthShift(from, count) == 0; }
    // The forms of lines [from, from + count), when the file's serve.
    std::optional<LineForms> stretch(int from, int count) const;

private:
    // How many depths the file's forms of the stretch count above its own, if they serve.
    std::optional<int> depthShift(int from, int count) const;
};
FileLineForms fileLineForms(const QStringList &lines, const QString &language);

// The lines as one comparison text: comments and blank lines dropped, whitespace runs
// outside literals collapsed. Python keeps each line's depth of nesting, which is syntax.
QString stripCommentsCollapsed(const QStringList &lines, const QString &language);

// Like stripCommentsCollapsed but with all whitespace outside literals removed: equal
// for two texts whose tokens are equal whatever their layout.
QString stripCommentsTokens(const QStringList &lines, const QString &language);

// Whether a "/" right after this JavaScript or TypeScript word opens a regular-expression
// literal: after an operator word ("return", "typeof", "case", ...) an operand follows;
// after any other word (a name, "this", a literal word) it is a division.
bool regexMayFollowScriptWord(QStringView word);

// True for languages whose indentation is syntax.
bool indentationIsSyntax(const QString &language);

} // namespace quorvane
