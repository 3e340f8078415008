#pragma once

#include "frontends/common/brace_statement_parser.h"
#include "frontends/common/parsed_decl.h"

#include <optional>
#include <vector>

namespace quorvane {

// The recursive-descent parser of Java: top-level types and imports, their members,
// and the statements of method bodies. Shallow: it finds where declarations begin and
// end and keeps every token of them, without checking Java syntax.
class JavaParser : public BraceStatementParser
{
public:
    explicit JavaParser(TokenList tokens, int depth = 0);

    // The top-level item loop; it alone counts items and catches errors, so a member
    // or body that fails abandons its whole item rather than vanishing from it.
    std::vector<ParsedDecl> parseItems();
    std::optional<ParsedDecl> parseItem();
    void recoverToNextItem();

    StmtList parseStatementsOf(TokenList body) override;

    bool isAnnotationTypeStart() const;
    QStringList parseAnnotations();

private:
    // Annotations and modifiers in any order; the annotation names.
    QStringList parseAnnotationsAndModifiers();
    bool atModifier() const;
    bool atRecordStart() const;
    std::optional<ParsedDecl> parseMember();
    // The declaration parsers get the position of the declaration's first token (its
    // first annotation or modifier) and its line.
    ParsedDecl parseImport(int from, int startLine);
    void skipPackage();
    // Past the kind word: the name, then the type parameters, record components and
    // heritage clauses up to the body's "{" or a ";".
    void readTypeHead(ParsedDecl &decl);
    ParsedDecl parseClassDeclaration(int from, int startLine, QStringList annotations);
    ParsedDecl parseEnumDeclaration(int from, int startLine, QStringList annotations);
    // The member loop of a type body, from after its "{"; leaves "}" or eof current.
    void parseBody(ParsedDecl &decl, std::vector<std::pair<int, int>> &memberRanges);
    std::optional<ParsedDecl> parseMethodOrField(int from, int startLine, QStringList annotations);
    std::optional<QString> parseTypeAndName();

    // Keyword statements run to the end of their first block, as a try does.
    bool statementEndsWithBlock() const override;
    // A for header with a ":" outside brackets and conditionals.
    std::optional<QString> forEachRule(int from, int to) const override;
};

} // namespace quorvane
